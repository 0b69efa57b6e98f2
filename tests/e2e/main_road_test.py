#!/usr/bin/env python3
"""The road a newcomer walks through the real program, driven with keys and mouse on a virtual display.

First start on an empty folder, a new log, the own station through the dialog the QSO window opens,
three QSOs typed with the keyboard, the log view, an ADIF import from the menu, English chosen, a
report printed to PDF, the exit, and a second start that shows the same QSOs. Screenshots of the main
window, the QSO window and the log view in both languages go to the output folder.

usage: main_road_test.py --program build/app/TARNWIK5 --out build/tests/e2e
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# the driver is imported from the source tree: no compiled copy is left there
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_driver import (Display, Failure, Program, centre, click_tab, click_widget, crop_shot,  # noqa: E402
                        menu_texts, open_menu, stays, type_into, walk)

TYPED = [("KH6/W1ABC", "20", "SSB"), ("DL2XYZ", "40", "CW"), ("G3ABC", "15", "SSB")]


def utc_today():
    """The day a QSO logged now is dated: QSOs are kept in UTC."""
    return datetime.datetime.now(datetime.timezone.utc).date()


IMPORTED = [("OH2AB", "20240301", "1200", "20m", "CW"), ("VK2XYZ", "20240302", "0815", "15m", "SSB"),
            ("JA1QQ", "20240303", "2230", "40m", "RTTY"), ("ZL1AA", "20240304", "0600", "10m", "SSB")]

# Words of the program's German texts that no English text of it uses.
GERMAN = re.compile(r"[äöüÄÖÜß]|\b(Datei|Ansicht|Bearbeiten|Optionen|Werkzeuge|Hilfe|Fenster|Logbuch|Rufzeichen|"
                    r"Speichern|Sichern|Beginn|Ende|Datum|Richtung|Ortszeit|Antenne|drehen|Drucken|Löschen|"
                    r"Ändern|anzeigen|Gruppe|Statistik|Berichte|Landkarte|Kreuztabelle|Eingang|Wiederherstellen|"
                    r"nachführen|Auswahl|Einstellungen|empf|ges\.|Breite|Länge|Kurzname|Leistung|Aktuelle[rn]?|"
                    r"Neue?|Schliessen|Beenden|Sprache|Eig\.|Früh\.|Notiz)\b")


class Road:
    def __init__(self, program_file, out):
        self.program_file = program_file
        self.out = out
        self.home = tempfile.mkdtemp(prefix="tnk-e2e-home-")
        self.log_file = os.path.join(self.home, "E2E.MDB")
        self.display = Display()
        self.p = None

    # ---- helpers -------------------------------------------------------------------------------

    def start(self):
        self.p = Program(self.display, self.program_file, self.home, os.path.join(self.out, "program.log"))
        self.p.wait(lambda s: s.window(cls="TMainForm") and not s.window(cls="Tsplashscreen") and not s.modal,
                    "the main window after the start", 90)

    def status_line(self, state):
        main = state.window(cls="TMainForm")
        texts = [n.get("text", "") for n in walk(main) if n.get("class") == "QLabel"]
        return next((t for t in texts if " QSOs" in t), "")

    def answer_box(self, expected=None):
        """Presses the default button of the message box that shows now; returns its text."""
        state = self.p.wait(lambda s: s.window(cls="QMessageBox") and s, "a message box", 20)
        box = state.window(cls="QMessageBox")
        text = " ".join(n.get("text", "") for n in walk(box) if n.get("class") == "QLabel").strip()
        if expected and not re.search(expected, text):
            raise Failure(f"the message box says {text!r}, expected {expected!r}")
        self.display.key("Return")
        self.p.wait(lambda s: not s.window(cls="QMessageBox"), "the message box to close", 20)
        return text

    def no_box(self, state):
        box = state.window(cls="QMessageBox")
        if box:
            text = " ".join(n.get("text", "") for n in walk(box) if n.get("class") == "QLabel")
            raise Failure(f"unexpected message: {text.strip()}")
        return True

    def shot(self, name, **match):
        path = os.path.join(self.out, name)
        state = self.p.read()
        window = state.window(**match)
        if not window:
            raise Failure(f"no window to photograph for {name}")
        # Only what the screen shows of it.
        x, y, w, h = window["place"]
        x, y = max(0, x), max(0, y)
        crop_shot(self.display, path, [x, y, min(w, 1600 - x), min(h, 1000 - y)])

    def pick_in_dialog(self, text):
        """Chooses the item of the input dialog's list and confirms it."""
        state = self.p.wait(lambda s: s.window(cls="QInputDialog") and s, "the input dialog", 20)
        combo = next(n for n in walk(state.window(cls="QInputDialog")) if n.get("class") == "QComboBox")
        steps = combo["items"].index(text) - combo["items"].index(combo["text"])
        for _ in range(abs(steps)):
            self.display.key("Down" if steps > 0 else "Up")
        self.display.key("Return")
        self.p.wait(lambda s: not s.window(cls="QInputDialog"), "the input dialog to close", 20)

    # ---- the road --------------------------------------------------------------------------------

    def new_log(self):
        open_menu(self.p, ["File1Action", "NewDBMnu"])
        type_into(self.p, "FilenameEdit", self.log_file, cls="TWizardCreateDB1")
        click_widget(self.p, "FwdBtn", cls="TWizardCreateDB1")
        self.p.wait(lambda s: s.window(cls="TWizardCreateDB2"), "the wizard's second page", 20)
        click_widget(self.p, "FwdBtn", cls="TWizardCreateDB2")
        self.answer_box(re.escape(self.log_file))
        open_menu(self.p, ["File1Action", "Logbuchffnen1"])
        self.p.wait(lambda s: s.focus.get("name") == "fileNameEdit", "the file dialog", 20)
        self.display.type(self.log_file)
        self.display.key("Return")
        self.p.wait(lambda s: "E2E.MDB" in self.status_line(s) and not s.modal, "the new log in the status line", 30)

    def open_qso_window(self, first=False):
        click_widget(self.p, "QSOWindowButton")
        if first:
            # A log without a callbook asks for its settings, once the entry stands in front.
            state = self.p.wait(lambda s: s.window(cls="TRACBOptiondialog") and s, "the callbook settings", 30)
            qso = state.window(form="TQSOEdit")
            date = state.widget("LDateEdit", qso)
            if not qso or not qso["title"].startswith("Add QSO") or str(utc_today().year) not in date["text"]:
                raise Failure(f"the QSO window is not initialised behind the dialog: {qso and qso['title']!r}, "
                              f"{date and date['text']!r}")
            self.display.key("Return")
        self.p.wait(lambda s: s.window(form="TQSOEdit") and s.focus.get("name") == "LCallEdit" and not s.modal,
                    "the QSO window with the focus in the call", 30)

    def own_station(self):
        click_tab(self.p, "Eig. QTH", form="TQSOEdit")
        self.answer_box()  # the log has no own station yet
        self.p.wait(lambda s: s.window(cls="TMyCondForm"), "the own-station dialog", 20)
        click_widget(self.p, "ChangeBtn", cls="TMyCondForm")
        type_into(self.p, "MY_QTH", "Berlin", cls="TMyCondForm")
        type_into(self.p, "MY_CALL", "DL1TNK", cls="TMyCondForm")
        type_into(self.p, "MY_QTHLOCATOR", "JO62QM", cls="TMyCondForm")
        self.display.key("Tab")
        self.p.wait(lambda s: s.widget("MY_LONGITUDE", s.window(cls="TMyCondForm"))["text"] not in ("", "0.00"),
                    "the coordinates of the locator", 20)
        click_widget(self.p, "SaveBtn", cls="TMyCondForm")
        click_widget(self.p, "EndBtn", cls="TMyCondForm")
        self.p.wait(lambda s: not s.window(cls="TMyCondForm") and self.no_box(s), "the dialog to close", 20)
        click_tab(self.p, "QTH", form="TQSOEdit")

    def own_station_page(self):
        """The own-station page lists the saved station, its conditions and its event, with them chosen."""
        click_tab(self.p, "Eig. QTH", form="TQSOEdit")

        def filled(s):
            self.no_box(s)
            qso = s.window(form="TQSOEdit")
            boxes = [s.widget(name, qso) for name in ("MyQTHBox", "MyCondBox", "MyEventBox")]
            return all(b and b["items"] and b["text"] for b in boxes) and boxes

        boxes = self.p.wait(filled, "the own station on the page", 20)
        state = self.p.read()
        call = state.widget("MY_CALL", state.window(form="TQSOEdit"))
        if not call or call["text"] != "DL1TNK":
            raise Failure(f"the own QTH shown is not the saved one: {[b['text'] for b in boxes]}, {call}")
        self.shot("own_station_page.png", form="TQSOEdit")
        click_tab(self.p, "QTH", form="TQSOEdit")

    def type_qso(self, call, band, mode, check_country=None):
        p, d = self.p, self.display
        click_widget(p, "LCallEdit", form="TQSOEdit")
        p.wait(lambda s: s.focus.get("name") == "LCallEdit", "the call field", 10)
        d.type(call)
        d.key("Tab")
        # The band list drops down once on entering the box ...
        p.wait(lambda s: s.widget("LBandEdit")["popup"], "the band list to drop down", 20)
        d.type(band)
        d.key("Return")
        # ... and stays shut once closed: the focus stays in the box, the keys reach the window.
        stays(p, lambda s: not s.widget("LBandEdit")["popup"] and s.focus.get("name") == "LBandEdit",
              "the band list to stay closed")
        d.key("Tab")
        # The mode list drops down on entering its box as the band list does.
        p.wait(lambda s: s.widget("LModeEdit")["popup"], "the mode list to drop down", 20)
        d.type(mode)
        d.key("Return")
        stays(p, lambda s: not s.widget("LModeEdit")["popup"] and s.focus.get("name") == "LModeEdit",
              "the mode list to stay closed")
        state = p.read()
        if state.widget("LBandEdit")["text"] != band + "m" or state.widget("LModeEdit")["text"] != mode:
            raise Failure(f"band and mode typed {band}m {mode}, shown {state.widget('LBandEdit')['text']} "
                          f"{state.widget('LModeEdit')['text']}")
        if check_country:
            state = p.wait(lambda s: s.widget("CountryNameLabel")["text"] and s, "the country of the call", 10)
            if check_country not in state.widget("CountryNameLabel")["text"]:
                raise Failure(f"{call} resolves to {state.widget('CountryNameLabel')['text']}")
            if not state.widget("PAzimuthEdit")["text"]:
                raise Failure("no bearing although the own locator is set")
        # Tab through the fields to the save button; Enter saves.
        for _ in range(25):
            if p.read().focus.get("name") == "SaveBtn":
                break
            before = p.read().focus.get("name")
            d.key("Tab")
            p.wait(lambda s: s.focus.get("name") != before, f"the focus to leave {before}", 10)
        else:
            raise Failure("Tab never reached the save button")
        d.key("Return")
        p.wait(lambda s: self.no_box(s) and s.widget("LCallEdit")["text"] == "" and s.focus.get("name") == "LCallEdit",
               f"{call} to be saved", 20)

    def log_view_rows(self, expected, refresh=False):
        state = self.p.read()
        if not state.window(form="TGridLogWindow"):
            open_menu(self.p, ["AnsichtAction", "GridWindowMnu"])
        elif refresh:
            click_widget(self.p, "RefreshBtn", form="TGridLogWindow")

        def rows(s):
            self.no_box(s)
            view = s.window(form="TGridLogWindow")
            grid = view and s.widget("GridView", view)
            return grid if grid and grid["rows"] == expected else None

        grid = self.p.wait(rows, f"{expected} rows in the log view", 30)
        # The call column is headed by its caption, German or English.
        call = next(i for i, h in enumerate(grid["headers"]) if h in ("Rufzeichen", "Call", "L_CALL"))
        return {row[call] for row in grid["cells"]}

    def import_adif(self):
        adif = os.path.join(self.home, "import.adi")
        with open(adif, "w", encoding="utf-8") as f:
            f.write("Exported for a test\n<EOH>\n")
            for call, date, time_on, band, mode in IMPORTED:
                f.write(f"<call:{len(call)}>{call}<qso_date:8>{date}<time_on:4>{time_on}"
                        f"<band:{len(band)}>{band}<mode:{len(mode)}>{mode}<eor>\n")
        program_log = os.path.join(self.out, "program.log")
        logged_before = os.path.getsize(program_log)
        open_menu(self.p, ["File1Action", "QSOsImportieren1Action", "mnuADIF"])
        # The wizard: the input file, the field assignment (none needed), the summary.
        type_into(self.p, "FileEdit", adif, cls="TWizardConvOpenFile")
        click_widget(self.p, "FwdBtn", cls="TWizardConvOpenFile")
        for page in ("TWizardConvOpenFld", "TWizardv3Finish"):
            self.p.wait(lambda s: s.window(cls=page), f"the wizard's page {page}", 20)
            click_widget(self.p, "FwdBtn", cls=page)
        # The import window asks for the working conditions of this import, then runs.
        self.p.wait(lambda s: s.window(cls="TMyCondSelectionDLGForm"), "the working conditions", 30)
        click_widget(self.p, "OKBtn", cls="TMyCondSelectionDLGForm")
        self.answer_box("Konversion erfolgreich")
        state = self.p.wait(lambda s: s.window(form="TNKConvForm") and s, "the import window", 20)
        errors = state.widget("Memo1", state.window(form="TNKConvForm"))["text"]
        if errors.strip():
            raise Failure("the import lists errors: " + errors)
        click_widget(self.p, "ExitBtn", form="TNKConvForm")
        # No field assignment to keep.
        self.p.wait(lambda s: s.window(cls="QMessageBox"), "the question to keep the field assignment", 20)
        self.display.key("Escape")
        self.p.wait(lambda s: not s.window(cls="QMessageBox"), "the question to close", 20)
        total = len(TYPED) + len(IMPORTED)
        self.p.wait(lambda s: not s.window(form="TNKConvForm")
                    and self.status_line(s).startswith(f"{total} QSOs"), "the new count in the status line", 20)
        # A normal import, beside an open log view, warns of nothing; notes of the start that a busy
        # machine writes late (an absent satellite list, the key store's answer) are no warnings.
        with open(program_log, "rb") as f:
            f.seek(logged_before)
            said = [line for line in f.read().decode("utf-8", "replace").splitlines()
                    if line.startswith(("warning: tnk.", "critical: tnk.", "fatal: "))]
        if said:
            raise Failure("the import wrote to the error output: " + " | ".join(said))

    def world_map(self):
        """The world map after the import: the log's entities stand in the worked colour (blue)."""
        open_menu(self.p, ["AnsichtAction", "Landkarte1"])
        self.p.wait(lambda s: s.window(form="TMapForm") and self.no_box(s), "the world map", 30)
        path = os.path.join(self.out, "world_map.png")

        def worked_entity(s):
            globe = s.widget("Globe", s.window(form="TMapForm"))
            if not globe:
                return False
            x, y, w, h = globe["place"]
            x, y, w, h = max(0, x), max(0, y), min(w, 1600 - max(0, x)), min(h, 1000 - max(0, y))
            crop_shot(self.display, path, [x, y, w, h])
            rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                 check=True).stdout
            return any(rgb[i] < 60 and rgb[i + 1] < 60 and rgb[i + 2] > 200 for i in range(0, len(rgb) - 2, 3))

        self.p.wait(worked_entity, "a worked entity in its colour on the map", 30)
        open_menu(self.p, ["File1Action", "FileCloseItem"])
        self.p.wait(lambda s: not s.window(form="TMapForm") and self.no_box(s), "the world map to close", 20)

    def english(self):
        open_menu(self.p, ["OptionMnuAction", "Language"])
        self.pick_in_dialog("English")
        state = self.p.wait(lambda s: self.menu_items(s)[0] == "&File" and s, "the English menu", 20)
        german = [t for t in self.menu_items(state) if GERMAN.search(t)]
        german += [t for t in state.texts(state.window(form="TQSOEdit")) if GERMAN.search(t)]
        if german:
            raise Failure(f"German items with English chosen: {german}")

    def help_from_dialog(self):
        """Help from the import wizard: its page shows in front of the wizard and takes keys and clicks
        while the wizard stays open; the wizard is closed afterwards."""
        open_menu(self.p, ["File1Action", "QSOsImportieren1Action", "mnuADIF"])
        self.p.wait(lambda s: s.window(cls="TWizardConvOpenFile"), "the import wizard", 20)
        click_widget(self.p, "HelpBtn", cls="TWizardConvOpenFile")

        def page(s, words):
            help_window = s.window(cls="THelpWindow")
            browser = help_window and s.widget("HelpBrowser", help_window)
            return browser and words in browser.get("text", "") and s

        state = self.p.wait(lambda s: page(s, "QSOs importieren"), "the help page of the import", 20)
        if "TWizardConvOpenFile" not in str(state.modal):
            raise Failure(f"the wizard is no longer the open dialog: {state.modal}")
        self.shot("help_from_dialog.png", cls="THelpWindow")
        # Keys into the help while the wizard waits: Tab to the page's link, Return follows it.
        browser = state.widget("HelpBrowser", state.window(cls="THelpWindow"))
        self.display.click(*centre(browser["place"]))
        self.display.key("Tab")
        self.display.key("Return")
        self.p.wait(lambda s: page(s, "Willkommen in der Hilfe"), "the contents, followed in the help", 20)
        self.display.key("alt+F4")
        self.p.wait(lambda s: not s.window(cls="THelpWindow") and s.window(cls="TWizardConvOpenFile"),
                    "the help to close and the wizard to stay", 20)
        click_widget(self.p, "CancelBtn", cls="TWizardConvOpenFile")
        self.p.wait(lambda s: not s.window(cls="TWizardConvOpenFile") and not s.modal, "the wizard to close", 20)

    def english_window_texts(self):
        """With English chosen, a window opened from the menu shows no German."""
        open_menu(self.p, ["AnsichtAction", "SatisticMnu"])
        state = self.p.wait(lambda s: (s.modal or s.window(form="TStatWinForm")) and s,
                            "the statistic window or its selection", 30)
        window = (state.window(cls=state.modal["class"]) if state.modal
                  else state.window(form="TStatWinForm"))
        if not window:
            raise Failure(f"the statistic window is not found: {state.modal}")
        german = [t for t in state.texts(window) if GERMAN.search(t)]
        self.shot("en_statistic_selection.png", cls=window.get("class"))
        if german:
            raise Failure(f"German texts in {window.get('title')!r} with English chosen: {german}")
        self.display.key("Escape")
        self.p.wait(lambda s: not s.modal, "the statistic selection to close", 20)
        if self.p.read().window(form="TStatWinForm"):
            open_menu(self.p, ["File1Action", "FileCloseItem"])

    def menu_items(self, state):
        bar = next(n for n in walk(state.window(cls="TMainForm")) if n.get("class") == "QMenuBar")
        return [i["text"] for i in menu_texts(bar["menus"])]

    def shots(self, language):
        self.shot(f"{language}_main_window.png", cls="TMainForm")
        for form, name in (("TQSOEdit", "qso_window"), ("TGridLogWindow", "log_view")):
            self.activate(form)
            self.shot(f"{language}_{name}.png", form=form)

    def print_report(self):
        """Prints the log report to a PDF in a new empty folder: the file name's completer finds nothing
        there to offer, whatever an earlier walk left. The PDF is kept in the output folder."""
        folder = tempfile.mkdtemp(prefix="tnk-e2e-print-")
        try:
            pdf = os.path.join(folder, "logbook.pdf")
            self.print_report_to(pdf)
            shutil.copy(pdf, os.path.join(self.out, "logbook.pdf"))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def print_report_to(self, pdf):
        open_menu(self.p, ["AnsichtAction", "SQLWindowMnu"])
        state = self.p.wait(lambda s: s.window(form="TNKReportForm") and s, "the report window", 20)
        tree = state.widget("ReportTree", state.window(form="TNKReportForm"))
        names = [row[0] for row in tree["cells"]]
        if "Logbuch.RPT" not in names:
            raise Failure(f"the delivered reports are not listed: {names}")
        self.display.click(*centre(tree["rowPlaces"][names.index("Logbuch.RPT")]))
        self.p.wait(lambda s: s.widget("ReportLabel")["text"].endswith("Logbuch.RPT"), "the report chosen", 10)
        click_widget(self.p, "PrintBtn", form="TNKReportForm")
        type_into(self.p, "filename", pdf, cls="QPrintDialog")
        # the file name's completer may still be open on a slow build: Return would only close it
        stays(self.p, lambda s: s.focus.get("name") == "filename" and not s.popup, "the file name typed", 0.6, 20)
        self.display.key("Return")
        self.p.wait(lambda s: not s.window(cls="QPrintDialog") and self.no_box(s), "the print dialog to close", 30)
        self.p.wait(lambda s: os.path.exists(pdf) and os.path.getsize(pdf) > 0, "the PDF file", 30)
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        # A QSO typed in takes the UTC day it was typed on: either day when the walk passed midnight.
        days = {d.strftime("%d.%m.%Y") for d in self.typed_days}
        dates = {call: days for call, _, _ in TYPED}
        dates.update({call: {f"{d[6:8]}.{d[4:6]}.{d[0:4]}"} for call, d, _, _, _ in IMPORTED})
        for call, days_of_call in dates.items():
            # Date, time and call stand apart on the QSO's line.
            date = "|".join(re.escape(d) for d in sorted(days_of_call))
            if not re.search(rf"(^|\s)(?:{date})\s+\d\d:\d\d\s+{re.escape(call)}(\s|$)", text, re.M):
                raise Failure(f"{call} on {date} is not printed apart:\n{text}")

    def exit(self):
        click_widget(self.p, "TerminateBtn")
        code = self.p.wait_end(60)
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        self.p.kill()

    def exit_after_spot_window(self):
        """An empty folder: started, the DX spot window opened with Ctrl+D, Datei > Beenden ends with 0."""
        home, self.home = self.home, tempfile.mkdtemp(prefix="tnk-e2e-exit-")
        try:
            self.start()
            self.display.key("ctrl+d")
            self.p.wait(lambda s: s.window(form="TDXDEForm") and self.no_box(s), "the DX spot window", 30)
            open_menu(self.p, ["File1Action", "FileExitItem"])
            code = self.p.wait_end(60)
            if code != 0:
                raise Failure(f"the program ended with exit code {code} after the DX spot window")
            self.p.kill()
        finally:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = home

    # ---- the whole road ----------------------------------------------------------------------------

    def run(self):
        self.start()
        self.new_log()
        self.open_qso_window(first=True)
        self.own_station()
        self.own_station_page()
        self.typed_days = {utc_today()}
        self.type_qso(*TYPED[0], check_country="Hawaii")
        for qso in TYPED[1:]:
            self.type_qso(*qso)
        self.typed_days.add(utc_today())
        calls = self.log_view_rows(len(TYPED))
        if calls != {c for c, _, _ in TYPED}:
            raise Failure(f"the log view shows {calls}")
        self.shots("de")
        self.import_adif()
        calls = self.log_view_rows(len(TYPED) + len(IMPORTED), refresh=True)
        self.world_map()
        # A new QSO window works after the import.
        self.activate("TQSOEdit")
        open_menu(self.p, ["File1Action", "FileCloseItem"])
        self.p.wait(lambda s: not s.window(form="TQSOEdit") and self.no_box(s), "the QSO window to close", 20)
        self.open_qso_window()
        self.help_from_dialog()
        self.english()
        self.english_window_texts()
        self.shots("en")
        self.print_report()
        self.exit()
        # The second start shows the same QSOs.
        self.start()
        state = self.p.read()
        if not self.status_line(state).startswith(f"{len(TYPED) + len(IMPORTED)} QSOs"):
            raise Failure(f"the second start shows {self.status_line(state)!r}")
        again = self.log_view_rows(len(TYPED) + len(IMPORTED))
        if again != calls:
            raise Failure(f"the second start shows {again}, not {calls}")
        self.exit()
        self.exit_after_spot_window()

    def activate(self, form):
        """Brings the MDI window to the front with a click on its title bar (part of the window)."""
        x, y, w, h = self.p.wait(lambda s: s.window(form=form), f"the window {form}", 10)["place"]
        self.display.click(x + w // 2, y + 10)
        self.p.wait(lambda s: s.window(form=form)["active"], f"the window {form} to be active", 10)

    def close(self):
        if self.p:
            self.p.kill()
        self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith((".png", ".pdf", ".log")):
            os.remove(os.path.join(args.out, old))
    road = Road(os.path.abspath(args.program), os.path.abspath(args.out))
    started = time.monotonic()
    try:
        road.run()
    except Exception:
        try:
            road.display.shot(os.path.join(road.out, "failure.png"))
        except Exception:
            pass
        raise
    finally:
        road.close()
    print(f"main road walked in {time.monotonic() - started:.0f}s; screenshots in {args.out}")


if __name__ == "__main__":
    main()
