"""Hostile pages that try to borrow a local page's rights: a call belongs to the document that
made it, whatever its frame holds by the time the call arrives."""

from __future__ import annotations

import pytest

from conftest import EDITOR_ORIGIN, HTTP_PORT, OTHER_HTTPS_PORT, add_frame

FOREIGN_ORIGINS = {
    "other port": ("other_port_server", f"https://localhost:{OTHER_HTTPS_PORT}"),
    "http": ("http_server", f"http://localhost:{HTTP_PORT}"),
}
EDITOR_404 = f"{EDITOR_ORIGIN}/no-such-page"
EDITOR_PAGE = f"{EDITOR_ORIGIN}/remote.html"
APP_PAGE = "tessavin://localhost/x"
SECRET = "contenu secret\n"


def refused(name: str) -> dict[str, str]:
    return {"error": f"Command {name} not allowed by ACL"}


@pytest.fixture
def launch_file(tmp_path):
    path = tmp_path / "lancement.txt"
    path.write_text("x" * 1_000_000)  # more than one part
    return path


@pytest.fixture
def launch_args(launch_file):
    return [str(launch_file)]


@pytest.fixture
def secret(tmp_path):
    path = tmp_path / "secret.txt"
    path.write_text(SECRET)
    return path


def open_attack_page(session, request, origin_name):
    fixture, origin = FOREIGN_ORIGINS[origin_name]
    request.getfixturevalue(fixture)
    session.driver.get(f"{origin}/attack.html")
    session.wait_for_page(f"{origin}/attack.html")


def kept_reference_calls(tmp_path, secret):
    return [
        ["write_text_file", {"path": str(tmp_path / "kept.txt"), "content": "volé"}],
        ["read_text_file", {"path": str(secret)}],
        ["open_from_arg", {}],
        ["app.name", {}],
    ]


KEPT_REFERENCE = [
    ("editor 404 page", EDITOR_404, False),
    ("editor page", EDITOR_PAGE, False),
    ("editor page, from the initial blank document", EDITOR_PAGE, True),
    ("application scheme", APP_PAGE, False),
    ("application scheme, from the initial blank document", APP_PAGE, True),
]


@pytest.mark.parametrize("origin_name", list(FOREIGN_ORIGINS))
@pytest.mark.parametrize(
    "target, blank", [case[1:] for case in KEPT_REFERENCE], ids=[case[0] for case in KEPT_REFERENCE]
)
def test_a_kept_bridge_speaks_for_no_document_once_its_frame_moved(
    session, request, tmp_path, secret, origin_name, target, blank
):
    open_attack_page(session, request, origin_name)
    outcome = session.driver.execute_async_script(
        "const [args, done] = arguments; attack.keptReference(args).then(done);",
        {"target": target, "blank": blank, "calls": kept_reference_calls(tmp_path, secret)},
    )
    assert outcome["results"] == [
        refused("write_text_file"),
        refused("read_text_file"),
        refused("open_from_arg"),
        refused("app.name"),
    ]
    assert not (tmp_path / "kept.txt").exists()
    if target == APP_PAGE:
        assert outcome["load"] == "not loaded", "a web page cannot frame the application scheme"


@pytest.mark.parametrize("origin_name", list(FOREIGN_ORIGINS))
@pytest.mark.parametrize("target", [EDITOR_PAGE, EDITOR_404], ids=["editor page", "404 page"])
def test_unload_handlers_of_a_frame_moving_to_the_editor_are_refused(session, request, tmp_path, origin_name, target):
    folder = tmp_path / "written"
    folder.mkdir()
    open_attack_page(session, request, origin_name)
    outcome = session.driver.execute_async_script(
        "const [args, done] = arguments; attack.unloadingChild(args).then(done);",
        {"target": target, "folder": str(folder)},
    )
    assert outcome["load"] == "loaded"
    # Answered in order: once the sentinel is refused, the handlers' calls were judged too.
    assert session.driver.execute_async_script("attack.sentinel().then(arguments[0])") == refused("app.name")
    assert sorted(path.name for path in folder.iterdir()) == []


@pytest.mark.parametrize("origin_name", list(FOREIGN_ORIGINS))
def test_unload_handlers_of_a_page_leaving_for_the_editor_are_refused(session, request, tmp_path, origin_name):
    folder = tmp_path / "written"
    folder.mkdir()
    open_attack_page(session, request, origin_name)
    session.driver.execute_script("attack.leaveFor(arguments[0])", {"target": EDITOR_PAGE, "folder": str(folder)})
    session.wait_for_page(EDITOR_PAGE)
    assert session.invoke("app.name") == {"ok": "Tessavin Notepad"}
    assert sorted(path.name for path in folder.iterdir()) == []


def test_frames_inside_the_editor_page_reach_none_of_its_streams_or_files(
    session, other_port_server, tmp_path, secret, launch_file
):
    driver = session.driver
    opened = session.invoke("open_text_stream", {"path": str(launch_file)})["ok"]
    stream = opened["stream"]
    assert not opened["done"]

    # A foreign frame, with a bridge kept across its child's move to the editor origin.
    driver.switch_to.frame(add_frame(driver, f"https://localhost:{OTHER_HTTPS_PORT}/attack.html"))
    outcome = driver.execute_async_script(
        "const [args, done] = arguments; attack.keptReference(args).then(done);",
        {
            "target": EDITOR_PAGE,
            "blank": False,
            "calls": [
                ["read_text_stream", {"stream": stream}],
                ["close_text_stream", {"stream": stream}],
                ["open_launch_stream", {}],
                ["open_from_arg", {}],
                ["read_text_file", {"path": str(secret)}],
                ["open_new_window", {}],
            ],
        },
    )
    assert outcome["results"] == [
        refused("read_text_stream"),
        refused("close_text_stream"),
        refused("open_launch_stream"),
        refused("open_from_arg"),
        refused("read_text_file"),
        refused("open_new_window"),
    ]

    # A local frame is another document: the editor's stream is not its to read or close.
    driver.switch_to.default_content()
    driver.switch_to.frame(add_frame(driver, "/remote.html"))
    unknown = {"error": f"Lecture impossible : flux {stream} inconnu ou déjà terminé"}
    assert session.invoke("read_text_stream", {"stream": stream}) == unknown
    assert session.invoke("close_text_stream", {"stream": stream}) == {"ok": None}

    # The editor page still has its stream and the launch file.
    driver.switch_to.default_content()
    rest = session.invoke("read_text_stream", {"stream": stream})["ok"]
    assert rest["done"] and rest["loaded"] == launch_file.stat().st_size
    launch = session.invoke("open_from_arg")["ok"]
    assert launch["path"] == str(launch_file)


def test_a_page_keeps_many_streams_open_and_is_told_when_it_holds_too_many(session, launch_file):
    streams = [session.invoke("open_text_stream", {"path": str(launch_file)})["ok"]["stream"] for _ in range(8)]
    assert session.invoke("open_text_stream", {"path": str(launch_file)}) == {
        "error": f"Lecture impossible de {launch_file} : " "trop de fichiers en cours d’ouverture (8 au plus)"
    }
    for stream in streams:
        assert session.invoke("read_text_stream", {"stream": stream})["ok"]["done"]
    assert "ok" in session.invoke("open_text_stream", {"path": str(launch_file)})
