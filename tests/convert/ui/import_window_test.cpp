// The import window and the ADIF import wizard, driven through their named controls.
#include "convert/convert_fixture.h"
#include "convert/text_converter.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/field_assignment_dialog.h"
#include "convert/ui/import_window.h"
#include "convert/ui/import_wizards.h"
#include "convert/ui/merge_db_window.h"
#include "convert/ui/text_table_v3_wizards.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/progress.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/serial_port.h"
#include "core/seams/convert_seam.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "country/callsign_analyser.h"
#include "platform/jet/bounded_statements.h"
#include "qso/own_station.h"
#include "support/shown_texts.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fixture for imports run without a user. A converter is handed to TTNKConvForm directly or by a
// wizard, the run starts by a call or by a posted message that sendPostedEvents delivers, and the
// result is counted in the LOGBOOK table. Modal dialogs arrive at Answer, which plays the operator
// and records what was opened.
class ImportWindow : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // Message boxes are declined unless a test says otherwise, so closing the window does not
        // save a field assignment.
        defaultAnswer = TMsgBox::No;
        onModal = [this](QDialog &dialog) { return Answer(dialog); };
        DialogPresenter().ChooseFileName = [this](QWidget *, const QString &, const QString &, bool,
                                                  const QString &, const QString &, const QString &) {
            // An empty name means that no file was chosen. The counter lets a test prove that no
            // file dialog was opened.
            ++fileDialogs;
            return QString();
        };
    }
    void TearDown() override
    {
        // The window goes before the hooks and the base fixture, so that nothing it does while
        // closing meets a half-dismantled test. No event loop is running, so its deferred deletion
        // has to be delivered by hand.
        if (TTNKConvForm *window = ConvForm()) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        DialogPresenter().ChooseFileName = nullptr;
        ResetConvertSeam();
        ConvertTest::TearDown();
    }

    // The working-conditions dialog chooses chosenQTH; wizard pages go by `pageAction`.
    int Answer(QDialog &dialog)
    {
        if (qobject_cast<TMyCondSelectionDLGForm *>(&dialog)) {
            ++conditionDialogs;
            LogDBState().CurrentMyQTHID = chosenQTH;
            return QDialog::Accepted;
        }
        if (auto *page = qobject_cast<TWizardForm *>(&dialog)) {
            // The page is recorded before pageAction runs, so inside the action `pages` already
            // includes the page being handled.
            pages.push_back(page->objectName());
            if (pageAction)
                return pageAction(*page);
            // Without a pageAction the wizard is simply walked forward.
            page->FwdBtn()->click();
            return page->result();
        }
        return QDialog::Rejected;
    }

    // Writes an ADIF file and returns its full path. Three records with "DL" give DL1A, DL2A and
    // DL3A; date and time are the same throughout, so it is the call that keeps the records from
    // being duplicates. A second file needs another prefix for the same reason.
    QString WriteFile(const QString &name, int records, const QString &prefix = "DL")
    {
        QByteArray adif = "ADIF export\r\n<EOH>\r\n";
        for (int i = 1; i <= records; ++i)
            adif += AdifRecord(QStringLiteral("%1%2A").arg(prefix).arg(i), "20240301", "1000");
        home->writeFile(name, adif);
        return home->file(name);
    }

    std::vector<QString> pages;
    // Left empty, every page is answered with its forward button. The function returns the page's
    // dialog result.
    std::function<int(TWizardForm &)> pageAction;
    int conditionDialogs = 0;
    int fileDialogs = 0;
    qint32 chosenQTH = 1;
};

TEST_F(ImportWindow, CancelStopsTheRunAndEveryLaterStart)
{
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = WriteFile("log.adi", 300);
    auto *window = new TTNKConvForm;
    // The window takes over the converter; the unique_ptr in the test is empty afterwards.
    window->SetConverter(std::move(reader));
    window->show();
    int counterAtCancel = 0;
    // The cancel button is pressed from inside the running import, while record 150 is being
    // reported. That record is still stored, so the expected count is 150 of 300 and not 149.
    QObject::connect(window, &TTNKConvForm::RecordShown, [&](int record, const QString &call) {
        if (call == "DL150A") {
            counterAtCancel = record;
            window->findChild<QPushButton *>("ConvCancelBtn")->click();
        }
    });
    chosenQTH = 7;
    window->ConvButtonClick();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 150);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_MyQTHID = 7 AND L_MyCondID = 2 AND L_MyEventID = 3"),
              150);
    // The choice was for this import only.
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 2);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 3);
    // The labels keep the record at which the run stopped. The call is padded to 20 characters, so
    // the comparison needs the blanks too.
    EXPECT_EQ(window->findChild<QLabel *>("LRecNr")->text(), QString::number(counterAtCancel));
    EXPECT_EQ(window->findChild<QLabel *>("LCall")->text(), QString("DL150A").leftJustified(20));
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    ASSERT_EQ(conditionDialogs, 1);

    // The same window is asked to start again without a new converter. An unchanged dialog count
    // shows that the start is turned down before the working conditions are asked for.
    tnk::messages::send(window, MsgStartImport);
    EXPECT_EQ(conditionDialogs, 1);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 150);

    // No to saving the field assignment: no file dialog, nothing written.
    const int boxesBefore = int(boxTexts().size());
    // QPointer turns null when the window is destroyed, which shows that the exit button also
    // frees it.
    QPointer<TTNKConvForm> watch(window);
    window->findChild<QPushButton *>("ExitBtn")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watch);
    ASSERT_EQ(int(boxTexts().size()), boxesBefore + 1);
    EXPECT_EQ(boxTexts().back(), "SAVEFLDINI");
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_TRUE(QDir(home->path()).entryList({"*.Fld", "*.FLD"}).isEmpty());
    // The conversion service has gone together with the window.
    EXPECT_FALSE(ConvUtilExists());
}

TEST_F(ImportWindow, RejectedRecordsAreListedWithTheirReasons)
{
    // Three records with three outcomes: the first DL1A is stored, its exact copy is a duplicate,
    // and DL3A is rejected for the mode QQQ.
    home->writeFile("log.adi", "<EOH>" + AdifRecord("DL1A", "20240301", "1000") +
                                   AdifRecord("DL1A", "20240301", "1000") +
                                   AdifRecord("DL3A", "20240301", "1000", "20m", "QQQ"));
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = home->file("log.adi");
    // The analyser's warnings are off while the records are stored and on again afterwards.
    LogKey().WarnOnCheck = true;
    LogKey().WarnOnSet = true;
    std::vector<bool> warningsDuringRun;
    // The start is merely posted here. The handlers connected below are therefore in place before
    // the first record is read, and the run begins with sendPostedEvents.
    TTNKConvForm *window = StartImport(std::move(reader));
    QObject::connect(window, &TTNKConvForm::RecordShown,
                     [&] { warningsDuringRun.push_back(LogKey().WarnOnCheck || LogKey().WarnOnSet); });
    bool finished = false, succeeded = false;
    QObject::connect(window, &TTNKConvForm::RunFinished, [&](bool ok) {
        finished = true;
        succeeded = ok;
    });
    // Open views hear once of the stored QSOs, as a change of many.
    std::vector<int> notices;
    // The connection is kept so that it can be cut after the run: the notifier is shared, and the
    // handler writes to a local vector.
    const QMetaObject::Connection heard =
        QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged,
                         [&](int kind, qint32) { notices.push_back(kind); });
    QCoreApplication::sendPostedEvents(window, 0);
    QObject::disconnect(heard);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(notices, std::vector<int>{QSOsImported});
    const QStringList lines = window->findChild<QPlainTextEdit *>("Memo1")->toPlainText().split('\n');
    // Stops here if a line is missing, because the next checks index into the list.
    ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("DUPCALL: DL1A"));
    EXPECT_TRUE(lines[1].startsWith("Invalid Mode: DL3A"));
    EXPECT_EQ(boxTexts().back(), "Konversion erfolgreich durchgeführt\n"
                                 "1 QSOs gespeichert, 1 Duplikate übersprungen, 1 abgewiesen");
    // Compares with a vector of the same length filled with false. An empty vector would match as
    // well, so the next check makes sure that records were seen.
    EXPECT_EQ(warningsDuringRun, std::vector<bool>(warningsDuringRun.size(), false));
    EXPECT_FALSE(warningsDuringRun.empty());
    EXPECT_TRUE(LogKey().WarnOnCheck);
    EXPECT_TRUE(LogKey().WarnOnSet);
}

TEST_F(ImportWindow, TheWizardHandsItsConverterToOneWindowForEachRun)
{
    // Connects the wizards to the convert seam, through which the rest of this test starts them.
    // TearDown resets the seam.
    RegisterConvertServices();
    const QString first = WriteFile("first.adi", 3);
    const QString second = WriteFile("second.adi", 2, "DK");
    QString file = first;
    bool fileFieldFocused = false;
    pageAction = [&](TWizardForm &page) {
        // The path is typed in quotation marks, which the page has to remove before it looks for
        // the file.
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(&page)) {
            fileFieldFocused = page.focusWidget() == open->FileEdit;
            open->FileEdit->setText('"' + file + '"');
        }
        page.FwdBtn()->click();
        return page.result();
    };
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Adif);
    EXPECT_EQ(pages, (std::vector<QString>{"WizardConvOpenFile", "WizardConvOpenFld", "Wizardv3Finish"}));
    EXPECT_TRUE(fileFieldFocused);
    QPointer<TTNKConvForm> window = ConvForm();
    ASSERT_TRUE(window);
    // The wizard has returned, but the import is still waiting as a posted event; this delivers
    // it.
    QCoreApplication::sendPostedEvents(window, 0);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3);

    file = second;
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Adif);
    // The second wizard must hand its converter to the window that is already open, not create
    // another.
    EXPECT_EQ(ConvForm(), window.data());
    QCoreApplication::sendPostedEvents(window, 0);
    // Three DL calls and two DK calls add up to five, as none repeats another. Each run asks for
    // the working conditions once.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 5);
    EXPECT_EQ(conditionDialogs, 2);
}

// A cancel stops the run it was pressed in; a file handed over by a wizard finished afterwards, with
// the window still open, is a new import and is imported.
TEST_F(ImportWindow, AWizardFinishedAfterACancelImportsItsFile)
{
    RegisterConvertServices();
    QString file = WriteFile("first.adi", 300);
    const QString second = WriteFile("second.adi", 2, "DK");
    pageAction = [&](TWizardForm &page) {
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(&page))
            tnk::test::KeyClicks(open->FileEdit, file);
        page.FwdBtn()->click();
        return page.result();
    };
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Adif);
    QPointer<TTNKConvForm> window = ConvForm();
    ASSERT_TRUE(window);
    // The handler stays connected during the second import as well, but that file holds DK calls,
    // so the cancel is pressed in the first run alone.
    QObject::connect(window, &TTNKConvForm::RecordShown, [&](int, const QString &call) {
        if (call == "DL150A")
            tnk::test::MouseClick(window->ConvCancelBtn, window->ConvCancelBtn->rect().center());
    });
    QCoreApplication::sendPostedEvents(window, 0);
    // An ASSERT, because the rest makes sense just if the first run was really cancelled halfway.
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 150);

    file = second;
    // Boxes of the cancelled run are dropped, so the success message found later belongs to the
    // second import.
    boxes.clear();
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Adif);
    ASSERT_EQ(ConvForm(), window.data());
    QCoreApplication::sendPostedEvents(window, 0);
    // Counts the DK calls by themselves, since the 150 records of the cancelled run stay in the
    // table.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALL LIKE 'DK%'"), 2);
    EXPECT_EQ(conditionDialogs, 2);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().back().startsWith("Konversion erfolgreich durchgeführt"))
        << boxTexts().back().toStdString();
}

// Each wizard's browse button opens the file dialog on the files of its kind, in either language: the
// dialog gets patterns to match, never words it would take for file names.
TEST_F(ImportWindow, EachWizardsBrowseShowsTheFilesOfItsKind)
{
    // The program's own file dialog; what it installs beside it comes back afterwards.
    const TDialogPresenter presenter = DialogPresenter();
    const TProgressDisplay progress = ProgressDisplay();
    const tnk::jet::LongStatementHooks statements = tnk::jet::LongStatementProgress();
    const TComPortSettingsEditor comPort = ComPortSettingsEditor();
    InstallWidgetPresenters();
    // The real presenters are wanted for the file dialog, but message boxes stay with the
    // fixture's answer.
    DialogPresenter().ShowMessageBox = presenter.ShowMessageBox;
    QStringList patterns;
    onModal = [&](QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            // The patterns are read from the model behind the dialog, because that is what really
            // filters the files; the text shown in the filter box could look right and still match
            // nothing.
            const auto *model = files->findChild<QFileSystemModel *>();
            EXPECT_NE(model, nullptr);
            patterns = model ? model->nameFilters() : QStringList();
        }
        return int(QDialog::Rejected);
    };
    struct Case {
        const char *kind;
        // A factory rather than an object, because each case runs once per language and needs a
        // fresh controller each time.
        std::function<std::unique_ptr<TConvWizardController>()> controller;
        bool specialCountryPage;
        QStringList shown;
    } const cases[] = {
        {"ADIF",
         [] { return std::make_unique<TConvAdifWizardController>(); },
         false,
         {"log.adi", "LOG.ADI", "contest.adif"}},
        {"text", [] { return std::make_unique<TConvTextWizardController>(); }, false, {"log.csv", "LOG.TXT"}},
        {"table",
         [] { return std::make_unique<TConvDBWizardController>(); },
         false,
         {"QSOS.DBF", "old.db", "log.mdb"}},
        {"version 3",
         [] { return std::make_unique<TConv3WizardController>(); },
         false,
         {"LOG.DAT", "log.dat"}},
        {"version 3 countries",
         [] { return std::make_unique<TConv3WizardController>(); },
         true,
         {"TARNSPEZ.DXD", "tarnspez.dxd"}},
    };
    // Language 0 loads the English texts and -1 the German ones, so each wizard is tried with
    // both.
    for (const int language : {0, -1}) {
        LoadDictionary(language, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.kind) + (language < 0 ? " in German" : " in English"));
            // Declared before the page and therefore destroyed after it: the page holds a plain
            // pointer to the controller.
            const std::unique_ptr<TConvWizardController> wizard = c.controller();
            std::unique_ptr<TConvWizardPage> page;
            QToolButton *browse = nullptr;
            // The two page types each have their own BrowseBtn, so the button is taken from the
            // concrete type before the page is kept as its base class.
            if (c.specialCountryPage) {
                auto *countries = new TWizardConvOpenSpez;
                browse = countries->BrowseBtn;
                page.reset(countries);
            } else {
                auto *open = new TWizardConvOpenFile;
                browse = open->BrowseBtn;
                page.reset(open);
            }
            page->Controller = wizard.get();
            page->FormActivate();
            page->show();
            // Cleared so that patterns from the previous case cannot satisfy the check if this
            // click opens no dialog.
            patterns.clear();
            tnk::test::MouseClick(browse, browse->rect().center());
            ASSERT_FALSE(patterns.isEmpty());
            for (const QString &file : c.shown)
                EXPECT_TRUE(QDir::match(patterns, file))
                    << file.toStdString() << " by " << patterns.join(' ').toStdString();
            // The counter-check: a filter that let everything through would pass the checks above
            // but fails here.
            EXPECT_FALSE(QDir::match(patterns, "notes.NOT")) << patterns.join(' ').toStdString();
        }
    }
    UnloadDictionary();
    // Puts back the four shared hooks saved at the start, so that later tests do not open real
    // dialogs.
    DialogPresenter() = presenter;
    ProgressDisplay() = progress;
    tnk::jet::LongStatementProgress() = statements;
    ComPortSettingsEditor() = comPort;
}

// An own QTH chosen for one import holds for that import only: afterwards the station, its position,
// its locator and the UTC offset are those from before, and who shows them reads them again.
TEST_F(ImportWindow, TheOwnQTHChosenForAnImportIsPutBackWhole)
{
    Exec("UPDATE MYQTH SET MY_LATITUDE = 48.15, MY_LONGITUDE = 11.58, MY_QTHLOCATOR = 'JN58TD', "
         "MY_TIMEDIFF = 1 WHERE MY_QTHID = 1");
    // The second station differs from the first in position, locator and UTC offset, so a value
    // that is not put back shows up in the comparison.
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_TIMEDIFF, MY_LATITUDE, MY_LONGITUDE, "
         "MY_QTHLOCATOR, My_DefaultCondID, My_DefaultEventID) VALUES (9, 'Zanzibar', 'DL1AB/5H', 3, -6.16, "
         "39.19, 'KI93MV', 0, 0)");
    TLogDBState &state = LogDBState();
    // The state in memory gets the same values as row 1, as if this station had been in use before
    // the import.
    state.MyLatitude = 48.15;
    state.MyLongitude = 11.58;
    state.MyQTHLocator = "JN58TD";
    ProgramValues().ProgramUtcOffset = 1;
    const TOwnStationSnapshot before = TOwnStationSnapshot::Take(state, ProgramValues());
    quint64 changesAfterChoice = 0;
    onModal = [&](QDialog &dialog) {
        if (!qobject_cast<TMyCondSelectionDLGForm *>(&dialog))
            return int(QDialog::Rejected);
        auto *box = dialog.findChild<QComboBox *>("MyQTHBox");
        EXPECT_NE(box, nullptr);
        if (!box)
            return int(QDialog::Rejected);
        box->setFocus();
        tnk::test::KeyClicks(box, "Zan");
        EXPECT_EQ(box->currentText(), "Zanzibar");
        // The choice takes effect while the dialog is still open, before Return accepts it. The
        // change counter is read after that point, so what is added later comes from the time
        // after the choice.
        EXPECT_EQ(state.MyQTHLocator, "KI93MV");
        changesAfterChoice = OwnQTHChangeCount();
        tnk::test::KeyClick(box, Qt::Key_Return);
        return dialog.result();
    };
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = WriteFile("log.adi", 3);
    auto *window = new TTNKConvForm;
    window->SetConverter(std::move(reader));
    window->show();
    window->ConvButtonClick();

    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_MyQTHID = 9"), 3);
    EXPECT_EQ(state.CurrentMyQTHID, before.QTHId);
    EXPECT_EQ(state.CurrentMyWCondID, before.CondId);
    EXPECT_EQ(state.CurrentMyEventID, before.EventId);
    // Exact comparison of floating-point values is right here, because the old values are put back
    // and not computed again.
    EXPECT_EQ(state.MyLatitude, before.Latitude);
    EXPECT_EQ(state.MyLongitude, before.Longitude);
    EXPECT_EQ(state.MyQTHLocator, before.Locator);
    EXPECT_EQ(ProgramValues().ProgramUtcOffset, before.UtcOffset);
    // Putting the station back has to count as a change of its own; otherwise a view that reads by
    // this counter would go on showing Zanzibar.
    EXPECT_GT(OwnQTHChangeCount(), changesAfterChoice);
}

// With English chosen the import's windows speak English: the window itself, the field assignment
// with its pages and the wizard's last page.
TEST_F(ImportWindow, TheImportWindowsShowEnglish)
{
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    // German texts left, and English ones that do not show.
    const auto german = [](QWidget &window, const QStringList &english = {}) {
        window.show();
        QCoreApplication::processEvents();
        const QStringList texts = tnk::test::ShownTexts(&window);
        QStringList left;
        for (const QString &text : texts)
            if (tnk::test::LooksGerman(text))
                left << text;
        for (const QString &text : english)
            if (!texts.contains(text))
                left << QStringLiteral("missing: ") + text;
        window.hide();
        return left;
    };
    auto *importWindow = new TTNKConvForm;
    EXPECT_EQ(german(*importWindow, {"Step:"}), QStringList()) << "import window";
    delete importWindow;
    TAssgnFields fields(TAssgnFields::FieldPage);
    fields.FormActivate();
    EXPECT_EQ(german(fields, {"Assign the import fields to the TARNWICK fields", "Cancel", "Help",
                              "&Field assignments", "F&ormats", "&Band assignments", "&Mode assignments",
                              "&QSL conversion", "Time format:", "Date format:", "Text format"}),
              QStringList())
        << "field assignment";
    // At its own size every page's title is whole: the row of tabs has the room it asks for.
    fields.show();
    QCoreApplication::processEvents();
    const QTabBar *tabs = fields.OvcNotebook1->tabBar();
    // The bar must be at least as wide as its size hint, the last tab must end inside it, and the
    // notebook must fit in the dialog. If one of these fails, titles are cut off or scrolled away.
    EXPECT_GE(tabs->width(), tabs->sizeHint().width());
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width());
    EXPECT_LE(fields.OvcNotebook1->geometry().right(), fields.width());
    fields.hide();

    // The exit hint shows its short part; the error log is saved under an English filter.
    QStringList filters;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &filter, bool,
                                           const QString &, const QString &, const QString &) {
        filters << filter;
        return QString();
    };
    // Both windows have an exit button and an error log button with the same object names, so one
    // loop checks both.
    for (QWidget *window : std::initializer_list<QWidget *>{new TTNKConvForm, new TMergeDBForm}) {
        window->show();
        EXPECT_EQ(tnk::test::control<QPushButton>(window, "ExitBtn")->toolTip(), "Exit");
        auto *save = tnk::test::control<QPushButton>(window, "ErrorSaveBtn");
        // Where the save button sits on a tab page, that page is opened first, as a hidden button
        // cannot be clicked. indexOf finds the page because it is the button's direct parent.
        if (auto *pages = window->findChild<QTabWidget *>("Notebook")) {
            const int page = pages->indexOf(save->parentWidget());
            tnk::test::MouseClick(pages->tabBar(), pages->tabBar()->tabRect(page).center());
            EXPECT_TRUE(save->isVisible());
        }
        tnk::test::MouseClick(save, save->rect().center());
        delete window;
    }
    // One entry from each of the two windows. A window that asked for no file name would leave the
    // list short.
    EXPECT_EQ(filters, QStringList({"All files (*)", "All files (*)"}));
    TConvAdifWizardController wizard;
    TWizardConvOpenFile open;
    TWizardConvOpenFld fld;
    TWizardv3Finish finish;
    for (TConvWizardPage *page : std::initializer_list<TConvWizardPage *>{&open, &fld, &finish}) {
        // Pages read from the controller when activated, so it is set before FormActivate. The
        // controller is declared before the pages and outlives them.
        page->Controller = &wizard;
        page->FormActivate();
        EXPECT_EQ(
            german(*page, page == &finish ? QStringList{"Kind of import:", "Database:"} : QStringList()),
            QStringList())
            << page->objectName().toStdString();
    }
    // The dictionary is shared, and other tests here compare with German texts.
    UnloadDictionary();
}

TEST_F(ImportWindow, EnterInTheWorkingConditionsTakesThem)
{
    TMyCondSelectionDLGForm dialog;
    dialog.show();
    const QList<QComboBox *> boxes = dialog.findChildren<QComboBox *>();
    ASSERT_FALSE(boxes.isEmpty());
    boxes.first()->setFocus();
    // The key goes to the combo box and not to the dialog, since that is where the focus is when
    // an operator has just chosen a value.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(boxes.first(), &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ImportWindow, TheInputFilePageRefusesWhatCannotBeRead)
{
    TConvAdifWizardController wizard;
    TWizardConvOpenFile page;
    page.Controller = &wizard;
    // The two .dbf names are nine and eight characters long before the dot: the first is refused
    // as too long, the second is taken. The long .txt name shows that this limit does not apply to
    // text files.
    home->writeFile("ABCDEFGHI.dbf", "x");
    home->writeFile("ABCDEFGH.dbf", "x");
    home->writeFile("a rather long log name.txt", "x");
    // For accepted names the message stays empty and no box may appear.
    struct Case {
        QString typed;
        bool accepted;
        QString message; // start of the message shown
    } const cases[] = {
        {home->file("ABCDEFGHI.dbf"), false, "Der Dateiname ABCDEFGHI.dbf ist zu lang !"},
        {home->file("ABCDEFGH.dbf"), true, {}},
        {home->file("a rather long log name.txt"), true, {}},
        {'"' + home->file("a rather long log name.txt") + '"', true, {}},
        {home->file("missing.adi"), false, "Die Datei " + home->file("missing.adi") + " existiert nicht"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        page.FileEdit->setText(c.typed);
        EXPECT_EQ(page.FormCloseQuery(wrOK), c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(boxTexts().isEmpty());
            // The converter and the edit field both end up with the path without quotation marks.
            EXPECT_EQ(wizard.Converter()->InputFile, QString(c.typed).remove('"'));
            EXPECT_EQ(page.FileEdit->text(), QString(c.typed).remove('"'));
        } else {
            ASSERT_EQ(boxTexts().size(), 1) << c.typed.toStdString();
            EXPECT_TRUE(boxTexts()[0].startsWith(c.message)) << boxTexts()[0].toStdString();
        }
    }
    // Cancel leaves whatever stands there.
    page.FileEdit->setText(home->file("missing.adi"));
    // The same missing file was refused with wrOK above; with wrCancel it must not keep the page
    // open.
    EXPECT_TRUE(page.FormCloseQuery(wrCancel));
}

TEST_F(ImportWindow, GoingBackKeepsTheFileAndCancelShowsNoWindow)
{
    const QString file = WriteFile("log.adi", 2);
    QString shownOnReturn;
    int visits = 0;
    // The route is file page, assignment page, finish page, then back twice. The assignment page
    // goes forward while fewer than three pages were seen and back afterwards, so it turns round
    // once the finish page has been reached. The second visit to the file page notes its text and
    // cancels.
    pageAction = [&](TWizardForm &page) {
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(&page)) {
            if (++visits == 1) {
                open->FileEdit->setText(file);
                page.FwdBtn()->click();
                return page.result();
            }
            shownOnReturn = open->FileEdit->text();
            page.CancelBtn()->click();
            return page.result();
        }
        if (qobject_cast<TWizardv3Finish *>(&page)) {
            // The finish page has to show the file entered two pages earlier.
            EXPECT_EQ(page.findChild<QLabel *>("InputLabel")->text(), file);
            page.BackBtn()->click();
            return page.result();
        }
        (visits == 1 && pages.size() < 3 ? page.FwdBtn() : page.BackBtn())->click();
        return page.result();
    };
    RunAdifImportWizard();
    EXPECT_EQ(pages, (std::vector<QString>{"WizardConvOpenFile", "WizardConvOpenFld", "Wizardv3Finish",
                                           "WizardConvOpenFld", "WizardConvOpenFile"}));
    EXPECT_EQ(shownOnReturn, file);
    // Cancelling leaves no import window, no converter in the service and no record in the
    // logbook.
    EXPECT_EQ(ConvForm(), nullptr);
    EXPECT_EQ(GetConvUtil().Converter(), nullptr); // the wizard's converter went with it
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
}

TEST_F(ImportWindow, FinishPageScreenshot)
{
    TConvAdifWizardController wizard;
    // The values are set before FormActivate, which fills the labels from the controller.
    wizard.SetValue("InputFile", "/home/op/logs/contest.adi");
    wizard.SetValue("FldFile", "/home/op/logs/contest.Fld");
    TWizardv3Finish page;
    page.Controller = &wizard;
    page.FormActivate();
    page.resize(520, 340);
    page.show();
    EXPECT_EQ(page.InputLabel->text(), "/home/op/logs/contest.adi");
    EXPECT_EQ(page.FldLabel->text(), "/home/op/logs/contest.Fld");
    EXPECT_FALSE(page.KindLabel->text().isEmpty());
    EXPECT_EQ(page.FwdBtn()->text(), "&Fertigstellen");
    const QImage shot = page.grab().toImage();
    const QString out =
        QDir(qEnvironmentVariable("TNK_SCREENSHOT_DIR", QDir::tempPath())).filePath("import_finish_page.png");
    ASSERT_TRUE(shot.save(out));
    // Reading the picture back proves that a complete image file was written, not just that save()
    // reported success.
    EXPECT_EQ(QImage(out).size(), shot.size());
}

// The operator cancels the assignment of a text's fields: nothing is imported and the run says it was
// cancelled, not done.
TEST_F(ImportWindow, ACancelledRunIsReportedAsCancelled)
{
    home->writeFile("log.csv", "DL1ABC,05.03.2024,1407,20m,CW\r\n");
    // The hook stands in for the assignment dialog; false means the operator cancelled it. With
    // Fields empty and no field names in the file, the import has to ask.
    FieldAssignmentHook() = [](TConvData &, int) { return false; };
    auto reader = std::make_unique<TConvASCI>();
    reader->InputFile = home->file("log.csv");
    Util().Fields.clear();
    TTNKConvForm *window = StartImport(std::move(reader));
    // `succeeded` starts as true, so the false checked below must have come from the signal.
    bool finished = false, succeeded = true;
    QObject::connect(window, &TTNKConvForm::RunFinished, [&](bool ok) {
        finished = true;
        succeeded = ok;
    });
    QCoreApplication::sendPostedEvents(window, 0);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
    ASSERT_FALSE(boxTexts().isEmpty());
    // The expected text goes through TranslateText as well, so the comparison holds in whichever
    // language is loaded.
    EXPECT_EQ(boxTexts().back(), TranslateText("Konversion abgebrochen"));
}

} // namespace
