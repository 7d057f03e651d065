#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/NAME/.

Every seed is small (under 4 KiB). The PE seeds are built here field by field.
The enciphered configuration block needs the `cryptography` module and the
build's default key (read from CMakeLists.txt); without the module that one
seed is left out (the fuzz target enciphers every input itself as well).
Run it again after a change of these formats: python3 tests/fuzz/make-seeds.py
"""
import pathlib
import re
import struct

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

START_MARKER = b";!@Install@!UTF-8!"
END_MARKER = b";!@InstallEnd@!"
SEVEN_ZIP = b"7z\xbc\xaf\x27\x1c"


def utf16(text):
    return text.encode("utf-16-le")


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    assert len(data) < 4096, (target, name)
    (folder / name).write_bytes(data)


CONFIG = "[main]\r\nProductName=\"Product\"\r\nCulture = de-DE\r\n[LANG_de-DE]\r\nProductName=Produkt\r\n"


def command_line():
    write("CommandLine", "quiet-extract", "/q\n/x\nC:\\out")
    write("CommandLine", "culture-answer", "/l\nde-DE\n/OverwriteAnswer\nNoToAll")
    write("CommandLine", "archive-values", "-E\narchive.7z\n/m=values.txt\n/qb\nsetup-arg")
    write("CommandLine", "help", "/qx\n/?\n/x")


def config_key():
    text = (ROOT / "CMakeLists.txt").read_text()
    words = re.search(r'set\(SFX_CONFIG_KEY "([^"]+)"', text).group(1).split(";")
    return b"".join(struct.pack("<I", int(w, 16)) for w in words)


def enciphered_block(text, iv):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    pad = 16 - len(text) % 16
    encryptor = Cipher(algorithms.AES(config_key()), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(text + bytes([pad]) * pad) + encryptor.finalize()


def config_block():
    write("ConfigBlock", "config-text", CONFIG)
    write("ConfigBlock", "markers-no-block", b"MZ" + START_MARKER + END_MARKER + SEVEN_ZIP + bytes(16))
    write("ConfigBlock", "markers-bad-length",
          b"MZ\0\0" + START_MARKER + bytes(range(40)) + END_MARKER + SEVEN_ZIP + bytes(16))
    write("ConfigBlock", "bare-block", bytes(range(16)) + bytes(range(255, 223, -1)))
    try:
        block = enciphered_block(CONFIG.encode("utf-8"), bytes(range(100, 116)))
    except ImportError:
        return
    write("ConfigBlock", "package", b"MZ\x90\0" + bytes(28) + START_MARKER + block + END_MARKER + SEVEN_ZIP + bytes(16))


def forwarded_values():
    write("ForwardedValues", "trailer",
          b"\0" * 6 + utf16("##DATA##USER=J%C3%BCrgen&key=a%3Db%26c&flag&&x=%4##ENDDATA##") + b"\0\0")
    write("ForwardedValues", "trailer-odd", b"x" + utf16("##DATA##a=1&b=%41%42##ENDDATA##"))
    write("ForwardedValues", "trailer-cut-escape", utf16("##DATA##a=1&b=%4"))
    write("ForwardedValues", "trailer-no-end", utf16("##DATA##a=1&b=2"))
    write("ForwardedValues", "token", "C:\\Users\\me\\Downloads\\Setup--phAbCdEf0123456789 (1).exe")
    write("ForwardedValues", "token-last", "D:\\a--ph0000000000000000b\\setup--ph--phZZZZZZZZZZZZZZZZ.EXE")
    write("ForwardedValues", "stamped", b"KVR_VALUE \xc3\xa4\0junk")


def pe_image(resources, certificate=None, tail=b""):
    """A PE32 file with one section .rsrc at RVA 0x1000 holding the named
    RCDATA resources (name, bytes); the certificate directory (offset, size)
    when given."""
    section_rva, section_raw = 0x1000, 0x200
    # The resource tree: root, RCDATA directory, one language directory per
    # resource, data entries, names, data.
    count = len(resources)
    root = 0
    rcdata = 16 + 8
    languages = rcdata + 16 + 8 * count
    entries = languages + count * (16 + 8)
    names = entries + 16 * count
    name_bytes = b""
    name_offsets = []
    for name, _ in resources:
        name_offsets.append(names + len(name_bytes))
        name_bytes += struct.pack("<H", len(name)) + utf16(name)
    data_at = (names + len(name_bytes) + 7) & ~7
    tree = bytearray(data_at)
    struct.pack_into("<IIHHHH", tree, root, 0, 0, 4, 0, 0, 1)
    struct.pack_into("<II", tree, root + 16, 10, 0x80000000 | rcdata)
    struct.pack_into("<IIHHHH", tree, rcdata, 0, 0, 4, 0, count, 0)
    data = b""
    for i, (name, content) in enumerate(resources):
        language = languages + i * 24
        struct.pack_into("<II", tree, rcdata + 16 + 8 * i, 0x80000000 | name_offsets[i], 0x80000000 | language)
        struct.pack_into("<IIHHHH", tree, language, 0, 0, 4, 0, 0, 1)
        struct.pack_into("<II", tree, language + 16, 0x409, entries + 16 * i)
        struct.pack_into("<IIII", tree, entries + 16 * i, section_rva + data_at + len(data), len(content), 0, 0)
        data += content + bytes(-len(content) % 8)
    tree[names:names + len(name_bytes)] = name_bytes
    tree = bytes(tree) + data

    header = bytearray(section_raw)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)
    header[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", header, 0x44, 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)
    optional = 0x58
    struct.pack_into("<H", header, optional, 0x10B)
    struct.pack_into("<I", header, optional + 92, 16)
    struct.pack_into("<II", header, optional + 96 + 8 * 2, section_rva, len(tree))
    if certificate:
        struct.pack_into("<II", header, optional + 96 + 8 * 4, *certificate)
    table = optional + 0xE0
    header[table:table + 8] = b".rsrc\0\0\0"
    raw_size = (len(tree) + 0x1FF) & ~0x1FF
    struct.pack_into("<IIII", header, table + 8, len(tree), section_rva, raw_size, section_raw)
    return bytes(header) + tree + bytes(raw_size - len(tree)) + tail


def pe_resources():
    plain = pe_image([("KVR_PRODUCT", b"Product\0"), ("_KVR_VERIFY", bytes(8))])
    # The stamped size is the file's own size, as sfxpack stamps it.
    size = len(plain)
    stamped = pe_image([("KVR_PRODUCT", b"Product\0"), ("_KVR_VERIFY", struct.pack("<Q", size))])
    write("PeResources", "stamped", stamped)
    signed = pe_image([("KV_NAME", "Ä".encode("utf-8"))], certificate=(size, 16), tail=bytes(16))
    write("PeResources", "signed", signed)
    write("PeResources", "no-resources", pe_image([])[:0x200])
    write("PeResources", "not-pe32", b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0" + bytes(20) + b"\x0b\x02")


def resource_section(tree, rva):
    """The resource section of tree, laid out as sfxpack writes one: every
    table breadth first, the name strings, the data entries, then the data
    8-byte aligned. tree: a list of (key, child), key an ID or a name, child
    a list (a subdirectory) or bytes (data)."""
    tables, queue = [], [tree]
    while queue:
        table = queue.pop(0)
        tables.append(table)
        queue += [child for _, child in table if isinstance(child, list)]
    table_at, end = {}, 0
    for table in tables:
        table_at[id(table)] = end
        end += 16 + 8 * len(table)
    name_at, blobs = {}, []
    for table in tables:
        for i, (key, child) in enumerate(table):
            if isinstance(key, str):
                name_at[(id(table), i)] = end
                end += 2 + 2 * len(key)
            if isinstance(child, bytes):
                blobs.append(child)
    end = (end + 3) & ~3
    entry_at = []
    for _ in blobs:
        entry_at.append(end)
        end += 16
    blob_at = []
    for blob in blobs:
        end = (end + 7) & ~7
        blob_at.append(end)
        end += len(blob)
    out = bytearray(end)
    blob_index = 0
    for table in tables:
        at = table_at[id(table)]
        named = sum(isinstance(key, str) for key, _ in table)
        struct.pack_into("<IIHHHH", out, at, 0, 0, 4, 0, named, len(table) - named)
        for i, (key, child) in enumerate(table):
            entry = at + 16 + 8 * i
            if isinstance(key, str):
                name = name_at[(id(table), i)]
                struct.pack_into("<H", out, name, len(key))
                out[name + 2:name + 2 + 2 * len(key)] = utf16(key)
                key = 0x80000000 | name
            if isinstance(child, list):
                target = 0x80000000 | table_at[id(child)]
            else:
                target = entry_at[blob_index]
                struct.pack_into("<II", out, target, rva + blob_at[blob_index], len(child))
                out[blob_at[blob_index]:blob_at[blob_index] + len(child)] = child
                blob_index += 1
            struct.pack_into("<II", out, entry, key, target)
    return bytes(out)


def pe_with_resources(tree, relocations=False):
    """A PE32 file as sfxpack finds a stub: the resource section .rsrc at RVA
    0x1000 holding tree, and after it, when asked, a base relocation section
    .reloc that must move when the resources change size."""
    rsrc_rva, alignment = 0x1000, 0x200
    section = resource_section(tree, rsrc_rva)
    rsrc_raw = (len(section) + alignment - 1) & ~(alignment - 1)
    sections = [(b".rsrc", rsrc_rva, len(section), rsrc_raw, 0x200, 0x40000040)]
    reloc_rva = rsrc_rva + ((len(section) + 0xFFF) & ~0xFFF)
    if relocations:
        sections.append((b".reloc", reloc_rva, 12, alignment, 0x200 + rsrc_raw, 0x42000040))
    header = bytearray(alignment)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)
    header[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", header, 0x44, 0x14C, len(sections), 0, 0, 0, 0xE0, 0x0102)
    optional = 0x58
    size_of_image = max(rva + ((size + 0xFFF) & ~0xFFF) for _, rva, size, _, _, _ in sections)
    struct.pack_into("<HBBIII", header, optional, 0x10B, 2, 0, 0, rsrc_raw, 0)
    struct.pack_into("<II", header, optional + 32, 0x1000, alignment)
    struct.pack_into("<II", header, optional + 56, size_of_image, alignment)
    struct.pack_into("<I", header, optional + 92, 16)
    struct.pack_into("<II", header, optional + 96 + 8 * 2, rsrc_rva, len(section))
    if relocations:
        struct.pack_into("<II", header, optional + 96 + 8 * 5, reloc_rva, 12)
    body = section + bytes(rsrc_raw - len(section))
    for i, (name, rva, size, raw_size, raw_offset, flags) in enumerate(sections):
        table = optional + 0xE0 + 40 * i
        header[table:table + 8] = name.ljust(8, b"\0")
        struct.pack_into("<IIII", header, table + 8, size, rva, raw_size, raw_offset)
        struct.pack_into("<I", header, table + 36, flags)
    if relocations:
        body += struct.pack("<IIHH", 0x1000, 12, 0x3004, 0) + bytes(alignment - 12)
    return bytes(header) + body


def version_block(key, value=b"", children=(), text=False):
    """A block of a version resource: length, value length (in UTF-16 units
    for text), type, key, value and children, each 4-byte aligned."""
    out = bytearray(6) + utf16(key) + b"\0\0"
    out += bytes(-len(out) % 4) + value
    for child in children:
        out += bytes(-len(out) % 4) + child
    struct.pack_into("<HHH", out, 0, len(out), len(value) // 2 if text else len(value), 1 if text else 0)
    return bytes(out)


def version_info(tables=(("040904B0", (("CompanyName", "Example"), ("FileVersion", "1.2.3.4"))),)):
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, 0x10002, 0x30004, 0x10002, 0x30004, 0x3F, 0, 0x40004, 1,
                        0, 0, 0)
    strings = [version_block(name, b"", [version_block(key, utf16(value) + b"\0\0", text=True)
                                         for key, value in pairs], text=True)
               for name, pairs in tables]
    children = []
    if tables:
        children.append(version_block("StringFileInfo", b"", strings, text=True))
    children.append(version_block("VarFileInfo", b"", [version_block("Translation", struct.pack("<HH", 0x409, 1200))],
                                  text=True))
    return version_block("VS_VERSION_INFO", fixed, children)


def icon_file(images):
    """An .ico file of (width, bit count, bytes) images, one after another."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, bits, data in images:
        out += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def bitmap(width, bits):
    """A DIB as an icon file holds it: the header (height doubled for the
    mask), the colour table, the image and the mask."""
    colours = 4 * (1 << bits) if bits <= 8 else 0
    row, mask_row = (width * bits + 31) // 32 * 4, (width + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * width, 1, bits, 0, 0, 0, 0, 0, 0)
    return header + bytes(colours) + bytes([0x5A]) * (row * width) + bytes(mask_row * width)


PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(24))


def icon_files():
    write("IconFile", "bitmap-and-png", icon_file([(16, 4, bitmap(16, 4)), (0, 0, PNG)]))
    write("IconFile", "png-only", icon_file([(0, 32, PNG)]))
    write("IconFile", "bitmap-32", icon_file([(8, 32, bitmap(8, 32))]))
    write("IconFile", "image-outside", icon_file([(16, 4, bitmap(16, 4))])[:100])


def resource_trees():
    manifest = (b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"><trustInfo>'
                b'<security><requestedPrivileges><requestedExecutionLevel level="asInvoker"/>'
                b'</requestedPrivileges></security></trustInfo></assembly>')
    group = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", 16, 16, 0, 0, 1, 4, 40, 1)
    stub = [
        (3, [(1, [(0x409, bitmap(4, 1))])]),
        (10, [("KVRID", [(0x409, b"\0" * 16)]), ("_KVR_VERIFY", [(0x409, bytes(8))])]),
        (14, [(128, [(0x409, group)])]),
        (16, [(1, [(0x409, version_info())])]),
        (24, [(1, [(0x409, manifest)])]),
    ]
    write("ResourceTree", "stub", pe_with_resources(stub, relocations=True))
    shared = [
        (3, [(1, [(0, bitmap(4, 1))]), (2, [(0, bitmap(4, 1))])]),
        (14, [(128, [(0, group)]), (129, [(0, group[:-2] + b"\2\0")])]),
    ]
    write("ResourceTree", "shared-icons", pe_with_resources(shared))
    write("ResourceTree", "named", pe_with_resources([("TYPE", [("NAME", [("LANG", b"data"), (7, b"")])])]))
    write("ResourceTree", "no-resources", pe_image([])[:0x200])


def version_infos():
    write("VersionInfo", "strings", version_info())
    write("VersionInfo", "two-tables", version_info((("040904B0", (("ProductName", "Product"),)),
                                                     ("040704B0", (("ProductName", "Produkt \u00e4"),)))))
    write("VersionInfo", "no-strings", version_info(()))
    write("VersionInfo", "cut", version_info()[:150])


def sfx_config():
    write("SfxConfig", "languages", CONFIG)
    write("SfxConfig", "odd-lines",
          "; comment\n\rkey = \"quoted\"\n\r[ a ] b ]\rNumber=  -2147483649x\n[]\n=\nBig=99999999999\n[MAIN]\n")
    write("SfxConfig", "bom-crlf", "\ufeff[Main]\r\n\r\nInt=+42\r\nEmpty=\"\"\r\n[main]\r\nInt=7")


def xml_string_resources():
    write("XmlStringResources", "table",
          "\ufeff<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KvrSetupLocalization>\n"
          "  <String Id=\"OK\">OK</String>\n  <String Id=\"Line\">  a\\nb\\t\\\\n  c </String>\n"
          "  <String Id=\"OK\">&#xE9;&#x1F600;&amp;</String>\n</KvrSetupLocalization>\n")
    write("XmlStringResources", "no-id", "<Root><String>text</String><Other Id=\"x\"/></Root>")
    write("XmlStringResources", "nested", "<a><b><String Id=\"x\"><![CDATA[<y>]]></String></b></a>")
    write("XmlStringResources", "bad-utf8", b"<R><String Id=\"\xff\xc3\">\xe2\x82</String></R>")


if __name__ == "__main__":
    command_line()
    config_block()
    forwarded_values()
    pe_resources()
    icon_files()
    resource_trees()
    version_infos()
    sfx_config()
    xml_string_resources()
