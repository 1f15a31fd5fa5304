"""Start-up failures: the program's one message on standard error and status 101; a home folder
the program cannot use is one of them, never a crash."""

import os
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

from notepad_harness import Notepad, program_environment

FATAL_PREFIX = "erreur lors de l'exécution de l'application: "


@pytest.mark.parametrize(
    "args", [[], ["notes.txt"], ["--display=:0"]], ids=["no argument", "a file argument", "an option-like argument"]
)
def test_without_a_display_the_start_fails_with_status_101(program, home, args):
    env = program_environment(home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    result = subprocess.run([str(program), *args], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 101
    assert result.stdout == ""
    assert result.stderr == FATAL_PREFIX + "cannot open display\n"


def test_without_its_web_extension_the_start_fails_with_status_101(program, home, tmp_path):
    alone = tmp_path / "tessavin-notepad"
    alone.write_bytes(program.read_bytes())
    alone.chmod(0o755)
    result = subprocess.run([str(alone)], env=program_environment(home), capture_output=True, text=True, timeout=30)
    assert result.returncode == 101
    assert result.stderr == (FATAL_PREFIX + "extension web libtessavin-bridge.so introuvable " f"près de {alone}\n")


@pytest.fixture
def shared_tmp():
    """A folder that any user may go through (pytest's own are the test user's alone)."""
    with tempfile.TemporaryDirectory(prefix="tessavin-home-") as folder:
        os.chmod(folder, 0o755)
        yield Path(folder)


def unprivileged() -> dict:
    """How to run a program as a user without root's rights over files: nobody, when the tests
    run as root."""
    return {"user": "nobody", "group": "nogroup", "extra_groups": []} if os.geteuid() == 0 else {}


def owned_by_runner(path: Path, mode: int) -> None:
    path.chmod(mode)
    if os.geteuid() == 0:
        shutil.chown(path, "nobody", "nogroup")


# Each case: how its folders are laid out in `root` (a folder any user may go through), the
# environment it gives (HOME and XDG folders), whether the program runs unprivileged, and the
# start-up failure expected.
def absent_home(root):
    return {"HOME": str(root / "absent")}, "le dossier personnel {root}/absent (HOME) n'existe pas"


def home_is_a_file(root):
    (root / "file").write_text("")
    return {"HOME": str(root / "file")}, "le dossier personnel {root}/file (HOME) n'est pas un dossier"


def absent_home_with_xdg_folders_elsewhere(root):
    # The engine's sandbox needs the home folder all the same.
    (root / "data").mkdir()
    (root / "cache").mkdir()
    return (
        {"HOME": str(root / "absent"), "XDG_DATA_HOME": str(root / "data"), "XDG_CACHE_HOME": str(root / "cache")},
        "le dossier personnel {root}/absent (HOME) n'existe pas",
    )


def read_only_home(root):
    (root / "home").mkdir(mode=0o555)
    return (
        {"HOME": str(root / "home")},
        "impossible de créer le dossier {root}/home/.local/share/tessavin-notepad : "
        "permission refusée — Permission denied (os error 13)",
    )


def read_only_storage_folder(root):
    home = root / "home"
    storage = home / ".local/share/tessavin-notepad"
    storage.mkdir(parents=True)
    for folder in (home, home / ".local", home / ".local/share"):
        owned_by_runner(folder, 0o700)
    storage.chmod(0o555)  # left to root when the tests run as root
    return (
        {"HOME": str(home)},
        "le dossier {root}/home/.local/share/tessavin-notepad n'est pas modifiable : "
        "permission refusée — Permission denied (os error 13)",
    )


def data_folder_is_a_file(root):
    (root / "home").mkdir()
    (root / "data").write_text("")
    return (
        {"HOME": str(root / "home"), "XDG_DATA_HOME": str(root / "data")},
        "impossible de créer le dossier {root}/data/tessavin-notepad : un élément du chemin n’est pas un dossier — Not a directory (os error 20)",
    )


def read_only_cache_folder(root):
    home = root / "home"
    (home / ".cache").mkdir(parents=True)
    owned_by_runner(home, 0o700)
    (home / ".cache").chmod(0o555)
    return (
        {"HOME": str(home)},
        "impossible de créer le dossier {root}/home/.cache/tessavin-notepad : "
        "permission refusée — Permission denied (os error 13)",
    )


@pytest.mark.parametrize(
    "layout, as_unprivileged",
    [
        pytest.param(absent_home, False, id="a home that does not exist"),
        pytest.param(home_is_a_file, False, id="a home that is a file"),
        pytest.param(
            absent_home_with_xdg_folders_elsewhere, False, id="a home that does not exist, the XDG folders elsewhere"
        ),
        pytest.param(data_folder_is_a_file, False, id="a data folder that is a file"),
        pytest.param(read_only_home, True, id="a home without write permission"),
        pytest.param(read_only_storage_folder, True, id="a storage folder without write permission"),
        pytest.param(read_only_cache_folder, True, id="a cache folder without write permission"),
    ],
)
def test_a_home_the_program_cannot_write_in_fails_with_status_101(program, shared_tmp, layout, as_unprivileged):
    changes, expected = layout(shared_tmp)
    env = program_environment(shared_tmp / "unused")
    env.update(changes)
    result = subprocess.run(
        [str(program)],
        env=env,
        capture_output=True,
        text=True,
        timeout=30,
        **(unprivileged() if as_unprivileged else {}),
    )
    assert (result.returncode, result.stderr) == (101, FATAL_PREFIX + expected.format(root=shared_tmp) + "\n")


def test_an_empty_home_gets_its_folders_made_private_and_the_window_shows(program, home):
    with Notepad(program, program_environment(home)) as notepad:
        notepad.main_window()
        for folder in (".local/share/tessavin-notepad", ".cache/tessavin-notepad"):
            assert stat.S_IMODE((home / folder).stat().st_mode) == 0o700, folder
