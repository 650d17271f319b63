#!/usr/bin/env python3
"""Reads the built dictionary on its own and holds it against the catalogues it came from; then makes the dictionary
build refuse what it must refuse.

    check_dictionary.py --dictionary dictionary.bin --generator build_dictionary.py --strings strings.rc CATALOGUE_DIR
"""

import argparse
import importlib
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest

arguments = None


def read_merged_dictionary(data):
    """{key bytes: [(code, text bytes), ...]} in stream order; fails on anything but a whole, exact stream."""
    position = 0

    def take(count):
        nonlocal position
        if position + count > len(data):
            raise ValueError(f"the stream ends at {len(data)}, {count} bytes wanted at {position}")
        chunk = data[position : position + count]
        position += count
        return chunk

    def word():
        return struct.unpack("<I", take(4))[0]

    def text():
        return take(word())

    if text() != b"Lingomorphics merged dictionary file":
        raise ValueError("wrong signature")
    if word() != 0x01000000:
        raise ValueError("wrong version")
    entries = []
    for _ in range(word()):
        key = text()
        entries.append((key, [(take(3).decode("ascii"), text()) for _ in range(word())]))
    if position != len(data):
        raise ValueError(f"{len(data) - position} bytes after the last entry")
    return entries


def read_catalogue(path):
    """{msgid: msgstr} of the translated, non-fuzzy entries of a catalogue in UTF-8."""
    entries, fields, field, fuzzy = {}, {}, None, False

    def unquote(literal):
        return re.sub(r'\\(["\\nt])', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), literal)

    def finish():
        nonlocal fields, fuzzy
        if fields.get("msgid") and fields.get("msgstr") and not fuzzy:
            entries[fields["msgid"]] = fields["msgstr"]
        fields, fuzzy = {}, False

    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        elif line.startswith("msgid "):
            finish()
            field = "msgid"
            fields[field] = unquote(line[7:-1])
        elif line.startswith("msgstr "):
            field = "msgstr"
            fields[field] = unquote(line[8:-1])
        elif line.startswith('"') and field:
            fields[field] += unquote(line[1:-1])
    finish()
    return entries


def load_generator():
    generator = pathlib.Path(arguments.generator)
    sys.path.insert(0, str(generator.parent))
    return importlib.import_module(generator.stem)


class BuiltDictionary(unittest.TestCase):
    def setUp(self):
        self.entries = read_merged_dictionary(pathlib.Path(arguments.dictionary).read_bytes())
        self.catalogues = {path.stem.upper(): read_catalogue(path) for path in arguments.catalogues.glob("*.po")}
        self.code_pages = load_generator().CODE_PAGES
        script = pathlib.Path(arguments.strings).read_text(encoding="utf-8")
        self.string_table = set(re.findall(r'^\s+IDS_\w+\s+"(.*)"\s*$', script, re.M))

    def test_keys_and_codes_ascend_and_occur_once(self):
        keys = [key for key, _ in self.entries]
        self.assertEqual(keys, sorted(set(keys)))
        for key, translations in self.entries:
            codes = [code for code, _ in translations]
            self.assertTrue(codes, key)
            self.assertEqual(codes, sorted(set(codes), key=str.upper), key)

    def test_holds_every_translation_of_every_catalogue_in_its_code_page(self):
        built = {(key, code): text for key, translations in self.entries for code, text in translations}
        expected = {}
        for code, catalogue in self.catalogues.items():
            for key, translation in catalogue.items():
                expected[(key.encode("cp1252"), code)] = translation
        self.assertEqual(set(built), set(expected))
        for (key, code), text in built.items():
            self.assertEqual(text.decode(self.code_pages[code]), expected[(key, code)], (key, code))
            self.assertNotEqual(text.decode(self.code_pages[code]), key.decode("cp1252"), "a copy of the English")

    def test_every_key_is_a_text_of_the_string_table(self):
        for key, _ in self.entries:
            self.assertIn(key.decode("cp1252"), self.string_table)

    def test_german_and_russian_are_there(self):
        codes = {code for _, translations in self.entries for code, _ in translations}
        self.assertLessEqual({"DEU", "RUS"}, codes)
        new_profile = dict(dict(self.entries)[b"New Profile"])
        self.assertEqual(new_profile["DEU"].decode("cp1252"), "Neues Profil")
        self.assertEqual(new_profile["RUS"].decode("cp1251"), "Новый профиль")


HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'


class DictionaryBuild(unittest.TestCase):
    def build(self, catalogues):
        """The generator's exit status and error text for catalogues given as {file name: entries text}."""
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, body in catalogues.items():
                path = pathlib.Path(folder, name)
                path.write_text(HEADER + body, encoding="utf-8")
                paths.append(str(path))
            output = pathlib.Path(folder, "dictionary.bin")
            run = subprocess.run(
                [sys.executable, arguments.generator, "--strings", arguments.strings, "--output", str(output), *paths],
                capture_output=True,
                text=True,
            )
            built = read_merged_dictionary(output.read_bytes()) if run.returncode == 0 else None
            return run.returncode, run.stderr, built

    def test_builds_a_catalogue_and_skips_the_untranslated_and_fuzzy(self):
        status, errors, built = self.build(
            {
                "deu.po": 'msgid "Reset"\nmsgstr "Zur\u00fccksetzen"\n\n'
                'msgid "Import"\nmsgstr ""\n\n#, fuzzy\nmsgid "Export"\nmsgstr "Exportieren"\n',
                "jpn.po": 'msgid "Reset"\nmsgstr "\u30ea\u30bb\u30c3\u30c8"\n',
            }
        )
        self.assertEqual(status, 0, errors)
        self.assertEqual(built, [(b"Reset", [("DEU", "Zurücksetzen".encode("cp1252")), ("JPN", "リセット".encode("cp932"))])])

    def test_refuses_what_the_dictionary_cannot_carry(self):
        cases = {
            "a text that is not in the string table": ("deu.po", 'msgid "Resett"\nmsgstr "Zur\u00fccksetzen"\n', "Resett"),
            "a letter that the code page lacks": ("deu.po", 'msgid "Reset"\nmsgstr "\u0421\u0431\u0440\u043e\u0441"\n', "1252"),
            "a copy of the English": ("deu.po", 'msgid "Reset"\nmsgstr "Reset"\n', "leave it out"),
            "a context": ("deu.po", 'msgctxt "button"\nmsgid "Reset"\nmsgstr "Zur\u00fccksetzen"\n', "msgctxt"),
            "a text translated twice": ("deu.po", 'msgid "Reset"\nmsgstr "A"\n\nmsgid "Reset"\nmsgstr "B"\n', "twice"),
            "a language that the dictionary lacks": ("ukr.po", 'msgid "Reset"\nmsgstr "\u0421\u043a\u0438\u043d\u0443\u0442\u0438"\n', "UKR"),
            "a text longer than a string holds": ("deu.po", 'msgid "Reset"\nmsgstr "' + "x" * 256 + '"\n', "255"),
        }
        for what, (name, body, message) in cases.items():
            with self.subTest(what):
                status, errors, _ = self.build({name: body})
                self.assertNotEqual(status, 0)
                self.assertIn(message, errors)


def main():
    global arguments
    parser = argparse.ArgumentParser()
    parser.add_argument("--dictionary", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--strings", required=True)
    parser.add_argument("catalogues", type=pathlib.Path)
    arguments, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
