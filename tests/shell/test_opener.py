"""The opener: new-window link clicks and addresses reach the desktop's default handler,
items are revealed through the file manager's D-Bus interface or by opening their folder."""

import subprocess
import sys
from pathlib import Path

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import EDITOR_ORIGIN
from notepad_harness import PATIENCE, program_environment, wait_for

SENTINEL = "https://example.test/sentinel"
HANDLED_TYPES = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "inode/directory"]


@pytest.fixture
def opened(tmp_path):
    """The file where the stand-in default handler records what it was asked to open."""
    return tmp_path / "opened.txt"


@pytest.fixture
def environment(home, bus, opened, tmp_path):
    """A HOME whose default handler for web, mail and folders is a recording stand-in."""
    recorder = tmp_path / "recorder"
    recorder.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened}'\n")
    recorder.chmod(0o755)
    applications = home / ".local/share/applications"
    applications.mkdir(parents=True)
    (applications / "recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
        f"Exec={recorder} %u\nMimeType={';'.join(HANDLED_TYPES)};\n"
    )
    (home / ".config").mkdir()
    (home / ".config/mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"{t}=recorder.desktop\n" for t in HANDLED_TYPES)
    )
    return program_environment(home, bus)


def recorded(opened):
    return opened.read_text().splitlines() if opened.exists() else []


def opened_addresses(session, opened, expected):
    """What the stand-in handler opened: waits for `expected`, or, when nothing is expected,
    proves it by a sentinel address opened after it (handlers may finish in any order)."""
    if expected:
        return wait_for(
            lambda: recorded(opened) if len(recorded(opened)) >= len(expected) else None,
            PATIENCE,
            f"{expected} to be opened",
        )
    assert session.invoke("opener.open_url", {"url": SENTINEL}) == {"ok": None}
    lines = wait_for(lambda: SENTINEL in recorded(opened) and recorded(opened), PATIENCE, "the sentinel address")
    return [line for line in lines if line != SENTINEL]


@pytest.mark.parametrize(
    "link, modifier, expected",
    [
        ("blank-https", None, ["https://example.test/from-link?q=1"]),
        ("blank-mailto", None, ["mailto:someone@example.test"]),
        ("blank-other-scheme", None, []),
        ("same-window", None, []),
        ("prevented", None, []),
        ("same-window", Keys.CONTROL, [f"{EDITOR_ORIGIN}/notepad.php#same-window-target"]),
        ("same-window", Keys.SHIFT, [f"{EDITOR_ORIGIN}/notepad.php#same-window-target"]),
    ],
    ids=[
        "https in a new window",
        "mailto in a new window",
        "other scheme",
        "same-window link",
        "handled by the page",
        "ctrl-click",
        "shift-click",
    ],
)
def test_link_clicks_handed_to_the_default_handler(session, opened, editor_url, link, modifier, expected):
    driver = session.driver
    element = driver.find_element(By.ID, link)
    if modifier is None:
        element.click()
    else:
        ActionChains(driver).key_down(modifier).click(element).key_up(modifier).perform()
    assert opened_addresses(session, opened, expected) == expected
    if expected:
        assert driver.execute_script("return location.href") == editor_url


@pytest.mark.parametrize(
    "url, expected",
    [
        ("https://example.test/page", {"ok": None}),
        ("http://example.test/page", {"ok": None}),
        ("mailto:someone@example.test", {"ok": None}),
        ("file:///etc/passwd", {"error": "Not allowed to open url file:///etc/passwd"}),
        ("javascript:alert(1)", {"error": "Not allowed to open url javascript:alert(1)"}),
        ("httpsx://example.test/", {"error": "Not allowed to open url httpsx://example.test/"}),
    ],
)
def test_open_url_opens_only_addresses_in_the_opener_scope(session, opened, url, expected):
    assert session.invoke("opener.open_url", {"url": url}) == expected
    handed_over = [url] if "ok" in expected else []
    assert opened_addresses(session, opened, handed_over) == handed_over


def test_open_url_hands_over_the_address_as_parsed_without_attachments(session, opened):
    url = "MAILTO:someone@example.test?subject=Hi&attach=%2Fetc%2Fpasswd&body=x"
    assert session.invoke("opener.open_url", {"url": url}) == {"ok": None}
    expected = ["mailto:someone@example.test?subject=Hi&body=x"]
    assert opened_addresses(session, opened, expected) == expected


def test_reveal_without_a_file_manager_opens_the_folder(session, opened, tmp_path):
    item = tmp_path / "dossier" / "note.txt"
    item.parent.mkdir()
    item.write_text("x")
    assert session.invoke("opener.reveal_item_in_dir", {"path": str(item)}) == {"ok": None}
    # GIO hands a local folder to the handler as a path.
    assert opened_addresses(session, opened, [str(item.parent)]) == [str(item.parent)]


def test_reveal_asks_the_file_manager_to_show_the_item(bus, session, tmp_path):
    shown = tmp_path / "shown.txt"
    manager = subprocess.Popen(
        [sys.executable, str(Path(__file__).with_name("fake_file_manager.py")), str(shown)],
        env={**session.env, "DBUS_SESSION_BUS_ADDRESS": bus.address},
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        assert manager.stdout.readline().strip() == "ready"
        item = tmp_path / "montré.txt"
        item.write_text("x")
        assert session.invoke("opener.reveal_item_in_dir", {"path": str(item)}) == {"ok": None}
        assert shown.read_text().splitlines() == [item.as_uri()]
    finally:
        manager.terminate()
        manager.wait()


def test_reveal_of_a_missing_item_is_rejected(session, tmp_path):
    missing = tmp_path / "absent.txt"
    assert session.invoke("opener.reveal_item_in_dir", {"path": str(missing)}) == {
        "error": f"Failed to reveal {missing}: fichier ou dossier introuvable — No such file or directory (os error 2)"
    }
