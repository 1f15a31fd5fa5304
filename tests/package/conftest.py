"""The package that the package.build test made, and scratch roots that dpkg installs it into."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from notepad_harness import ctest_setting  # noqa: E402

PACKAGE = "tessavin-notepad"
HOST_DPKG_STATUS = Path("/var/lib/dpkg/status")


@pytest.fixture(scope="session")
def tool():
    """The full path of a tool that CMake found, by its environment name."""
    return ctest_setting


@pytest.fixture(scope="session")
def version() -> str:
    return ctest_setting("NOTEPAD_VERSION")


@pytest.fixture(scope="session")
def architecture(tool) -> str:
    return subprocess.run(
        [tool("DPKG"), "--print-architecture"], check=True, capture_output=True, text=True
    ).stdout.strip()


@pytest.fixture(scope="session")
def deb(version, architecture) -> Path:
    path = Path(ctest_setting("NOTEPAD_PACKAGE_DIR")) / f"{PACKAGE}_{version}_{architecture}.deb"
    assert path.is_file(), f"{path.name} was not made: run the package.build test first"
    return path


class ScratchRoot:
    """A folder that dpkg treats as a system of its own (dpkg --root).

    Its package database lists what this machine has installed, so that dpkg checks the
    package's dependencies against real versions, but owns no files of those packages: only
    what the package itself brings lands in the folder, and nothing outside it changes.
    """

    def __init__(self, path: Path, dpkg: str, leave_out: tuple[str, ...] = ()) -> None:
        self.path = path
        self.dpkg = dpkg
        self.dpkg_query = str(Path(dpkg).with_name("dpkg-query"))
        admin = path / "var/lib/dpkg"
        (admin / "info").mkdir(parents=True)
        (admin / "updates").mkdir()
        (admin / "status").write_text(_status_without(HOST_DPKG_STATUS.read_text(), leave_out))
        listed = subprocess.run(
            [self.dpkg_query, f"--admindir={admin}", "--show", "--showformat=${binary:Package}\n"],
            check=True,
            capture_output=True,
            text=True,
        ).stdout.split()
        for name in listed:
            (admin / "info" / f"{name}.list").touch()

    def run_dpkg(self, *args: str) -> subprocess.CompletedProcess:
        force = [] if os.geteuid() == 0 else ["--force-not-root"]
        return subprocess.run(
            [self.dpkg, f"--root={self.path}", "--log=/dev/null", *force, *args], capture_output=True, text=True
        )

    def status(self, package: str = PACKAGE) -> str:
        """dpkg's status of the package in this root, such as "install ok installed"."""
        return subprocess.run(
            [self.dpkg_query, f"--admindir={self.path / 'var/lib/dpkg'}", "--show", "--showformat=${Status}", package],
            capture_output=True,
            text=True,
        ).stdout

    def files(self) -> list[str]:
        """Every file and link below the root outside dpkg's own database, relative to it."""
        return sorted(
            path.relative_to(self.path).as_posix()
            for path in self.path.rglob("*")
            if not path.is_dir() and not path.is_relative_to(self.path / "var/lib/dpkg")
        )


def _status_without(status: str, leave_out: tuple[str, ...]) -> str:
    kept, left_out = [], set()
    for stanza in filter(str.strip, status.split("\n\n")):
        name = next(line.removeprefix("Package: ") for line in stanza.splitlines() if line.startswith("Package: "))
        if name in leave_out:
            left_out.add(name)
        else:
            kept.append(stanza)
    assert left_out == set(leave_out), f"not installed here: {set(leave_out) - left_out}"
    return "\n\n".join(kept) + "\n"


@pytest.fixture
def scratch_root(tmp_path, tool):
    """Makes a ScratchRoot; leave_out names installed packages that its database lacks."""

    def make(*leave_out: str) -> ScratchRoot:
        return ScratchRoot(
            tmp_path / ("root-without-" + "-".join(leave_out) if leave_out else "root"), tool("DPKG"), leave_out
        )

    return make


@pytest.fixture
def installed(scratch_root, deb) -> ScratchRoot:
    """A scratch root with the package installed."""
    root = scratch_root()
    result = root.run_dpkg("--install", str(deb))
    assert result.returncode == 0, result.stdout + result.stderr
    return root
