#!/usr/bin/env python3
"""The layering check passes on a well-ordered tree and names file and line of each fault."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers")


def run(tree):
    with tempfile.TemporaryDirectory() as top:
        for path, text in tree.items():
            full = os.path.join(top, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
        return done.returncode, done.stdout


GOOD = {
    "core/base/a.h": "#include <QString>\n",
    "core/db/b.cpp": '#include "core/base/a.h"\n#include "platform/jet/connection.h"\n',
    "core/shell/c.cpp": '#include "core/db/b.h"\n#include <QMainWindow>\n',
    "country/d.cpp": '#include "core/db/b.h"\n',
    "country/ui/e.cpp": '#include "country/d.h"\n#include "core/shell/c.h"\n#include <QDialog>\n',
    "core/maintenance/ui/f_dialog.cpp": '#include "core/maintenance/f.h"\n#include "core/widgets/base_forms.h"\n#include <QDialog>\n',
    "launcher/main.cpp": '#include "launcher/launcher.h"\n',
    "tools/gen.cpp": '#include "platform/jet/connection.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_a_well_ordered_tree_passes(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)

    def test_each_fault_is_named_with_file_and_line(self):
        cases = [
            ("core/base/x.cpp", '#include <QString>\n#include "core/db/data_module.h"\n', "core/base/x.cpp:2", "higher layer"),
            ("core/db/x.cpp", '#include "core/widgets/base_forms.h"\n', "core/db/x.cpp:1", "higher layer"),
            ("core/db/x.cpp", "#include <QWidget>\n", "core/db/x.cpp:1", "Qt Widgets"),
            ("country/x.cpp", '#include "core/shell/main_window.h"\n', "country/x.cpp:1", "window header"),
            ("country/x.cpp", '#include "country/ui/y.h"\n', "country/x.cpp:1", "higher layer"),
            ("core/maintenance/x.cpp", "#include <QDialog>\n", "core/maintenance/x.cpp:1", "Qt Widgets"),
            ("core/maintenance/x.cpp", '#include "core/maintenance/ui/x_dialog.h"\n', "core/maintenance/x.cpp:1", "higher layer"),
            ("core/maintenance/x.cpp", '#include "core/widgets/base_forms.h"\n', "core/maintenance/x.cpp:1", "higher layer"),
            ("qso/x.cpp", '#include "logview/y.h"\n', "qso/x.cpp:1", "higher layer"),
            ("launcher/x.cpp", '#include "core/base/a.h"\n', "launcher/x.cpp:1", "stands apart"),
        ]
        for path, text, where, why in cases:
            with self.subTest(path=path, text=text):
                tree = dict(GOOD)
                tree[path] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(where, out)
                self.assertIn(why, out)


if __name__ == "__main__":
    unittest.main()
