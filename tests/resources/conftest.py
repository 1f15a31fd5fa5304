"""Paths and tools handed over by CTest (see CMakeLists.txt)."""

import os
from pathlib import Path

import pytest


def _setting(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return value


@pytest.fixture(scope="session")
def source_dir() -> Path:
    return Path(_setting("NOTEPAD_SOURCE_DIR"))


@pytest.fixture(scope="session")
def build_settings() -> dict[str, str]:
    names = [
        "NOTEPAD_BINARY_DIR",
        "NOTEPAD_INSTALL_PREFIX",
        "NOTEPAD_INSTALL_DATADIR",
        "NOTEPAD_VERSION",
        "CMAKE_COMMAND",
    ]
    return {name: _setting(name) for name in names}


@pytest.fixture(scope="session")
def tool():
    """The full path of a tool that CMake found, by its environment name."""
    return _setting
