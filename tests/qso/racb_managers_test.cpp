/*
 * Checks the RACB manager source, from decoding single records to building its indexes and finding
 * a manager's address in the callbook. Most tests write a small manager file to the temporary
 * home, open a TQSLMRACB on it and compare what it finds. Opening may raise a question, which the
 * fixture notes in boxes and answers with the button held in answer. The manager state is shared
 * by the program, so it is reset before and after each test of the fixture.
 */
#include "callbook_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "qso/racb_managers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using tnk::test::CallbookTest;

namespace {

using Row = tnk::test::RACBManagerRow;
using tnk::test::RACBManagerFile;

// Record numbers start at 1 for the first row, as the header is record 0. W1MGR stands in records
// 1 and 4 to test repeated keys, and DL1ABC appears with and without /P to test calls that belong
// together.
const std::initializer_list<Row> kRows = {
    {"DL1ABC", "W1MGR", "direct only", "20240101"},
    {"VP8XYZ", "G0MGR", "bureau", "20230505"},
    {"DL1ABC/P", "DL2MGR", "", "20220202"},
    {"EA8ZZ", "W1MGR", "", "20210303"},
};

// A progress window that presses Cancel once it has seen the given record.
class CancellingProgress : public TQSLMIndexProgress {
public:
    CancellingProgress(int cancelAt, QList<int> *shown) : m_cancelAt(cancelAt), m_shown(shown) {}
    // The total is stored as a negative number to tell it from the record numbers: {-4, 1} means
    // four records announced and record 1 shown.
    void Start(int total) override { *m_shown << -total; }
    void Show(const QString &, int recordNr) override
    {
        *m_shown << recordNr;
        m_last = recordNr;
    }
    // A limit of 0 never cancels.
    bool Cancelled() override { return m_cancelAt > 0 && m_last >= m_cancelAt; }

private:
    int m_cancelAt;
    // Not owned; the list has to outlive the progress window.
    QList<int> *m_shown;
    int m_last = 0;
};

class RACBManagersTest : public CallbookTest {
protected:
    void SetUp() override
    {
        CallbookTest::SetUp();
        ResetQSLManagerState();
        // every question of the source is answered with the prepared button
        boxHook.reset();
        // The old hook is dropped first, because a plain assignment would create the new scope
        // while the old one still stands and destroy the old one last. The button is read at each
        // question, so a test can change answer between two opens.
        boxHook = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
            boxes << r.text;
            return answer;
        });
    }
    void TearDown() override
    {
        ResetQSLManagerState();
        CallbookTest::TearDown();
    }
    void writeFile(const QByteArray &bytes)
    {
        home.writeFile("cd/qslmgr.dat", bytes);
        SettingsIni().WriteString("QSL_Manager", "RACB", home.file("cd/qslmgr.dat"));
    }
    // moves the file's modification time by the given seconds
    void touch(int seconds)
    {
        // ReadWrite keeps the content, where WriteOnly would empty the file; setFileTime needs the
        // file to be open.
        QFile f(home.file("cd/qslmgr.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime t = QFileInfo(f).lastModified().addSecs(seconds);
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    // Gives each entry as call>manager, so that one comparison covers content, order and count.
    static QStringList managers(const TQSLMGRList &list)
    {
        QStringList out;
        for (const auto &d : list)
            out << d->Call + ">" + d->Manager;
        return out;
    }

    TMsgBox::StandardButton answer = TMsgBox::Yes;
};

} // namespace

TEST(RACBManagerRecord, ShortAndDamagedRecords)
{
    // Skips the header, which is one record long.
    const QByteArray full = RACBManagerFile(true, "INFO", {{"DL1ABC", "W1MGR", "direct only", "20240101"}})
                                .mid(RACBExtendedRecordSize);
    const TQSLMGRData d = ReadManagerRecord(full, true);
    EXPECT_EQ(d.SourceName, "RACB");
    EXPECT_EQ(d.Call, "DL1ABC");
    EXPECT_EQ(d.Manager, "W1MGR");
    EXPECT_EQ(d.Info, "direct only");
    EXPECT_EQ(d.Date, "20240101");
    // a length byte larger than its room or than the bytes left reads no further
    QByteArray damaged = full.left(30);
    // The 30 bytes hold Call from 0, Manager from 14 and the length of Info at 28, with a single
    // byte of Info left at 29. The length 200 is held to the room of 13, the length 15 to that one
    // byte, and Date lies beyond the end.
    damaged[0] = char(200);
    damaged[28] = char(15);
    const TQSLMGRData e = ReadManagerRecord(damaged, true);
    EXPECT_EQ(e.Call.size(), 13);
    EXPECT_EQ(e.Info, QString(QChar(full.at(29))));
    EXPECT_TRUE(e.Date.isEmpty());
}

TEST_F(RACBManagersTest, RecordFormat)
{
    struct Case {
        const char *name;
        bool extended;
        const char *headerInfo;
        quint16 cdVersion;
        int size;
        const char *info;
    };
    // The long layout is chosen by the header's info text in either case, or by a callbook CD of
    // version 8 when that text is empty. A short record has 14 + 14 + 9 = 37 bytes; the info field
    // adds 16 to make 53.
    const Case cases[] = {
        {"header info in lower case", true, "info", 0, 53, "direct only"},
        {"version 8 CD", true, "", 8, 53, "direct only"},
        {"older file", false, "", 7, 37, ""},
    };
    for (const Case &c : cases) {
        ResetCallBookState();
        // Each case writes another file to the same path, so whatever the case before left in Data
        // has to go.
        QDir(home.file("Data")).removeRecursively();
        // Version 0 stands for no callbook at all, which leaves the decision to the header.
        if (c.cdVersion) {
            auto books = std::make_unique<TCallBookController>();
            books->CDBook = std::make_unique<TCDCallBook>();
            books->CDBook->VersionNr = c.cdVersion;
            CallBookState().Controller = std::move(books);
        }
        writeFile(RACBManagerFile(c.extended, c.headerInfo, kRows));
        TQSLMRACB source(SettingsIni());
        ASSERT_TRUE(source.Open()) << c.name;
        EXPECT_EQ(source.RecordSize, c.size) << c.name;
        auto d = source.ReadRecord(2);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->Call, "VP8XYZ") << c.name;
        EXPECT_EQ(d->Manager, "G0MGR") << c.name;
        EXPECT_EQ(d->Date, "20230505") << c.name;
        EXPECT_EQ(d->Info, c.extended ? "bureau" : "") << c.name;
        // Reading on continues after the record read last, so this is record 3.
        EXPECT_EQ(source.ReadNextRecord()->Call, "DL1ABC/P") << c.name;
        // Record 5 is one past the last station; numbers outside the file give null and not an
        // empty record.
        EXPECT_EQ(source.ReadRecord(5), nullptr) << c.name;
        EXPECT_EQ(source.ReadRecord(-1), nullptr) << c.name;
    }
}

TEST_F(RACBManagersTest, IndexBuildAndLookUps)
{
    writeFile(RACBManagerFile(true, "INFO", kRows));
    {
        TQSLMRACB source(SettingsIni());
        EXPECT_TRUE(source.Open());
        EXPECT_EQ(boxes, QStringList{TranslateText("RACBNOIX")});
        TQSLMGRList found;
        // Lower case and the /m make no difference: the search finds the plain call and its /P
        // form.
        source.LookUp("dl1abc/m", found);
        EXPECT_EQ(managers(found), (QStringList{"DL1ABC>W1MGR", "DL1ABC/P>DL2MGR"}));

        qint32 nr = 0;
        ASSERT_TRUE(source.FindKey(nr, "W1MGR"));
        EXPECT_EQ(nr, 1);
        QString key = "W1MGR";
        // FindNextKey goes on from the entry FindKey found, so the two belong together with no
        // other search between them. It also writes back the key it stopped at, which tells the
        // caller whether the manager is still the same.
        ASSERT_TRUE(source.FindNextKey(nr, key));
        EXPECT_EQ(key, "W1MGR");
        EXPECT_EQ(nr, 4);
        EXPECT_FALSE(source.FindKey(nr, "K9NONE"));

        source.Search("VP8XYZ");
        EXPECT_EQ(managers(source.Results), QStringList{"VP8XYZ>G0MGR"});
        source.Search("K9NONE");
        // A failed search replaces the earlier results with one entry that has no call and carries
        // the message as its manager. Code that reads Results cannot take a non-empty list for a
        // hit.
        EXPECT_EQ(managers(source.Results), QStringList{">" + TranslateText("RACBNOTFOUND")});
        EXPECT_TRUE(source.LastKey.isEmpty());
    }
    // built indexes are trusted until the file changes
    boxes.clear();
    {
        TQSLMRACB source(SettingsIni());
        EXPECT_TRUE(source.Open());
        EXPECT_TRUE(boxes.isEmpty());
    }
    // The file becomes older, not newer, so a changed time in either direction makes the indexes
    // invalid.
    touch(-3600);
    answer = TMsgBox::No;
    TQSLMRACB source(SettingsIni());
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(boxes, QStringList{TranslateText("RACBIXINVALID")});
    EXPECT_FALSE(source.Opened);
    TQSLMGRList found;
    // After a refused build the source stays closed, and a lookup simply adds nothing.
    source.LookUp("DL1ABC", found);
    EXPECT_TRUE(found.empty());
}

TEST_F(RACBManagersTest, MissingFile)
{
    // An empty setting and a path without a file end alike, with one message and no question about
    // the index.
    for (const char *setting : {"", "cd/nothing.dat"}) {
        boxes.clear();
        SettingsIni().WriteString("QSL_Manager", "RACB", *setting ? home.file(setting) : QString());
        TQSLMRACB source(SettingsIni());
        EXPECT_FALSE(source.Open()) << setting;
        EXPECT_EQ(boxes, QStringList{TranslateText("MGRFILENOTFND")}) << setting;
    }
}

TEST_F(RACBManagersTest, CancelledBuildIsOfferedAgain)
{
    writeFile(RACBManagerFile(false, "", kRows));
    QList<int> shown;
    QSLManagerState().MakeIndexProgress = [&shown] {
        // Cancels as soon as record 1 has been shown, so the build stops with three records still
        // to go.
        return std::make_unique<CancellingProgress>(1, &shown);
    };
    {
        TQSLMRACB source(SettingsIni());
        EXPECT_FALSE(source.Open());
        EXPECT_EQ(shown, (QList<int>{-4, 1}));
    }
    boxes.clear();
    shown.clear();
    QSLManagerState().MakeIndexProgress = [&shown] {
        return std::make_unique<CancellingProgress>(0, &shown);
    };
    {
        TQSLMRACB source(SettingsIni());
        EXPECT_TRUE(source.Open());
        // What the cancelled build left behind counts as an invalid index, not as a missing one,
        // so the question differs from that of a first build.
        EXPECT_EQ(boxes, QStringList{TranslateText("RACBIXINVALID")});
        TQSLMGRList found;
        // EA8ZZ is the last record, so finding it shows that the second build ran to the end.
        source.LookUp("EA8ZZ", found);
        EXPECT_EQ(managers(found), QStringList{"EA8ZZ>W1MGR"});
    }
    boxes.clear();
    TQSLMRACB source(SettingsIni());
    EXPECT_TRUE(source.Open());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RACBManagersTest, ManagerAddressFromTheCallbook)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_RACB_STANDIN), home.file("libraccd32a.so")));
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "racb,MGRLS");
    writeFile(RACBManagerFile(true, "INFO", kRows));

    // the controller opens the RACB source only with a usable callbook
    QSLManagerState().Controller = std::make_unique<TQSLMBaseController>();
    QStringList asked;
    // The factory is asked only for MGRLS, as the controller creates the RACB source itself. It
    // returns null here, and a null source is not added to the list.
    QSLManagerState().MakeSource = [&asked](const QString &word) {
        asked << word;
        return std::unique_ptr<TQSLMBase>();
    };
    ASSERT_TRUE(QSLManagerController()->LoadSources(SettingsIni(), ProgramValues()));
    EXPECT_EQ(asked, QStringList{"MGRLS"});
    ASSERT_EQ(QSLManagerController()->Sources.size(), 1u);
    // The controller owns the source, so this reference must not be used after FreeSources.
    TQSLMBase &source = *QSLManagerController()->Sources.front();
    EXPECT_TRUE(source.IsSource("Racb"));

    TQSLMAddress address;
    // The manager file holds only calls, so the address lines come from the callbook library
    // copied above.
    source.GetAddress("W1MGR", address);
    EXPECT_EQ(address.AddressLine1.str(), "MILLER ANN");
    EXPECT_EQ(address.AddressLine2.str(), "1 QSL ROAD");
    EXPECT_EQ(address.AddressLine3.str(), "LINE THREE");
    EXPECT_EQ(address.AddressLine4.str(), "LINE FOUR");
    EXPECT_EQ(address.AddressLine5.str(), "LINE FIVE");

    // loading again adds nothing twice
    QSLManagerController()->LoadSources(SettingsIni(), ProgramValues());
    EXPECT_EQ(QSLManagerController()->Sources.size(), 1u);
    QSLManagerController()->FreeSources();
    EXPECT_TRUE(QSLManagerController()->Sources.empty());
}
