#include "core/db/data_module.h"
#include "qsl/qsl_texts.h"
#include "qsl_fixture.h"

#include <gtest/gtest.h>

namespace {

using tnk::test::QslQso;

class QslCardOrder : public tnk::test::QslTest {
protected:
    void Qso(int nr, int callId, const QString &call, const QString &manager = QString(), int card = 0)
    {
        AddQso(QslQso(nr).Call(callId).Card(card));
        MainConnection().Execute("UPDATE LOGBOOK SET L_CALL = :c, L_QSL_MGR = :m WHERE L_QSONR = :n",
                                 {{"c", call}, {"m", manager}, {"n", nr}});
    }
    QStringList Cards()
    {
        QStringList calls;
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT L_CALL, QSLSortKey FROM QSLCARD");
        while (q.next())
            calls << q.value(0).toString();
        return calls;
    }
    QString Key(int nr)
    {
        return Scalar(QString("SELECT QSLSortKey FROM QSLCardSort WHERE L_QSONr = %1").arg(nr)).toString();
    }
};

TEST_F(QslCardOrder, CardsFollowTheCountrysRule)
{
    AddCall(1, "HB9AAA", "HB9");
    AddCall(2, "HB9ZZ", "HB9");
    AddCall(3, "W2AB", "W", 2);
    AddCall(4, "W1ZZZ", "W", 1);
    AddCall(5, "DL1AA", "DL", 1);
    AddCall(6, "W9MGR", "W", 9);
    Qso(1, 1, "HB9AAA");
    Qso(2, 2, "HB9ZZ");
    Qso(3, 3, "W2AB");
    Qso(4, 4, "W1ZZZ");
    // Via a manager with a call-book row: under the manager's country and call.
    Qso(5, 5, "DL1AA", "W9MGR");
    // Via a manager the log does not know: a direct card of the station.
    Qso(6, 5, "DL1AA", "K0NONE");
    // Neither a "pse" nor a "tnx" text for this received mark: no card.
    Qso(7, 2, "HB9ZZ", QString(), 2);

    // HB9 by length of the call, W by call area; DL has no rule.
    EXPECT_EQ(Cards(), QStringList({"DL1AA", "HB9ZZ", "HB9AAA", "W1ZZZ", "W2AB", "DL1AA"}));
    EXPECT_TRUE(Key(6).startsWith("DL    1")) << Key(6).toStdString();
    EXPECT_TRUE(Key(5).startsWith("W     1009W9MGR")) << Key(5).toStdString();
    EXPECT_TRUE(Key(2).startsWith("HB9   1005")) << Key(2).toStdString();
}

TEST_F(QslCardOrder, TextsAreWrittenBackOnlyIntoRowsThatExist)
{
    Exec("DELETE FROM QSLTEXT WHERE QT_QSLR = 1");
    TQSLTexts texts;
    texts.Load(MainConnection());
    ASSERT_TRUE(texts.Rows[0].Exists);
    EXPECT_FALSE(texts.Rows[1].Exists);
    EXPECT_EQ(texts.Rows[0].PseMark, "X");
    EXPECT_EQ(texts.Rows[0].Text, "pse QSL");
    texts.Rows[0].Text = "pse QSL via bureau, it's fine";
    texts.Rows[1].Text = "tnx";
    texts.Store(MainConnection());
    EXPECT_EQ(Scalar("SELECT QT_Text FROM QSLTEXT WHERE QT_QSLR = 0").toString(),
              "pse QSL via bureau, it's fine");
    EXPECT_EQ(Scalar("SELECT count(*) FROM QSLTEXT").toInt(), 1);
}

} // namespace
