#!/usr/bin/env python3
"""Builds the module's merged translation dictionary from the string table and one gettext catalogue per language.

    build_dictionary.py --strings strings.rc --output dictionary.bin deu.po rus.po ...

A catalogue is named after the three-letter code of its language. Its msgids are texts of the string table, byte for
byte; an empty msgstr or a fuzzy entry is no translation. Each translation is stored in the ANSI code page of its
language, the one that the module converts from at run time.

Any of these stops the build: a msgid that is no text of the string table, a translation that its code page cannot
hold, a translation that merely repeats its text, one longer than a localized string can hold, and anything of gettext
that the dictionary cannot express (contexts, plural forms).

Stream layout, integers little-endian: the string "Lingomorphics merged dictionary file", the version word
0x01000000, the entry count, then per entry the key, the translation count and per translation the three-letter
code and the text. A string is its byte count followed by its bytes. Keys ascend byte by byte, and the translations
of an entry by code.
"""

import argparse
import os
import re
import struct
import sys

SIGNATURE = b"Lingomorphics merged dictionary file"
VERSION = 0x01000000

# What a localized string holds, without its terminating NUL.
MAX_TEXT_BYTES = 255

# The default ANSI code page of each language that the dictionary carries, as Windows gives it for the language's
# identifier, with the name of the same code page among Python's codecs.
CODE_PAGES = {
    "CHS": "cp936",
    "CHT": "cp950",
    "CSY": "cp1250",
    "DAN": "cp1252",
    "DEU": "cp1252",
    "ELL": "cp1253",
    "ESL": "cp1252",
    "ESP": "cp1252",
    "FIN": "cp1252",
    "FRA": "cp1252",
    "HUN": "cp1250",
    "ITA": "cp1252",
    "JPN": "cp932",
    "KOR": "cp949",
    "NLD": "cp1252",
    "NOR": "cp1252",
    "PLK": "cp1250",
    "PTB": "cp1252",
    "PTG": "cp1252",
    "RUS": "cp1251",
    "SKY": "cp1250",
    "SLV": "cp1250",
    "SVE": "cp1252",
    "THA": "cp874",
    "TRK": "cp1254",
}

# The string table's own code page: the English texts are keys in it.
STRING_TABLE_CODE_PAGE = "cp1252"


class BuildError(Exception):
    pass


def rc_string(literal, where):
    """The text of a resource-script string literal, without its quotes."""
    text, i = [], 0
    escapes = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}
    while i < len(literal):
        c = literal[i]
        if c == '"':
            if literal[i + 1 : i + 2] != '"':
                raise BuildError(f"{where}: stray quote")
            text.append('"')
            i += 2
        elif c == "\\":
            if literal[i + 1 : i + 2] not in escapes:
                raise BuildError(f"{where}: unknown escape {literal[i:i + 2]!r}")
            text.append(escapes[literal[i + 1]])
            i += 2
        else:
            text.append(c)
            i += 1
    return "".join(text)


def read_string_table(path):
    """The texts of every STRINGTABLE block of a resource script that is written in UTF-8."""
    texts = set()
    in_table = in_block = False
    entry = re.compile(r'^\s*\w+\s+"(.*)"\s*$')
    with open(path, encoding="utf-8") as script:
        for number, line in enumerate(script, 1):
            stripped = line.strip()
            if stripped == "STRINGTABLE":
                in_table = True
            elif in_table and stripped == "BEGIN":
                in_block = True
            elif in_block and stripped == "END":
                in_table = in_block = False
            elif in_block and stripped and not stripped.startswith("//"):
                match = entry.match(line)
                if not match:
                    raise BuildError(f"{path}:{number}: not a string-table entry")
                texts.add(rc_string(match.group(1), f"{path}:{number}"))
    if not texts:
        raise BuildError(f"{path}: no string table")
    return texts


def po_string(literal, where):
    """The text of a gettext string literal, without its quotes."""
    escapes = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}
    text, i = [], 0
    while i < len(literal):
        if literal[i] == "\\":
            if literal[i + 1 : i + 2] not in escapes:
                raise BuildError(f"{where}: unknown escape {literal[i:i + 2]!r}")
            text.append(escapes[literal[i + 1]])
            i += 2
        elif literal[i] == '"':
            raise BuildError(f"{where}: unescaped quote")
        else:
            text.append(literal[i])
            i += 1
    return "".join(text)


def read_catalogue(path):
    """The entries of a gettext catalogue as (line, msgid, msgstr, fuzzy), the header left out."""
    entries = []
    current = None  # [line, fields, fuzzy]
    field = None
    fuzzy = False

    def finish():
        if current is None:
            return
        line, fields, is_fuzzy = current
        for unsupported in ("msgctxt", "msgid_plural"):
            if unsupported in fields:
                raise BuildError(f"{path}:{line}: {unsupported} has no place in the dictionary")
        if "msgid" not in fields or "msgstr" not in fields:
            raise BuildError(f"{path}:{line}: an entry needs a msgid and a msgstr")
        entries.append((line, fields["msgid"], fields["msgstr"], is_fuzzy))

    keyword = re.compile(r'^(msgctxt|msgid|msgid_plural|msgstr(?:\[\d+\])?)\s+"(.*)"\s*$')
    continuation = re.compile(r'^"(.*)"\s*$')
    with open(path, encoding="utf-8") as catalogue:
        for number, line in enumerate(catalogue, 1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if not line.strip():
                continue
            if line.startswith("#"):
                if line.startswith("#,") and "fuzzy" in (flag.strip() for flag in line[2:].split(",")):
                    fuzzy = True
                continue
            match = keyword.match(line)
            if match:
                name = match.group(1)
                if name.startswith("msgstr["):
                    raise BuildError(f"{where}: plural forms have no place in the dictionary")
                if name in ("msgctxt", "msgid") and (current is None or "msgstr" in current[1]):
                    finish()
                    current = [number, {}, fuzzy]
                    fuzzy = False
                if current is None or name in current[1]:
                    raise BuildError(f"{where}: {name} out of place")
                current[1][name] = po_string(match.group(2), where)
                field = name
                continue
            match = continuation.match(line)
            if match and current is not None and field is not None:
                current[1][field] += po_string(match.group(1), where)
                continue
            raise BuildError(f"{where}: not gettext syntax")
    finish()

    if not entries or entries[0][1] != "":
        raise BuildError(f"{path}: the catalogue has no header")
    header = entries[0][2]
    if not re.search(r"^Content-Type:.*charset=UTF-8\s*$", header, re.M | re.I):
        raise BuildError(f"{path}: the header must declare charset=UTF-8")
    return entries[1:]


def translations_of(path, string_table):
    """The translations of one catalogue as {key bytes: text bytes}, each in its own code page."""
    code = os.path.splitext(os.path.basename(path))[0].upper()
    if code not in CODE_PAGES:
        raise BuildError(f"{path}: {code} is no language of the dictionary")
    code_page = CODE_PAGES[code]
    translations, seen = {}, set()
    for line, key, translation, fuzzy in read_catalogue(path):
        where = f"{path}:{line}"
        if key not in string_table:
            raise BuildError(f"{where}: {key!r} is no text of the string table")
        if key in seen:
            raise BuildError(f"{where}: {key!r} occurs twice")
        seen.add(key)
        if fuzzy or not translation:
            continue
        if translation == key:
            raise BuildError(f"{where}: the translation of {key!r} repeats it; leave it out")
        try:
            encoded = translation.encode(code_page)
        except UnicodeEncodeError as error:
            bad = translation[error.start : error.end]
            raise BuildError(f"{where}: code page {code_page[2:]} of {code} cannot hold {bad!r} of {translation!r}")
        if len(encoded) > MAX_TEXT_BYTES:
            raise BuildError(f"{where}: {len(encoded)} bytes are more than a text can hold ({MAX_TEXT_BYTES})")
        translations[key] = encoded
    return code, translations


def key_bytes(key):
    try:
        return key.encode(STRING_TABLE_CODE_PAGE)
    except UnicodeEncodeError:
        raise BuildError(f"{key!r} has no form in code page {STRING_TABLE_CODE_PAGE[2:]}, so no translation can find it")


def string_bytes(data):
    return struct.pack("<I", len(data)) + data


def merged_dictionary(catalogues):
    """The stream of the merged dictionary; `catalogues` maps a code to its {key: translation bytes}."""
    entries = {}
    for code, translations in catalogues.items():
        for key, translation in translations.items():
            entries.setdefault(key_bytes(key), {})[code] = translation
    stream = [string_bytes(SIGNATURE), struct.pack("<II", VERSION, len(entries))]
    for key in sorted(entries):
        translations = entries[key]
        stream += [string_bytes(key), struct.pack("<I", len(translations))]
        for code in sorted(translations, key=str.upper):
            stream += [code.encode("ascii"), string_bytes(translations[code])]
    return b"".join(stream)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--strings", required=True, help="the resource script with the string table")
    parser.add_argument("--output", required=True, help="the dictionary to write")
    parser.add_argument("catalogues", nargs="+", help="one .po file per language, named after its code")
    arguments = parser.parse_args()
    try:
        string_table = read_string_table(arguments.strings)
        catalogues = {}
        for path in arguments.catalogues:
            code, translations = translations_of(path, string_table)
            if code in catalogues:
                raise BuildError(f"{path}: a second catalogue of {code}")
            catalogues[code] = translations
        dictionary = merged_dictionary(catalogues)
    except BuildError as error:
        sys.exit(f"error: {error}")
    temporary = arguments.output + ".part"
    with open(temporary, "wb") as output:
        output.write(dictionary)
    os.replace(temporary, arguments.output)


if __name__ == "__main__":
    main()
