"""The main window as the window system sees it, and what lasts between runs."""

import subprocess

import pytest

from notepad_harness import (
    PATIENCE,
    DriverSession,
    Notepad,
    close_window_like_its_button,
    focus_and_type,
    main_window_criteria,
    wait_for,
    window_geometry,
    window_property,
)


@pytest.fixture
def notepad(program, environment, editor_server):
    with Notepad(program, environment) as started:
        yield started


def test_main_window_opens_with_a_1100_by_750_client_area_and_the_product_title(notepad):
    window = notepad.main_window()
    assert window_geometry(window) == {"width": 1100, "height": 750}
    assert '"Tessavin Notepad"' in window_property(window, "_NET_WM_NAME")
    assert '"tessavin-notepad"' in window_property(window, "WM_CLASS")


def test_main_window_has_a_minimum_size_and_no_maximum(notepad):
    window = notepad.main_window()
    hints = window_property(window, "WM_NORMAL_HINTS")
    assert "program specified minimum size: 640 by 480" in hints
    assert "maximum size" not in hints

    subprocess.run(["xdotool", "windowsize", "--sync", window, "1700", "1150"], check=True)
    assert window_geometry(window) == {"width": 1700, "height": 1150}


def test_main_window_carries_the_16_pixel_icon(notepad):
    assert "Icon (16 x 16)" in window_property(notepad.main_window(), "_NET_WM_ICON")


def test_the_next_start_opens_at_the_size_the_last_window_was_given(program, environment, editor_server, home):
    with Notepad(program, environment) as first:
        window = first.main_window()
        subprocess.run(["xdotool", "windowsize", "--sync", window, "1300", "870"], check=True)
        wait_for(lambda: window_geometry(window) == {"width": 1300, "height": 870}, PATIENCE, "the new size")
        # Closed at once, as the user closes a window right after resizing it.
        close_window_like_its_button(window)
        first.process.wait(timeout=PATIENCE)
    assert "maximized=false" in (home / ".local/share/tessavin-notepad/window-geometry.ini").read_text()
    with Notepad(program, environment) as second:
        assert window_geometry(second.main_window()) == {"width": 1300, "height": 870}


def test_every_start_is_a_process_with_its_own_window(program, environment, editor_server):
    with Notepad(program, environment) as first, Notepad(program, environment) as second:
        assert first.main_window() != second.main_window()
        assert first.process.poll() is None and second.process.poll() is None


def test_zoom_shortcuts_do_not_zoom_the_page(program, environment, editor_server, editor_url):
    with DriverSession(program, environment) as session:
        session.wait_for_page(editor_url)
        driver = session.driver
        driver.execute_script(
            """
            window.__keys = 0;
            addEventListener('keydown', (event) => {
              if (event.ctrlKey && !['Control', 'Shift'].includes(event.key)) window.__keys += 1;
            });
        """
        )
        before = driver.execute_script("return [innerWidth, devicePixelRatio]")
        focus_and_type(
            "ctrl+plus", "ctrl+equal", "ctrl+plus", "ctrl+minus", "ctrl+0", **main_window_criteria(session.program_pid)
        )
        wait_for(
            lambda: driver.execute_script("return window.__keys") == 5, PATIENCE, "the five shortcuts to reach the page"
        )
        assert driver.execute_script("return [innerWidth, devicePixelRatio]") == before


def test_page_storage_lasts_between_runs_under_the_users_data_folder(
    program, environment, editor_server, editor_url, home
):
    for run, expected in enumerate([None, "kept"]):
        with DriverSession(program, environment) as session:
            session.wait_for_page(editor_url)
            stored = session.driver.execute_script(
                """
                const previous = localStorage.getItem('probe');
                localStorage.setItem('probe', 'kept');
                return previous;
            """
            )
            assert stored == expected, f"run {run}"
    assert (home / ".local/share/tessavin-notepad").is_dir()


def test_installed_program_finds_its_web_extension(binary_dir, environment, editor_server, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(binary_dir), "--prefix", str(prefix)], check=True, capture_output=True)
    with DriverSession(prefix / "bin/tessavin-notepad", environment) as session:
        session.wait_for_page(editor_server.url("/notepad.php"))
        assert session.invoke("app.name") == {"ok": "Tessavin Notepad"}
