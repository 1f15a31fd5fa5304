"""The window belongs to the editor: a page's download writes nothing into HOME, and no other
site shows the editor page inside a frame of its own."""

from __future__ import annotations

import ssl
import urllib.request

import pytest

from conftest import EDITOR_ORIGIN, OTHER_HTTPS_PORT
from drag_source import DragSource
from notepad_harness import main_window_criteria, window_ids, xdotool

PRECIOUS = "à garder\n"


@pytest.fixture
def precious(home):
    """Files of the same names as the downloads, already in HOME and in its download folder."""
    kept = [home / "precious.txt", home / "Downloads" / "report.odt"]
    kept[1].parent.mkdir()
    for path in kept:
        path.write_text(PRECIOUS)
    return kept


def response_headers(url, cert):
    context = ssl.create_default_context(cafile=str(cert))
    with urllib.request.urlopen(url, context=context, timeout=30) as response:
        return response.headers


def files_under(folder):
    return sorted(
        str(path.relative_to(folder))
        for path in folder.rglob("*")
        if path.is_file()
        and not str(path.relative_to(folder)).startswith(
            (".local/share/tessavin-notepad", ".cache", ".local/share/webkitgtk")
        )
    )


# How a page starts a download: the editor page itself, a frame inside it, a link to a file.
STARTS = {
    "the window goes to it": "location.href = arguments[0];",
    "a frame goes to it": """
        const frame = document.createElement('iframe');
        frame.src = arguments[0];
        document.body.append(frame);""",
    "a download link": """
        const link = Object.assign(document.createElement('a'), {href: arguments[0], download: ''});
        document.body.append(link);
        link.click();""",
}


@pytest.mark.parametrize(
    "address, name",
    [
        ("/__download/precious.txt", "precious.txt"),
        ("/__download/report.odt?inline", "report.odt"),
    ],
    ids=["sent as an attachment", "a type no page shows"],
)
@pytest.mark.parametrize("start", list(STARTS))
def test_a_pages_download_writes_nothing_and_is_told(session, editor_url, home, precious, address, name, start):
    before = files_under(home)
    session.start_call("window.__TESSAVIN__.core.invoke('wait_for_refused_download')")
    session.driver.execute_script(STARTS[start], f"{EDITOR_ORIGIN}{address}")
    assert session.call_result() == {"ok": {"name": name}}
    # Refused before anything was written: the page is the editor still, HOME as it was.
    assert session.driver.execute_script("return location.href") == editor_url
    assert session.invoke("app.name") == {"ok": "Tessavin Notepad"}
    assert [path.read_text() for path in precious] == [PRECIOUS, PRECIOUS]
    assert files_under(home) == before


def test_refused_downloads_nobody_waited_for_are_told_later(session):
    for name in ("un.txt", "deux.txt"):
        session.driver.execute_script(STARTS["a frame goes to it"], f"{EDITOR_ORIGIN}/__download/{name}")
    told = [session.invoke("wait_for_refused_download") for _ in range(2)]
    assert told == [{"ok": {"name": "un.txt"}}, {"ok": {"name": "deux.txt"}}]


def test_a_foreign_page_waits_for_no_refusal(session, other_port_server):
    session.driver.get(f"https://localhost:{OTHER_HTTPS_PORT}/remote.html")
    session.wait_for_page(f"https://localhost:{OTHER_HTTPS_PORT}/remote.html")
    assert session.invoke("wait_for_refused_download") == {
        "error": "Command wait_for_refused_download not allowed by ACL"
    }


def test_the_editor_page_is_never_framed(session, other_port_server, certificate, editor_url):
    cert, _key = certificate
    headers = response_headers(editor_url, cert)
    assert headers["Content-Security-Policy"] == "frame-ancestors 'none'"
    assert headers["X-Frame-Options"] == "DENY"
    # Other pages of the server may be framed (the tests' own pages are).
    assert "X-Frame-Options" not in response_headers(f"{EDITOR_ORIGIN}/remote.html", cert)
    # A foreign page's frame on the editor shows no editor.
    driver = session.driver
    driver.get(f"https://localhost:{OTHER_HTTPS_PORT}/remote.html")
    session.wait_for_page(f"https://localhost:{OTHER_HTTPS_PORT}/remote.html")
    frame = driver.execute_async_script(
        """
        const [address, done] = arguments;
        const frame = document.createElement('iframe');
        frame.src = address;
        frame.addEventListener('load', () => done(frame), {once: true});
        document.body.append(frame);""",
        editor_url,
    )
    driver.switch_to.frame(frame)
    shown = driver.execute_script("return [location.href, document.body?.innerText ?? '']")
    assert "Editor page stand-in" not in shown[1], shown


@pytest.mark.parametrize(
    "address",
    [
        f"{EDITOR_ORIGIN}/remote.html",
        f"HTTPS://LOCALHOST:{OTHER_HTTPS_PORT}/remote.html?a=1",
    ],
    ids=["same origin", "another origin, written in capitals"],
)
def test_a_link_dropped_on_a_page_that_takes_no_drops_leaves_the_window(
    session, other_port_server, editor_url, address
):
    # This page, unlike the editor, leaves drops to the engine, which would load the link.
    window = window_ids(**main_window_criteria(session.program_pid))[0]
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    with DragSource({"text/uri-list": f"{address}\r\n", "text/plain": address}) as source:
        source.drag_to(int(geometry["X"]) + 300, int(geometry["Y"]) + 300)
    # The window's own load still goes; it comes after the drop's, which would be the page
    # before it in the history.
    session.driver.get(f"{EDITOR_ORIGIN}/remote.html?after")
    session.wait_for_page(f"{EDITOR_ORIGIN}/remote.html?after")
    session.driver.back()
    session.wait_for_page(editor_url)
