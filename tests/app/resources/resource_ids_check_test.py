#!/usr/bin/env python3
"""resource_ids_check_test.py: scripts/resource-ids-check finds every id
defined twice in the fixtures, at both places, reports nothing where numbers
recur as they may, and fails rather than passes on a script it cannot read.

PW_RC_CC names the mingw C compiler (the preprocessor) and PW_RC_COMPILER the
resource compiler; CTest sets both from the build.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
CHECK = os.path.join(HERE, "..", "..", "..", "scripts", "resource-ids-check")
CC = os.environ.get("PW_RC_CC", "i686-w64-mingw32-gcc")
RC = os.environ.get("PW_RC_COMPILER", "i686-w64-mingw32-windres")

FINDING = re.compile(r"^(.*?):(\d+): (.*?)(?: \(first at .*?:(\d+)\))?$")


def run_check(*arguments):
    return subprocess.run([sys.executable, CHECK, "--cc", CC, *arguments],
                          capture_output=True, text=True)


def findings(output):
    """(file, line, text, line of the first definition) of each finding."""
    found = []
    for line in output.splitlines():
        if line.startswith("resource-ids-check:"):
            continue
        match = FINDING.match(line)
        if match is None:
            raise AssertionError(f"not a finding: {line}")
        file, at, text, first = match.groups()
        found.append((os.path.basename(file), int(at), text, int(first) if first else None))
    return found


class DuplicateIds(unittest.TestCase):
    def test_every_id_defined_twice_is_found_and_recurring_numbers_are_not(self):
        cases = [
            (["duplicate_ids.rc"], 1, [
                ("duplicate_ids.rc", 17, "dialog 200: control id 1709 defined twice", 14),
                ("duplicate_ids.rc", 19, "dialog 200: control id 3 defined twice", 18),
                ("duplicate_ids.rc", 32, "menu 300: command 40028 defined twice", 27),
                ("duplicate_ids.rc", 45, "string table: string 10201 defined twice", 39),
                ("duplicate_ids.rc", 48, "DIALOG 200 defined twice", 9),
            ]),
            (["reused_ids.rc"], 0, []),
            (["--header", "duplicate_ids.h"], 1, [
                ("duplicate_ids.h", 4, "#include <windows.h>: the id header includes nothing", None),
                ("duplicate_ids.h", 10, "IDD_SEND_PROGRESS: 110 is already one of the dialogs", 9),
                ("duplicate_ids.h", 17, "IDC_SEND_PROGRESS_LINE1: 1709 is already in the block of "
                 "IDD_PROGRESS", 15),
                ("duplicate_ids.h", 33, "IDS_PROGRAM_NAME: 10201 is already one of the texts", 29),
                ("duplicate_ids.h", 34, "IDS_TITLE_PIGEONWATCH defined twice", 29),
                ("duplicate_ids.h", 35, "IDC_STRAY stands outside a dialog or menu block", None),
                ("duplicate_ids.h", 36, "IDS_NEXT is not a plain number: (IDS_PROGRAM_NAME + 1)", None),
            ]),
        ]
        for arguments, status, expected in cases:
            with self.subTest(arguments=arguments):
                files = [a if a.startswith("--") else os.path.join(FIXTURES, a) for a in arguments]
                result = run_check(*files)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertEqual(findings(result.stdout), expected)

    def test_the_resource_compiler_takes_the_fixtures_duplicates_and_all(self):
        # Why the check exists: the duplicates compile without an error.
        with tempfile.TemporaryDirectory() as work:
            for name in ("duplicate_ids.rc", "reused_ids.rc"):
                with self.subTest(name):
                    result = subprocess.run(
                        [RC, "-I", FIXTURES, os.path.join(FIXTURES, name), "-o",
                         os.path.join(work, name + ".o")], capture_output=True, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_script_it_cannot_read_fails_the_check(self):
        cases = [
            ("200 DIALOGEX 0, 0, 10, 10\nBEGIN\n    LIST \"x\", 1, 0, 0, 1, 1\nEND\n",
             "dialog 200: a control statement expected"),
            ("200 DIALOGEX 0, 0, 10, 10\nBEGIN\n    LTEXT \"x\", IDC_MISSING, 0, 0, 1, 1\nEND\n",
             "dialog 200: a control id is not a number"),
            ("300 MENU\nBEGIN\n    MENUITEM \"&Open\"\nEND\n", "menu 300: the item has no command"),
            ("STRINGTABLE\nBEGIN\n    1, \"one\"\n", "the script ends inside a statement"),
            ("#include \"missing.h\"\n", "the preprocessor failed"),
        ]
        with tempfile.TemporaryDirectory() as work:
            for text, message in cases:
                with self.subTest(message):
                    script = os.path.join(work, "bad.rc")
                    with open(script, "w") as out:
                        out.write(text)
                    result = run_check(script)
                    self.assertEqual(result.returncode, 2, result.stdout)
                    self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
