// The report and label definitions the program delivers run on the log's QSO query and print every
// QSO's call and date, each in its own place.
#include "report_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace tnk::logview;

namespace {

// Fixture whose QSO table holds three known contacts, so a test can tell which record a printed
// text belongs to. A plain table bears the name and columns the definitions query, which is enough
// for them to run.
class DeliveredReports : public tnk::test::ReportDbTest {
protected:
    void SetUp() override
    {
        // The base part has to be set up first, because the statements below use db.
        ReportDbTest::SetUp();
        // The columns of the log's stored query that the definitions read.
        db.execute("CREATE TABLE QSO (L_QSONR INTEGER, L_DATE DATETIME, L_TIME DATETIME, L_CALL TEXT(20), "
                   "BAND TEXT(10), MODE TEXT(10), L_QRG INTEGER, L_RSTS TEXT(5), L_RSTR TEXT(5), "
                   "C_OP_NAME TEXT(40), MY_CALL TEXT(20), P_QTH TEXT(30), P_DXCC TEXT(6))");
        // The calls and dates differ in every row, so each text searched for can come from one
        // record alone. KH6/W1ABC adds a call with a slash in it.
        const struct {
            const char *call;
            QDate date;
        } rows[] = {{"KH6/W1ABC", {2001, 3, 14}}, {"DL2XYZ", {2001, 3, 15}}, {"G3ABC", {2001, 3, 16}}};
        int nr = 0;
        // L_TIME holds a time of day on 1899-12-30, day zero of the database's date type; the
        // contact's real day is in L_DATE alone.
        for (const auto &r : rows)
            db.execute("INSERT INTO QSO VALUES (:nr, :d, :t, :c, '20m', 'SSB', 14200, '59', '57', 'Hank', "
                       "'DL1TNK', 'Honolulu', 'KH6')",
                       {{"nr", ++nr},
                        {"d", r.date},
                        {"t", QDateTime(QDate(1899, 12, 30), QTime(12, 30))},
                        {"c", QString::fromLatin1(r.call)}});
    }
    QString Delivered(const char *name) const
    {
        return QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports/") + QString::fromLatin1(name);
    }
};

// Runs each delivered definition against the same three records and searches the texts of the
// preview. An ASSERT that fails ends the whole test, so the files after it in the list are not
// tried.
TEST_F(DeliveredReports, EveryDefinitionPrintsEachQSOsCallAndDateApart)
{
    // entryList sorts by name, so the comparison below is stable. It names the exact set: a
    // definition added, removed or renamed in the folder fails here until the list is adapted.
    const QStringList files = QDir(QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports")).entryList({"*.RPT"});
    EXPECT_EQ(files, (QStringList{"Logbuch.RPT", "QSL-Etiketten.RPT", "QSO-Karte.RPT"}));
    for (const QString &file : files) {
        // One run object serves all the files, so the starting cell is put back to the first row
        // and column before each execution.
        run->FirstLabelRow = run->FirstLabelColumn = 1;
        ASSERT_TRUE(run->Execute(Delivered(file.toLatin1().constData()))) << file.toStdString();
        ASSERT_GE(preview.PageCount(), 1) << file.toStdString();
        const QStringList texts = AllTexts();
        for (const QString call : {"KH6/W1ABC", "DL2XYZ", "G3ABC"}) {
            // The call stands alone in its text or with words around it, never run into a date.
            const QRegularExpression alone("(^|\\s)" + QRegularExpression::escape(call) + "(\\s|$)");
            // One match is required: none means the call is missing or glued to other text, two
            // means it was printed twice. In "DL2XYZ15.03.2001" the call is followed by "1",
            // neither white space nor the end, so it would not count.
            EXPECT_EQ(texts.filter(alone).size(), 1)
                << file.toStdString() << " " << call.toStdString() << "\n"
                << texts.join(" | ").toStdString();
        }
        // The dates are escaped because a bare dot in a pattern matches any character.
        for (const QString date : {"14.03.2001", "15.03.2001", "16.03.2001"})
            EXPECT_EQ(
                texts.filter(QRegularExpression("(^|\\s)" + QRegularExpression::escape(date) + "(\\s|$)"))
                    .size(),
                1)
                << file.toStdString() << " " << date.toStdString() << "\n"
                << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.join(" ").contains("DL1TNK"))
            << file.toStdString() << texts.join(" | ").toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    }
}

// A word of a printed page as poppler reads it back, in inches from the paper's corner.
struct PrintedWord {
    QString text;
    QRectF box;
};
struct PrintedPage {
    QSizeF paper; // inches
    std::vector<PrintedWord> words;
};

// Turns a PDF into pages of words with their boxes. pdftotext with -bbox writes one page element
// followed by its word elements, so a single pass in document order is enough to assign each word
// to its page.
std::vector<PrintedPage> ReadBack(const QString &pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    EXPECT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is installed by scripts/setup";
    QProcess p;
    p.start(pdftotext, {"-bbox", pdf, "-"});
    // Waiting also collects the output in the process object, so it can be read whole afterwards.
    // The result is false if the tool did not start or ran longer than a minute.
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<PrintedPage> pages;
    // Groups 1 and 2 are filled for a page, 3 to 7 for a word. The raw string needs its own
    // delimiter because the pattern itself contains a parenthesis followed by a quote. Word text
    // is taken as written in the markup, with entities left undecoded.
    static const QRegularExpression item(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto m = item.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // PDF units are 1/72 inch: a page width of 612 becomes 8.5.
        const auto in = [&](int i) { return w.captured(i).toDouble() / 72; };
        // Group 1 is empty when the word branch matched, which tells the two kinds apart. A word
        // ahead of any page is dropped, since back() on an empty vector is undefined.
        if (!w.captured(1).isEmpty())
            pages.push_back({{in(1), in(2)}, {}});
        else if (!pages.empty())
            pages.back().words.push_back(
                {w.captured(7), QRectF(QPointF(in(3), in(4)), QPointF(in(5), in(6)))});
    }
    return pages;
}

class DeliveredSheets : public DeliveredReports {
protected:
    // count QSOs, each with a call and a date of its own; the sheets print them in date order
    void FillLog(int count)
    {
        // Removes the three contacts from SetUp, so the log holds exactly count records.
        db.execute("DELETE FROM QSO");
        for (int k = 0; k < count; ++k)
            db.execute("INSERT INTO QSO VALUES (:nr, :d, :t, :c, '20m', 'CW', 14020, '599', '579', 'Ann', "
                       "'DL1TNK', 'Paris', 'F')",
                       {{"nr", k + 1},
                        {"d", Date(k)},
                        {"t", QDateTime(QDate(1899, 12, 30), QTime(9, 15))},
                        {"c", Call(k)}});
    }
    // Record 0 is F1XYZ on 01.01.2003, record 31 is F32XYZ on 01.02.2003. Neither value repeats
    // for another k, which lets the sheet test use both as map keys.
    static QString Call(int k) { return QStringLiteral("F%1XYZ").arg(k + 1); }
    static QDate Date(int k) { return QDate(2003, 1, 1).addDays(k); }

    // The delivered file printed on the paper size, read back from the PDF.
    std::vector<PrintedPage> Print(const char *file, const char *pageSize)
    {
        // The paper size is changed in a copy under home; the delivered file stays untouched.
        // Latin-1 maps every byte to one character and back, so the rest of the text survives the
        // round trip.
        QFile in(Delivered(file));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(in.readAll());
        // A definition without this entry would pass through unchanged and print on its own paper
        // size.
        text.replace(QRegularExpression("Page\\.PageSize = \\w+"),
                     QStringLiteral("Page.PageSize = ") + pageSize);
        const QString copy = home->file(QString::fromLatin1(file));
        home->writeFile(QString::fromLatin1(file), text.toLatin1());
        run->FirstLabelRow = run->FirstLabelColumn = 1;
        EXPECT_TRUE(run->Execute(copy));
        const QString pdf = home->file("sheet.pdf");
        // The same name is used for every printout of a test, so an old PDF must go first or a
        // failed export would be judged by the previous result.
        QFile::remove(pdf);
        EXPECT_EQ(run->Export(pdf, 0), 1);
        return ReadBack(pdf);
    }
};

constexpr const char *kPaperSizes[] = {"spqPageA4", "spqPageLetter"};

TEST_F(DeliveredSheets, EveryTextOfTheLabelAndCardSheetsPrintsInsideItsOwnCellOnA4AndLetter)
{
    for (const char *file : {"QSL-Etiketten.RPT", "QSO-Karte.RPT"})
        for (const char *paper : kPaperSizes) {
            SCOPED_TRACE(std::string(file) + " on " + paper);
            // Inches, with A4 rounded to two decimals; the paper checks below therefore allow
            // 0.01.
            const QSizeF want = QString(paper).contains("A4") ? QSizeF(8.27, 11.69) : QSizeF(8.5, 11.0);
            TsrwReport definition;
            ASSERT_TRUE(definition.LoadFromFile(Delivered(file)));
            const TspqLabels sheet = definition.Labels;
            const TspqPage margins = definition.Page;
            ASSERT_TRUE(sheet.Active);
            const int across = sheet.NumberAcross, perPage = across * sheet.NumberDown;
            // Cell of record k on its own page, filled left to right and then down. With 2 across
            // and 4 down, record 13 has i = 5, so it lies in column 1 of row 2, both counted from
            // zero.
            const auto cell = [&](int k) {
                const int i = k % perPage;
                return QRectF(margins.MarginLeft + (i % across) * (sheet.LabelWidth + sheet.GutterAcross),
                              margins.MarginTop + (i / across) * (sheet.LabelHeight + sheet.GutterDown),
                              sheet.LabelWidth, sheet.LabelHeight);
            };
            // every cell of the sheet on the paper
            EXPECT_LE(cell(perPage - 1).right(), want.width());
            EXPECT_LE(cell(perPage - 1).bottom(), want.height());

            // One record more than a sheet holds forces a second page with a single label, so the
            // step from page to page is tested too.
            const int count = perPage + 1;
            FillLog(count);
            const std::vector<PrintedPage> pages = Print(file, paper);
            ASSERT_EQ(int(pages.size()), 2);
            std::map<QString, int> recordOf; // a record's call and date
            for (int k = 0; k < count; ++k) {
                recordOf[Call(k)] = k;
                recordOf[Date(k).toString("dd.MM.yyyy")] = k;
            }
            int ownWords = 0;
            for (int p = 0; p < 2; ++p) {
                EXPECT_NEAR(pages[size_t(p)].paper.width(), want.width(), 0.01);
                EXPECT_NEAR(pages[size_t(p)].paper.height(), want.height(), 0.01);
                // Only the first cell of the second page is in use, so a word in any other cell
                // there is an error.
                const int used = p == 0 ? perPage : 1;
                for (const PrintedWord &w : pages[size_t(p)].words) {
                    const auto own = recordOf.find(w.text);
                    if (own != recordOf.end()) {
                        ++ownWords;
                        // Integer division gives the page: records 0 to perPage - 1 belong on page
                        // 0, record perPage on page 1.
                        EXPECT_EQ(own->second / perPage, p) << w.text.toStdString();
                        EXPECT_TRUE(cell(own->second).contains(w.box))
                            << w.text.toStdString() << " at " << w.box.x() << "," << w.box.y() << " in cell "
                            << own->second % perPage << " from " << cell(own->second).x() << ","
                            << cell(own->second).y();
                        continue;
                    }
                    // Words such as the operator's own call repeat on every label and can't be
                    // traced to a record. They need only lie wholly inside one used cell, not
                    // across two.
                    bool inside = false;
                    for (int i = 0; i < used && !inside; ++i)
                        inside = cell(i).contains(w.box);
                    EXPECT_TRUE(inside) << w.text.toStdString() << " at " << w.box.x() << "," << w.box.y();
                }
            }
            // The loop judges just the words it finds; this count catches a call or date that is
            // missing, doubled or joined to another word.
            EXPECT_EQ(ownWords, 2 * count); // each call and each date once
        }
}

TEST_F(DeliveredSheets, TheLogbookListPrintsWithinItsMarginsOnA4AndLetter)
{
    FillLog(80);
    for (const char *paper : kPaperSizes) {
        SCOPED_TRACE(paper);
        const std::vector<PrintedPage> pages = Print("Logbuch.RPT", paper);
        // With a single page nothing after a page break would be tested.
        ASSERT_GE(pages.size(), 2u);
        const TspqPage &margins = report.Page;
        // With a left margin of zero, the check on that side would demand no more than staying on
        // the paper.
        ASSERT_GT(margins.MarginLeft, 0);
        int words = 0;
        for (const PrintedPage &page : pages) {
            const QRectF within(margins.MarginLeft, margins.MarginTop,
                                page.paper.width() - margins.MarginLeft - margins.MarginRight,
                                page.paper.height() - margins.MarginTop - margins.MarginBottom);
            for (const PrintedWord &w : page.words) {
                ++words;
                EXPECT_TRUE(within.contains(w.box))
                    << w.text.toStdString() << " at " << w.box.x() << "," << w.box.y() << " to "
                    << w.box.right() << "," << w.box.bottom();
            }
        }
        // Guards against passing on nearly empty pages: 80 records must yield more than 400 words,
        // over five per record.
        EXPECT_GT(words, 80 * 5);
    }
}

} // namespace
