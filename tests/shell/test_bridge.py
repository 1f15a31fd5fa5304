"""The bridge through the real program: the page scripts, the six commands and the shell's
services, with their exact answers and rejections."""

import fcntl
import hashlib
import os
import re
import signal

from pathlib import Path

import pytest

from notepad_harness import PATIENCE, wait_for


def test_the_start_page_leaves_no_entry_in_history(session, editor_url):
    driver = session.driver
    assert driver.execute_script("return [location.href, history.length]") == [editor_url, 1]
    driver.back()
    assert driver.execute_script("return location.href") == editor_url


@pytest.mark.parametrize(
    "address, expected_text",
    [
        ("tessavin://localhost/index.html", None),
        ("tessavin://localhost/other.html", "Not Found"),
        ("tessavin://elsewhere/index.html", "Not Found"),
    ],
)
def test_the_application_origin_serves_only_the_start_page(session, editor_url, address, expected_text):
    driver = session.driver
    driver.get(address)
    if expected_text is None:
        session.wait_for_page(editor_url)
    else:
        assert driver.execute_script("return document.body.textContent") == expected_text


def test_the_global_object_and_its_members_exist(session):
    members = session.driver.execute_script(
        """
        const api = window.__TESSAVIN__;
        const names = (object) => Object.keys(object).filter((k) => typeof object[k] === 'function');
        return {
          top: Object.keys(api).sort(),
          core: names(api.core), app: names(api.app), window: names(api.window),
          dialog: names(api.dialog), opener: names(api.opener),
          alertReplaced: !String(window.alert).includes('[native code]'),
          confirmReplaced: !String(window.confirm).includes('[native code]'),
        };
    """
    )
    assert members == {
        "top": ["app", "core", "dialog", "opener", "window"],
        "core": ["invoke"],
        "app": ["name", "version", "identifier", "shell_version"],
        "window": ["title", "inner_size", "is_maximized", "toggle_maximize", "set_title", "close"],
        "dialog": ["message", "confirm", "open", "save"],
        "opener": ["open_url", "open_path", "reveal_item_in_dir"],
        "alertReplaced": True,
        "confirmReplaced": True,
    }


@pytest.mark.parametrize(
    "call, expected",
    [
        ("app.name()", {"ok": "Tessavin Notepad"}),
        ("app.version()", {"ok": "0.1.0"}),
        ("app.identifier()", {"ok": "com.tessavin.notepad"}),
        ("window.title()", {"ok": "Tessavin Notepad"}),
        ("window.inner_size()", {"ok": {"width": 1100, "height": 750}}),
        ("window.is_maximized()", {"ok": False}),
        ("window.set_title('Autre')", {"error": "Command window.set_title not allowed by ACL"}),
        ("window.close()", {"error": "Command window.close not allowed by ACL"}),
        ("opener.open_path('/tmp')", {"error": "Command opener.open_path not allowed by ACL"}),
        ("dialog.confirm('Sûr ?')", {"error": "Command dialog.confirm not allowed by ACL"}),
        ("core.invoke('dialog.nothing')", {"error": "Command dialog.nothing not allowed by ACL"}),
    ],
)
def test_service_operations_answer_or_are_refused_by_the_check(session, call, expected):
    session.start_call(f"window.__TESSAVIN__.{call}")
    assert session.call_result() == expected


def test_the_shell_version_is_the_web_engine_version(session):
    assert re.fullmatch(r"\d+\.\d+\.\d+", session.invoke("app.shell_version")["ok"])


def test_a_refused_window_change_changes_nothing(session):
    session.invoke("window.set_title", {"title": "Autre"})
    assert session.invoke("window.title") == {"ok": "Tessavin Notepad"}


def test_confirm_returns_the_rejected_promise_of_the_dialog_service(session):
    session.start_call(
        "(() => { const answer = window.confirm('Continuer ?');"
        " return answer instanceof Promise ? answer : 'not a promise'; })()"
    )
    assert session.call_result() == {"error": "Command dialog.confirm not allowed by ACL"}


@pytest.mark.parametrize("name", ["Read_Text_File", "read_text_file ", "READ_TEXT_FILE", "nope"])
def test_a_name_that_is_not_exactly_a_command_is_not_found(session, name):
    assert session.invoke(name, {"path": "/etc/hostname"}) == {"error": f"Command {name} not found"}


def test_arguments_that_are_not_an_object_are_rejected(session):
    assert session.invoke("open_from_arg", 5) == {
        "error": "invalid args for command `open_from_arg`: the arguments must be a JSON object"
    }


# The six commands ---------------------------------------------------------------------------

TRICKY_TEXT = 'première ligne\r\nemoji 😀 nul \u0000 fin\n\ttab \\ "quote" \u2028'


def test_read_text_file_answers_the_exact_text(session, tmp_path):
    path = tmp_path / "tricky.txt"
    path.write_bytes(TRICKY_TEXT.encode())
    answer = session.driver.execute_async_script(
        """
        const [path, expected, done] = arguments;
        window.__TESSAVIN__.core.invoke('read_text_file', {path}).then(
          (text) => done({same: text === expected, length: text.length}),
          (error) => done({error: String(error)}));
    """,
        str(path),
        TRICKY_TEXT,
    )
    assert answer == {"same": True, "length": len(TRICKY_TEXT.encode("utf-16-le")) // 2}


def test_a_large_text_arrives_whole(session, tmp_path):
    path = tmp_path / "large.txt"
    line = "Lorem ipsum dolor sit amet, é à ü 😀 — ligne\n"
    path.write_bytes(("\ufeff" + line * 200_000).encode())
    digest = session.driver.execute_async_script(
        """
        const [path, done] = arguments;
        window.__TESSAVIN__.core.invoke('read_text_file', {path}).then(async (text) => {
          const bytes = new TextEncoder().encode(text);
          const hash = await crypto.subtle.digest('SHA-256', bytes);
          done([...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join(''));
        }, (error) => done(String(error)));
    """,
        str(path),
    )
    assert digest == hashlib.sha256(path.read_bytes()).hexdigest()


def test_read_text_file_rejections(session, tmp_path):
    missing = tmp_path / "missing.txt"
    assert session.invoke("read_text_file", {"path": str(missing)}) == {
        "error": f"Lecture impossible de {missing} : fichier ou dossier introuvable — No such file or directory (os error 2)"
    }
    assert session.invoke("read_text_file", {}) == {
        "error": "invalid args `path` for command `read_text_file`: " "command read_text_file missing required key path"
    }


def test_a_nul_in_any_path_is_refused_whole_with_one_message(session, tmp_path):
    # The system would take the NUL for the path's end: "a" would be looked at, watched, shown.
    (tmp_path / "a").write_text("vu ?")
    cut = f"{tmp_path}/a\u0000b"
    for name, key, args in [
        ("file_stamp", "path", {}),
        ("watch_file", "path", {"stamp": None}),
        ("unwatch_file", "path", {}),
        ("read_text_file", "path", {}),
        ("open_text_stream", "path", {}),
        ("save_text_file", "path", {"content": "x", "encoding": "UTF-8"}),
        ("opener.reveal_item_in_dir", "path", {}),
        ("opener.open_url", "url", {}),
    ]:
        assert session.invoke(name, {key: cut, **args}) == {
            "error": f"invalid args `{key}` for command `{name}`: le chemin contient un caractère nul, "
            "qu’aucun nom de fichier ne peut contenir"
        }, name
    assert (tmp_path / "a").read_text() == "vu ?"


def test_write_text_file_writes_the_exact_text_and_answers_null(session, tmp_path):
    path = tmp_path / "written.txt"
    assert session.invoke("write_text_file", {"path": str(path), "content": TRICKY_TEXT}) == {"ok": None}
    assert path.read_bytes() == TRICKY_TEXT.encode()


def test_write_text_file_without_content_touches_nothing(session, tmp_path):
    path = tmp_path / "untouched.txt"
    assert session.invoke("write_text_file", {"path": str(path)}) == {
        "error": "invalid args `content` for command `write_text_file`: "
        "command write_text_file missing required key content"
    }
    assert not path.exists()


def test_associate_files_writes_the_desktop_entry(session, home):
    answer = session.invoke("associate_files", {"state": 1, "app": 2})
    assert isinstance(answer.get("ok"), str) and answer["ok"]
    assert (home / ".local/share/applications/tessavin-notepad.desktop").is_file()


WINDOW_LOCKS = ".local/share/tessavin-notepad/window-locks"


def lock_is_free(path: Path) -> bool:
    with path.open() as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_SH | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        return True


def test_a_window_held_is_known_open_until_its_program_ends(session, home):
    assert session.invoke("hold_window", {"window": "first-1"}) == {"ok": None}
    assert session.invoke("hold_window", {"window": "again-2"}) == {"ok": None}
    assert session.invoke("hold_window", {"window": "../x-1"}) == {
        "error": "Fenêtre non signalée comme ouverte : identifiant de fenêtre invalide"
    }
    asked = ["first-1", "again-2", "never-3", "../again-2"]
    assert session.invoke("held_windows", {"windows": asked}) == {"ok": ["again-2"]}

    locks = home / WINDOW_LOCKS
    assert sorted(path.name for path in locks.iterdir()) == ["again-2.lock"]
    assert not lock_is_free(locks / "again-2.lock")
    # The kernel lets go of the lock once the program's last thread has ended.
    os.kill(session.program_pid, signal.SIGKILL)
    wait_for(lambda: lock_is_free(locks / "again-2.lock"), PATIENCE, "the lock to go with the program")


def test_every_call_of_a_burst_gets_exactly_one_answer(session, tmp_path):
    existing = tmp_path / "small.txt"
    existing.write_text("petit")
    answers = session.driver.execute_async_script(
        """
        const [path, done] = arguments;
        const invoke = window.__TESSAVIN__.core.invoke;
        const calls = [];
        for (let i = 0; i < 100; i++) {
          calls.push(invoke('read_text_file', {path}), invoke('app.name'),
                     invoke('window.close'), invoke('no_such_command'), invoke('read_text_file'));
        }
        Promise.allSettled(calls).then((results) => {
          const counts = {};
          for (const r of results) {
            const key = r.status + ':' + (r.value ?? r.reason);
            counts[key] = (counts[key] || 0) + 1;
          }
          done(counts);
        });
    """,
        str(existing),
    )
    assert answers == {
        "fulfilled:petit": 100,
        "fulfilled:Tessavin Notepad": 100,
        "rejected:Command window.close not allowed by ACL": 100,
        "rejected:Command no_such_command not found": 100,
        "rejected:invalid args `path` for command `read_text_file`: "
        "command read_text_file missing required key path": 100,
    }


@pytest.fixture
def notes_file(tmp_path):
    """A launch file, relative to the program's working folder; made before the program starts."""
    (tmp_path / "notes.txt").write_text("Bonjour\nle monde\n")
    return "notes.txt"


@pytest.mark.parametrize("launch_args", [["notes.txt", "second.txt"]])
def test_open_from_arg_hands_the_launch_file_over_once(notes_file, session, launch_args):
    assert session.invoke("open_from_arg") == {"ok": {"path": "notes.txt", "content": "Bonjour\nle monde\n"}}
    assert session.invoke("open_from_arg") == {"ok": None}


def test_open_from_arg_without_a_launch_file_answers_null(session):
    assert session.invoke("open_from_arg", {"state": "ignored"}) == {"ok": None}


def test_text_that_cannot_be_utf8_is_rejected_and_nothing_is_written(session, tmp_path):
    path = tmp_path / "surrogate.txt"
    answer = session.driver.execute_async_script(
        """
        const [path, done] = arguments;
        window.__TESSAVIN__.core.invoke('write_text_file', {path, content: 'a\\ud800b'})
          .then((value) => done({ok: value}), (error) => done({error: String(error)}));
    """,
        str(path),
    )
    assert answer["error"].startswith("invalid args for command `write_text_file`: parse error")
    assert "surrogate" in answer["error"]
    assert not path.exists()


def test_a_large_text_is_written_exactly(session, tmp_path):
    path = tmp_path / "large-written.txt"
    content = (TRICKY_TEXT + "ligne ordinaire\n") * 20_000
    answer = session.driver.execute_async_script(
        """
        const [path, content, done] = arguments;
        window.__TESSAVIN__.core.invoke('write_text_file', {path, content})
          .then((value) => done({ok: value}), (error) => done({error: String(error)}));
    """,
        str(path),
        content,
    )
    assert answer == {"ok": None}
    assert path.read_bytes() == content.encode()


LONG = 70_000  # UTF-16 units: such members travel beside the JSON


@pytest.mark.parametrize(
    "members, expected",
    [
        ({"content": "é😀\r\n" * LONG, "extra": "autre" * LONG}, {"ok": None}),
        ({"content": "court", "extra": "autre" * LONG}, {"ok": None}),
        (
            {"content": "é" * LONG, "path": "x" * LONG},
            {"error": "Écriture impossible : nom de fichier trop long — File name too long (os error 36)"},
        ),
    ],
    ids=["two long members", "a long member that is not the content", "a long path"],
)
def test_long_members_each_reach_the_command_as_their_own_text(session, tmp_path, members, expected):
    path = tmp_path / "long-members.txt"
    answer = session.driver.execute_async_script(
        """
        const [args, done] = arguments;
        window.__TESSAVIN__.core.invoke('write_text_file', args)
          .then((value) => done({ok: value}), (error) => done({error: String(error)}));
    """,
        {"path": str(path), **members},
    )
    assert answer == expected
    if "ok" in expected:
        assert path.read_bytes() == members["content"].encode()
    else:
        assert not path.exists()


def test_a_call_with_hundreds_of_long_members_is_answered(session, tmp_path):
    path = tmp_path / "many-members.txt"
    answer = session.driver.execute_async_script(
        """
        const [path, long, done] = arguments;
        const args = {path, content: 'contenu é\\n'.repeat(long)};
        for (let i = 0; i < 300; i++) args['member' + i] = 'x'.repeat(long);
        window.__TESSAVIN__.core.invoke('write_text_file', args)
          .then((value) => done({ok: value}), (error) => done({error: String(error)}));
    """,
        str(path),
        LONG,
    )
    assert answer == {"ok": None}
    assert path.read_bytes() == ("contenu é\n" * LONG).encode()


LARGE_LAUNCH_TEXT = (TRICKY_TEXT + "ligne ordinaire\n") * 10_000


@pytest.fixture
def large_notes_file(tmp_path):
    (tmp_path / "grand.txt").write_bytes(LARGE_LAUNCH_TEXT.encode())
    return "grand.txt"


@pytest.mark.parametrize("launch_args", [["grand.txt"]])
def test_open_from_arg_hands_a_large_file_over_exactly(large_notes_file, session, launch_args):
    answer = session.driver.execute_async_script(
        """
        const [expected, done] = arguments;
        window.__TESSAVIN__.core.invoke('open_from_arg').then(
          (file) => done({path: file.path, same: file.content === expected,
                          keys: Object.keys(file).sort()}),
          (error) => done({error: String(error)}));
    """,
        LARGE_LAUNCH_TEXT,
    )
    assert answer == {"path": "grand.txt", "same": True, "keys": ["content", "path"]}


def test_announce_takes_a_bounded_text_and_refuses_the_rest(session):
    # Bounded in bytes: 2,048 « é » are the most, one more byte is too many.
    cases = [
        ({"text": "Enregistré"}, {"ok": None}),
        ({"text": "é" * 2048}, {"ok": None}),
        (
            {"text": "é" * 2048 + "a"},
            {"error": "invalid args `text` for command `announce`: at most 4096 bytes of UTF-8"},
        ),
        ({"text": ""}, {"error": "invalid args `text` for command `announce`: an empty text says nothing"}),
        ({}, {"error": "invalid args `text` for command `announce`: command announce missing required key text"}),
        (
            {"text": 3},
            {"error": "invalid args `text` for command `announce`: invalid type: integer `3`, expected a string"},
        ),
    ]
    for args, answer in cases:
        assert session.invoke("announce", args) == answer, args
