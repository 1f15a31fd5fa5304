"""Every call is judged by the frame that made it: pages of other origins, frames inside the
editor page and pages that the window navigated to."""

import pytest

from conftest import EDITOR_ORIGIN, OTHER_HTTPS_PORT

LOCAL = "local"
REMOTE = "remote"


def calls_from_current_frame(session, target):
    """An own command and a service operation from the frame WebDriver is in; the long write
    carries its text in a memory file beside the call."""
    long_target = target.with_name("long-" + target.name)
    return {
        "write": session.invoke("write_text_file", {"path": str(target), "content": "x"}),
        "long write": session.invoke("write_text_file", {"path": str(long_target), "content": "é" * 70_000}),
        "name": session.invoke("app.name"),
        "written": [target.exists(), long_target.exists()],
    }


def expected_calls(kind):
    if kind == LOCAL:
        return {
            "write": {"ok": None},
            "long write": {"ok": None},
            "name": {"ok": "Tessavin Notepad"},
            "written": [True, True],
        }
    refused = {"error": "Command write_text_file not allowed by ACL"}
    return {
        "write": refused,
        "long write": refused,
        "name": {"error": "Command app.name not allowed by ACL"},
        "written": [False, False],
    }


def add_frame(driver, attributes):
    return driver.execute_async_script(
        """
        const [attributes, done] = arguments;
        const frame = document.createElement('iframe');
        for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
        frame.addEventListener('load', () => done(frame), {once: true});
        document.body.append(frame);
    """,
        attributes,
    )


@pytest.mark.parametrize(
    "attributes, frame_address, kind",
    [
        ({"src": "/remote.html"}, f"{EDITOR_ORIGIN}/remote.html", LOCAL),
        (
            {"src": f"https://localhost:{OTHER_HTTPS_PORT}/remote.html"},
            f"https://localhost:{OTHER_HTTPS_PORT}/remote.html",
            REMOTE,
        ),
        ({"src": "/remote.html", "sandbox": "allow-scripts"}, f"{EDITOR_ORIGIN}/remote.html", REMOTE),
        ({"srcdoc": "<p>inline</p>"}, "about:srcdoc", REMOTE),
        ({"src": "data:text/html,<p>data</p>"}, "data:text/html,<p>data</p>", REMOTE),
    ],
    ids=["same origin", "other port", "sandboxed same origin", "srcdoc", "data URL"],
)
def test_calls_from_a_frame_inside_the_editor_page(
    session, other_port_server, tmp_path, attributes, frame_address, kind
):
    # (An http frame cannot load in the https editor page at all: the engine blocks it as
    # mixed content. Its calls are covered by the navigation test below.)
    driver = session.driver
    driver.switch_to.frame(add_frame(driver, attributes))
    assert driver.execute_script("return location.href") == frame_address
    assert driver.execute_script("return typeof window.__TESSAVIN__.core.invoke") == "function"
    assert calls_from_current_frame(session, tmp_path / "from-frame.txt") == expected_calls(kind)


@pytest.mark.parametrize(
    "server_fixture, path, kind",
    [
        ("other_port_server", "/remote.html", REMOTE),
        ("http_server", "/remote.html", REMOTE),
        ("editor_server", "/remote.html", LOCAL),
    ],
    ids=["other port", "http on the editor host", "editor origin, other path"],
)
def test_calls_after_the_window_navigated(session, request, tmp_path, server_fixture, path, kind):
    server = request.getfixturevalue(server_fixture)
    session.driver.get(server.url(path))
    session.wait_for_page(server.url(path))
    assert calls_from_current_frame(session, tmp_path / "after-navigation.txt") == expected_calls(kind)


def test_a_frame_cannot_borrow_the_editor_pages_bridge_across_origins(session, other_port_server):
    driver = session.driver
    driver.switch_to.frame(add_frame(driver, {"src": f"https://localhost:{OTHER_HTTPS_PORT}/remote.html"}))
    reach = driver.execute_script(
        """
        try { return typeof window.parent.__TESSAVIN__; } catch (error) { return error.name; }
    """
    )
    assert reach == "SecurityError"


def test_a_page_of_another_origin_cannot_save_as_administrator(session, other_port_server, tmp_path):
    # The one command that ends in a write as root: refused before the shell starts anything.
    address = f"https://localhost:{OTHER_HTTPS_PORT}/remote.html"
    session.driver.get(address)
    session.wait_for_page(address)
    target = tmp_path / "root-owned.conf"
    answer = session.invoke("save_as_administrator", {"path": str(target), "content": "x", "encoding": "UTF-8"})
    assert answer == {"error": "Command save_as_administrator not allowed by ACL"}
    assert not target.exists()
