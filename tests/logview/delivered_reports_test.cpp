// The report and label definitions the program delivers run on the log's QSO query and print every
// QSO's call and date, each in its own place.
#include "report_fixture.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

using namespace tnk::logview;

namespace {

class DeliveredReports : public tnk::test::ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // The columns of the log's stored query that the definitions read.
        db.execute("CREATE TABLE QSO (L_QSONR INTEGER, L_DATE DATETIME, L_TIME DATETIME, L_CALL TEXT(20), "
                   "BAND TEXT(10), MODE TEXT(10), L_QRG INTEGER, L_RSTS TEXT(5), L_RSTR TEXT(5), "
                   "C_OP_NAME TEXT(40), MY_CALL TEXT(20), P_QTH TEXT(30), P_DXCC TEXT(6))");
        const struct {
            const char *call;
            QDate date;
        } rows[] = {{"KH6/W1ABC", {2001, 3, 14}}, {"DL2XYZ", {2001, 3, 15}}, {"G3ABC", {2001, 3, 16}}};
        int nr = 0;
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

TEST_F(DeliveredReports, EveryDefinitionPrintsEachQSOsCallAndDateApart)
{
    const QStringList files = QDir(QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports")).entryList({"*.RPT"});
    EXPECT_EQ(files, (QStringList{"Logbuch.RPT", "QSL-Etiketten.RPT", "QSO-Karte.RPT"}));
    for (const QString &file : files) {
        run->FirstLabelRow = run->FirstLabelColumn = 1;
        ASSERT_TRUE(run->Execute(Delivered(file.toLatin1().constData()))) << file.toStdString();
        ASSERT_GE(preview.PageCount(), 1) << file.toStdString();
        const QStringList texts = AllTexts();
        for (const QString call : {"KH6/W1ABC", "DL2XYZ", "G3ABC"}) {
            // The call stands alone in its text or with words around it, never run into a date.
            const QRegularExpression alone("(^|\\s)" + QRegularExpression::escape(call) + "(\\s|$)");
            EXPECT_EQ(texts.filter(alone).size(), 1)
                << file.toStdString() << " " << call.toStdString() << "\n"
                << texts.join(" | ").toStdString();
        }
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

} // namespace
