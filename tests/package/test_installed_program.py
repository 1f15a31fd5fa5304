"""The program where dpkg put it: it finds its web extension there and shows the editor page,
bridge included, in its window."""

from pathlib import Path
from urllib.parse import urlsplit

from conftest import PACKAGE
from notepad_harness import (
    DevServer,
    DriverSession,
    SessionBus,
    ctest_setting,
    main_window_criteria,
    program_environment,
    window_ids,
)


def test_installed_program_shows_the_test_page_with_its_bridge_in_its_window(installed, version, tmp_path):
    binary_dir = Path(ctest_setting("NOTEPAD_BINARY_DIR"))
    pages = Path(ctest_setting("NOTEPAD_SOURCE_DIR")) / "tests/shell/pages"
    editor_url = ctest_setting("NOTEPAD_EDITOR_URL")
    cert = Path(ctest_setting("NOTEPAD_TRUSTED_CERT"))
    key = cert.with_name(cert.name.replace("-cert", "-key"))
    program = installed.path / "usr/bin" / PACKAGE

    with DevServer(
        binary_dir / "tessavin-devserver", pages, urlsplit(editor_url).port, cert=cert, key=key
    ), SessionBus() as bus:
        environment = program_environment(tmp_path / "home", bus)
        with DriverSession(program, environment, cwd=tmp_path) as session:
            assert session.program_pid is not None, "the installed program did not start"
            session.wait_for_page(editor_url)
            # Answered by the shell through the extension: the page scripts are in place.
            assert session.invoke("app.version") == {"ok": version}
            assert window_ids(**main_window_criteria(session.program_pid))
