"""The notepad as a screen reader meets it: the real program on the accessibility bus, read
and driven through AT-SPI and real keys, with no WebDriver in between."""

import re
from pathlib import Path

import pytest

from notepad_harness import PATIENCE, Notepad, SessionBus, ctest_setting, focus_and_type, program_environment, wait_for
from screen_reader import (
    AccessibilityBus,
    Announcements,
    accessible_environment,
    application,
    find,
    focused,
    name_of,
    press,
    pyatspi,
    role_of,
    text_of,
    wait_for_object,
    wait_for_quietly,
    walk,
)


class Program:
    def __init__(self, notepad: Notepad, app) -> None:
        self.notepad = notepad
        self.app = app

    def keys(self, *keys: str, text: str | None = None) -> None:
        """Real keys typed into the main window."""
        focus_and_type(*keys, text=text, pid=self.notepad.pid, name="Tessavin Notepad", role="^$")

    def editor(self, name="Document", timeout: float = PATIENCE):
        return wait_for_object(self.app, "entry", lambda said: said.startswith(name), timeout)


@pytest.fixture
def start_read(page_server, home, files, monkeypatch):
    """Starts the notepad on the accessibility bus (with a launch file if given) and returns it
    once the editor can be read."""
    program = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
    monkeypatch.chdir(files)
    with SessionBus() as bus, AccessibilityBus(bus):
        env = accessible_environment(program_environment(home, bus))
        running = []

        def start(*args: str) -> Program:
            notepad = Notepad(program, env, args, cwd=files)
            running.append(notepad)
            notepad.__enter__()
            notepad.main_window()
            started = Program(notepad, application())
            started.editor()
            return started

        yield start
        for notepad in running:
            notepad.__exit__()


def test_the_text_is_read_typed_and_saved_through_the_menu_found_by_name(start_read, files):
    (files / "notes.txt").write_text("un\ndeux\ntrois\n")
    program = start_read("notes.txt")
    editor = program.editor("Document notes.txt")
    # Each line is read with its line end, the last one too.
    assert name_of(editor) == "Document notes.txt"
    assert wait_for_quietly(lambda: text_of(editor) == "un\ndeux\ntrois\n\n", PATIENCE, "the text read")

    with Announcements() as heard:
        program.keys("ctrl+End")
        program.keys(text="quatre")
        wait_for_quietly(lambda: text_of(editor) == "un\ndeux\ntrois\nquatre\n", PATIENCE, "the typed text read back")
        wait_for_quietly(lambda: name_of(editor) == "Document notes.txt, modifié", PATIENCE, "the name to say modifié")
        # The engine says nothing of the new name: the first key says it, once for all six.
        heard.wait_for_notification("Modifié")
        tab = find(program.app, "page tab", lambda said: said.startswith("notes.txt"))
        assert name_of(tab) == "notes.txt, modifié"
        press(wait_for_object(program.app, "menu item", "Fichier"))
        press(wait_for_object(program.app, "menu item", "Enregistrer"))
        wait_for(lambda: (files / "notes.txt").read_text() == "un\ndeux\ntrois\nquatre", PATIENCE, "the saved file")
        heard.wait_for("Enregistré")
        # What the screen reader speaks: the shell's notification, the live region being silent to it.
        heard.wait_for_notification("Enregistré")
        wait_for_quietly(lambda: name_of(editor) == "Document notes.txt", PATIENCE, "the name without modifié")
        assert heard.notified.count("Modifié") == 1, heard.notified
        # The menu gave the keyboard back to the text.
        assert wait_for_quietly(
            lambda: focused(program.app) is not None and name_of(focused(program.app)) == "Document notes.txt",
            PATIENCE,
            "the text focused",
        )


def test_searches_moves_and_the_position_are_said_in_french(start_read, files):
    (files / "notes.txt").write_text(
        "".join(f"ligne {number}{' cible' if number % 4 == 0 else ''}\n" for number in range(1, 51))
    )
    program = start_read("notes.txt")
    program.editor("Document notes.txt")
    cases = [
        (("ctrl+f",), "cible", ("Return",), "1 sur 12"),
        (("ctrl+a",), "absent", (), "Aucune occurrence"),
        (("Escape", "ctrl+g", "ctrl+a"), "40", ("Return",), "Ligne 40"),
        (("ctrl+shift+i",), None, (), "Ligne 40 sur 51, colonne 1, UTF-8, fins de ligne LF, modifiable"),
    ]
    with Announcements() as heard:
        for first, typed, then, said in cases:
            heard.clear()
            program.keys(*first)
            if typed is not None:
                program.keys(*then, text=typed)
            heard.wait_for(said)
            heard.wait_for_notification(said)


def test_f6_moves_between_the_regions_and_escape_tab_leaves_the_text(start_read, files):
    (files / "notes.txt").write_text("un\n")
    program = start_read("notes.txt")
    program.editor("Document notes.txt")

    def focused_is(role, name):
        return wait_for_quietly(
            lambda: (node := focused(program.app)) is not None and (role_of(node), name_of(node)) == (role, name),
            PATIENCE,
            f"the focus on the {role} {name!r}",
        )

    focused_is("entry", "Document notes.txt")
    for role, name in [
        ("landmark", "Barre d’état"),
        ("menu item", "Fichier"),
        ("page tab", "notes.txt"),
        ("entry", "Document notes.txt"),
    ]:
        program.keys("F6")
        focused_is(role, name)
    program.keys("shift+F6")
    focused_is("page tab", "notes.txt")
    program.keys("F6")
    focused_is("entry", "Document notes.txt")
    # Escape, then Tab, moves on instead of indenting: to the status bar's first button.
    program.keys("Escape", "Tab")
    wait_for_quietly(lambda: role_of(focused(program.app)) != "entry", PATIENCE, "the focus to leave the text")
    assert (files / "notes.txt").read_text() == "un\n"


def leave_the_window() -> None:
    """Another window takes the keyboard, as the desktop's window switching does (no window
    manager runs under Xvfb): the pointer's root window here."""
    from Xlib import X, display

    connection = display.Display()
    try:
        connection.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        connection.sync()
    finally:
        connection.close()


def test_the_focused_part_of_the_page_is_said_again_when_the_window_comes_back(start_read, files):
    (files / "notes.txt").write_text("un\ndeux\ntrois\n")
    # Listening from before the start: the engine sends its focus events to the listeners it found then.
    with Announcements() as heard:
        program = start_read("notes.txt")
        editor = program.editor("Document notes.txt")
        program.keys("Down")
        wait_for_quietly(lambda: caret_line(editor) == "deux", PATIENCE, "the caret on line 2")
        for show, focused_part in [
            ((), "entry Document notes.txt"),
            (("ctrl+f",), "entry Rechercher"),
        ]:
            program.keys(*show)
            wait_for_quietly(
                lambda: name_of(focused(program.app)) == focused_part.split(" ", 1)[1], PATIENCE, focused_part
            )
            leave_the_window()
            heard.clear()
            program.keys()  # the window takes the keyboard back
            # The engine's own object says it has the focus; the page's focused part says so after it.
            filler = heard.wait_for_focus(lambda said: said.startswith("filler"))
            heard.wait_for_focus(focused_part, after=filler)
        # Taking the focus again kept the text's caret where it was.
        program.keys("Escape")
        wait_for_quietly(lambda: focused(program.app) == editor, PATIENCE, "the focus back on the text")
        assert caret_line(editor) == "deux"


def unnamed_focusable(app) -> list[str]:
    atspi = pyatspi()
    found = []
    for node in walk(app):
        state = node.getState()
        if state.contains(atspi.STATE_FOCUSABLE) and state.contains(atspi.STATE_SHOWING) and not name_of(node):
            found.append(f"{role_of(node)} {text_of(node)[:40]!r}")
    return found


def test_every_focusable_object_has_a_name_and_no_line_number_is_an_object(start_read, files):
    (files / "notes.txt").write_text("".join(f"ligne {number}\n" for number in range(1, 31)))
    program = start_read("notes.txt")

    def shortcuts_dialog():
        press(wait_for_object(program.app, "menu item", "Aide"))
        press(wait_for_object(program.app, "menu item", "Raccourcis clavier"))
        wait_for_object(program.app, "dialog", "Raccourcis clavier")

    views = {
        "the window": lambda: None,
        "a menu": lambda: press(wait_for_object(program.app, "menu item", "Affichage")),
        "the search panel": lambda: program.keys("Escape", "ctrl+f"),
        "the go-to-line panel": lambda: program.keys("Escape", "ctrl+g"),
        "a dialog": shortcuts_dialog,
    }
    for view, show in views.items():
        show()
        assert unnamed_focusable(program.app) == [], view
        # No line number is an object of its own: the text's lines say where the caret is. (The
        # engine still counts the gutter's digits in the text of the editor's containers.)
        assert not [
            name_of(node)
            for node in walk(program.app)
            if role_of(node) != "entry" and re.fullmatch(r"\d+", text_of(node).strip())
        ], view


def caret_line(editor) -> str:
    """The line the caret is on, as a screen reader reads it when the caret moves."""
    text = editor.queryText()
    return text.getTextAtOffset(text.caretOffset, pyatspi().TEXT_BOUNDARY_LINE_START)[0].rstrip("\n")


def test_each_line_of_a_long_file_is_read_as_the_caret_moves_through_it(start_read, files):
    # Far more lines than the page keeps drawn: only the caret's neighbourhood is in the text.
    (files / "long.txt").write_text("".join(f"ligne {number}\n" for number in range(1, 10001)))
    program = start_read("long.txt")
    editor = program.editor("Document long.txt")
    with Announcements() as heard:
        program.keys("ctrl+g", "ctrl+a")
        program.keys("Return", text="5000")
        heard.wait_for("Ligne 5\u202f000")  # as French writes numbers
    assert wait_for_quietly(lambda: caret_line(editor) == "ligne 5000", PATIENCE, "line 5000 read")
    for number in [*range(5001, 5021), *range(5019, 5009, -1)]:
        program.keys("Down" if number > int(caret_line(editor).split()[1]) else "Up")
        wait_for_quietly(lambda: caret_line(editor) == f"ligne {number}", PATIENCE, f"line {number} read")
    program.keys("ctrl+End")
    wait_for_quietly(lambda: caret_line(editor) == "", PATIENCE, "the empty last line read")
    program.keys("Up")
    wait_for_quietly(lambda: caret_line(editor) == "ligne 10000", PATIENCE, "the last line read")


def test_the_reading_mode_reads_a_long_file_on_and_escape_returns_to_the_line_read(start_read, files):
    # Far past what the editor keeps drawn around the caret: the reading mode holds it all.
    (files / "long.txt").write_text("".join(f"ligne {number}\n" for number in range(1, 10001)))
    program = start_read("long.txt")
    editor = program.editor("Document long.txt")
    assert "ligne 1000\n" not in text_of(editor)

    def reading(name):
        found = wait_for_object(program.app, "document frame", name)
        wait_for_quietly(lambda: focused(program.app) == found, PATIENCE, f"the focus on {name!r}")
        return found

    program.keys("ctrl+shift+r")
    document = reading("Mode lecture, lignes 1 à 5\u202f000 sur 10\u202f001")
    lines, end = [child for child in document]
    assert text_of(lines).startswith("".join(f"ligne {number}\n" for number in range(1, 1001)))
    assert text_of(lines).endswith("ligne 4999\nligne 5000")
    assert text_of(end).startswith("Fin de l’extrait, ligne 5\u202f000 sur 10\u202f001.")

    # Reading moves the caret as it goes; Escape puts the text's caret on the line read.
    lines.queryText().setCaretOffset(text_of(lines).index("ligne 1000\n") + 3)
    program.keys("Escape")
    wait_for_quietly(lambda: focused(program.app) == editor, PATIENCE, "the focus back on the text")
    wait_for_quietly(lambda: caret_line(editor) == "ligne 1000", PATIENCE, "the caret on the line read")
    assert find(program.app, "document frame", lambda said: said.startswith("Mode lecture")) is None

    # Opened again from there, through the menu, it reads on.
    press(wait_for_object(program.app, "menu item", "Affichage"))
    press(wait_for_object(program.app, "menu item", "Mode lecture"))
    document = reading("Mode lecture, lignes 1\u202f000 à 5\u202f999 sur 10\u202f001")
    assert text_of(next(iter(document))).startswith("ligne 1000\nligne 1001\n")
    program.keys("Escape")
    wait_for_quietly(lambda: caret_line(editor) == "ligne 1000", PATIENCE, "the caret where reading began")

    # Ctrl+Fin goes to the excerpt's end, the place Escape then comes back from.
    program.keys("ctrl+shift+r")
    reading("Mode lecture, lignes 1\u202f000 à 5\u202f999 sur 10\u202f001")
    program.keys("ctrl+End")
    program.keys("Escape")
    wait_for_quietly(lambda: caret_line(editor) == "ligne 5999", PATIENCE, "the caret on the excerpt's last line")
