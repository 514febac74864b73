#!/usr/bin/env python3
"""Writes the code-page tables of the library from glibc iconv.

  resources/CodePageTables.cpp  the class words and case maps (RCDATA 4002 to 4009)
  resources/CodePageMaps.cpp    byte <-> 16-bit maps of the single-byte pages

Run it by hand after changing a rule below; the build uses the committed output.
"""
import ctypes
import ctypes.util
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]


def iconv_byte(charset, byte):
    """The UTF-16 unit glibc gives for one byte, or None when the byte is not mapped."""
    cd = _libc.iconv_open(b"UTF-16LE", charset.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("iconv does not know " + charset)
    try:
        src = ctypes.create_string_buffer(bytes([byte]), 1)
        out = ctypes.create_string_buffer(16)
        inp = ctypes.c_char_p(ctypes.addressof(src))
        outp = ctypes.c_char_p(ctypes.addressof(out))
        inleft = ctypes.c_size_t(1)
        outleft = ctypes.c_size_t(16)
        r = _libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value:
            return None
        # Pages that compose combining marks hold a base letter back until flushed.
        _libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        n = 16 - outleft.value
        if n != 2:
            return None
        return out.raw[0] | (out.raw[1] << 8)
    finally:
        _libc.iconv_close(cd)


# Windows code page -> glibc charset. 1255 to 1258 have no code-page class of
# their own but the system converter still knows them.
SINGLE_BYTE_PAGES = [1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874]


def page_map(page):
    """256 UTF-16 units. A byte with no published mapping widens to U+00xx so
    that it survives a round trip, as the system converter does for 1252."""
    units = []
    for b in range(256):
        u = iconv_byte("CP%d" % page, b)
        units.append(b if u is None else u)
        if b < 0x80 and units[b] != b:
            sys.exit("CP%d is not ASCII below 0x80" % page)
    if len(set(units)) != 256:
        sys.exit("CP%d: widened holes collide with mapped characters" % page)
    return units


def defined_bytes(page):
    return [b for b in range(256) if iconv_byte("CP%d" % page, b) is not None]


UPPER, LOWER, LETTER, DIGIT = 0x1, 0x2, 0x4, 0x8
SENTENCE_END, OPEN_QUOTE, CLOSE_QUOTE = 0x10, 0x20, 0x40
OPEN_BRACKET, CLOSE_PAREN, CLOSE_PUNCT = 0x80, 0x100, 0x200
BLANK, BREAK, EXPONENT, WORD = 0x400, 0x800, 0x4000, 0x8000

OPENING_QUOTES = {0x2018, 0x201C, 0x201A, 0x201E, 0x00AB, 0x2039}
CLOSING_QUOTES = {0x2019, 0x201D, 0x00BB, 0x203A}


def char_class(u, western):
    ch = chr(u)
    cat = unicodedata.category(ch)
    bits = 0
    if cat.startswith("L") or (cat.startswith("M") and 0x0E00 <= u <= 0x0E7F):
        # Thai vowel and tone marks belong to the letter they sit on.
        bits |= LETTER | WORD
        if cat == "Lu":
            bits |= UPPER
        elif cat == "Ll":
            bits |= LOWER
    if western and u == 0x00B7:
        bits |= LETTER | WORD
    if ord("0") <= u <= ord("9") or 0x0E50 <= u <= 0x0E59:
        bits |= DIGIT | WORD
    if ch in "!.?":
        bits |= SENTENCE_END
    if ch == "`" or u in OPENING_QUOTES:
        bits |= OPEN_QUOTE
    if u in CLOSING_QUOTES:
        bits |= CLOSE_QUOTE
    if ch in "\"'":
        bits |= OPEN_QUOTE | CLOSE_QUOTE | CLOSE_PUNCT
    if ch == "'":
        bits |= WORD
    if ch == "-":
        bits |= WORD
    if ch == "(":
        bits |= OPEN_BRACKET
    if ch == ")":
        bits |= CLOSE_PAREN | CLOSE_PUNCT
    if ch in "]}":
        bits |= CLOSE_PUNCT
    if ch == " ":
        bits |= BLANK | BREAK
    if ch in "Ee":
        bits |= EXPONENT
    return bits


def simple_case(ch, upper):
    if ch == "\u0130" and not upper:
        return "i"
    r = ch.upper() if upper else ch.lower()
    return r if len(r) == 1 else ch


def table(units, defined, western):
    """1280 bytes: 256 little-endian class words, then the case map."""
    index = {u: b for b, u in enumerate(units) if b in defined}
    classes, case = [], []
    for b in range(256):
        if b not in defined:
            classes.append(0)
            case.append(b)
            continue
        u = units[b]
        bits = char_class(u, western)
        partner = b
        if bits & LOWER:
            partner = index.get(ord(simple_case(chr(u), True)), b)
        elif bits & UPPER:
            partner = index.get(ord(simple_case(chr(u), False)), b)
        classes.append(bits)
        case.append(partner)
    out = bytearray()
    for c in classes:
        out += c.to_bytes(4, "little")
    out += bytes(case)
    assert len(out) == 1280
    return bytes(out)


def resource_tables():
    tables = {}
    for rcdata, page, western in [(4002, 1250, True), (4003, 1251, False), (4004, 1252, True),
                                  (4005, 1253, False), (4006, 1254, True), (4009, 874, False)]:
        tables[rcdata] = table(page_map(page), set(defined_bytes(page)), western)
    # Double-byte pages: their single bytes below 0x80 only; the rest is decided in code.
    tables[4007] = table(list(range(256)), set(range(0x80)), False)
    # Unicode: the first 256 characters are Latin-1.
    tables[4008] = table(list(range(256)), set(range(256)), True)
    return tables


def c_bytes(data, indent="    "):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(indent + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return "\n".join(lines)


def c_units(data, indent="    "):
    lines = []
    for i in range(0, len(data), 8):
        lines.append(indent + ", ".join("0x%04x" % u for u in data[i:i + 8]) + ",")
    return "\n".join(lines)


HEADER = "// Generated by resources/make_codepage_tables.py from glibc iconv; do not edit.\n"


def write_tables(path):
    tables = resource_tables()
    parts = [HEADER, '#include "resources/CodePageTables.h"\n\n#include <array>\n\nnamespace scx {\nnamespace {\n']
    for rcdata in sorted(tables):
        parts.append("\nconstexpr std::array<uint8_t, kCodePageTableSize> kTable%d = {\n%s\n};\n"
                     % (rcdata, c_bytes(tables[rcdata])))
    parts.append("\n}  // namespace\n\nstd::span<const uint8_t> CodePageTableData(uint16_t rcdataId) {\n"
                 "  switch (rcdataId) {\n")
    for rcdata in sorted(tables):
        parts.append("    case %d: return kTable%d;\n" % (rcdata, rcdata))
    parts.append("    default: return {};\n  }\n}\n\n}  // namespace scx\n")
    with open(path, "w") as f:
        f.write("".join(parts))


def write_maps(path):
    parts = [HEADER, '#include "resources/CodePageMaps.h"\n\n#include <array>\n\nnamespace scx {\nnamespace {\n']
    for page in SINGLE_BYTE_PAGES:
        units = page_map(page)
        high = sorted((units[b], b) for b in range(0x80, 0x100))
        parts.append("\nconstexpr std::array<uint16_t, 256> kToWide%d = {\n%s\n};\n" % (page, c_units(units)))
        parts.append("constexpr std::array<uint16_t, 128> kFromWideUnits%d = {\n%s\n};\n"
                     % (page, c_units([u for u, _ in high])))
        parts.append("constexpr std::array<uint8_t, 128> kFromWideBytes%d = {\n%s\n};\n"
                     % (page, c_bytes([b for _, b in high])))
    parts.append("\n}  // namespace\n\nconst SingleByteMap* FindSingleByteMap(uint16_t codePage) {\n")
    for page in SINGLE_BYTE_PAGES:
        parts.append("  static constexpr SingleByteMap k%d{kToWide%d, kFromWideUnits%d, kFromWideBytes%d};\n"
                     % (page, page, page, page))
    parts.append("  switch (codePage) {\n")
    for page in SINGLE_BYTE_PAGES:
        parts.append("    case %d: return &k%d;\n" % (page, page))
    parts.append("    default: return nullptr;\n  }\n}\n\n}  // namespace scx\n")
    with open(path, "w") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    write_tables(os.path.join(HERE, "CodePageTables.cpp"))
    write_maps(os.path.join(HERE, "CodePageMaps.cpp"))
