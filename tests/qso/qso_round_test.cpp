/*
 * Tests the QSO round: named rounds with stored members, and the list of active stations that pass
 * the turn around. Members and active stations are edited in memory, and members reach the tables
 * RNDNAME and RNDQSO only through SaveMembers. The round asks for names, opens QSOs and saves the
 * entry through function members, which the tests replace with recorders and prepared answers. Log
 * changes come in through HandleQSOChanged, which updates an active station or adds one. The last
 * test needs no log: it checks the program's texts against the dictionary.
 */
#include "qso/qso_round.h"
#include "qso_fixture.h"

#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests put the names to be typed into typedNames and the message box replies into answers before
// the call that asks for them, then read what was asked and opened.
class QsoRoundTest : public QsoTest {
protected:
    void SetUp() override
    {
        QsoTest::SetUp();
        round = std::make_unique<TQSORound>(MainConnection());
        // The call book gets DL1AA to DL3AA with the ids 1 to 3, which the tests use as station
        // ids.
        for (int id = 1; id <= 3; ++id)
            MainConnection().Execute(
                "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (:id, :call, :name)",
                {{"id", id}, {"call", QString("DL%1AA").arg(id)}, {"name", QString("Op%1").arg(id)}});
        // Names are handed out from the front of the queue, and an empty queue answers with an
        // empty name. The offered default is kept for checking.
        round->AskName = [this](const QString &, const QString &, const QString &defaultName) {
            askedDefaults.append(defaultName);
            return typedNames.isEmpty() ? QString() : typedNames.takeFirst();
        };
        // Each opened QSO is kept as call and number, as in DL1AA/12. Number 0 means the station
        // has no QSO to open yet.
        round->OpenQSO = [this](const QString &call, qint32 nr) {
            opened.append(QString("%1/%2").arg(call).arg(nr));
        };
    }
    // A QSO of a station: start and end time on 1 May 2024.
    void StoreQSO(int nr, int callId, const QString &call, const QString &name, QTime start, QTime end)
    {
        // L_DURATION takes the end time of the QSO, not its length. Both times are stored on day
        // zero of Jet dates.
        MainConnection().Execute("INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_OPERATOR, L_TIME, "
                                 "L_DURATION, L_CONDID, L_BANDID, L_MODEID) "
                                 "VALUES (:nr, :cid, :call, :name, :t, :d, 0, 5, 3)",
                                 {{"nr", nr},
                                  {"cid", callId},
                                  {"call", call},
                                  {"name", name},
                                  {"t", QDateTime(QDate(1899, 12, 30), start)},
                                  {"d", QDateTime(QDate(1899, 12, 30), end)}});
    }
    // An empty list of active stations still holds one blank row, so it shows here as one empty
    // call and not as an empty list.
    QStringList ActiveCalls() const
    {
        QStringList calls;
        for (const TRoundStation &s : round->Active)
            calls.append(s.Call);
        return calls;
    }
    QStringList MemberCalls() const
    {
        QStringList calls;
        for (const TRoundMember &m : round->Members)
            calls.append(m.Call);
        return calls;
    }
    // Counts through the name row, so a round that does not exist gives 0 just like one without
    // members.
    int StoredMembers(const QString &roundName)
    {
        return MainConnection()
            .Scalar("SELECT COUNT(*) FROM RNDQSO, RNDNAME WHERE R_RNDID = R_RoundNameID AND R_NAME = :n",
                    {{"n", roundName}})
            .toInt();
    }

    std::unique_ptr<TQSORound> round;
    QStringList typedNames;
    QStringList askedDefaults;
    QStringList opened;
};

TEST_F(QsoRoundTest, RoundNamesAreUniqueWithoutRegardToCaseAndStoredAsTyped)
{
    // A name with quotes reaches the table as it is, never as SQL text.
    const QString quoted = "Sunday \"Net\" O'Brien";
    EXPECT_TRUE(round->CreateRound(quoted));
    EXPECT_TRUE(round->CreateRound("Abend"));
    EXPECT_EQ(Text("SELECT R_NAME FROM RNDNAME WHERE R_NAME LIKE 'Sunday%'"), quoted);
    ASSERT_EQ(round->Rounds.size(), 2u);
    // The list is sorted by name: Abend was created second and stands first.
    EXPECT_EQ(round->Rounds[0].Name, "Abend");

    EXPECT_FALSE(round->CreateRound("SUNDAY \"NET\" o'brien"));
    EXPECT_EQ(boxTexts(),
              QStringList{
                  TranslateText("The QSO Round %s exists already").replace("%s", "SUNDAY \"NET\" o'brien")});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RNDNAME"), 2);
    EXPECT_FALSE(round->CreateRound(QString()));
    EXPECT_EQ(round->FindRound("abend"), round->Rounds[0].Id);
    // The text is looked up as a plain value. Read as SQL, its condition would match every row;
    // here it finds no round, which is 0.
    EXPECT_EQ(round->FindRound("x' OR '1'='1"), 0);
}

TEST_F(QsoRoundTest, MembersSavedUnderANewNameCreateTheRound)
{
    round->LoadRoundList();
    round->AddMember(1, "DL1AA", "Op1");
    round->AddMember(2, "DL2AA", "Op2");
    round->AddMember(1, "DL1AA", "Op1"); // a member is added once
    EXPECT_EQ(MemberCalls(), (QStringList{"DL1AA", "DL2AA"}));
    EXPECT_TRUE(round->MembersChanged);

    // Cancel at the question creates nothing and keeps the changes.
    typedNames = {"Net's 80m"};
    answers = {TMsgBox::Cancel};
    round->SaveMembers();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RNDNAME"), 0);
    EXPECT_TRUE(round->MembersChanged);

    typedNames = {"Net's 80m"};
    answers = {TMsgBox::Yes};
    round->SaveMembers();
    // One question for each of the two saves, so the second is at index 1.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith(
        TranslateText("The QSO Round \"%s\" does not exist !").replace("%s", "Net's 80m")));
    EXPECT_EQ(StoredMembers("Net's 80m"), 2);
    EXPECT_FALSE(round->MembersChanged);
    EXPECT_EQ(round->CurrentRoundName, "Net's 80m");

    // Saving again under the shown name replaces the members; the name is offered as default.
    round->DeleteMember(1);
    typedNames = {"Net's 80m"};
    round->SaveMembers();
    EXPECT_EQ(askedDefaults.last(), "Net's 80m");
    // Row 1, DL1AA, was deleted before this save. A single stored row shows that the old members
    // were removed first and DL2AA written anew.
    EXPECT_EQ(StoredMembers("Net's 80m"), 1);

    // A fresh window shows the stored members.
    TQSORound other(MainConnection());
    // Loading the list is enough to show a round with its members; no separate selection is made.
    other.LoadRoundList();
    QStringList calls;
    for (const TRoundMember &m : other.Members)
        calls.append(m.Call);
    EXPECT_EQ(calls, QStringList{"DL2AA"});
}

TEST_F(QsoRoundTest, ChangedMembersAreOfferedForSavingBeforeAnotherRoundShows)
{
    // Round A, at index 0, is the one shown when the member is added, so the unsaved change
    // belongs to A.
    round->CreateRound("A");
    round->CreateRound("B");
    round->AddMember(3, "DL3AA", "Op3");
    answers = {TMsgBox::Cancel};
    round->SelectRound(1);
    // Cancel stops the switch: the old round and its unsaved member stay.
    EXPECT_EQ(round->RoundIndex, 0);
    EXPECT_EQ(MemberCalls(), QStringList{"DL3AA"});

    answers = {TMsgBox::No};
    round->SelectRound(1);
    EXPECT_EQ(round->CurrentRoundName, "B");
    // No drops the change and shows B, which has no members and so one blank row with station id
    // -1. Nothing was written for A.
    EXPECT_EQ(MemberCalls(), QStringList{QString()});
    EXPECT_EQ(round->Members[0].CallId, -1);
    EXPECT_EQ(StoredMembers("A"), 0);
}

TEST_F(QsoRoundTest, DeletingTheOnlyMemberLeavesOneBlankRowForTheNext)
{
    round->AddMember(2, "DL2AA", "Op2");
    ASSERT_EQ(round->Members.size(), 1u);
    round->DeleteMember(1);
    ASSERT_EQ(round->Members.size(), 1u);
    EXPECT_EQ(round->Members[0].CallId, -1);
    EXPECT_TRUE(round->Members[0].Call.isEmpty());
    round->AddMember(3, "DL3AA", "Op3");
    // The new member takes the place of the blank row, so no empty line stays above it.
    EXPECT_EQ(MemberCalls(), QStringList{"DL3AA"});
}

TEST_F(QsoRoundTest, TheTurnGoesRoundTheActiveStations)
{
    for (int id = 1; id <= 3; ++id)
        round->AddMember(id, QString("DL%1AA").arg(id), QString("Op%1").arg(id));
    int saves = 0;
    qint32 entryCall = 0;
    // The round asks which station the entry holds in order to decide whether that QSO has to be
    // saved before the turn moves on. 0 stands for no station.
    round->EntryCallId = [&entryCall] { return entryCall; };
    round->SaveEntryQSO = [&saves] { ++saves; };
    for (int row = 1; row <= 3; ++row) {
        // Rows are counted from 1. After each join the entry is said to hold the station just
        // joined, as the opened QSO would leave it.
        round->MemberRow = row;
        round->JoinStation();
        entryCall = row;
    }
    EXPECT_EQ(ActiveCalls(), (QStringList{"DL1AA", "DL2AA", "DL3AA"}));
    EXPECT_EQ(opened, (QStringList{"DL1AA/0", "DL2AA/0", "DL3AA/0"}));
    // The second join saves for station 1 and the third for station 2.
    EXPECT_EQ(saves, 2); // the first join found no active station in the entry
    for (const TRoundMember &m : round->Members)
        EXPECT_TRUE(m.On) << m.Call.toStdString();

    // A saved QSO of an active station is what its next turn opens.
    StoreQSO(11, 1, "DL1AA", "Hans", QTime(10, 0), QTime(10, 5));
    // The station is active already, so the notice fills its row: the QSO number, the start time
    // as TimeOn and the end time as LastActive.
    round->HandleQSOChanged(1, 11);
    EXPECT_EQ(round->Active[0].QSONr, 11);
    EXPECT_EQ(round->Active[0].TimeOn, "10:00:00");
    EXPECT_EQ(round->Active[0].LastActive, "10:05:00");
    StoreQSO(12, 1, "DL1AA", "Hans", QTime(10, 20), QTime(10, 25));
    round->HandleQSOChanged(2, 12);
    // TimeOn keeps the start of the first QSO while LastActive moves on to the end of the latest.
    EXPECT_EQ(round->Active[0].TimeOn, "10:00:00");
    EXPECT_EQ(round->Active[0].LastActive, "10:25:00");

    opened.clear();
    // The turn wraps at both ends: next from row 3 goes to row 1, previous from row 1 goes to row
    // 3. Each step opens the station's QSO, and for DL1AA that is 12, the latest.
    round->ActiveRow = 3;
    round->NextStation();
    EXPECT_EQ(round->ActiveRow, 1);
    round->PreviousStation();
    EXPECT_EQ(round->ActiveRow, 3);
    round->PreviousStation();
    EXPECT_EQ(round->ActiveRow, 2);
    EXPECT_EQ(opened, (QStringList{"DL1AA/12", "DL3AA/0", "DL2AA/0"}));

    // Joining an active station again gives it the turn on its QSO, with no second row.
    round->MemberRow = 1;
    round->JoinStation();
    EXPECT_EQ(round->Active.size(), 3u);
    EXPECT_EQ(round->ActiveRow, 1);
    EXPECT_EQ(opened.last(), "DL1AA/12");

    // Taking a station off the active list also clears the On mark of its member row.
    round->DeleteActive(1);
    EXPECT_FALSE(round->Members[0].On);
    round->DeleteAllActive();
    EXPECT_EQ(ActiveCalls(), QStringList{QString()});
    for (const TRoundMember &m : round->Members)
        EXPECT_FALSE(m.On);
}

TEST_F(QsoRoundTest, TheOperatorReordersTheNetAndTheTurnStaysWithItsStation)
{
    // Rows A B C D with the turn on the station in row `current`; row `from` goes before row `before`.
    const struct {
        // All rows count from 1. With four stations, before may be 5, meaning behind the last row.
        int from, before, current;
        const char *order;
        int currentAfter;
    } cases[] = {
        {1, 5, 1, "BCDA", 4}, // to the end, carrying the turn
        {4, 1, 2, "DABC", 3}, // to the top: the station with the turn moves down a row
        {2, 4, 3, "ACBD", 2}, // down past the station with the turn
        {3, 2, 4, "ACBD", 4}, // a move that does not cross the turn
        {2, 2, 2, "ABCD", 2}, // onto itself
        {2, 3, 2, "ABCD", 2}, // just below itself is where it is
        {0, 2, 1, "ABCD", 1}, // outside the list
        {2, 6, 1, "ABCD", 1},
    };
    // In the first case A leaves row 1 and lands behind D, so the turn goes along to row 4. In the
    // third case B moves from row 2 to just above D; C had the turn in row 3 and closes up to row
    // 2.
    for (const auto &c : cases) {
        // The list is filled directly, so no case depends on joining, saving or opening.
        round->Active.clear();
        for (const char *call : {"A", "B", "C", "D"}) {
            TRoundStation s;
            s.Call = call;
            // The letter's character code serves as a distinct station id, 65 for A.
            s.CallId = call[0];
            round->Active.push_back(s);
        }
        round->ActiveRow = c.current;
        round->MoveActive(c.from, c.before);
        EXPECT_EQ(ActiveCalls().join(""), c.order) << c.from << "->" << c.before;
        // The turn is a row number, so it has to be shifted whenever a station crosses it, or
        // another station would get the turn.
        EXPECT_EQ(round->ActiveRow, c.currentAfter) << c.from << "->" << c.before;
    }
}

TEST_F(QsoRoundTest, OnlyAQSOSavedFromTheRoundAddsAStation)
{
    StoreQSO(21, 2, "DL2AA", "Fritz", QTime(9, 0), QTime(9, 3));
    StoreQSO(22, 3, "DL3AA", "Karl", QTime(9, 4), QTime(9, 6));
    round->HandleQSOChanged(1, 22); // another station's ordinary save
    // Neither kind 1 nor kind 2 brings a station into the round that is not active already.
    round->HandleQSOChanged(2, 22);
    EXPECT_EQ(ActiveCalls(), QStringList{QString()});
    // 0x70007 keeps 7 in its low 16 bits, the kind that adds the station of the QSO.
    round->HandleQSOChanged(0x70007, 21); // only the low 16 bits are the kind
    EXPECT_EQ(ActiveCalls(), QStringList{"DL2AA"});
    // The name comes from the stored QSO, not from the call book, where this station is Op2.
    EXPECT_EQ(round->Active[0].Name, "Fritz");
    EXPECT_EQ(round->Active[0].CallId, 2);
    round->HandleQSOChanged(1, 22);
    // QSO 99 is not in the log, so this notice must leave the list alone without finding a row.
    round->HandleQSOChanged(3, 99); // a deleted QSO
    EXPECT_EQ(ActiveCalls(), QStringList{"DL2AA"});

    // Active stations become members once.
    round->AddAllActiveToMembers();
    round->AddActiveToMembers(1);
    // The second call finds DL2AA among the members and adds no second row.
    EXPECT_EQ(MemberCalls(), QStringList{"DL2AA"});
    EXPECT_TRUE(round->Members[0].On);
}

TEST_F(QsoRoundTest, DeletingARoundNeedsYes)
{
    round->CreateRound("Old");
    round->AddMember(1, "DL1AA", "Op1");
    typedNames = {"Old"};
    round->SaveMembers();
    answers = {TMsgBox::No};
    round->DeleteRound();
    // After No the round is still stored.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RNDNAME"), 1);
    answers = {TMsgBox::Yes};
    round->DeleteRound();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RNDNAME"), 0);
    // The member rows go with the round, so none is left pointing to a missing name.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RNDQSO"), 0);
    EXPECT_TRUE(round->Rounds.empty());
    EXPECT_EQ(boxes.back().text,
              TranslateText("Are you sure, thatyou want to delete the QSO-Round :") + "\n\n   Old  ?");
}

// Reads the source files and looks up each text passed to TranslateText through S, so a new text
// without dictionary rows fails here.
TEST(QsoRoundTexts, TheRoundAndLinkTextsHaveGermanAndEnglishRows)
{
    TTKDictionary dictionary;
    ASSERT_TRUE(dictionary.LoadFromFile(tnk::test::sourceDir() + "/../data/TARNWIK5.MLD"));
    // The pattern captures the string literal between the quotes and steps over escaped
    // characters, so an escaped quote does not end the text early.
    static const QRegularExpression literal(
        QStringLiteral(R"re(TranslateText\(S\("((?:[^"\\]|\\.)*)"\)\))re"));
    QStringList missing;
    int keys = 0;
    for (const char *file : {"qso/qso_round.cpp", "qso/ui/qso_round_window.cpp", "qso/outside_links.cpp",
                             "qso/ui/qso_edit_links.cpp", "qso/ui/qso_edit_panels.cpp"}) {
        QFile source(tnk::test::sourceDir() + "/../" + file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file;
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch &m : literal.globalMatch(text)) {
            // The source writes a quote as backslash and quote, while the dictionary key has the
            // bare quote.
            const QString key = m.captured(1).replace(QLatin1String("\\\""), QLatin1String("\""));
            ++keys;
            // Language -1 is German and 0 is English. The setting stays on the dictionary, so it
            // is set before each lookup.
            dictionary.SetLanguage(-1);
            const QString german = dictionary.Translate(key);
            dictionary.SetLanguage(0);
            const QString english = dictionary.Translate(key);
            // A German text equal to the key is fine for words German shares ("Name").
            if (english.isEmpty() || german.isEmpty() || (german == key && english == key && key != "Name"))
                missing.append(key);
        }
    }
    // If the pattern matched nothing, the list of missing texts would be empty and the test would
    // pass without checking a text.
    EXPECT_GE(keys, 12); // the scan finds the texts at all
    EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
    // Each round text has its own rows, not only the key echoed back.
    dictionary.SetLanguage(-1);
    EXPECT_EQ(dictionary.Translate("Member List was changed !"), "Die Mitgliederliste wurde geändert!");
}

} // namespace
