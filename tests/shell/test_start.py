"""Start-up failures: the program's one message on standard error and status 101."""

import subprocess

import pytest

from notepad_harness import program_environment

FATAL_PREFIX = "erreur lors de l'exécution de l'application: "


@pytest.mark.parametrize("args", [[], ["notes.txt"], ["--display=:0"]],
                         ids=["no argument", "a file argument", "an option-like argument"])
def test_without_a_display_the_start_fails_with_status_101(program, home, args):
    env = program_environment(home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    result = subprocess.run([str(program), *args], env=env, capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 101
    assert result.stdout == ""
    assert result.stderr == FATAL_PREFIX + "cannot open display\n"


def test_without_its_web_extension_the_start_fails_with_status_101(program, home, tmp_path):
    alone = tmp_path / "tessavin-notepad"
    alone.write_bytes(program.read_bytes())
    alone.chmod(0o755)
    result = subprocess.run([str(alone)], env=program_environment(home), capture_output=True,
                            text=True, timeout=30)
    assert result.returncode == 101
    assert result.stderr == (FATAL_PREFIX + "extension web libtessavin-bridge.so introuvable "
                             f"près de {alone}\n")
