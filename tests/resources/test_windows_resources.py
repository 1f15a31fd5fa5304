"""The Windows resource script, compiled with mingw-w64's windres and read back from the .res."""

import struct
import subprocess
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field

import pytest

from resource_files import read_ico

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANGUAGE_NEUTRAL, ENGLISH_US = 0x0000, 0x0409
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
VFT_APP, VOS_NT_WINDOWS32 = 0x1, 0x40004


def align4(offset: int) -> int:
    return (offset + 3) & ~3


def read_id(blob: bytes, offset: int):
    """A resource type or name: an ordinal (0xFFFF then a number) or a zero-ended UTF-16 string."""
    (first,) = struct.unpack_from("<H", blob, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", blob, offset + 2)[0], offset + 4
    end = offset
    while blob[end : end + 2] != b"\0\0":
        end += 2
    return blob[offset:end].decode("utf-16-le"), end + 2


@dataclass
class Resource:
    language: int
    data: bytes


def read_res(blob: bytes) -> dict[tuple, Resource]:
    """The resources of a 32-bit .res file, keyed by (type, name)."""
    resources = {}
    offset = 0
    while offset < len(blob):
        data_size, header_size = struct.unpack_from("<II", blob, offset)
        kind, after = read_id(blob, offset + 8)
        name, after = read_id(blob, after)
        (language,) = struct.unpack_from("<H", blob, align4(after) + 6)
        data = blob[offset + header_size : offset + header_size + data_size]
        if kind != 0:  # the file opens with an empty entry that marks the 32-bit format
            assert (kind, name) not in resources, f"resource {kind}/{name} twice"
            resources[(kind, name)] = Resource(language, data)
        offset = align4(offset + header_size + data_size)
    return resources


@dataclass
class VersionNode:
    key: str
    value: bytes | str
    children: list["VersionNode"] = field(default_factory=list)

    def child(self, key: str) -> "VersionNode":
        matches = [node for node in self.children if node.key == key]
        assert len(matches) == 1, f"{self.key} should hold one {key}, holds {len(matches)}"
        return matches[0]


def read_version_node(blob: bytes, offset: int = 0) -> VersionNode:
    """One block of a version resource and, recursively, the blocks inside it."""
    length, value_length, is_text = struct.unpack_from("<HHH", blob, offset)
    end = offset + length
    key, after = read_id(blob, offset + 6)
    position = align4(after)
    if is_text:
        value = blob[position : position + 2 * value_length].decode("utf-16-le").rstrip("\0")
        position += 2 * value_length
    else:
        value = blob[position : position + value_length]
        position += value_length
    node = VersionNode(key, value)
    position = align4(position)
    while position < end:
        child = read_version_node(blob, position)
        node.children.append(child)
        position = align4(position + struct.unpack_from("<H", blob, position)[0])
    return node


@pytest.fixture(scope="module")
def resources(source_dir, tool, tmp_path_factory):
    output = tmp_path_factory.mktemp("windres") / "tessavin-notepad.res"
    subprocess.run(
        [tool("WINDRES"), "--preprocessor=cpp", "tessavin-notepad.rc", "-O", "res", "-o", str(output)],
        cwd=source_dir / "windows",
        check=True,
    )
    return read_res(output.read_bytes())


def test_script_holds_only_the_version_block_the_icon_set_and_the_manifest(resources):
    assert sorted(resources, key=str) == sorted(
        [(RT_VERSION, 1), (RT_MANIFEST, 1), (RT_GROUP_ICON, 32512)] + [(RT_ICON, number) for number in range(1, 7)],
        key=str,
    )


def test_version_block_has_the_fixed_numbers_of_an_application(resources, build_settings):
    version = resources[(RT_VERSION, 1)]
    root = read_version_node(version.data)
    assert root.key == "VS_VERSION_INFO"
    (
        signature,
        _,
        file_ms,
        file_ls,
        product_ms,
        product_ls,
        flags_mask,
        flags,
        os_kind,
        file_type,
        _,
        _,
        _,
    ) = struct.unpack("<13I", root.value)
    assert signature == VS_FIXEDFILEINFO_SIGNATURE
    major, minor, patch = (int(part) for part in build_settings["NOTEPAD_VERSION"].split("."))
    expected = (major << 16 | minor, patch << 16)
    assert (file_ms, file_ls) == expected
    assert (product_ms, product_ls) == expected
    assert flags & flags_mask == 0
    assert (os_kind, file_type) == (VOS_NT_WINDOWS32, VFT_APP)


def test_version_strings_are_exactly_the_five_product_strings(resources, build_settings):
    root = read_version_node(resources[(RT_VERSION, 1)].data)
    assert [node.key for node in root.children] == ["StringFileInfo", "VarFileInfo"]
    string_info = root.child("StringFileInfo")
    assert [table.key for table in string_info.children] == ["000004b0"]
    strings = {node.key: node.value for node in string_info.child("000004b0").children}
    version = build_settings["NOTEPAD_VERSION"]
    assert strings == {
        "CompanyName": "tessavin",
        "FileDescription": "Tessavin Notepad",
        "FileVersion": version,
        "ProductName": "Tessavin Notepad",
        "ProductVersion": version,
    }
    translation = root.child("VarFileInfo").child("Translation")
    assert translation.value == struct.pack("<HH", LANGUAGE_NEUTRAL, 1200)


def test_icon_group_32512_holds_the_six_images_of_the_icon_file(resources, source_dir):
    group = resources[(RT_GROUP_ICON, 32512)]
    assert group.language == ENGLISH_US
    reserved, kind, count = struct.unpack_from("<HHH", group.data)
    assert (reserved, kind, count) == (0, 1, 6)
    ico_images = read_ico((source_dir / "windows" / "tessavin-notepad.ico").read_bytes())
    for index, ico_image in enumerate(ico_images):
        width, height, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group.data, 6 + 14 * index)
        label = f"entry {index}"
        assert (width or 256, height or 256) == (ico_image.width, ico_image.height), label
        assert (planes, bits) == (1, 32), label
        icon = resources[(RT_ICON, icon_id)]
        assert icon.language == ENGLISH_US, label
        assert size == len(icon.data), label
        assert icon.data == ico_image.data, label


def test_manifest_asks_only_for_common_controls_6(resources, source_dir):
    manifest = resources[(RT_MANIFEST, 1)]
    assert manifest.data == (source_dir / "windows" / "tessavin-notepad.manifest").read_bytes()
    namespace = "{urn:schemas-microsoft-com:asm.v1}"
    root = ET.fromstring(manifest.data)
    assert [element.tag.removeprefix(namespace) for element in root.iter()] == [
        "assembly",
        "dependency",
        "dependentAssembly",
        "assemblyIdentity",
    ]
    assert root.attrib == {"manifestVersion": "1.0"}
    identity = root.find(f"{namespace}dependency/{namespace}dependentAssembly/{namespace}assemblyIdentity")
    assert identity.attrib == {
        "type": "win32",
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "publicKeyToken": "6595b64144ccf1df",
        "language": "*",
    }
