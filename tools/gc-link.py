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
A failed check fails the build.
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


def probe_script(script):
    script = script.replace("KEEP(*(.eh_frame*))", "*(.eh_frame*)")
    return script.replace("KEEP (*(.gcc_except_table))", "KEEP (*(.gcc_except_table*))")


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
    script = script.replace("KEEP(*(.eh_frame*))",
                            "KEEP(*(EXCLUDE_FILE(*crtend.o) .eh_frame*))\n    KEEP(*crtend.o(.eh_frame*))")
    head = "SECTIONS\n{\n"
    if head not in script:
        sys.exit("gc-link: no SECTIONS block in the default script")
    return script.replace(head, head + "  /DISCARD/ :\n  {\n" + "\n".join(discards) + "\n  }\n", 1)


class Image:
    """The sections of a linked PE32 image, read from its file."""

    def __init__(self, path):
        self.data = open(path, "rb").read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        count = struct.unpack_from("<H", self.data, pe + 6)[0]
        optional_size = struct.unpack_from("<H", self.data, pe + 20)[0]
        self.base = struct.unpack_from("<I", self.data, pe + 24 + 28)[0]
        table = pe + 24 + optional_size
        self.sections = []
        for i in range(count):
            header = table + 40 * i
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

    def read_u32(self, address):
        section = self.section_at(address)
        if section is None or address - section[1] + 4 > section[4]:
            return None
        return struct.unpack_from("<I", self.data, section[3] + address - section[1])[0]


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
    frames = [s for s in image.sections if s[0] in (".eh_fram", ".eh_frame")]
    if len(frames) != 1:
        raise ValueError("no .eh_frame section")
    _, address, size, raw_offset, raw_size, _ = frames[0]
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
    run(command + [f"-Wl,-T,{final_ld}"])

    problems = check_frames(output)
    if problems:
        os.remove(output)
        sys.exit("gc-link: the unwind information of %s is not sound:\n  %s" % (output, "\n  ".join(problems[:20])))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        found = check_frames(sys.argv[2])
        print("\n".join(found) if found else "sound")
        sys.exit(1 if found else 0)
    sys.exit(main(sys.argv[1:]))
