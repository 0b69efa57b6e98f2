// The export as the windows reach it: the progress window, the choice dialog through its named
// controls, the adapters over data sets, table views and the log views' grid, and the program's
// export entry point.
#include "../../platform/grid/grid_fixture.h"
#include "convert/export_dataset.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "convert/ui/export_grid_adapters.h"
#include "convert/ui/export_progress_window.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/seams/convert_seam.h"
#include "platform/dataset/model.h"
#include "platform/grid/grid_model.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

using tnk::dataset::TDataSet;
using tnk::dataset::TDataSetModel;

namespace {

// Reads an exported file as UTF-8 lines, without the byte order mark. The text is split at CR LF,
// and the one empty piece after the last line end is dropped, so a header and ten rows give 11
// entries; a further empty line would still count. A file that can't be opened records a failure
// but does not end the test: the caller gets an empty list.
QStringList FileLines(const QString &file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QString text = QString::fromUtf8(in.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Finds a control at any depth below the parent by its object name. The class must fit too: a name
// that belongs to a control of another class gives null. A miss records a failure and still
// returns null, so a caller that uses the pointer at once crashes after the message.
template <class T> T *Named(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Shared ground for the tests below: ten records with the fields NR, CALL, BAND, MODE and QSL, an
// export environment whose viewer check the test controls, and collected message texts. Many
// expected numbers come from these records: 11 lines are a header and ten rows, and the three SSB
// records are NR 2, 3 and 9. Record 6 has an empty mode.
class ExportWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        // The default locale is process-wide, and the separator test changes it without putting it
        // back; setting it before each test keeps the others independent of the order they run in.
        QLocale::setDefault(QLocale::c());
        InstallExportEnvironment();
        // The function reads the member when it is called, so a test can change `viewer` later and
        // the next dialog sees it. It holds `this`, which is why TearDown has to reset the
        // environment.
        ExportEnvironment().ViewerExists = [this](const QString &) { return viewer; };
        tnk::test::CreateGridLog(db, home.file("g.mdb"),
                                 {"1,DL1AA,20M,CW,1", "2,G3BB,40M,SSB,0", "3,F5CC,20M,SSB,0",
                                  "4,OK1DD,20M,CW,1", "5,SM5EE,40M,CW,0", "6,ON4FF,20M,,1",
                                  "7,HB9GG,80M,CW,0", "8,I1HH,20M,CW,1", "9,EA1II,40M,SSB,0",
                                  "10,OE1JJ,20M,CW,1"});
        tnk::test::OpenGridLog(ds, db);
    }
    // The hooks and environment functions are global and may hold the fixture or locals of a test,
    // so they are taken out here before the fixture is destroyed.
    void TearDown() override
    {
        boxes.reset();
        ResetExportEnvironment();
        ResetConvertSeam();
        DialogPresenter().ChooseFileName = nullptr;
        ResetSettingsIni();
    }

    // Message boxes are answered OK and kept; modal dialogs go to `onDialog`.
    void HookDialogs(std::function<int(QDialog &)> onDialog = {})
    {
        boxes = std::make_unique<TDialogHookScope>(
            [this](const TMessageBoxRequest &box) {
                // Kept in the order shown. Tests print these texts when an export fails and also
                // compare them, so an unexpected box shows up in either case.
                messages << box.text;
                return TMsgBox::Ok;
            },
            std::move(onDialog));
    }

    tnk::test::TempHome home;
    tnk::jet::Connection db;
    TDataSet ds;
    bool viewer = false;
    QStringList messages;
    std::unique_ptr<TDialogHookScope> boxes;
};

// ---- progress window ------------------------------------------------------------------------------

TEST_F(ExportWindows, ProgressStepsWithTheKnownTotalOrShowsARunningText)
{
    // With 100 rows known in advance, one step stands for 5 rows and the bar has 100 / 5 = 20
    // steps, so it must stand at 20 after the last row.
    TProgressForm known(QStringLiteral("Exporting..."), QString(), QStringLiteral("%d Items"), 100);
    EXPECT_EQ(known.StepWidth(), 5);
    EXPECT_EQ(known.Maximum(), 20);
    for (int rows = 1; rows <= 100; ++rows)
        known.StepProgress(rows);
    EXPECT_EQ(known.Position(), 20);

    // A total of -1 means that the number of rows is not known: the bar is hidden and the panel
    // shows a running text instead. Only the text's beginning is compared, because the seconds
    // differ from run to run.
    TProgressForm unknown(QStringLiteral("Exporting..."), QString(),
                          QStringLiteral("%d Items Exported in %.2f Seconds."), -1);
    unknown.ShowProgress();
    EXPECT_FALSE(unknown.ProgressBar()->isVisible());
    EXPECT_TRUE(unknown.ExportPanel()->isVisible());
    unknown.StepProgress(1);
    EXPECT_TRUE(unknown.ExportPanel()->text().startsWith(QStringLiteral("1 Items Exported in ")))
        << unknown.ExportPanel()->text().toStdString();
}

// Presses Esc on the real progress window when the first row is written.
class EscapeOnFirstRow : public TExportProgress {
public:
    // Takes over the real progress window and passes each call on to it, so that the export runs
    // with the real behaviour apart from the key press added at row 1.
    explicit EscapeOnFirstRow(std::unique_ptr<TProgressForm> form) : m_form(std::move(form)) {}
    void ShowProgress() override { m_form->ShowProgress(); }
    // Sends the key before the row is passed on, so the form handles this step and those after it
    // while hidden. The form's own answer is returned unchanged, as the export must see what the
    // real window would tell it.
    bool StepProgress(int rows) override
    {
        if (rows == 1) {
            shownBeforeEscape = m_form->isVisible();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the visibility can be read on the
            // next line without running the event loop.
            QApplication::sendEvent(m_form.get(), &esc);
            hiddenByEscape = !m_form->isVisible();
        }
        return m_form->StepProgress(rows);
    }
    void HideProgress() override { m_form->HideProgress(); }
    // Static because the export receives the progress object as a unique_ptr, and the test reads
    // the results after Execute, when it has no object of its own to ask.
    inline static bool shownBeforeEscape = false;
    inline static bool hiddenByEscape = false;

private:
    std::unique_ptr<TProgressForm> m_form;
};

// Esc only hides the window: the export goes on to its last row.
TEST_F(ExportWindows, EscapeHidesTheProgressAndTheExportGoesOn)
{
    HookDialogs();
    // Replaces the factory the export calls for its progress window, wrapping a real form built
    // from the same arguments. TearDown resets the environment and with it this factory.
    ExportEnvironment().CreateProgress = [](const QString &caption, const QString &panel,
                                            const QString &pattern,
                                            int total) -> std::unique_ptr<TExportProgress> {
        return std::make_unique<EscapeOnFirstRow>(
            std::make_unique<TProgressForm>(caption, panel, pattern, total));
    };
    TExportTable table(&ds);
    table.SetOptions(TExportOption::ShowProgress | TExportOption::ShowColHeaders);
    table.ExportType = TExportType::xText_Comma_Delimited;
    table.ViewOnly = false;
    table.ExportFile = home.file("all.csv");
    ASSERT_TRUE(table.Execute()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(EscapeOnFirstRow::shownBeforeEscape);
    EXPECT_TRUE(EscapeOnFirstRow::hiddenByEscape);
    // The header and all ten rows: the export did not stop at row 1, where Esc was pressed.
    EXPECT_EQ(FileLines(home.file("all.csv")).size(), 11);
}

// ---- choice dialog --------------------------------------------------------------------------------

class ChoiceDialog : public ExportWindows {
protected:
    // The base must run first, because the model reads the data set it opens. The component is
    // declared after the view and the model, so it is destroyed before the view it points to.
    void SetUp() override
    {
        ExportWindows::SetUp();
        model = std::make_unique<TDataSetModel>(&ds);
        view.setModel(model.get());
        component.SetDBGrid(&view);
        ASSERT_TRUE(component.CanExport());
    }
    QTableView view;
    std::unique_ptr<TDataSetModel> model;
    TExportDBGrid component;
};

TEST_F(ChoiceDialog, StartsOnTheStoredTypeWhenAllowedElseOnTheFirst)
{
    // The type is stored as the number of its enum value, under the key that the dialog reads when
    // it is built.
    SettingsIni().WriteInteger(QStringLiteral("COMMON"), QStringLiteral("ExportType"),
                               int(TExportType::xRichText));
    {
        TExportChoiceForm form(component);
        EXPECT_EQ(Named<QComboBox>(form, "ExportTypeComboBox")->currentText(), QStringLiteral("Rich Text"));
    }
    // The stored type is still Rich Text, but it is no longer offered, so the new dialog falls
    // back to entry 0. With HTML excluded as well, that entry is Microsoft Word.
    component.AllowedTypes.Exclude(TExportType::xRichText);
    component.AllowedTypes.Exclude(TExportType::xHTML);
    TExportChoiceForm form(component);
    auto *types = Named<QComboBox>(form, "ExportTypeComboBox");
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(types->findText(QStringLiteral("Rich Text")), -1);
    EXPECT_EQ(types->currentText(), ExportTypeDisplayName(TExportType::xMicrosoft_Word));
}

// The dialog's Help button shows the page about exporting, which the contexts of the delivered help
// give for its help context 56, in each language.
TEST_F(ChoiceDialog, HelpShowsTheExportPage)
{
    // The hook holds this local list by reference, so it is removed again right after the click,
    // before the list goes out of scope.
    QStringList topics;
    SetHelpViewerHook([&topics](const QString &topic) { topics << topic; });
    TExportChoiceForm form(component);
    Named<QPushButton>(form, "HelpBtn")->click();
    SetHelpViewerHook({});
    EXPECT_EQ(topics, QStringList{QString::fromUtf8(tnk::help::ExportRows)});
    for (const char *folder : {"/help/", "/help/English/"}) {
        QFile contexts(QStringLiteral(TNK_DATA_SOURCE_DIR) + QLatin1String(folder) +
                       QStringLiteral("contexts.txt"));
        ASSERT_TRUE(contexts.open(QIODevice::ReadOnly)) << folder;
        EXPECT_TRUE(
            QString::fromUtf8(contexts.readAll()).split(u'\n').contains(QStringLiteral("56=Export.htm")))
            << folder;
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TNK_DATA_SOURCE_DIR) + QLatin1String(folder) +
                                      QStringLiteral("Export.htm")))
            << folder;
    }
}

TEST_F(ChoiceDialog, ViewNeedsAProgramAndTheClipboardNeedsNoTarget)
{
    // The two dialogs are built one after the other with different answers about the viewer.
    // Without a program for HTML the target falls to the file and viewing is disabled; with one,
    // viewing is preselected.
    viewer = false;
    TExportChoiceForm noViewer(component);
    auto *types = Named<QComboBox>(noViewer, "ExportTypeComboBox");
    types->setCurrentIndex(types->findText(QStringLiteral("HTML")));
    EXPECT_TRUE(Named<QRadioButton>(noViewer, "FileRadioButton")->isChecked());
    EXPECT_FALSE(Named<QRadioButton>(noViewer, "ViewRadioButton")->isEnabled());

    viewer = true;
    TExportChoiceForm form(component);
    types = Named<QComboBox>(form, "ExportTypeComboBox");
    types->setCurrentIndex(types->findText(QStringLiteral("HTML")));
    EXPECT_TRUE(Named<QRadioButton>(form, "ViewRadioButton")->isChecked());
    // The dialog is never shown here, so isVisible would be false for each control. isVisibleTo
    // tells whether the box would appear if the dialog did.
    EXPECT_TRUE(Named<QGroupBox>(form, "HTMLBox")->isVisibleTo(&form));
    types->setCurrentIndex(types->findText(ExportTypeDisplayName(TExportType::xClipboard)));
    EXPECT_FALSE(Named<QRadioButton>(form, "ViewRadioButton")->isEnabled());
    EXPECT_FALSE(Named<QRadioButton>(form, "FileRadioButton")->isEnabled());
    EXPECT_FALSE(Named<QGroupBox>(form, "HTMLBox")->isVisibleTo(&form));
}

// Rows 1, 4 and 7 are selected, which makes 3 of the 10 items. The later rows are added with
// Select and Rows, since a plain selectRow would replace the selection made before. click() is
// used so that the box toggles as it does for a user.
TEST_F(ChoiceDialog, SelectedLinesOnlyChangesTheCaptionAtOnce)
{
    view.selectRow(1);
    view.selectionModel()->select(model->index(4, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model->index(7, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TExportChoiceForm form(component);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export 10 Items"));
    Named<QCheckBox>(form, "SelectedCheckBox")->click();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export 3 Items"));
    Named<QCheckBox>(form, "SelectedCheckBox")->click();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export 10 Items"));
}

TEST_F(ChoiceDialog, OkStoresTheTypeAndOptionsWithoutTimeStamp)
{
    // These three options are switched on first, so that their absence after OK shows that the
    // dialog removed them and not that they were never set.
    component.SetOptions(component.Options() | TExportOption::TimeStamp | TExportOption::ExportInvisibleCols |
                         TExportOption::TimeDisplaySeconds);
    TExportChoiceForm form(component);
    auto *types = Named<QComboBox>(form, "ExportTypeComboBox");
    types->setCurrentIndex(types->findText(QStringLiteral("HTML")));
    // The list index is the number of the template's enum value, so the entries of this box must
    // keep the order of THTML_Template.
    Named<QComboBox>(form, "ComboBox1")->setCurrentIndex(int(THTML_Template::htGray));
    Named<QCheckBox>(form, "LineNrCheckBox")->setChecked(true);
    Named<QCheckBox>(form, "ShowGridlines")->setChecked(true);
    form.show();
    // Keeps a picture of the dialog beside the test program for looking at by hand; the test
    // checks only that it could be taken and saved.
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(
        shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/export_choice_html.png")));
    form.OKBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Choice().Type, TExportType::xHTML);
    EXPECT_FALSE(component.HasOption(TExportOption::TimeStamp));
    EXPECT_FALSE(component.HasOption(TExportOption::ExportInvisibleCols));
    EXPECT_FALSE(component.HasOption(TExportOption::TimeDisplaySeconds));
    EXPECT_TRUE(component.HasOption(TExportOption::NumberRows));
    EXPECT_EQ(component.HTML_Template, THTML_Template::htGray);
    EXPECT_TRUE(component.HTML_Options.testFlag(THTMLOption::htShowGridLines));
    // The settings are opened anew before reading, so the type must have outlived the object the
    // dialog wrote it to. The default of -1 would show that nothing was stored.
    ResetSettingsIni();
    EXPECT_EQ(SettingsIni().ReadInteger(QStringLiteral("COMMON"), QStringLiteral("ExportType"), -1),
              int(TExportType::xHTML));
}

// The field separator must differ from the decimal sign, or a number such as 7,5 would fall into
// two fields: German, with its decimal comma, gets a semicolon, and British English, with its
// point, a comma.
TEST_F(ChoiceDialog, SeparatorFollowsTheDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TExportChoiceForm::DefaultSeparator(), QStringLiteral(";"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(TExportChoiceForm::DefaultSeparator(), QStringLiteral(","));
}

// The whole path through the dialog: the clipboard gets the rows.
TEST_F(ChoiceDialog, ClipboardChoiceFillsTheClipboard)
{
    // Emptied first, so that text left from an earlier test can't satisfy the checks below.
    QGuiApplication::clipboard()->clear();
    // Stands in for the user while the dialog would be modal: chooses the type, presses OK and
    // returns the result that OK has set. The cast holds because the choice dialog is the one
    // dialog expected on this path.
    HookDialogs([](QDialog &dialog) {
        auto *types = Named<QComboBox>(dialog, "ExportTypeComboBox");
        types->setCurrentIndex(types->findText(ExportTypeDisplayName(TExportType::xClipboard)));
        static_cast<TExportChoiceForm &>(dialog).OKBtnClick();
        return dialog.result();
    });
    ASSERT_TRUE(component.ExecuteWithChoice()) << messages.join(u'|').toStdString();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("DL1AA")));
    EXPECT_TRUE(text.contains(QStringLiteral("OE1JJ")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Successfully Exported to Clipboard")});
}

// ---- adapters -------------------------------------------------------------------------------------

TEST_F(ExportWindows, DataSetOfBlobsOnlyHasNoDataToExport)
{
    HookDialogs();
    db.execute("CREATE TABLE PICS (A LONGBINARY, B LONGBINARY)");
    // The table has a row, so it is not the lack of records that leaves nothing to export but the
    // lack of a column that can be written as text.
    db.execute("INSERT INTO PICS (A, B) VALUES (NULL, NULL)");
    TDataSet pics;
    pics.SetConnection(&db);
    pics.SetSQL("SELECT * FROM PICS");
    pics.Open();
    TExportTable table(&pics);
    table.ExportType = TExportType::xText_Comma_Delimited;
    table.ExportFile = home.file("pics.csv");
    table.ViewOnly = false;
    // A refusal has three signs, each checked here: Execute returns false, exactly one message
    // appears, and no file is left behind.
    EXPECT_FALSE(table.Execute());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("There is no Data to Export.")));
    EXPECT_TRUE(
        messages[0].contains(QStringLiteral("Please ensure your columns are visible and have data.")));
    EXPECT_FALSE(QFile::exists(home.file("pics.csv")));
}

TEST_F(ExportWindows, TableWithSelectedRowsOnlyWritesTheCurrentRecordAndStaysOnIt)
{
    HookDialogs();
    // Positions count from 0, so 3 is the fourth record, OK1DD. A data set has no selection of its
    // own; "selected rows" means its current record.
    ds.MoveTo(3);
    TExportTable table(&ds);
    table.SetOptions(TExportOption::SelectedRowsOnly);
    table.ExportType = TExportType::xText_Tab_Delimited;
    table.ExportFile = home.file("one.txt");
    table.ViewOnly = false;
    ASSERT_TRUE(table.Execute()) << messages.join(u'|').toStdString();
    const QStringList lines = FileLines(home.file("one.txt"));
    // One line and no header, because SetOptions replaces the whole set of options and the column
    // headers are not in it.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("4\tOK1DD\t20M"))) << lines[0].toStdString();
    // The export has to put the data set back where it stood and leave its controls enabled, or
    // windows bound to it would jump or stop following it.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.ControlsDisabled());

    // Every record, whatever the data set stands on.
    table.SetOptions(TExportOption::ShowColHeaders);
    table.ExportFile = home.file("all.txt");
    ASSERT_TRUE(table.Execute());
    EXPECT_EQ(FileLines(home.file("all.txt")).size(), 11);
    EXPECT_EQ(ds.RecNo(), 3);
}

// Hidden columns are left out and the header's visual order counts, not the model's: CALL comes
// before NR and MODE is missing. The rows are selected as 8, 1, 4 but written as 1, 4, 8, which
// are NR 2, 5 and 9. NR is written without quotes, while the text fields, QSL among them, have
// them.
TEST_F(ExportWindows, TableViewWritesItsSelectedRowsInOrderAndItsShownColumns)
{
    HookDialogs();
    TDataSetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(3, true);              // MODE
    view.horizontalHeader()->moveSection(1, 0); // CALL first
    for (int row : {8, 1, 4})
        view.selectionModel()->select(model.index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TExportDBGrid grid(&view);
    grid.SetOptions(TExportOption::SelectedRowsOnly | TExportOption::ShowColHeaders);
    grid.ExportType = TExportType::xText_Comma_Delimited;
    grid.ExportFile = home.file("three.csv");
    grid.ViewOnly = false;
    ASSERT_TRUE(grid.Execute()) << messages.join(u'|').toStdString();
    EXPECT_EQ(FileLines(home.file("three.csv")),
              (QStringList{"\"CALL\",\"NR\",\"BAND\",\"QSL\"", "\"G3BB\",2,\"40M\",\"0\"",
                           "\"SM5EE\",5,\"40M\",\"0\"", "\"EA1II\",9,\"40M\",\"0\""}));
}

TEST_F(ExportWindows, ColumnWidthsMustBePositiveWholeNumbers)
{
    TExportTable table(&ds);
    for (const char *bad : {"0", "-3", "wide"})
        EXPECT_THROW(table.SetColWidths({QString::fromLatin1(bad)}), TExportError) << bad;
    // Blanks around a number are trimmed and empty entries at the end are dropped, but the empty
    // one in the middle stays: each width belongs to the column at its position, so dropping it
    // would move 4 from the third column to the second.
    table.SetColWidths({QStringLiteral(" 12 "), QString(), QStringLiteral("4"), QString()});
    EXPECT_EQ(table.ColWidths(), (QStringList{"12", "", "4"}));
}

// The same ten records in a grid grouped by band, so the top nodes are the groups 20M, 40M and 80M
// and the data rows are their children. The columns have to be created before the grouping, which
// looks one up by its field.
class LogViewGrid : public ExportWindows {
protected:
    void SetUp() override
    {
        ExportWindows::SetUp();
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
        model.SetGrouping({model.FindColumnByField("BAND")});
        model.Rebuild();
        control.resize(420, 260);
        control.SetGridModel(&model);
    }
    tnk::grid::TGridModel model;
    tnk::grid::TGridControl control;
};

TEST_F(LogViewGrid, EveryDataRowThroughTheGroupsOrTheSelectedOnes)
{
    HookDialogs();
    TExportdxDBGrid grid(&control);
    grid.SetOptions(TExportOption::ShowColHeaders);
    grid.ExportType = TExportType::xText_Tab_Delimited;
    grid.ExportFile = home.file("grid.txt");
    grid.ViewOnly = false;
    ASSERT_TRUE(grid.Execute()) << messages.join(u'|').toStdString();
    QStringList lines = FileLines(home.file("grid.txt"));
    ASSERT_EQ(lines.size(), 11);
    // The column is found by its caption in the header line, so the test does not depend on where
    // grouping puts it.
    const int callAt =
        int(lines[0].split(u'\t').indexOf(model.Column(model.FindColumnByField("CALL")).Caption));
    ASSERT_GE(callAt, 0) << lines[0].toStdString();
    QStringList calls;
    for (const QString &line : lines.mid(1))
        calls << line.split(u'\t').value(callAt);
    // Sorted because the rows come in the order of the groups; the test asks that each call is
    // there once, not in which order.
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"DL1AA", "EA1II", "F5CC", "G3BB", "HB9GG", "I1HH", "OE1JJ", "OK1DD",
                                  "ON4FF", "SM5EE"}));

    int picked = 0;
    // With one grouping level the data rows lie directly below the top nodes, so two loops reach
    // them all. The SSB rows are spread over two bands, 40M and 20M, so the selection crosses
    // groups.
    for (const auto &group : model.TopNodes())
        for (const auto &leaf : group->Children)
            if (model.NodeValue(leaf.get(), model.FindColumnByField("MODE")).toString() ==
                QLatin1String("SSB")) {
                model.SetSelected(leaf.get(), true);
                ++picked;
            }
    ASSERT_EQ(picked, 3);
    grid.SetOptions(TExportOption::SelectedRowsOnly);
    grid.ExportFile = home.file("ssb.txt");
    ASSERT_TRUE(grid.Execute());
    lines = FileLines(home.file("ssb.txt"));
    // Three rows and no header, since the new options hold nothing but SelectedRowsOnly. The tabs
    // on both sides make sure that SSB is a whole cell.
    EXPECT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("\tSSB\t"))) << line.toStdString();
}

// The award window's lists are trees: the export without a choice writes their top-level rows in the
// columns shown, in the order shown, into the program folder's "Exporttest.txt".
TEST_F(ExportWindows, TreeGoesAsFixedTextIntoTheExportFileWithoutAChoice)
{
    // Any dialog that did open would be cancelled, so a successful export shows that no choice was
    // needed.
    HookDialogs([](QDialog &) { return int(QDialog::Rejected); });
    // Puts the real export functions into the seam that the test calls below; TearDown takes them
    // out again.
    RegisterConvertServices();
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({"Call", "Band", "Secret"});
    for (const QStringList &row : {QStringList{"DL1AA", "20M", "x"}, QStringList{"G3BB", "40M", "y"}}) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model.appendRow(items);
    }
    // A child row below the first entry, there to show that it is not written: it would make a
    // fifth line.
    model.item(0)->appendRow(new QStandardItem("CHILD"));
    QWidget form;
    auto *tree = new QTreeView(&form);
    tree->setModel(&model);
    tree->setColumnHidden(2, true);
    tree->header()->moveSection(1, 0);
    ASSERT_TRUE(ConvertSeam().ExportcxGrid(tree)) << messages.join(u'|').toStdString();
    const QStringList lines = FileLines(home.file("Exporttest.txt"));
    // Header, rule and two top-level rows. Columns are padded to fixed widths, so simplified()
    // reduces each run of blanks to one before comparing.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0].simplified(), "Band Call");
    EXPECT_TRUE(lines[1].startsWith("---")) << lines[1].toStdString();
    EXPECT_EQ(lines[2].simplified(), "20M DL1AA");
    EXPECT_EQ(lines[3].simplified(), "40M G3BB");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Anything but a list writes nothing.
    EXPECT_FALSE(ConvertSeam().ExportcxGrid(&form));
}

// The program's entry point, as the log view's menu calls it: choice dialog, file dialog, file.
TEST_F(LogViewGrid, ProgramEntryPointExportsTheLogViewGrid)
{
    RegisterConvertServices();
    // Without a viewer the dialog starts with the file as its target, so the hook below need not
    // choose it.
    ExportEnvironment().ViewerExists = [](const QString &) { return false; };
    // Answers the file dialog with a name that has no extension. The export adds the one of the
    // chosen type, which is why "chosen.csv" is read at the end.
    DialogPresenter().ChooseFileName = [this](QWidget *, const QString &, const QString &, bool,
                                              const QString &, const QString &,
                                              const QString &) { return home.file("chosen"); };
    HookDialogs([](QDialog &dialog) {
        auto *types = Named<QComboBox>(dialog, "ExportTypeComboBox");
        types->setCurrentIndex(types->findText(ExportTypeDisplayName(TExportType::xText_Comma_Delimited)));
        static_cast<TExportChoiceForm &>(dialog).OKBtnClick();
        return dialog.result();
    });
    // The grid's inner view is passed, not the control around it, and the export has to find the
    // grid from there. Success is judged by the file: a header and ten rows.
    ConvertSeam().ExportGrid(control.View());
    EXPECT_EQ(FileLines(home.file("chosen.csv")).size(), 11) << messages.join(u'|').toStdString();
}

} // namespace
