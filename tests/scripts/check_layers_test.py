#!/usr/bin/env python3
"""The layering check passes on a well-ordered tree and names file and line of each fault."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers")


def write(top, tree):
    for path, text in tree.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write(text)


def run(tree):
    with tempfile.TemporaryDirectory() as top:
        write(top, tree)
        done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
        return done.returncode, done.stdout


def checker():
    """The script as a module, so that a test can call its functions."""
    # no compiled copy beside the script in the source tree
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("check_layers", loader))
    loader.exec_module(module)
    return module


def faults_of(tree):
    module = checker()
    with tempfile.TemporaryDirectory() as top:
        write(top, tree)
        return module.check(top)


GOOD = {
    "core/base/a.h": "#include <QString>\n",
    "core/db/b.cpp": '#include "core/base/a.h"\n#include "platform/jet/connection.h"\n',
    "core/shell/c.cpp": '#include "core/db/b.h"\n#include <QMainWindow>\n',
    "country/d.cpp": '#include "core/db/b.h"\n',
    "country/ui/e.cpp": '#include "country/d.h"\n#include "core/shell/c.h"\n#include <QDialog>\n',
    "core/maintenance/ui/f_dialog.cpp": '#include "core/maintenance/f.h"\n#include "core/widgets/base_forms.h"\n#include <QDialog>\n',
    "launcher/main.cpp": '#include "launcher/launcher.h"\n',
    "tools/gen.cpp": '#include "platform/jet/connection.h"\n',
    # The accessors where they may be called: their definitions, the owners' resets, the registration
    # that fills a logic folder's seam, windows and the program; and where they are only named.
    "core/db/data_module.h": "struct TLogDBState {};\nTLogDBState &LogDBState();\nTZDQ_ADOConnection &MainConnection();\n",
    "core/db/data_module.cpp": (
        "TdbformP &DBForm()\n{\n    return *new TdbformP(LogDBState(), ProgramValues());\n}\n"
        "TZDQ_ADOConnection &MainConnection()\n{\n    return *DBForm().MTNKDB;\n}\n"
        "TLogDBState &LogDBState()\n{\n    static TLogDBState state;\n    return state;\n}\n"
        "void ResetLogDBState()\n{\n    LogDBState() = TLogDBState();\n}\n"
    ),
    "country/country_sources.cpp": (
        "namespace {\nvoid Rebuild(TZDQ_ADOConnection &log, const QString &name);\n}\n"
        "void RegisterCountrySources()\n{\n"
        "    CountrySeam().RebuildBandGroups = [](bool) { Rebuild(MainConnection(), SettingsIni().ReadString(\"A\", \"B\")); };\n}\n"
    ),
    "country/f.cpp": (
        "// Takes the log instead of MainConnection().\n"
        "int Count(TZDQ_ADOConnection &log)\n{\n"
        "    /* not SettingsIni() */\n"
        "    const QString hint = QStringLiteral(\"LogDBState() \\\" ProgramValues()\");\n"
        "    const char quote = '\"';\n"
        "    return log.MainConnection().Count() + owner->ProgramValues().Count + 1'000;\n}\n"
    ),
    "country/ui/g.cpp": "void Show()\n{\n    Count(MainConnection());\n}\n",
    "app/main.cpp": "int main()\n{\n    return Run(MainConnection(), SettingsIni(), LogDBState(), ProgramValues());\n}\n",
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

    def test_an_accessor_called_in_logic_is_named_with_file_and_line(self):
        cases = [
            ("country/x.cpp", "void Load()\n{\n    auto &log = MainConnection();\n}\n", "country/x.cpp:3", "MainConnection()"),
            ("core/db/x.cpp", "namespace {\nint f()\n{\n    return LogDBState().CurrentMyQTHID;\n}\n}\n",
             "core/db/x.cpp:4", "LogDBState()"),
            ("map/x.h", "class T {\n    TTNKINI &m_ini = SettingsIni();\n};\n", "map/x.h:2", "SettingsIni()"),
            ("core/outside/x.cpp", "T::T()\n    : m_ini(SettingsIni())\n{\n}\n", "core/outside/x.cpp:2", "SettingsIni()"),
            # A helper that hands out the accessor's value is no definition of it.
            ("country/x.cpp", "TZDQ_ADOConnection &Log()\n{\n    return MainConnection();\n}\n", "country/x.cpp:3",
             "MainConnection()"),
            # Only Register... and Reset... functions are exempt, not every name that begins so.
            ("core/maintenance/x.cpp", "bool Registered()\n{\n    return ProgramValues().Closing;\n}\n",
             "core/maintenance/x.cpp:3", "ProgramValues()"),
            # A string before the call on the same line ends where it ends.
            ("core/base/x.cpp", "void f()\n{\n    g(\"it's\", u'x', SettingsIni());\n}\n", "core/base/x.cpp:3",
             "SettingsIni()"),
        ]
        self.assertEqual(faults_of(GOOD), [])
        for path, text, where, name in cases:
            with self.subTest(path=path, text=text):
                tree = dict(GOOD)
                tree[path] = text
                faults = faults_of(tree)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(f"{where}: the logic library"), faults)
                self.assertIn(f"global accessor {name}", faults[0])

    def test_the_counts_name_each_folder_and_do_not_fail(self):
        module = checker()
        tree = dict(GOOD)
        tree["qso/x.cpp"] = "void f()\n{\n    MainConnection();\n    SettingsIni();\n}\n"
        tree["core/db/x.cpp"] = "void f()\n{\n    ProgramValues();\n}\n"
        with tempfile.TemporaryDirectory() as top:
            write(top, tree)
            self.assertEqual(len(module.check(top)), 3)
            self.assertEqual(module.accessor_counts(top), {"qso": 2, "core/db": 1})
            done = subprocess.run([sys.executable, SCRIPT, "--accessor-counts", top], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertRegex(done.stdout, r"(?m)^core/db: 1$")
            self.assertRegex(done.stdout, r"(?m)^qso: 2$")
            self.assertIn("accessor calls in logic folders: 3", done.stdout)

    def test_the_script_refuses_a_call_in_every_logic_folder(self):
        # The real layer list, as scripts/test runs it: no logic folder may call an accessor.
        module = checker()
        folders = [f for f, kind in module.LAYERS if kind == "logic"]
        self.assertIn("qso", folders)
        tree = dict(GOOD)
        for folder in folders:
            tree[folder + "/x.cpp"] = "void f()\n{\n    SettingsIni();\n}\n"
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        for folder in folders:
            self.assertIn(f"{folder}/x.cpp:3: the logic library {folder} calls the global accessor SettingsIni()", out)


if __name__ == "__main__":
    unittest.main()
