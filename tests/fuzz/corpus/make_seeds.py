#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into the folders beside this
script, one file per seed. The layouts follow the targets' input readers:
FuzzedDataProvider takes strings from the front (a lone backslash ends one,
a doubled one is a backslash) and integers from the back."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(b: bytes) -> bytes:
    return b.replace(b"\\", b"\\\\") + b"\\;"


def write(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def vekapi():
    # Integers come off the end: the export number (ordinal - 1), then the
    # flags, then for the pad functions a 32-bit length.
    def call(fn, strings, flags=0, length=None):
        tail = b""
        if length is not None:
            # A signed integer is read as an offset from its minimum, the
            # first byte taken (the last one) being the most significant.
            tail = struct.pack("<I", (length + 2**31) % 2**32)
        return b"".join(chunk(s) for s in strings) + tail + bytes([flags, fn])

    write("fuzz_vekapi", "windir", call(0, []))
    write("fuzz_vekapi", "tempfile", call(2, []))
    write("fuzz_vekapi", "setwinini", call(4, [b"Puzle", b"Ancho", b"8"]))
    write("fuzz_vekapi", "setini", call(6, [b"Anagrama", b"Velocidad", b"10", b"tezsaver.INI"]))
    write("fuzz_vekapi", "getini_nul", call(5, [b"A\0B", b"k", b"", b"x.ini"]))
    write("fuzz_vekapi", "esletra", call(7, [b"Zebra"]))
    write("fuzz_vekapi", "letra", call(8, [b"12345678Z"]))
    write("fuzz_vekapi", "calcula", call(9, [b"7"]))
    write("fuzz_vekapi", "esnif", call(10, [b"012345678z"]))
    write("fuzz_vekapi", "esnif_nul", call(10, [b"12\x009"]))
    for i, fn in enumerate([11, 12, 13, 14, 15]):
        write("fuzz_vekapi", f"string{fn}", call(fn, [b"\t a\0b-c\r\n \xa0", b"-+", b"xy"], 0, 5))
    write("fuzz_vekapi", "strtran_grow", call(15, [b"a" * 2000, b"a", b"aa"], 0, 0))
    write("fuzz_vekapi", "strtran_long", call(15, [b"ab" * 64, b"b", b"xyz"], 0xE5, 0))
    write("fuzz_vekapi", "padc", call(17, [b"abcdef"], 0, 4))
    write("fuzz_vekapi", "padl_negative", call(18, [b"abc"], 0, -5))
    write("fuzz_vekapi", "padr_high_bits", call(16, [b"abc"], 0, 0x12340005))


def profile():
    # Integers off the end: flags (bit 0: no file), then a small buffer size.
    def case(name, section, key, value, contents, flags=0, size=4):
        write("fuzz_profile", name,
              chunk(section) + chunk(key) + chunk(value) + contents + bytes([size, flags]))

    saver = (b"[Anagrama]\r\nVelocidad=10\r\n[Puzle]\r\nVelocidad Horizontal=4\r\n"
             b"Velocidad Vertical=1\r\nAncho=8\r\nAlto=5\r\nN\xfamero de Movimientos=40\r\n")
    case("saver", b"Puzle", b"Ancho", b"12", saver)
    case("new_key", b"puzle", b"Nuevo", b"1", saver)
    case("new_section", b"Otra", b"k", b"v", saver)
    case("no_file", b"S", b"k", b"v", b"", flags=1)
    case("no_newline", b"a", b"k", b"v", b"[a]\nx=1")
    case("cr_only", b"a", b"x", b"2", b"[a]\rx=1\ry=2\r")
    case("quotes_blanks", b" A ", b" x ", b"\"q\"", b"[ a ] junk\n x = ' v ' \n;x=c\nno entry\n")
    case("repeats", b"a", b"x", b"3", b"[a]\nx=1\nX=2\n[b]\n[A]\nx=4\ny=5\n")
    case("before_section", b"a", b"k", b"v", b"k=0\n[a\n[a]\n=empty\n")
    case("nul", b"a", b"k", b"v", b"[a]\nk=\0\n")
    case("refused", b"a]", b"k=", b"v\nw", b"[a]\nk=1\n")
    case("long_value", b"a", b"k", b"v", b"[a]\nk=" + b"x" * 3000 + b"\n")
    case("nul_after", b"a", b"k", b"v", b"[a]\nk=1\n\0\n[b]\nj=2\n")
    case("utf8_mark", b"Anagrama", b"Velocidad", b"25", b"\xef\xbb\xbf" + saver)
    case("utf16_mark", b"S", b"k", b"v", b"\xff\xfe" + "[S]\r\nk=1\r\n".encode("utf-16-le"))


def settings():
    # The last byte is the mode: 0 number text (UTF-16, a final NUL keeps it
    # ASCII), 1 a whole file, 2 six values for the saver's keys.
    for i, text in enumerate(["7abc", "2 45", "7.5", "6.5", "-0.4", "1E2", "1d-2", "&H10",
                              "32767.5", "-32768", "1e400", ".5", "5.", "+.e3", "1e+"]):
        write("fuzz_settings", f"number{i}", (text + "\0").encode("utf-16-le") + b"\0")
    saver = ("[Anagrama]\r\nVelocidad=5000\r\n[Puzle]\r\nVelocidad Horizontal=51\r\n"
             "Velocidad Vertical=0.6\r\nAncho=30\r\nAlto=2\r\n").encode("cp1252")
    write("fuzz_settings", "file", saver + b"\1")
    write("fuzz_settings", "file_moves", saver + "N\u00famero de Movimientos=-3\r\n".encode("cp1252") + b"\1")
    write("fuzz_settings", "values", b"".join(chunk(v) for v in
                                              [b"0", b"4", b"1", b"200", b"200", b""]) + b"\2")
    write("fuzz_settings", "values_wide", b"".join(chunk(v) for v in
                                                   [b"40000", b"&H10", b"-1", b"1e9", b"7.5", b"x"]) + b"\2")


if __name__ == "__main__":
    vekapi()
    profile()
    settings()
