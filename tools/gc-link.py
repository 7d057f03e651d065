#!/usr/bin/env python3
"""Links a mingw-w64 program so that --gc-sections really drops unused code.

Used as the link launcher of the stub: the arguments after "--" are the link
command that CMake would run.

Why: the linker's default script for PE keeps every .eh_frame section
(KEEP), and each object's .eh_frame holds a frame description (FDE) of every
function in it, with a relocation to the function. Section garbage collection
therefore finds every function that has unwind information reachable, which
in C++ is nearly every function: --gc-sections keeps whole objects of
libstdc++, Boost and our own code.

How, in two links:
1. A probe link with a script in which .eh_frame is not kept; the personality
   routine (which only the unwind information names) and every language-
   specific data area (.gcc_except_table, which names the types that catch
   clauses catch) are kept. The linker lists what it removes.
2. The real link with the default script, in which the code and read-only
   data that the probe removed are discarded, together with the per-function
   .eh_frame$NAME sections of discarded COMDAT functions. The terminator of
   the frame list (crtend.o) stays last.

An FDE in a shared .eh_frame section that describes discarded code is left
with a start address of 0, which the unwinder skips by design. After the link
the result is checked: every FDE starts at 0 or inside code, every
personality pointer leads to code and every language-specific data area lies
in a read-only section of the image (the linker puts them behind the code).
Then .eh_frame is compacted: each object and each COMDAT function brings its
own copy of the same CIEs, and the FDEs of discarded code are still there;
the registered frame list (from crtbegin.o's records on) is written anew with
one CIE of a kind and without those FDEs, and the file is shortened behind
the section. Every pointer in .eh_frame is pc-relative (no base relocation
points into it, which is checked), so the records can move. Only the section
headers' file offsets are moved: an image with another file offset in it (a
certificate table, a debug directory, a COFF symbol table) is refused. The
result is checked once more. A failed check fails the build, and so does a
replacement in the linker's script whose text is not there.
"""
import os
import re
import struct
import subprocess
import sys

REMOVED = re.compile(r"removing unused section '([^']+)' in file '([^']+)'")
MEMBER = re.compile(r"(.*)\((.*)\)$")
PERSONALITIES = ("___gxx_personality_v0",)


def default_script(compiler):
    linker = subprocess.run([compiler, "-print-prog-name=ld"], check=True, capture_output=True,
                            text=True).stdout.strip()
    text = subprocess.run([linker, "--verbose"], check=True, capture_output=True, text=True).stdout
    parts = text.split("==================================================")
    if len(parts) < 3 or "KEEP(*(.eh_frame*))" not in parts[1]:
        sys.exit("gc-link: the linker's default script does not look as expected")
    return parts[1]


def replace_in_script(script, old, new, purpose, count=-1):
    """The script with old replaced by new; the build fails, naming the
    replacement, when old is not in it (a linker whose default script reads
    differently would otherwise link as if the rewrite had taken effect)."""
    if old not in script:
        sys.exit(f"gc-link: the linker's default script has no {old!r}: cannot {purpose}")
    return script.replace(old, new, count)


def probe_script(script):
    script = replace_in_script(script, "KEEP(*(.eh_frame*))", "*(.eh_frame*)",
                               "let the probe link drop unwind information")
    return replace_in_script(script, "KEEP (*(.gcc_except_table))", "KEEP (*(.gcc_except_table*))",
                             "keep every language-specific data area in the probe link")


def input_spec(file_name):
    """A file name of the linker's messages as a pattern of an input section."""
    member = MEMBER.match(file_name)
    if member:
        return f"*{os.path.basename(member.group(1))}:{member.group(2)}"
    return file_name


def final_script(script, removed):
    discards = []
    for section, file_name in removed:
        section = re.sub(r"\[.*\]$", "", section)  # COMDAT sections are named with their symbol
        if section.startswith(".text"):
            discards.append(f"    {input_spec(file_name)}({section})")
            if section.startswith(".text$"):
                discards.append(f"    {input_spec(file_name)}(.eh_frame${section[6:]})")
        elif section.startswith(".rdata"):
            discards.append(f"    {input_spec(file_name)}({section})")
    script = replace_in_script(script, "KEEP(*(.eh_frame*))",
                               "KEEP(*(EXCLUDE_FILE(*crtend.o) .eh_frame*))\n    KEEP(*crtend.o(.eh_frame*))",
                               "keep the terminator of the frame list last")
    head = "SECTIONS\n{\n"
    return replace_in_script(script, head, head + "  /DISCARD/ :\n  {\n" + "\n".join(discards) + "\n  }\n",
                             "discard what the probe link removed", 1)


class Image:
    """The sections of a linked PE32 image, read from its file."""

    def __init__(self, path):
        with open(path, "rb") as file:
            self.data = file.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        self.coff = pe + 4  # file position of the COFF file header
        count = struct.unpack_from("<H", self.data, pe + 6)[0]
        optional_size = struct.unpack_from("<H", self.data, pe + 20)[0]
        self.optional = pe + 24  # file position of the optional header
        self.base = struct.unpack_from("<I", self.data, self.optional + 28)[0]
        table = self.optional + optional_size
        self.sections = []
        self.headers = []  # file position of each section's header, in the same order
        for i in range(count):
            header = table + 40 * i
            self.headers.append(header)
            name = self.data[header:header + 8].rstrip(b"\0").decode("ascii", "replace")
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, header + 8)
            flags = struct.unpack_from("<I", self.data, header + 36)[0]
            self.sections.append((name, self.base + rva, virtual_size, raw_offset, raw_size, flags))

    def section_at(self, address):
        for section in self.sections:
            if section[1] <= address < section[1] + section[2]:
                return section
        return None

    def is_code(self, address):
        section = self.section_at(address)
        return section is not None and section[5] & 0x20000000 != 0

    def is_read_only(self, address):
        section = self.section_at(address)
        return section is not None and section[5] & 0x80000000 == 0

    def file_offset(self, address, size=1):
        """Where the bytes at an address lie in the file; None when they have none."""
        section = self.section_at(address)
        if section is None or address - section[1] + size > section[4]:
            return None
        return section[3] + address - section[1]

    def read_u32(self, address):
        offset = self.file_offset(address, 4)
        return None if offset is None else struct.unpack_from("<I", self.data, offset)[0]

    def eh_frame(self):
        """The index and the entry of the .eh_frame section (its name is cut to
        eight characters in a stripped image)."""
        found = [(i, s) for i, s in enumerate(self.sections) if s[0] in (".eh_fram", ".eh_frame")]
        if len(found) != 1:
            raise ValueError("no .eh_frame section")
        return found[0]


def uleb(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def decode_pointer(image, encoding, field_address, raw):
    """The address a 4-byte encoded pointer stands for (absolute or pc-relative)."""
    if encoding & 0x0F not in (0x00, 0x03, 0x0B):
        raise ValueError(f"pointer encoding {encoding:#x} is not a 4-byte one")
    if encoding & 0x70 == 0x10:
        raw = (raw + field_address) & 0xFFFFFFFF
    elif encoding & 0x70 != 0:
        raise ValueError(f"pointer encoding {encoding:#x} is neither absolute nor pc-relative")
    if encoding & 0x80:
        raw = image.read_u32(raw)
    return raw


def frame_records(image):
    """The CIEs and FDEs of the image's .eh_frame section, in order.

    Each is a dict: kind ("CIE" or "FDE"), offset (in the section); a CIE's
    has_personality, personality_field (file position of its encoded
    pointer), personality (the address that pointer leads to; None when it
    leads outside the image) and problem; an FDE's start_field (file position of its start
    address), raw_start, start, lsda (None when it has none). Raises
    ValueError when the section is missing or cannot be read."""
    _, address, size, raw_offset, raw_size, _ = image.eh_frame()[1]
    data = image.data
    cies = {}
    offset = 0
    while offset + 4 <= min(size, raw_size):
        length = struct.unpack_from("<I", data, raw_offset + offset)[0]
        if length == 0:
            return
        record = raw_offset + offset
        cie_id = struct.unpack_from("<I", data, record + 4)[0]
        if cie_id == 0:
            cie = {"kind": "CIE", "offset": offset, "has_personality": False, "personality": None, "problem": None,
                   "fde_encoding": 0, "lsda_encoding": None}
            pos = record + 9
            end = data.index(b"\0", pos)
            augmentation = data[pos:end].decode("ascii")
            pos = end + 1
            _, pos = uleb(data, pos)  # code alignment
            while data[pos] & 0x80:  # data alignment (signed LEB128)
                pos += 1
            pos += 2  # its last byte, and the return address column
            if augmentation.startswith("z"):
                _, pos = uleb(data, pos)
                for letter in augmentation[1:]:
                    if letter == "R":
                        cie["fde_encoding"] = data[pos]
                        pos += 1
                    elif letter == "L":
                        cie["lsda_encoding"] = data[pos]
                        pos += 1
                    elif letter == "P":
                        field = address + (pos + 1 - raw_offset)
                        raw = struct.unpack_from("<I", data, pos + 1)[0]
                        cie["has_personality"] = True
                        cie["personality_field"] = pos + 1
                        cie["personality"] = decode_pointer(image, data[pos], field, raw)
                        pos += 5
                    else:
                        cie["problem"] = f"augmentation {augmentation!r} not understood"
                        break
            cies[offset] = cie
            yield cie
        else:
            cie = cies.get(offset + 4 - cie_id)
            if cie is None:
                raise ValueError(f"FDE at {offset:#x}: its CIE is not before it")
            raw = struct.unpack_from("<I", data, record + 8)[0]
            fde = {"kind": "FDE", "offset": offset, "start_field": record + 8, "raw_start": raw,
                   "start": None, "lsda": None}
            if raw != 0:
                fde["start"] = decode_pointer(image, cie["fde_encoding"], address + offset + 8, raw)
                if cie["lsda_encoding"] is not None:
                    pos = record + 16
                    _, pos = uleb(data, pos)
                    lsda_raw = struct.unpack_from("<I", data, pos)[0]
                    if lsda_raw != 0:
                        fde["lsda"] = decode_pointer(image, cie["lsda_encoding"],
                                                     address + (pos - raw_offset), lsda_raw)
            yield fde
        offset += 4 + length


def check_frames(path):
    """Problems of the image's unwind information; an empty list when sound.
    An FDE whose start is 0 describes discarded code: the unwinder skips it."""
    image = Image(path)
    problems = []
    live = 0
    try:
        for record in frame_records(image):
            where = f"{record['kind']} at {record['offset']:#x}"
            if record["kind"] == "CIE":
                if record["problem"]:
                    problems.append(f"{where}: {record['problem']}")
                elif record["has_personality"] and (record["personality"] is None
                                                    or not image.is_code(record["personality"])):
                    problems.append(f"{where}: the personality pointer leads nowhere")
            elif record["raw_start"] != 0:
                live += 1
                if not image.is_code(record["start"]):
                    problems.append(f"{where}: starts outside code, at {record['start']:#x}")
                if record["lsda"] is not None and not image.is_read_only(record["lsda"]):
                    problems.append(f"{where}: its exception table is missing")
    except (ValueError, IndexError, struct.error) as error:
        problems.append(str(error))
    if live == 0:
        problems.append("no FDE describes code")
    return problems


def base_relocations(image):
    """The addresses that the image's base relocations patch."""
    directory = image.optional + 96 + 5 * 8  # the base relocation table's entry of the data directory
    rva, size = struct.unpack_from("<II", image.data, directory)
    addresses = []
    position = 0
    while position + 8 <= size:
        page, block = struct.unpack_from("<II", image.data, relocation_offset(image, rva + position))
        if block < 8:
            break
        for i in range((block - 8) // 2):
            entry = struct.unpack_from("<H", image.data, relocation_offset(image, rva + position + 8 + 2 * i))[0]
            if entry >> 12:
                addresses.append(image.base + page + (entry & 0xFFF))
        position += block
    return addresses


def relocation_offset(image, rva):
    offset = image.file_offset(image.base + rva, 2)
    if offset is None:
        raise ValueError(f"the base relocation table at {rva:#x} has no bytes in the file")
    return offset


def compact_frames(path, begin):
    """Rewrites the image's .eh_frame from the frame list's registered start
    (begin, the address of ___EH_FRAME_BEGIN__) on: identical CIEs become
    one, FDEs of discarded code go, the rest move up and their pc-relative
    pointers are encoded anew; then the file is shortened behind the section.
    The section keeps its size in memory (the sections stay adjacent), its
    tail reads as zeros, and a zero ends the list. Returns the bytes saved."""
    image = Image(path)
    refuse_file_offsets(image)
    frames_index, (_, address, virtual_size, raw_offset, raw_size, _) = image.eh_frame()
    if not address <= begin < address + virtual_size:
        raise ValueError("the frame list does not begin inside .eh_frame")
    if any(address <= target < address + virtual_size for target in base_relocations(image)):
        raise ValueError("base relocations patch .eh_frame: its records cannot be moved")
    data = image.data
    records = [r for r in frame_records(image) if address + r["offset"] >= begin]

    def pcrel(encoding, target, field_address):
        if encoding & 0x7F != 0x1B:
            raise ValueError(f"pointer encoding {encoding:#x} is not pc-relative 4-byte")
        return struct.pack("<i", (target - field_address + 0x80000000) % 0x100000000 - 0x80000000)

    out = bytearray()
    start = begin - address
    new_cie = {}  # old CIE offset -> new offset
    cie_by_key = {}
    cie_info = {}
    for record in records:
        old = raw_offset + record["offset"]
        length = struct.unpack_from("<I", data, old)[0]
        body = bytearray(data[old:old + 4 + length])
        here = start + len(out)  # new offset in the section
        if record["kind"] == "CIE":
            key = bytes(body)
            if record["has_personality"]:
                field = record["personality_field"] - old
                encoding = data[record["personality_field"] - 1]
                slot_raw = struct.unpack_from("<I", data, record["personality_field"])[0]
                slot = (slot_raw + address + record["offset"] + field) & 0xFFFFFFFF
                key = bytes(body[:field]) + struct.pack("<I", slot) + bytes(body[field + 4:])
            cie_info[record["offset"]] = record
            if key in cie_by_key:
                new_cie[record["offset"]] = cie_by_key[key]
                continue
            if record["has_personality"]:
                body[field:field + 4] = pcrel(encoding, slot, address + here + field)
            cie_by_key[key] = here
            new_cie[record["offset"]] = here
            out += body
        else:
            if record["raw_start"] == 0:
                continue
            cie_offset = record["offset"] + 4 - struct.unpack_from("<I", data, old + 4)[0]
            cie = cie_info[cie_offset]
            body[4:8] = struct.pack("<I", here + 4 - new_cie[cie_offset])
            body[8:12] = pcrel(cie["fde_encoding"], record["start"], address + here + 8)
            if record["lsda"] is not None:
                _, pos = uleb(body, 16)
                body[pos:pos + 4] = pcrel(cie["lsda_encoding"], record["lsda"], address + here + pos)
            out += body
    out += b"\0\0\0\0"
    if start + len(out) > min(virtual_size, raw_size):
        raise ValueError("the compacted frames do not fit")

    optional = image.optional
    file_alignment = struct.unpack_from("<I", data, optional + 36)[0]
    new_raw_size = -(-(start + len(out)) // file_alignment) * file_alignment
    saved = raw_size - new_raw_size
    image_bytes = bytearray(data)
    image_bytes[raw_offset + start:raw_offset + raw_size] = bytes(out) + bytes(raw_size - start - len(out))
    # The file without the section's free tail; later sections move up.
    result = image_bytes[:raw_offset + new_raw_size] + image_bytes[raw_offset + raw_size:]
    for i, header in enumerate(image.headers):
        pointer = struct.unpack_from("<I", result, header + 20)[0]
        if i == frames_index:
            struct.pack_into("<I", result, header + 16, new_raw_size)
        elif pointer > raw_offset:
            struct.pack_into("<I", result, header + 20, pointer - saved)
    initialized = struct.unpack_from("<I", result, optional + 8)[0]
    struct.pack_into("<I", result, optional + 8, initialized - saved)
    struct.pack_into("<I", result, optional + 64, 0)  # the checksum, which mingw leaves at 0 as well
    with open(path, "wb") as file:
        file.write(result)
    return saved


def refuse_file_offsets(image):
    """Raises ValueError when the image holds a file offset that the
    shortening of the file would leave pointing at the wrong bytes: the
    rewrite moves only the section headers' offsets. These are the
    certificate table (its directory entry is a file offset), the debug
    directory (each entry names its data by file offset) and a COFF symbol
    table (the stub is linked stripped, -s)."""
    data, optional = image.data, image.optional
    directories = struct.unpack_from("<I", data, optional + 92)[0]
    for index, name in ((4, "a certificate table"), (6, "a debug directory")):
        if index < directories and struct.unpack_from("<II", data, optional + 96 + 8 * index) != (0, 0):
            raise ValueError(f"the image carries {name}, whose file offsets the rewrite does not move"
                             + (" (link without --build-id and --pdb)" if index == 6 else ""))
    if struct.unpack_from("<I", data, image.coff + 8)[0] != 0:  # PointerToSymbolTable
        raise ValueError("the image carries a COFF symbol table, whose file offset the rewrite does not move"
                         " (link stripped, with -s)")


def run(command, **kwargs):
    result = subprocess.run(command, **kwargs)
    if result.returncode != 0:
        if kwargs.get("capture_output"):
            sys.stderr.write(result.stderr)
        sys.exit(result.returncode)
    return result


def main(argv):
    if "--" not in argv:
        sys.exit("usage: gc-link.py [--check IMAGE] | --work DIR -- LINK-COMMAND...")
    split = argv.index("--")
    options, command = argv[:split], argv[split + 1:]
    work = options[options.index("--work") + 1]
    os.makedirs(work, exist_ok=True)
    output = command[command.index("-o") + 1]

    script = default_script(command[0])
    probe_ld = os.path.join(work, "probe.ld")
    with open(probe_ld, "w") as file:
        file.write(probe_script(script))
    probe = list(command)
    probe[probe.index("-o") + 1] = os.path.join(work, "probe.exe")
    probe = [a for a in probe if not a.startswith("-Wl,--out-implib")]
    probe += [f"-Wl,-T,{probe_ld}", "-Wl,--print-gc-sections"]
    probe += [f"-Wl,-u,{name}" for name in PERSONALITIES]
    result = run(probe, capture_output=True, text=True)
    os.remove(probe[probe.index("-o") + 1])
    removed = REMOVED.findall(result.stderr)
    other = [line for line in result.stderr.splitlines() if not REMOVED.search(line)]
    if other:
        sys.stderr.write("\n".join(other) + "\n")

    final_ld = os.path.join(work, "final.ld")
    with open(final_ld, "w") as file:
        file.write(final_script(script, removed))
    map_file = link_map(command)
    extra = [] if map_file else [f"-Wl,-Map={os.path.join(work, 'final.map')}"]
    run(command + [f"-Wl,-T,{final_ld}"] + extra)

    fail_unless_sound(output)
    try:
        compact_frames(output, frame_list_begin(map_file or os.path.join(work, "final.map")))
    except ValueError as error:
        os.remove(output)
        sys.exit(f"gc-link: the frames of {output} cannot be compacted: {error}")
    fail_unless_sound(output)
    return 0


def link_map(command):
    """The map file the link command asks for itself, or None."""
    for argument in command:
        for prefix in ("-Wl,-Map=", "-Wl,-Map,", "-Wl,--Map="):
            if argument.startswith(prefix):
                return argument[len(prefix):]
    return None


def frame_list_begin(map_file):
    """The start of the frame list that the C runtime registers with the
    unwinder: its ___EH_FRAME_BEGIN__, a local symbol at the start of
    crtbegin.o's .eh_frame (the map lists no local symbols)."""
    with open(map_file) as file:
        for line in file:
            match = re.match(r"^ \.eh_frame\s+0x([0-9a-f]+)\s+0x[0-9a-f]+\s+\S*crtbegin\.o$", line.rstrip())
            if match:
                return int(match.group(1), 16)
    raise ValueError("the link map shows no .eh_frame of crtbegin.o")


def fail_unless_sound(output):
    problems = check_frames(output)
    if problems:
        os.remove(output)
        sys.exit("gc-link: the unwind information of %s is not sound:\n  %s" % (output, "\n  ".join(problems[:20])))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        found = check_frames(sys.argv[2])
        print("\n".join(found) if found else "sound")
        sys.exit(1 if found else 0)
    sys.exit(main(sys.argv[1:]))
