"""The Debian package: what it holds, what it asks of the system, what lintian and the desktop's
validators say of it, and dpkg installing and removing it."""

import gzip
import io
import subprocess
import tarfile
from xml.etree import ElementTree

import pytest

from conftest import PACKAGE
from notepad_harness import ctest_setting

DESKTOP_ENTRY = "usr/share/applications/tessavin-notepad.desktop"
CHANGELOG = "usr/share/doc/tessavin-notepad/changelog.gz"
DATA_FILES = [
    DESKTOP_ENTRY,
    CHANGELOG,
    "usr/share/doc/tessavin-notepad/copyright",
    "usr/share/icons/hicolor/128x128/apps/tessavin-notepad.png",
    "usr/share/icons/hicolor/256x256/apps/tessavin-notepad.png",
    "usr/share/icons/hicolor/32x32/apps/tessavin-notepad.png",
    "usr/share/icons/hicolor/scalable/apps/tessavin-notepad.svg",
    "usr/share/lintian/overrides/tessavin-notepad",
    "usr/share/man/man1/tessavin-notepad.1.gz",
    "usr/share/metainfo/com.tessavin.notepad.metainfo.xml",
    "usr/share/polkit-1/actions/com.tessavin.notepad.save.policy",
]
PROGRAM = "usr/bin/tessavin-notepad"
SAVE_HELPER = "usr/libexec/tessavin-notepad/tessavin-notepad-save"
SAVE_ACTION = "usr/share/polkit-1/actions/com.tessavin.notepad.save.policy"
# The libraries that the program cannot start without.
ESSENTIAL_LIBRARIES = ["libgtk-3-0", "libwebkit2gtk-4.1-0"]


@pytest.fixture(scope="module")
def expected_modes() -> dict[str, str]:
    """Every file of the package and its mode. The program looks for its extension in lib/
    beside its bin/ folder (CMAKE_INSTALL_LIBDIR, which the build may have made multiarch)."""
    extension = (
        f"usr/{ctest_setting('NOTEPAD_INSTALL_LIBDIR')}" "/tessavin-notepad/web-extensions/libtessavin-bridge.so"
    )
    return {
        PROGRAM: "-rwxr-xr-x",
        SAVE_HELPER: "-rwxr-xr-x",
        extension: "-rw-r--r--",
        **{path: "-rw-r--r--" for path in DATA_FILES},
    }


def package_listing(deb, tool) -> list[tuple[str, str, str]]:
    """(mode, owner, path) of every member of the package's file system."""
    output = subprocess.run(
        [tool("DPKG_DEB"), "--contents", str(deb)], check=True, capture_output=True, text=True
    ).stdout
    members = []
    for line in output.splitlines():
        mode, owner, _size, _date, _time, path = line.split()[:6]
        members.append((mode, owner, path.removeprefix("./").rstrip("/")))
    return members


def packaged_file(deb, tool, path: str) -> bytes:
    archive = subprocess.run([tool("DPKG_DEB"), "--fsys-tarfile", str(deb)], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(archive)) as members:
        return members.extractfile(f"./{path}").read()


def control_fields(deb, tool, *names: str) -> dict[str, str]:
    output = subprocess.run(
        [tool("DPKG_DEB"), "--field", str(deb), *names], check=True, capture_output=True, text=True
    ).stdout
    return dict(line.split(": ", 1) for line in output.splitlines())


def test_package_holds_the_program_its_extension_and_what_the_desktop_reads(deb, tool, expected_modes):
    members = package_listing(deb, tool)
    assert {path: mode for mode, _, path in members if not mode.startswith("d")} == expected_modes
    assert {mode for mode, _, _ in members if mode.startswith("d")} == {"drwxr-xr-x"}
    assert {owner for _, owner, _ in members} == {"root/root"}


def test_the_save_action_names_the_helper_where_the_package_puts_it(deb, tool):
    # pkexec takes the action whose exec.path is the program it runs, and polkit asks for the
    # administrator's password once in a while (auth_admin_keep), never the user's alone.
    policy = ElementTree.fromstring(packaged_file(deb, tool, SAVE_ACTION))
    action = policy.find("action[@id='com.tessavin.notepad.save']")
    annotations = {item.get("key"): item.text for item in action.findall("annotate")}
    assert annotations == {"org.freedesktop.policykit.exec.path": f"/{SAVE_HELPER}"}
    assert {rule.tag: rule.text for rule in action.find("defaults")} == {
        "allow_any": "auth_admin_keep",
        "allow_inactive": "auth_admin_keep",
        "allow_active": "auth_admin_keep",
    }


def test_control_names_the_version_and_depends_on_the_libraries_found_by_shlibdeps(deb, tool, version, architecture):
    fields = control_fields(deb, tool, "Package", "Version", "Architecture", "Section", "Depends")
    depends = fields.pop("Depends", "")
    assert fields == {"Package": PACKAGE, "Version": version, "Architecture": architecture, "Section": "editors"}
    # A relation names a package and, where the library's symbols file tells, a lowest version.
    relations = dict(relation.partition(" ")[::2] for relation in depends.split(", "))
    for library in ESSENTIAL_LIBRARIES + ["libc6"]:
        assert relations.get(library, "").startswith("(>= "), f"{library}: {depends}"

    changelog = gzip.decompress(packaged_file(deb, tool, CHANGELOG)).decode()
    assert changelog.startswith(f"{PACKAGE} ({version}) ")


def test_lintian_reports_nothing_but_what_the_overrides_explain(deb, tool):
    # An override that no longer matches anything is reported too (unused-override).
    result = subprocess.run(
        [tool("LINTIAN"), "--display-info", "--no-tag-display-limit", "--fail-on", "error,warning,info", str(deb)],
        capture_output=True,
        text=True,
    )
    assert result.returncode == 0, result.stdout + result.stderr


def test_dpkg_installs_it_into_a_fresh_root_and_removes_it_without_a_trace(scratch_root, deb, expected_modes):
    root = scratch_root()
    result = root.run_dpkg("--install", str(deb))
    assert result.returncode == 0, result.stderr
    assert root.status() == "install ok installed"
    assert root.files() == sorted(expected_modes)

    result = root.run_dpkg("--purge", PACKAGE)
    assert result.returncode == 0, result.stderr
    assert root.files() == []
    assert root.status() == ""


@pytest.mark.parametrize("library", ESSENTIAL_LIBRARIES)
def test_dpkg_leaves_it_unconfigured_where_a_library_it_needs_is_missing(scratch_root, deb, library):
    root = scratch_root(library)
    result = root.run_dpkg("--install", str(deb))
    assert result.returncode == 1
    assert f"{PACKAGE} depends on {library} " in result.stderr
    assert root.status() == "install ok unpacked"


def test_installed_desktop_entry_and_metainfo_pass_their_validators(installed, tool):
    entry = installed.path / DESKTOP_ENTRY
    result = subprocess.run([tool("DESKTOP_FILE_VALIDATE"), str(entry)], capture_output=True, text=True)
    assert (result.returncode, result.stdout + result.stderr) == (0, "")
    # validate-tree also checks that the metainfo's launchable desktop entry is installed.
    result = subprocess.run(
        [tool("APPSTREAMCLI"), "validate-tree", "--no-net", "--strict", str(installed.path)],
        capture_output=True,
        text=True,
    )
    assert result.returncode == 0, result.stdout + result.stderr
