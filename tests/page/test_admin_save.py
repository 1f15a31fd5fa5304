"""Saving as administrator, for real: a system bus and polkitd started here, a polkit rule that
lets a test user take the notepad's action without a password, and the notepad run as that
user on a root-owned file it may not write. Nothing of the notepad runs as root: pkexec runs
the save helper, and the file on disk tells whether it did."""

import contextlib
import fcntl
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import process_tree
from notepad_harness import PATIENCE, DriverSession, ctest_setting, program_environment, wait_for
from page_actions import (
    click_editor,
    editor_lines,
    shortcut,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
    wait_ready,
)

USER = "tessavin-admin-test"
ACTION = "com.tessavin.notepad.save"
ADMINISTRATOR = "Enregistrer en tant qu’administrateur…"
SYSTEM_BUS = Path("/run/dbus/system_bus_socket")
POLKITD = Path("/usr/lib/polkit-1/polkitd")
PKEXEC = Path("/usr/bin/pkexec")
ACTIONS = Path("/usr/share/polkit-1/actions")
RULE = Path("/etc/polkit-1/rules.d/49-tessavin-admin-test.rules")
# Two runs never share the machine's bus, polkit folders and test user at once.
LOCK = Path("/run/lock/tessavin-admin-test.lock")

pytestmark = [
    pytest.mark.skipif(os.geteuid() != 0, reason="needs root: adds a user, starts polkitd, writes a polkit rule"),
    pytest.mark.skipif(
        not (PKEXEC.exists() and POLKITD.exists() and shutil.which("dbus-daemon")),
        reason="needs pkexec, polkitd and dbus-daemon (scripts/setup.sh installs them)",
    ),
]


def bus_answers() -> bool:
    with contextlib.suppress(OSError), socket.socket(socket.AF_UNIX) as client:
        client.connect(str(SYSTEM_BUS))
        return True
    return False


def polkit_on_bus() -> bool:
    said = subprocess.run(
        [
            "dbus-send",
            "--system",
            "--print-reply",
            "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner",
            "string:org.freedesktop.PolicyKit1",
        ],
        capture_output=True,
        text=True,
    ).stdout
    return "boolean true" in said


@contextlib.contextmanager
def placed(path: Path, text: str):
    """`path` holds `text` while in the block; what was there before comes back afterwards."""
    before = path.read_bytes() if path.exists() else None
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    try:
        yield
    finally:
        if before is None:
            path.unlink(missing_ok=True)
        else:
            path.write_bytes(before)


@contextlib.contextmanager
def started(command: list[str], ready, what: str):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:

        def up() -> bool:
            if process.poll() is not None:
                raise RuntimeError(f"{what} ended with status {process.returncode}: {process.stderr.read()!r}")
            return ready()

        wait_for(up, PATIENCE, what)
        yield
    finally:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.stderr.close()


@contextlib.contextmanager
def added_user():
    """The test user, added when missing (and then removed again): its name and password entry."""
    added = False
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", USER], check=True)
        added = True
    entry = pwd.getpwnam(USER)
    try:
        yield entry
    finally:
        if added:
            # The engine's processes may outlive the session by a moment; userdel refuses them.
            for pid in processes_of(entry.pw_uid):
                process_tree.stop_pid(pid)
            subprocess.run(["userdel", USER], check=True)


def processes_of(uid: int) -> list[int]:
    found = []
    for entry in Path("/proc").iterdir():
        with contextlib.suppress(OSError):
            if entry.name.isdigit() and entry.stat().st_uid == uid:
                found.append(int(entry.name))
    return found


@contextlib.contextmanager
def polkit_for_test_user(allowed: bool):
    """A system bus and polkitd (started unless running) that know the notepad's action as the
    build names its helper; with `allowed`, a rule lets the test user take it without a
    password, else nothing does (no authentication agent runs here). Yields the user."""
    LOCK.parent.mkdir(parents=True, exist_ok=True)
    with open(LOCK, "w") as lock, contextlib.ExitStack() as stack:
        fcntl.flock(lock, fcntl.LOCK_EX)
        user = stack.enter_context(added_user())
        policy = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "polkit" / f"{ACTION}.policy"
        stack.enter_context(placed(ACTIONS / policy.name, policy.read_text()))
        answer = "YES" if allowed else "NO"
        rule = (
            "polkit.addRule(function (action, subject) {\n"
            f'    if (action.id == "{ACTION}" && subject.user == "{USER}") return polkit.Result.{answer};\n'
            "});\n"
        )
        stack.enter_context(placed(RULE, rule))
        if not bus_answers():
            SYSTEM_BUS.unlink(missing_ok=True)  # left by a bus that was killed
            stack.callback(SYSTEM_BUS.unlink, missing_ok=True)
            stack.enter_context(
                started(["dbus-daemon", "--system", "--nofork", "--nopidfile"], bus_answers, "the system bus")
            )
        if polkit_on_bus():
            # A polkitd already running reads the new action and rule when it sees them change.
            subprocess.run(["sleep", "1"], check=True)
        else:
            stack.enter_context(started([str(POLKITD), "--no-debug"], polkit_on_bus, "polkitd"))
        yield user


@contextlib.contextmanager
def home_of(user):
    """A HOME the user owns, with a copy of the X server's cookie it may read."""
    top = Path(tempfile.mkdtemp(prefix="tessavin-admin-"))
    top.chmod(0o755)
    home = top / "home"
    home.mkdir()
    cookie = os.environ.get("XAUTHORITY")
    if cookie:
        shutil.copy(cookie, home / ".Xauthority")
    for path in [home, *home.iterdir()]:
        os.chown(path, user.pw_uid, user.pw_gid)
    try:
        yield home
    finally:
        shutil.rmtree(top, ignore_errors=True)


@pytest.fixture
def root_folder():
    """A root-owned folder (0755): others read it, and write nothing in it."""
    folder = Path(tempfile.mkdtemp(prefix="tessavin-admin-etc-"))
    folder.chmod(0o755)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def root_file(folder: Path, name: str, text: str) -> Path:
    """A root-owned file (0644) that others read and may not write."""
    path = folder / name
    path.write_text(text)
    path.chmod(0o644)
    return path


@contextlib.contextmanager
def notepad_as_test_user(allowed: bool, path: Path, first_line: str):
    """The notepad run as the test user on `path`, read-only at first as a file the user may
    not write, then made editable with the status bar's field. Yields the WebDriver."""
    with polkit_for_test_user(allowed) as user, home_of(user) as home:
        env = program_environment(home)
        if (home / ".Xauthority").exists():
            env["XAUTHORITY"] = str(home / ".Xauthority")
        program = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
        with DriverSession(program, env, [str(path)], cwd=home, user=USER) as session:
            driver = session.driver
            wait_ready(driver)
            wait_for(lambda: editor_lines(driver)[:1] == [first_line], PATIENCE, "the file's text")
            read_only = driver.find_element(By.ID, "status-read-only")
            wait_for(read_only.is_displayed, PATIENCE, "« Lecture seule »")
            read_only.click()
            wait_for(lambda: not read_only.is_displayed(), PATIENCE, "the text to be editable")
            click_editor(driver)
            yield driver


def save_as_administrator(driver, name: str) -> None:
    """Ctrl+S, refused for the file's rights; then the notice's offer of the administrator's save."""
    shortcut(driver, Keys.CONTROL, "s")
    wait_for_notice(driver, f"Impossible d’enregistrer {name}\u00a0: vous n’avez pas le droit d’y écrire")
    offers = [button.text for button in driver.find_elements(By.CSS_SELECTOR, ".notice .notice-action")]
    assert offers == [ADMINISTRATOR, "Enregistrer sous…"]
    driver.find_element(By.XPATH, f"//button[text()='{ADMINISTRATOR}']").click()


def file_identity(path: Path) -> tuple[int, int, int, int]:
    found = path.stat()
    return found.st_ino, found.st_uid, found.st_gid, found.st_mode


def test_a_file_the_user_may_not_write_is_saved_as_administrator_through_polkit(page_server, root_folder):
    path = root_file(root_folder, "réglages.conf", "port=80\n")
    before = file_identity(path)
    with notepad_as_test_user(True, path, "port=80") as driver:
        shortcut(driver, Keys.CONTROL, Keys.END)
        type_text(driver, "hôte=exemple.fr")
        wait_for_lines(driver, ["port=80", "hôte=exemple.fr"])
        save_as_administrator(driver, "réglages.conf")
        wait_for(lambda: path.read_text() == "port=80\nhôte=exemple.fr", PATIENCE, "the text on disk")
        wait_for(lambda: not title(driver).startswith("*"), PATIENCE, "the document to count as saved")
    # Saved in place by root: the same file, its owner and mode kept, no backup left beside it.
    assert file_identity(path) == before
    assert sorted(entry.name for entry in root_folder.iterdir()) == ["réglages.conf"]


def test_a_save_polkit_refuses_is_told_and_keeps_the_text_and_the_file(page_server, root_folder):
    path = root_file(root_folder, "réglages.conf", "port=80\n")
    before = file_identity(path)
    with notepad_as_test_user(False, path, "port=80") as driver:
        shortcut(driver, Keys.CONTROL, Keys.END)
        type_text(driver, "hôte=exemple.fr")
        save_as_administrator(driver, "réglages.conf")
        wait_for_notice(driver, "Impossible d’enregistrer réglages.conf\u00a0: l’administrateur ne l’a pas autorisé.")
        assert title(driver).startswith("*")
        assert editor_lines(driver) == ["port=80", "hôte=exemple.fr"]
    assert path.read_text() == "port=80\n" and file_identity(path) == before
    assert sorted(entry.name for entry in root_folder.iterdir()) == ["réglages.conf"]


def test_the_helper_refuses_a_symbolic_link_before_reading_a_long_text_and_the_notepad_goes_on(
    page_server, root_folder
):
    # Far more text than a pipe holds: the helper refuses the path without reading it, so the
    # notepad's write meets a closed pipe; that is no failure of its own, the refusal is told.
    text = "".join(f"ligne {number}\n" for number in range(1, 40_001))
    target = root_file(root_folder, "grand.conf", text)
    link = root_folder / "lien.conf"
    link.symlink_to(target)
    with notepad_as_test_user(True, link, "ligne 1") as driver:
        shortcut(driver, Keys.CONTROL, Keys.HOME)
        type_text(driver, "# ")
        wait_for(lambda: editor_lines(driver)[:1] == ["# ligne 1"], PATIENCE, "the edit")
        save_as_administrator(driver, "lien.conf")
        wait_for_notice(driver, f"Enregistrement refusé : {link} : c’est un lien symbolique")
        # Still running and still the user's: the keys reach the text.
        type_text(driver, "ok ")
        wait_for(lambda: editor_lines(driver)[:1] == ["# ok ligne 1"], PATIENCE, "the next edit")
        assert title(driver).startswith("*")
    assert target.read_text() == text and link.is_symlink()
