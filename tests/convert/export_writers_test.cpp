// The export writers, each file read back by a reader written here from the format's own rules
// (not by the writer's code): CSV and tab text parsed, DIF and SYLK records parsed, HTML through
// QTextDocument, RTF by its control words, the worksheet by its binary records.
#include "export_reading_fixture.h"

#include "convert/export_component.h"
#include "convert/export_biff.h"
#include "convert/export_html_rtf.h"
#include "convert/export_text_writers.h"
#include "convert/export_writer.h"
#include "core/base/dialog_hooks.h"
#include "platform/files/whole_file.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

// Rows held in memory: one QVariant per cell; a column's kind decides how the cell is described.
class MemorySource : public TExportXComponent {
public:
    // Titles and kinds run in parallel, and rows[r][c] is described by kinds[c]. A test that
    // changes the columns has to set all three together.
    QStringList titles;
    std::vector<ExportColumnKind> kinds;
    std::vector<std::vector<QVariant>> rows;

    QString GetColumnTitle(int column) override { return titles.value(column); }
    // The list is rebuilt from the titles. Fewer kinds than titles makes at() throw rather than
    // giving a column a wrong kind.
    void FillColumns(TExportColumns &list) override
    {
        list.clear();
        for (int i = 0; i < titles.size(); ++i)
            list.push_back(TExportColumn{ColumnCaption(i), kinds.at(size_t(i))});
    }
    // Appends the cells of the row RowCursor stands on and leaves what the row already holds. A
    // cursor outside the rows throws through at().
    void WriteRowCells(TExportRow &row) override
    {
        for (size_t i = 0; i < rows.at(size_t(RowCursor)).size(); ++i) {
            const QVariant &value = rows[size_t(RowCursor)][i];
            TExportCell cell;
            cell.HasInfo = true;
            cell.Info.Value = value;
            if (kinds[i] == ExportColumnKind::Boolean) {
                cell.Text = value.isNull()   ? QString()
                            : value.toBool() ? QStringLiteral("True")
                                             : QStringLiteral("False");
                // Three states: 0 for null, 1 for false, 2 for true. A writer can thus leave a
                // null boolean empty instead of showing it as false, which the worksheet test
                // looks for.
                cell.Info.BoolState = value.isNull() ? 0 : value.toBool() ? 2 : 1;
            } else if (value.typeId() == QMetaType::QDate) {
                // The pattern is fixed, so a date's text is 2024-03-01 under any default locale.
                // The locale shows up just where a writer formats the date itself, as the
                // worksheet does.
                cell.Text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            } else {
                // QVariant writes a double with a point whatever the locale, so 14025.5 stays
                // "14025.5"; a null value gives an empty text.
                cell.Text = value.toString();
            }
            // The shown text equals the plain one here. CsvRowsAreTheirCellsJoinedWhateverTheyHold
            // builds cells where the two differ.
            cell.Info.HasDisplayText = true;
            cell.Info.DisplayText = cell.Text;
            row.push_back(cell);
        }
    }
    bool CanExport() override { return true; }
    int GetRowCount() override { return int(rows.size()); }
};

// Each part strains another format: the quote is doubled in CSV and DIF, the semicolon is SYLK's
// own separator, "<b>" has to be escaped in HTML, and the "ä" shows whether the encoding is right.
const QString kText = QStringLiteral("Say \"hi\"; <b> ä");

// The fixture every file format must give back: text with quote, semicolon, "<" and a non-ASCII
// letter; a decimal number; a date; a boolean.
void FillFixture(MemorySource &source)
{
    source.titles = {QStringLiteral("Text"), QStringLiteral("Freq"), QStringLiteral("Date"),
                     QStringLiteral("QSL")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Number, ExportColumnKind::Date,
                    ExportColumnKind::Boolean};
    // 14025.5 has an exact binary form, so tests may compare the number read back with ==.
    source.rows = {{kText, 14025.5, QDate(2024, 3, 1), true}};
}

// Holds one source and one temporary folder for a test. Message boxes are answered with OK and
// their texts kept in `messages`, so a test can check what the user would have been told, or print
// it when an export fails.
class ExportWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests compare formatted text, so they start from the C locale whatever the machine's is.
        // TearDown sets it again after tests that changed it.
        QLocale::setDefault(QLocale::c());
        source.SetOptions(TExportOption::ShowColHeaders);
        source.ViewOnly = false;
        // The hook writes into `messages`, so it must not outlive the fixture; TearDown takes it
        // off first.
        hooks = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &box) {
            messages << box.text;
            return TMsgBox::Ok;
        });
    }
    void TearDown() override
    {
        hooks.reset();
        // Tests put lambdas into the export environment that refer to their own local variables.
        // These are gone by now, so the lambdas have to go before another test exports.
        ResetExportEnvironment();
        QLocale::setDefault(QLocale::c());
    }

    // Runs the export into a file of the type and answers its bytes.
    QByteArray Export(TExportType type)
    {
        // The file is set on each call because the component forgets it after a run. Two exports
        // of one type in a test write to the same name, the second replacing the first.
        source.ExportType = type;
        const QString file = dir.filePath(QStringLiteral("out.") + ExportTypeExtension(type));
        source.ExportFile = file;
        EXPECT_TRUE(source.Execute()) << messages.join(QLatin1Char('|')).toStdString();
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    QTemporaryDir dir;
    MemorySource source;
    QStringList messages;
    std::unique_ptr<TDialogHookScope> hooks;
};

// Spreadsheets count days from 1899-12-30, with the time of day as the fraction, which floor
// drops. 45352 is 2024-03-01, and so is 45352.75.
QDate FromSerial(double serial)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}

// ---- the base -----------------------------------------------------------------------------------

TEST_F(ExportWriters, FitTextCutsWithTheSymbolAndPadsNumbersRight)
{
    source.ExportType = TExportType::xText;
    const auto writer = CreateExportWriter(source, TExportType::xText, dir.filePath("fit.txt"));
    struct Case {
        QString text, symbol;
        int width;
        bool right;
        QString expected;
    };
    // In the first case the symbol takes one of three places, so two characters stay: "12-". A
    // symbol as wide as the column leaves no room for text, and the text is cut plainly to "123".
    // Right alignment works on numbers alone: "42" moves right, "ab" doesn't. Width 0 gives
    // nothing.
    for (const Case &c : {Case{"12345", "-", 3, true, "12-"}, Case{"12345", "---", 3, true, "123"},
                          Case{"42", "-", 5, true, "   42"}, Case{"ab", "-", 5, true, "ab   "},
                          Case{"42", "-", 5, false, "42   "}, Case{"x", "-", 0, true, ""}}) {
        // The writer was made before the symbol is set, so the cases pass only if FitText asks the
        // source for the symbol at each call.
        source.SetTruncateSymbol(c.symbol);
        EXPECT_EQ(writer->FitText(c.text, c.width, c.right), c.expected)
            << c.text.toStdString() << " " << c.width;
    }
}

TEST_F(ExportWriters, NumbersFollowTheDecimalSeparatorOfTheLocale)
{
    // Each writer is made and asked under one locale, and the default changes only when the German
    // one is done.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto german = CreateExportWriter(source, TExportType::xText, dir.filePath("de.txt"));
    EXPECT_TRUE(german->IsNumericText(QStringLiteral("3,5")));
    EXPECT_FALSE(german->IsNumericText(QStringLiteral("3.5")));
    // DotDecimal brings the locale's number into the form with a point.
    EXPECT_EQ(german->DotDecimal(QStringLiteral("3,5")), QStringLiteral("3.5"));
    QLocale::setDefault(QLocale::c());
    const auto plain = CreateExportWriter(source, TExportType::xText, dir.filePath("c.txt"));
    EXPECT_TRUE(plain->IsNumericText(QStringLiteral("3.5")));
    EXPECT_FALSE(plain->IsNumericText(QStringLiteral("3,5")));
    EXPECT_FALSE(plain->IsNumericText(QStringLiteral("DL1ABC")));
}

TEST_F(ExportWriters, RowNumberColumnIsAsWideAsTheLastNumber)
{
    source.SetOptions(TExportOption::NumberRows);
    // Four digits is the least width: 12 rows and 1234 rows both give 4, and 12345 rows need 5.
    for (const auto &[rows, width] : {std::pair{12, 4}, std::pair{1234, 4}, std::pair{12345, 5}}) {
        // No export runs here, so the test sets the row count itself. With NumberRows on, column 0
        // is the row number.
        source.RowCount = rows;
        const auto writer = CreateExportWriter(source, TExportType::xText, dir.filePath("n.txt"));
        EXPECT_EQ(writer->ColumnWidth(0), width) << rows;
    }
}

TEST_F(ExportWriters, FooterPatternTakesTheRowsWritten)
{
    source.titles = {QStringLiteral("Call")};
    source.kinds = {ExportColumnKind::Text};
    for (int i = 0; i < 12; ++i)
        source.rows.push_back({QStringLiteral("DL%1A").arg(i)});
    // A printf pattern that receives the row count as a floating-point number, hence %.0f and not
    // %d.
    source.SetFooter({QStringLiteral("%.0f QSOs")});
    const QString text = QString::fromUtf8(Export(TExportType::xText));
    // The line ends on both sides show that the footer has a line of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n12 QSOs\r\n"))) << text.toStdString();
    // After the run the component holds the filled text too, not the pattern.
    EXPECT_EQ(source.FooterLines, QStringList{QStringLiteral("12 QSOs")});
}

TEST_F(ExportWriters, LotwCancelEndsAfterTheCurrentRowAndFails)
{
    source.titles = {QStringLiteral("Call")};
    source.kinds = {ExportColumnKind::Text};
    for (int i = 0; i < 5; ++i)
        source.rows.push_back({QStringLiteral("DL%1A").arg(i)});
    source.LOTWMode = true;
    int asked = 0;
    // Says yes at the second question. Two of the five rows count as written, so the row in hand
    // is finished before the export stops.
    ExportEnvironment().LotwCancelRequested = [&asked] { return ++asked == 2; };
    source.ExportType = TExportType::xText_Comma_Delimited;
    source.ExportFile = dir.filePath("lotw.csv");
    // A cancelled export is reported like a failed one.
    EXPECT_FALSE(source.Execute());
    EXPECT_EQ(source.RowsWritten, 2);
    // A stopped export leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("lotw.csv")));
}

TEST_F(ExportWriters, FailingTargetKeepsTheOldFileAndSaysSo)
{
    FillFixture(source);
    source.ExportType = TExportType::xText;
    source.ExportFile = dir.filePath("missing/folder/out.txt");
    EXPECT_FALSE(source.Execute());
    ASSERT_FALSE(messages.isEmpty());

    // a disk that runs full at the end, for a text and a worksheet (which goes back to its front)
    for (const TExportType type : {TExportType::xText, TExportType::xMicrosoft_Excel}) {
        const QString file = dir.filePath(QStringLiteral("old.") + ExportTypeExtension(type));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        // Drops the message of the first part, so that the last one checked below belongs to this
        // type.
        messages.clear();
        source.ExportType = type;
        source.ExportFile = file;
        {
            // The failure strikes at the last step, when the content has been written. The block
            // ends it before the old file is read back.
            tnk::files::InjectedWriteFailure full(tnk::files::WriteStep::Sync, ENOSPC, file);
            EXPECT_FALSE(source.Execute());
        }
        ASSERT_FALSE(messages.isEmpty());
        // The user has to see the system's own reason, not just that the export failed.
        EXPECT_TRUE(messages.last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << messages.last().toStdString();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The old bytes can survive only if the export writes somewhere else and replaces the
        // target after success.
        EXPECT_EQ(in.readAll(), "old content");
        // no unfinished file is left beside it
        const QString name = QFileInfo(file).fileName();
        // The pattern takes in any name that starts with the target's, hidden ones too, so a
        // temporary file beside it would show up in the list.
        EXPECT_EQ(QDir(dir.path()).entryList({name + u'*'}, QDir::Files | QDir::Hidden), QStringList{name});
    }
}

// The extension added after the save dialog names a file the dialog did not ask about: the export asks
// before it replaces it, and No writes nothing.
TEST_F(ExportWriters, AnAddedExtensionAsksBeforeReplacingAFile)
{
    FillFixture(source);
    source.ExportType = TExportType::xText_Comma_Delimited;
    const QString chosen = dir.filePath("out"), target = dir.filePath("out.csv");
    // The dialog answers a name without extension, and ExportFile stays unset so that the export
    // has to ask. It then adds ".csv" and arrives at `target`, which the dialog never saw.
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &, const QString &) { return chosen; };
    QStringList asked;
    TMsgBox::StandardButton answer = TMsgBox::No;
    // Takes the place of the fixture's hook for this test, as that one would answer OK. `answer`
    // is read when the question comes, so each case can set its own.
    TDialogHookScope questions([&](const TMessageBoxRequest &box) {
        asked << box.text;
        return answer;
    });
    // The last case has no file to replace: the answer No is never asked for and the export is
    // written.
    const struct {
        bool exists;
        TMsgBox::StandardButton answer;
        bool written;
    } cases[] = {{true, TMsgBox::No, false}, {true, TMsgBox::Yes, true}, {false, TMsgBox::No, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exists);
        // Removes what the case before left, so that `exists` alone decides whether a file is
        // there.
        QFile::remove(target);
        if (c.exists) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(source.Execute(), c.written);
        // One question for an existing file and none otherwise; a second question for the same
        // file would fail here.
        ASSERT_EQ(asked.size(), c.exists ? 1 : 0);
        if (c.exists) {
            EXPECT_TRUE(asked[0].contains(target)) << asked[0].toStdString();
        }
        QFile in(target);
        // The old content must still be there exactly when nothing was to be written.
        EXPECT_EQ(in.open(QIODevice::ReadOnly) ? in.readAll().startsWith("old content") : false, !c.written);
    }
    // The presenter outlives this test, while the lambda refers to its local `chosen`.
    DialogPresenter().ChooseFileName = nullptr;
}

// What a killed export of a file left beside it goes with the next export of that file; another
// file's stays.
TEST_F(ExportWriters, TheNextExportOfAFileTakesAwayWhatAKilledOneLeft)
{
    FillFixture(source);
    // The leftovers are the file's full name, six characters and ".part". Two of them show that
    // the export removes all that fit, not just one.
    const QStringList left = {"out.txt.Ab12Cd.part", "out.txt.q1W2e3.part"};
    for (const QString &name : left + QStringList{"other.txt.Ab12Cd.part"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left by a killed export");
    }
    source.ExportType = TExportType::xText;
    source.ExportFile = dir.filePath("out.txt");
    ASSERT_TRUE(source.Execute()) << messages.join(u'|').toStdString();
    // "other.txt" has the same ending but another front, and its export might still be running in
    // another process, so it has to stay.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList{"other.txt.Ab12Cd.part"});
    EXPECT_TRUE(QFile::exists(dir.filePath("out.txt")));
}

// ---- delimited text ------------------------------------------------------------------------------

TEST_F(ExportWriters, CsvQuotesTextAndCutsLongCellsBeforeQuoting)
{
    source.titles = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Text, ExportColumnKind::Text};
    const QString plain(300, u'x');
    // Each quote takes two places once doubled, so this cell reaches the limit earlier than its
    // 300 characters suggest.
    const QString quotes = QString(150, u'x') + QString(150, u'"');
    source.rows = {{QStringLiteral("a\"b,c"), plain, quotes}};
    const QString text = WithoutBom(Export(TExportType::xText_Comma_Delimited));
    // Looked for in the raw text, because the parser below undoes the doubling.
    EXPECT_TRUE(text.contains(QStringLiteral("\"a\"\"b,c\","))) << text.toStdString();
    const std::vector<QStringList> records = ParseCsv(text, u',');
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QStringList{"A", "B", "C"}));
    EXPECT_EQ(records[1][0], QStringLiteral("a\"b,c"));
    // The content is cut, then quoted: 253 characters and both quotes.
    EXPECT_EQ(records[1][1], QString(253, u'x'));
    // Well formed at the limit: a prefix of the cell with whole (doubled) quotes only.
    const QString cut = records[1][2];
    EXPECT_TRUE(quotes.startsWith(cut));
    // Both outer quotes, the characters kept and one more for each quote among them. After 150 x
    // there is room for 103 places, which hold 51 doubled quotes: 2 + 201 + 51 = 254. A 52nd would
    // need two places where one is left, so 254 is as right as 255.
    const qsizetype written = 2 + cut.size() + cut.count(u'"');
    EXPECT_GE(written, 254);
    EXPECT_LE(written, 255);
}

TEST_F(ExportWriters, FixtureComesBackFromCsvAndTab)
{
    FillFixture(source);
    // With this separator the semicolon in kText would split the cell if it weren't quoted.
    source.SeparatorChar = u';';
    std::vector<QStringList> csv = ParseCsv(WithoutBom(Export(TExportType::xText_Comma_Delimited)), u';');
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], source.titles);
    EXPECT_EQ(csv[1], (QStringList{kText, "14025.5", "2024-03-01", "True"}));

    const QString tab = WithoutBom(Export(TExportType::xText_Tab_Delimited));
    const QStringList lines = tab.split(QStringLiteral("\r\n"));
    // Caption line, data line and the empty piece after the last CR LF.
    ASSERT_EQ(lines.size(), 3) << tab.toStdString();
    // The caption line ends in a separator; the data lines do not.
    EXPECT_EQ(lines[0].count(u'\t'), 4);
    EXPECT_EQ(lines[0], source.titles.join(u'\t') + u'\t');
    // Tab text carries the quotes of kText as they are, neither enclosed nor doubled, so splitting
    // at tabs is enough to read it.
    EXPECT_EQ(lines[1].split(u'\t'), (QStringList{kText, "14025.5", "2024-03-01", "True"}));
    EXPECT_EQ(lines[2], QString());
}

// Every cell of a CSV row, whatever its column and content, is written as the writer makes that cell
// alone (CellOf) with the separators and line end between: the rows' bytes are compared with the cells
// joined and encoded, under English and German number formats.
TEST_F(ExportWriters, CsvRowsAreTheirCellsJoinedWhateverTheyHold)
{
    // One character in two UTF-16 units. After 252 x the limit of 253 falls between them, so the
    // samples include a cut through the middle of a character.
    const QString surrogatePair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList samples = {
        QString(), QStringLiteral(""), QStringLiteral("plain"), QStringLiteral("a\"b"), QStringLiteral("a,b"),
        QStringLiteral("a;b"), QStringLiteral("14025.5"), QStringLiteral("14.025,5"), QStringLiteral("1,5"),
        QStringLiteral("-3"), QStringLiteral("1e3"), QStringLiteral("2024-03-01"), QStringLiteral("01.03.2024"),
        QStringLiteral("12:34"), QStringLiteral("12:34:56"), QStringLiteral("True"), QStringLiteral("Nein"),
        QStringLiteral("Köln"), QString::fromUtf8("日本"), surrogatePair, QStringLiteral("tab\there"),
        QStringLiteral("line\r\nbreak"), QStringLiteral("del\x7f"), QString(252, u'x'), QString(253, u'x'),
        QString(254, u'x'), QString(300, u'x'), QString(252, u'x') + surrogatePair,
        QString(QChar(0xD800)) + u'a', QString(250, u'x') + QString(5, u'"'), QStringLiteral("\"")};
    const std::vector<ExportColumnKind> kinds = {
        ExportColumnKind::Text,  ExportColumnKind::Automatic, ExportColumnKind::Number,
        ExportColumnKind::Currency, ExportColumnKind::Date, ExportColumnKind::Time,
        ExportColumnKind::DateTime, ExportColumnKind::Boolean};
    TExportColumns columns;
    for (const ExportColumnKind kind : kinds)
        columns.push_back(TExportColumn{QStringLiteral("C%1").arg(columns.size()), kind});

    for (const auto &[locale, separator] :
         {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), u','},
          std::pair{QLocale(QLocale::German, QLocale::Germany), u';'}}) {
        QLocale::setDefault(locale);
        // Set by hand because the writer is driven directly and Execute, which would prepare the
        // source, doesn't run.
        source.ColumnList = columns;
        source.SeparatorChar = separator;
        const QString file = dir.filePath(QStringLiteral("cells.csv"));
        QByteArray rows;
        {
            // The block closes the writer before the file is read back.
            TCSVExport writer(source, TExportType::xText_Comma_Delimited, file);
            writer.BeginExport(columns);
            for (int r = 0; r < int(samples.size()); ++r) {
                // Each sample in every column; as a shown text over another entry, as an entry alone,
                // and as a shown text and entry alike.
                TExportRow row;
                for (size_t c = 0; c < kinds.size(); ++c) {
                    TExportCell cell;
                    // Each row shifts the samples by one column: row 0 starts with sample 0, row 1
                    // with sample 1. After as many rows as there are samples, each has stood in
                    // every column once.
                    const QString &sample = samples[(size_t(r) + c) % size_t(samples.size())];
                    // Rows 0, 3, 6 hold "raw" under the sample as shown text, so a writer that
                    // took Text would be found out. Rows 1, 4, 7 have no info and Text counts; in
                    // the others both are alike.
                    cell.Text = r % 3 == 0 ? QStringLiteral("raw") : sample;
                    cell.HasInfo = r % 3 != 1;
                    cell.Info.HasDisplayText = cell.HasInfo;
                    // Filled in even where the info is switched off, so a writer that ignores the
                    // flags isn't noticed by this sample but by the rows with "raw".
                    cell.Info.DisplayText = sample;
                    row.push_back(cell);
                }
                writer.WriteItem(row, r + 1);
                QStringList cells;
                for (int c = 0; c < int(row.size()); ++c)
                    cells << writer.CellOf(row, c);
                // Built from CellOf, so the test doesn't say what a cell should look like, only
                // that writing a whole row gives the same bytes as writing its cells one by one.
                rows += (cells.join(separator) + QStringLiteral("\r\n")).toUtf8();
            }
            writer.EndExport();
            writer.Close();
        }
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray written = in.readAll();
        // The captions C0, C1 and so on contain no line end, so the first CR LF closes the caption
        // line and the data starts right after it.
        const qsizetype head = written.indexOf("\r\n") + 2;
        ASSERT_TRUE(written.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(written.mid(head), rows) << locale.name().toStdString();
    }
    // A few cells as they stand in the file.
    EXPECT_EQ(TCSVExport(source, TExportType::xText_Comma_Delimited, dir.filePath(QStringLiteral("x.csv")))
                  .CellOf({TExportCell{QStringLiteral("a\"b\tc"), false, {}}}, 0),
              QStringLiteral("\"a\"\"bc\""));
}

// ---- DIF and SYLK ------------------------------------------------------------------------------

struct DifTable {
    // -1 stands for a header without the item, which a count of 0 would hide.
    int vectors = -1, tuples = -1;
    QString title;
    std::vector<QStringList> rows;
};

// Header items (name, "v,n", "string") until DATA, then "-1,0 BOT" rows of "0,n V" and "1,0 "s"" items.
DifTable ParseDif(const QByteArray &bytes)
{
    DifTable table;
    // One byte is one character in this format's output, so bytes above 127 are read as Latin-1.
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    const auto unquote = [](QString s) {
        EXPECT_TRUE(s.startsWith(u'"') && s.endsWith(u'"')) << s.toStdString();
        return s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    };
    int i = 0;
    // A header item takes three lines, so the loop moves by three. In "VECTORS", "0,2", the count
    // is the part after the comma.
    for (; i + 2 < lines.size() && lines[i] != QLatin1String("DATA"); i += 3) {
        const int n = lines[i + 1].section(u',', 1).toInt();
        if (lines[i] == QLatin1String("TABLE"))
            table.title = unquote(lines[i + 2]);
        else if (lines[i] == QLatin1String("VECTORS"))
            table.vectors = n;
        else if (lines[i] == QLatin1String("TUPLES"))
            table.tuples = n;
    }
    // Skips the three lines of DATA itself. From here an item has two lines.
    for (i += 3; i + 1 < lines.size(); i += 2) {
        const QString kind = lines[i].section(u',', 0, 0);
        if (kind == QLatin1String("-1")) {
            if (lines[i + 1] == QLatin1String("EOD"))
                break;
            EXPECT_EQ(lines[i + 1], QStringLiteral("BOT"));
            // BOT opens a row, and the cells that follow go into the last one, so it has to come
            // before them.
            table.rows.emplace_back();
        } else if (kind == QLatin1String("0")) {
            EXPECT_EQ(lines[i + 1], QStringLiteral("V"));
            // A number stands in the first line after the comma, with "V" below it; a text stands
            // in the second line, in quotes.
            table.rows.back() << lines[i].section(u',', 1);
        } else {
            table.rows.back() << unquote(lines[i + 1]);
        }
    }
    return table;
}

TEST_F(ExportWriters, DifCountsVectorsAndTuplesAndGivesEveryCellBack)
{
    source.titles = {QStringLiteral("A"), QStringLiteral("B")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Number};
    for (int i = 0; i < 5; ++i)
        source.rows.push_back({QStringLiteral("r%1").arg(i), i});
    const QByteArray bytes = Export(TExportType::xDIF);
    EXPECT_TRUE(bytes.contains("VECTORS\r\n0,2\r\n")) << bytes.constData();
    // Five rows and the caption row make six tuples.
    EXPECT_TRUE(bytes.contains("TUPLES\r\n0,6\r\n"));

    // Replaces titles, kinds and rows together, so nothing of the first table is left in the
    // second export.
    FillFixture(source);
    source.SetTitle(QStringLiteral("Log"));
    const DifTable table = ParseDif(Export(TExportType::xDIF));
    EXPECT_EQ(table.title, QStringLiteral("Log"));
    EXPECT_EQ(table.vectors, 4);
    EXPECT_EQ(table.tuples, 2);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], source.titles);
    // kText comes back whole: its "ä" exists in Latin-1 and its doubled quotes were undone by the
    // parser.
    EXPECT_EQ(table.rows[1], (QStringList{kText, "14025.5", "2024-03-01", "True"}));
}

// Cells of "C;X..;Y..;K.." records; ";;" inside a field stands for ";".
std::map<std::pair<int, int>, QString> ParseSylk(const QString &text)
{
    std::map<std::pair<int, int>, QString> cells;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("ID;")));
    for (const QString &line : lines) {
        QStringList fields;
        QString field;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // The pair has to be tested before the single semicolon. C;X1;Y2;K"a;;b" gives the
            // fields C, X1, Y2 and K"a;b".
            if (line[i] == u';' && i + 1 < line.size() && line[i + 1] == u';') {
                field += u';';
                ++i;
            } else if (line[i] == u';') {
                fields << field;
                field.clear();
            } else {
                field += line[i];
            }
        }
        fields << field;
        // Records of other types, such as formats and the end, are passed over.
        if (fields.front() != QLatin1String("C"))
            continue;
        int x = 0, y = 0;
        QString value;
        for (const QString &f : fields.mid(1)) {
            if (f.startsWith(u'X'))
                x = f.mid(1).toInt();
            else if (f.startsWith(u'Y'))
                y = f.mid(1).toInt();
            else if (f.startsWith(u'K'))
                value = f.mid(1);
        }
        // Row first, then column, like the cells of Sheet. The value keeps the quotes around a
        // text, so a test can tell the text "5" from the number 5.
        cells[{y, x}] = value;
    }
    return cells;
}

TEST_F(ExportWriters, SylkPutsCaptionsOnRowOneAndGivesEveryCellBack)
{
    FillFixture(source);
    auto cells = ParseSylk(QString::fromUtf8(Export(TExportType::xSYLK)));
    EXPECT_EQ(cells[std::pair(1, 1)], QStringLiteral("\"Text\""));
    EXPECT_EQ(cells[std::pair(1, 4)], QStringLiteral("\"QSL\""));
    // The quotes within the text are not doubled in this format, just the semicolons.
    EXPECT_EQ(cells[std::pair(2, 1)], u'"' + kText + u'"');
    EXPECT_EQ(cells[std::pair(2, 2)].toDouble(), 14025.5);
    // A date is written as its day number, while the boolean below goes out as a text.
    EXPECT_EQ(FromSerial(cells[std::pair(2, 3)].toDouble()), QDate(2024, 3, 1));
    EXPECT_EQ(cells[std::pair(2, 4)], QStringLiteral("\"True\""));

    // Without captions the data moves up to row 1.
    source.SetOptions({});
    cells = ParseSylk(QString::fromUtf8(Export(TExportType::xSYLK)));
    EXPECT_EQ(cells[std::pair(1, 1)], u'"' + kText + u'"');
    // Asked with count, as operator[] would create the cell it looks for.
    EXPECT_EQ(cells.count(std::pair(2, 1)), 0u);
}

TEST_F(ExportWriters, ClipboardTakesTheFixedColumnText)
{
    FillFixture(source);
    // Wide enough for the cells: kText has 15 characters in a column of 20, so nothing is cut and
    // the whole text can be searched for.
    source.SetColWidths(
        {QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("5")});
    source.ExportType = TExportType::xClipboard;
    ASSERT_TRUE(source.Execute());
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Say \"hi\"; <b> ä"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("14025.5")));
    // The clipboard needs no file name and asks for none.
    EXPECT_TRUE(messages.isEmpty());
}

// ---- HTML and RTF ------------------------------------------------------------------------------

TEST_F(ExportWriters, HtmlGivesEveryCellBackEscapedAndColoured)
{
    FillFixture(source);
    // A real link and a null number for the second row. The third row holds texts that only
    // resemble a link or a mail address and must stay plain.
    source.rows.push_back({QStringLiteral("https://x.org"), QVariant(), QDate(2024, 3, 2), false});
    source.rows.push_back({QStringLiteral("see x.org or @x.org"), 1, QDate(2024, 3, 3), false});
    source.HTML_Template = THTML_Template::htGray;
    source.HTML_Options =
        THTMLOption::htAutoLink | THTMLOption::htOddRowColoring | THTMLOption::htColHeadersBold;
    // The title is made of characters HTML reserves, so an unescaped title would show up as a tag
    // in the checks below.
    source.SetTitle(QStringLiteral("<b>&"));
    const QString html = QString::fromUtf8(Export(TExportType::xHTML));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&")));
    EXPECT_TRUE(html.contains(QStringLiteral("&nbsp;")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://x.org\""))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"x.org")));
    EXPECT_FALSE(html.contains(QStringLiteral("mailto:@x.org")));
    QStringList rowColours;
    QRegularExpression rowStart(QStringLiteral("<tr[^>]*bgcolor=\"([^\"]*)\""),
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = rowStart.globalMatch(html); it.hasNext();)
        rowColours << it.next().captured(1).toUpper();
    // The caption row has the template's colour, then odd data rows are tinted and even ones
    // white. Compared in upper case, since hex digits may be written either way.
    EXPECT_EQ(rowColours, (QStringList{"#808080", "#EEEEEE", "#FFFFFF", "#EEEEEE"}));

    QTextDocument document;
    document.setHtml(html);
    QTextTable *table = nullptr;
    // The title comes before the table, so the first blocks lie outside it; the search stops at
    // the first block inside one.
    for (QTextBlock b = document.begin(); b.isValid() && !table; b = b.next())
        table = QTextCursor(b).currentTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 4);
    ASSERT_EQ(table->columns(), 4);
    const auto cell = [&](int r, int c) {
        QTextCursor from = table->cellAt(r, c).firstCursorPosition();
        from.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return from.selectedText().trimmed();
    };
    EXPECT_EQ(cell(0, 0), QStringLiteral("Text"));
    // An HTML reader gives "<b>" back as text, so the cell was escaped once and not twice.
    EXPECT_EQ(cell(1, 0), kText);
    EXPECT_EQ(cell(1, 1), QStringLiteral("14025.5"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("2024-03-01"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("True"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("https://x.org"));
}

TEST_F(ExportWriters, HtmlCustomTemplateNeedsTenSemicolons)
{
    try {
        // The setter checks when it is called, before any export. Nine semicolons make ten fields,
        // one too few.
        source.SetHTML_CustomTemplate(QString(9, u';'));
        FAIL() << "nine semicolons taken";
    } catch (const TExportError &error) {
        // The message names both the number needed and the number found.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"10\""))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"9\"")));
    }
    // Ten semicolons are what counts; the fields between them may be empty.
    EXPECT_NO_THROW(source.SetHTML_CustomTemplate(QStringLiteral("#000000;#FFFFFF;;;;;;;;;Arial")));
    // Blank text is no error but clears the template, also the one set just before.
    EXPECT_NO_THROW(source.SetHTML_CustomTemplate(QStringLiteral("  ")));
    EXPECT_EQ(source.HTML_CustomTemplate(), QString());
}

TEST_F(ExportWriters, EveryTemplateColourIsAColourABrowserReads)
{
    // Either "#" with six hex digits or a colour name in small letters.
    const QRegularExpression colour(QStringLiteral("^(#[0-9A-Fa-f]{6}|[a-z]+)$"));
    for (int t = 0; t < HTMLTemplateCount; ++t) {
        const QStringList tokens = HTMLTemplateText(THTML_Template(t)).split(u';');
        // Ten semicolons part eleven fields, the same shape a custom template must have.
        ASSERT_EQ(tokens.size(), 11) << t;
        for (int i = 0; i < tokens.size(); ++i) {
            if (i == 5) // the font face
                continue;
            EXPECT_TRUE(colour.match(tokens[i]).hasMatch())
                << "template " << t << " token " << i + 1 << ": " << tokens[i].toStdString();
        }
    }
}

TEST_F(ExportWriters, RtfEscapesAndPlacesCellEdges)
{
    // Braces and the backslash are RTF's own signs and get a backslash in front.
    EXPECT_EQ(TRichTextExport::RtfText(QStringLiteral("{a}\\")), QStringLiteral("\\{a\\}\\\\"));
    // Other characters go out as the hex code of their byte in code page 1252, which the document
    // names in its head: "ä" is e4.
    EXPECT_EQ(TRichTextExport::RtfText(QStringLiteral("ä")), QStringLiteral("\\'e4"));

    source.titles = {QStringLiteral("Call")};
    source.kinds = {ExportColumnKind::Text};
    source.rows = {{kText}};
    source.SetOptions(TExportOption::ShowColHeaders | TExportOption::NumberRows);
    source.SetColWidths({QStringLiteral("10")});
    const QByteArray rtf = Export(TExportType::xRichText);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << rtf.left(40).constData();
    EXPECT_TRUE(rtf.contains("\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("\\cellx540"));
    // \cellx gives a cell's right edge measured from the left of the row, not its width. The row
    // number column ends at 540 and the column of width 10 takes 1170 more, so its edge is 1710.
    EXPECT_TRUE(rtf.contains("\\cellx1710"));
    EXPECT_TRUE(rtf.contains("Say \"hi\"; <b> \\'e4"));
    // Braces balance: the reader sees one document.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // The character after a backslash is skipped, so escaped braces in the text don't count.
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
        // The outermost group is closed here, and nothing but white space may follow it.
        if (depth == 0) {
            EXPECT_EQ(rtf.mid(i + 1).trimmed(), QByteArray());
            break;
        }
    }
}

// ---- the worksheet -----------------------------------------------------------------------------

TEST_F(ExportWriters, WorksheetLaysOutTitleCaptionsRowsAndFooter)
{
    source.titles = {QStringLiteral("Text"), QStringLiteral("QSL"), QStringLiteral("Long")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Boolean, ExportColumnKind::Text};
    // The first row alone carries the null boolean and the text of 300 characters; the other
    // booleans alternate, true for even numbers.
    for (int i = 0; i < 10; ++i)
        source.rows.push_back({QStringLiteral("r%1").arg(i), i == 0 ? QVariant() : QVariant(i % 2 == 0),
                               i == 0 ? QString(300, u'w') : QString()});
    source.SetTitle(QStringLiteral("Log"));
    source.SetFooter({QStringLiteral("%.0f QSOs")});
    const Sheet sheet = ReadSheet(Export(TExportType::xMicrosoft_Excel));
    // The kinds of the two BOF records: 5 for the globals, 0x10 for a worksheet. Version 0x0600 is
    // BIFF8, on which the string reader relies.
    EXPECT_EQ(sheet.globalsKind, 0x0005);
    EXPECT_EQ(sheet.bofVersion, 0x0600);
    EXPECT_EQ(sheet.bofKind, 0x0010);
    EXPECT_EQ(sheet.cells.at({0, 0}).text, QStringLiteral("Log"));
    EXPECT_EQ(sheet.cells.at({2, 0}).text, QStringLiteral("Text"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sheet.cells.at({3 + i, 0}).text, QStringLiteral("r%1").arg(i));
    // Row 0 holds the title, row 2 the captions, rows 3 to 12 the data and row 14 the footer, with
    // rows 1 and 13 left blank between them. That makes 15 rows in the dimension record.
    EXPECT_EQ(sheet.cells.at({14, 0}).text, QStringLiteral("10 QSOs"));
    EXPECT_EQ(sheet.dimensionRows, 15);
    // A null boolean stays empty; the others are boolean cells.
    EXPECT_EQ(sheet.cells.count({3, 1}), 0u);
    // Sheet row 4 is data row 1, which is false, and row 5 is data row 2, which is true.
    EXPECT_EQ(sheet.cells.at({4, 1}).type, 0x0205);
    EXPECT_EQ(sheet.cells.at({4, 1}).number, 0);
    EXPECT_EQ(sheet.cells.at({5, 1}).number, 1);
    EXPECT_EQ(sheet.widths.at(2), 255);
    // Both the column's width and the text stop at 255, though the cell held 300 characters.
    EXPECT_EQ(sheet.cells.at({3, 2}).text.size(), 255);
}

TEST_F(ExportWriters, WorksheetGivesTheFixtureBackWithEveryCharacter)
{
    FillFixture(source);
    // Letters outside code page 1252, and a musical sign that takes two UTF-16 units, so an 8-bit
    // string or a count of characters instead of units would be noticed.
    source.rows.push_back({QString::fromUtf8("Łódź 日本 Øresund 𝄞"), 1.5, QDate(1999, 12, 31), false});
    // The pattern of the date cells follows the locale, while the numbers stored must not.
    for (const QLocale &locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const Sheet sheet = ReadSheet(Export(TExportType::xMicrosoft_Excel));
        // 1200 is the code page number for UTF-16.
        EXPECT_EQ(sheet.codePage, 1200);
        EXPECT_EQ(sheet.dimensionRows, 3);
        EXPECT_EQ(sheet.cells.at({1, 0}).text, kText);
        EXPECT_EQ(sheet.cells.at({2, 0}).text, QString::fromUtf8("Łódź 日本 Øresund 𝄞"));
        EXPECT_EQ(sheet.cells.at({1, 1}).number, 14025.5);
        // Stored as a day number; the cell's format is what makes it a date for the reader.
        EXPECT_EQ(FromSerial(sheet.cells.at({1, 2}).number), QDate(2024, 3, 1));
        EXPECT_EQ(FromSerial(sheet.cells.at({2, 2}).number), QDate(1999, 12, 31));
        // a date format of the locale: day, month and year, no time
        const QString format = sheet.cells.at({1, 2}).format;
        EXPECT_TRUE(format.contains(u'd', Qt::CaseInsensitive) &&
                    format.contains(QLatin1String("yy"), Qt::CaseInsensitive) &&
                    format.contains(u'm', Qt::CaseInsensitive) && !format.contains(u'h', Qt::CaseInsensitive))
            << format.toStdString();
        // Numbers get no format of their own, so just the dates depend on the locale.
        EXPECT_EQ(sheet.cells.at({1, 1}).format, QStringLiteral("General"));
        EXPECT_EQ(sheet.cells.at({1, 3}).number, 1);
        EXPECT_EQ(sheet.cells.at({2, 3}).number, 0);
    }
}

TEST_F(ExportWriters, LongWorksheetSpansTheAllocationTablesExtension)
{
    // More than 109 sectors of allocation table: over 7 MB of cells.
    source.titles = {QStringLiteral("N"), QStringLiteral("Text")};
    source.kinds = {ExportColumnKind::Number, ExportColumnKind::Text};
    source.rows.resize(60000);
    for (int i = 0; i < 60000; ++i)
        source.rows[size_t(i)] = {i + 1, QString(100, QChar(u'a' + i % 26))};
    const QByteArray file = Export(TExportType::xMicrosoft_Excel);
    // 109 table sectors of 128 entries cover 109 * 128 * 512 = 7,143,424 bytes. A file past 110 of
    // them must use the extension, so this makes sure the test reaches the case it is for.
    ASSERT_GT(file.size(), 110 * 128 * 512);
    const Sheet sheet = ReadSheet(file);
    // The captions take row 0, so the row written last, with number 60000, stands on row 60000.
    // Its sectors are listed in the extension, and a broken link there would lose it.
    EXPECT_EQ(sheet.cells.at({60000, 0}).number, 60000);
    EXPECT_EQ(sheet.cells.at({60000, 1}).text, QString(100, QChar(u'a' + 59999 % 26)));
}

TEST_F(ExportWriters, WorksheetStopsAtItsLastRowAndTellsHowManyWereLeftOut)
{
    source.titles = {QStringLiteral("N")};
    source.kinds = {ExportColumnKind::Number};
    // More than the 65536 rows a sheet of this format has.
    source.rows.resize(70000);
    for (int i = 0; i < 70000; ++i)
        source.rows[size_t(i)] = {i + 1};
    const Sheet sheet = ReadSheet(Export(TExportType::xMicrosoft_Excel));
    // Captions on row 0, data rows 1..65535: 65535 rows fit.
    EXPECT_EQ(sheet.cells.at({65535, 0}).number, 65535);
    EXPECT_EQ(sheet.cells.count({0, 0}), 1u);
    EXPECT_EQ(sheet.cells.at({0, 0}).text, QStringLiteral("N"));
    ASSERT_EQ(messages.size(), 1);
    // 70000 - 65535 = 4465. The export still succeeds, so the message is the user's only sign that
    // rows are missing.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("4465 rows"))) << messages[0].toStdString();
}

// ---- the word processor type ---------------------------------------------------------------------

TEST_F(ExportWriters, WordIsARichTextDocumentUnderItsOwnExtension)
{
    FillFixture(source);
    // viewed: a temporary ".doc" file handed to the program that opens it
    QString viewed;
    // Accepts "doc" alone, so the export would fail if it asked for a viewer of "rtf".
    ExportEnvironment().ViewerExists = [](const QString &extension) {
        return extension == QLatin1String("doc");
    };
    ExportEnvironment().OpenViewer = [&viewed](const QString &file) {
        viewed = file;
        return true;
    };
    // No file name is set: the export picks a temporary file and OpenViewer reports which one.
    source.ViewOnly = true;
    source.ExportType = TExportType::xMicrosoft_Word;
    ASSERT_TRUE(source.Execute()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(viewed.endsWith(QLatin1String(".doc"))) << viewed.toStdString();
    QFile file(viewed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray doc = file.readAll();
    file.close();
    // The export leaves the file for the viewer, so the test removes it itself.
    QFile::remove(viewed);
    // Named ".doc", but the content is the same RTF that xRichText writes.
    ASSERT_TRUE(doc.startsWith("{\\rtf1\\ansi")) << doc.left(40).constData();
    for (const char *text : {"Say \"hi\"; <b> \\'e4", "14025.5", "2024-03-01", "True", "\\cellx"})
        EXPECT_TRUE(doc.contains(text)) << text;
}

// ---- opened where users open them ---------------------------------------------------------------

bool IsFixtureDate(const QString &text)
{
    for (const char *pattern : {"yyyy-MM-dd", "M/d/yy", "M/d/yyyy", "dd.MM.yyyy", "dd.MM.yy"}) {
        QDate date = QDate::fromString(text, QLatin1String(pattern));
        // Qt reads a two-digit year into the 1900s: 3/1/24 gives 1924, and 100 years more make it
        // 2024. Years written with four digits are past the limit and stay.
        if (date.isValid() && date.year() < 1950)
            date = date.addYears(100);
        if (date == QDate(2024, 3, 1))
            return true;
    }
    return false;
}

TEST_F(ExportWriters, LibreOfficeOpensEveryExportWithEveryCell)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed (scripts/setup installs libreoffice-calc-nogui and "
                        "libreoffice-writer-nogui)";
    FillFixture(source);
    // the locale whose conventions the converter reads by (its C locale is that of the United States)
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(in));
    // The component forgets its file after each run: the path is kept here.
    const auto exportAs = [&](TExportType type, const QString &name) {
        const QString file = in + u'/' + name;
        source.ExportType = type;
        source.ExportFile = file;
        EXPECT_TRUE(source.Execute()) << name.toStdString() << messages.join(u'|').toStdString();
        EXPECT_TRUE(QFileInfo(file).size() > 0) << name.toStdString();
        return file;
    };
    // The files get different base names because the converted ones are all named after them in
    // one folder; equal names would overwrite each other.
    const QStringList delimited = {exportAs(TExportType::xText_Comma_Delimited, QStringLiteral("csv.csv")),
                                   exportAs(TExportType::xText_Tab_Delimited, QStringLiteral("tab.tab"))};
    const QStringList sheets = {exportAs(TExportType::xDIF, QStringLiteral("dif.dif")),
                                exportAs(TExportType::xSYLK, QStringLiteral("sylk.slk")),
                                exportAs(TExportType::xMicrosoft_Excel, QStringLiteral("sheet.xls"))};
    const QString html = exportAs(TExportType::xHTML, QStringLiteral("html.htm"));
    const QStringList documents = {exportAs(TExportType::xRichText, QStringLiteral("rtf.rtf")),
                                   exportAs(TExportType::xMicrosoft_Word, QStringLiteral("word.doc"))};

    const QString profile = dir.filePath(QStringLiteral("profile"));
    // Asks for comma (44), double quote (34) and UTF-8 (76), the form that ConvertedCsv reads.
    const QString toCsv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");
    // Delimited files don't tell their separator, so the input filter names tab and comma (9/44)
    // as well as the UTF-8 encoding.
    ASSERT_TRUE(Soffice(soffice, profile,
                        {QStringLiteral("--infilter=Text - txt - csv (StarCalc):9/44,34,76"),
                         QStringLiteral("--convert-to"), toCsv},
                        out, delimited));
    ASSERT_TRUE(Soffice(soffice, profile, {QStringLiteral("--convert-to"), toCsv}, out, sheets));
    // HTML would open as a text document by default; the filter makes it a sheet, which can be
    // saved as CSV.
    ASSERT_TRUE(Soffice(soffice, profile,
                        {QStringLiteral("--infilter=HTML (StarCalc)"), QStringLiteral("--convert-to"), toCsv},
                        out, {html}));
    ASSERT_TRUE(Soffice(soffice, profile,
                        {QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8")}, out,
                        documents));

    const QStringList captions = source.titles;
    for (const QString name : {"csv", "tab", "dif", "sylk", "sheet", "html"}) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<QStringList> records = ConvertedCsv(out + u'/' + name + QStringLiteral(".csv"));
        // One caption record and one data record, as ConvertedCsv has dropped blank rows.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], captions);
        ASSERT_EQ(records[1].size(), 4);
        EXPECT_EQ(records[1][0], kText);
        EXPECT_EQ(records[1][1], QStringLiteral("14025.5"));
        // The sheet shows the date in its own way, so several patterns count as right; a bare day
        // number fits none of them.
        EXPECT_TRUE(IsFixtureDate(records[1][2])) << records[1][2].toStdString();
        // Some formats keep the boolean as text or as a logical value, others come back as 1.
        EXPECT_TRUE(QStringList({"TRUE", "1"}).contains(records[1][3].toUpper()))
            << records[1][3].toStdString();
    }
    for (const QString name : {"rtf", "word"}) {
        SCOPED_TRACE(name.toStdString());
        QFile text(out + u'/' + name + QStringLiteral(".txt"));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QString content = WithoutBom(text.readAll());
        // Text documents have no cells to compare after the conversion, so it is enough that each
        // text appears somewhere.
        for (const QString &cell : captions + QStringList{kText, "14025.5", "2024-03-01", "True"})
            EXPECT_TRUE(content.contains(cell)) << cell.toStdString() << " not in " << content.toStdString();
    }
}

TEST_F(ExportWriters, LibreOfficeShowsEveryCharacterOfTheWorksheetAndItsDates)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed (scripts/setup installs libreoffice-calc-nogui)";
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    source.titles = {QStringLiteral("Name"), QStringLiteral("Date")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Date};
    const QStringList names = {QString::fromUtf8("Łódź"), QString::fromUtf8("日本"),
                               QString::fromUtf8("Øresund")};
    for (const QString &name : names)
        source.rows.push_back({name, QDate(2024, 3, 1)});
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(in));
    source.ExportType = TExportType::xMicrosoft_Excel;
    source.ExportFile = in + QStringLiteral("/names.xls");
    ASSERT_TRUE(source.Execute()) << messages.join(u'|').toStdString();
    // The worksheet stores these names without loss, so no warning is due; DIF, in the next test,
    // does give one.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(
        Soffice(soffice, dir.filePath(QStringLiteral("profile")),
                {QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")},
                out, {in + QStringLiteral("/names.xls")}));
    const std::vector<QStringList> records = ConvertedCsv(out + QStringLiteral("/names.csv"));
    // The captions and three names.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], source.titles);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(records[size_t(i + 1)].size(), 2);
        EXPECT_EQ(records[size_t(i + 1)][0], names[i]);
        // shown as a date, not as the day's number
        EXPECT_TRUE(IsFixtureDate(records[size_t(i + 1)][1])) << records[size_t(i + 1)][1].toStdString();
    }
}

TEST_F(ExportWriters, DifSaysOnceHowManyCellsLostCharacters)
{
    source.titles = {QStringLiteral("Name"), QStringLiteral("N")};
    source.kinds = {ExportColumnKind::Text, ExportColumnKind::Number};
    source.rows = {
        {QString::fromUtf8("Łódź"), 1}, {QString::fromUtf8("Øresund"), 2}, {QString::fromUtf8("日本"), 3}};
    const DifTable table = ParseDif(Export(TExportType::xDIF));
    ASSERT_EQ(table.rows.size(), 4u);
    // Latin-1 has "ó" but neither "Ł" nor "ź", so just those two become question marks.
    EXPECT_EQ(table.rows[1][0], QString::fromUtf8("?ód?"));
    EXPECT_EQ(table.rows[2][0], QString::fromUtf8("Øresund"));
    ASSERT_EQ(messages.size(), 1);
    // Cells are counted, not characters: two cells lost four characters between them, and
    // "Øresund" lost none.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("2 Zellen"))) << messages[0].toStdString();
}

} // namespace
