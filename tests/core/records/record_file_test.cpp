/*
 * Tests files of fixed-size records through the engine calls and against the bytes on disk. Record
 * 0 is the header, so data starts at record 1 and the file length counts the header too. Some
 * failures only show in the shared IsamState(), as OK false, while fatal ones throw a
 * TNKException, which fatalStatus turns back into a number. Closing writes the signature that the
 * next open asks for, so a file has to be closed before it is used again.
 */
#include "core/base/exceptions.h"
#include "core/records/record_file.h"
#include "core/base/translate.h"
#include "support/test_support.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

int32_t int32At(const QByteArray &bytes, int at)
{
    int32_t v;
    std::memcpy(&v, bytes.constData() + at, 4); // the test machine is little-endian, like the files
    return v;
}

uint16_t uint16At(const QByteArray &bytes, int at)
{
    uint16_t v;
    std::memcpy(&v, bytes.constData() + at, 2);
    return v;
}

// The fatal status of a call, or -1 when it did not fail.
template <class F> int fatalStatus(F &&call, QString *message = nullptr)
{
    // A call that merely sets OK to false does not throw and also gives -1, so OK needs its own
    // check. message is written only when the call throws.
    try {
        call();
    } catch (const TNKException &e) {
        if (message)
            *message = e.Message();
        return IsamState().Status;
    }
    return -1;
}

QByteArray record(int size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

TEST(RecordFile, RecordSizeLimits)
{
    tnk::test::TempHome home;
    struct Case {
        int size;
        int status;
    };
    // Sizes from 24 to 128 are accepted. The header fields end at byte 24, so the smallest record
    // just holds them.
    for (const Case c : {Case{23, 1001}, Case{129, 1000}, Case{24, -1}, Case{128, -1}}) {
        SCOPED_TRACE(c.size);
        IsamDataFile f;
        const QString name = home.file("S.DAT");
        EXPECT_EQ(fatalStatus([&] { IsamCreateDataFile(f, name, c.size); }), c.status);
        if (c.status < 0) {
            EXPECT_TRUE(IsamState().OK);
            IsamCloseDataFile(f);
            EXPECT_EQ(QFile(name).size(), c.size);
            IsamOpenDataFile(f, name, c.size);
            EXPECT_TRUE(IsamState().OK);
            IsamCloseDataFile(f);
        } else {
            EXPECT_EQ(fatalStatus([&] { IsamOpenDataFile(f, name, c.size); }), c.status);
        }
    }
}

TEST(RecordFile, FatalErrorNamesTheFileAndStatus)
{
    tnk::test::TempHome home;
    const QString name = home.file(QString(70, QLatin1Char('x')) + ".DAT");
    IsamDataFile f;
    QString message;
    ASSERT_EQ(fatalStatus([&] { IsamCreateDataFile(f, name, 23); }, &message), 1001);
    // The status line as it always was, then what went wrong in words, with the whole name.
    const QStringList lines = message.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // "FATALERROR " has 11 characters and the name gives 66, which leaves 3 of the 80 for " = ".
    // The number itself is cut off here, so the status is checked through fatalStatus above.
    EXPECT_EQ(lines[0], (QStringLiteral("FATALERROR ") + name.left(66) + " = 1001").left(80));
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_TRUE(lines[1].contains(name)) << lines[1].toStdString();
}

// A file of one byte, as a broken copy leaves it: the operator reads that it is not a complete file.
TEST(RecordFile, ATruncatedFileIsReportedInWords)
{
    tnk::test::TempHome home;
    const QString name = home.file("QSO.DAT");
    // One byte cannot hold the header, so the open fails while reading it.
    home.writeFile("QSO.DAT", "x");
    LoadDictionary(0, QStringLiteral(TNK_TEST_SOURCE_DIR "/../data/TARNWIK5.MLD"));
    IsamDataFile f;
    QString message;
    EXPECT_EQ(fatalStatus([&] { IsamOpenDataFile(f, name, 32); }, &message), IsamStatusReadBeyondEnd);
    // The message is a finished text by now, and the tests that follow start without this
    // dictionary.
    UnloadDictionary();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Fatal error in file "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\nThe file ") + name + QStringLiteral(" is shorter")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("FATALERROR")));
}

TEST(RecordFile, HeaderAndRecordsOnDisk)
{
    tnk::test::TempHome home;
    const QString name = home.file("LOG.DAT");
    {
        IsamDataFile f;
        IsamCreateDataFile(f, name, 32);
        ASSERT_TRUE(IsamState().OK);
        EXPECT_EQ(IsamAddRecord(f, record(32, 'a').constData()), 1);
        EXPECT_EQ(IsamAddRecord(f, record(32, 'b').constData()), 2);
        EXPECT_EQ(IsamFileLength(f), 3);
        EXPECT_EQ(IsamUsedRecords(f), 2);
        IsamCloseDataFile(f);
    }
    QFile raw(name);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Three records of 32 bytes. The header fields fill bytes 0 to 23, and the rest of record 0 is
    // zero.
    ASSERT_EQ(bytes.size(), 96);
    EXPECT_EQ(int32At(bytes, 0), -1); // no free record
    EXPECT_EQ(int32At(bytes, 4), 0);  // free count
    EXPECT_EQ(int32At(bytes, 8), 0);  // root
    EXPECT_EQ(uint16At(bytes, 12), 32);
    EXPECT_EQ(int32At(bytes, 14), 2); // added last
    EXPECT_EQ(uint16At(bytes, 18), 335);
    EXPECT_EQ(int32At(bytes, 20), 2); // written last
    EXPECT_EQ(bytes.mid(24, 8), QByteArray(8, '\0'));
    EXPECT_EQ(bytes.mid(32, 32), record(32, 'a'));
    EXPECT_EQ(bytes.mid(64, 32), record(32, 'b'));

    IsamDataFile f;
    IsamOpenDataFile(f, name, 32);
    ASSERT_TRUE(IsamState().OK);
    EXPECT_EQ(IsamFileLength(f), 3);
    QByteArray buffer(32, '\0');
    IsamReadRecord(f, 2, buffer.data());
    EXPECT_EQ(buffer, record(32, 'b'));
    // Valid numbers end one below the file length, so with a length of 3 record 3 is past the end.
    EXPECT_EQ(fatalStatus([&] { IsamReadRecord(f, 3, buffer.data()); }), 100);
    IsamCloseDataFile(f);
}

TEST(RecordFile, OpenFailures)
{
    tnk::test::TempHome home;
    IsamDataFile f;
    IsamState().Status = 0;
    IsamOpenDataFile(f, QString(), 32);
    EXPECT_FALSE(IsamState().OK);

    // A missing file is not fatal: nothing is thrown, and the status carries the errno value.
    IsamOpenDataFile(f, home.file("MISSING.DAT"), 32);
    EXPECT_FALSE(IsamState().OK);
    EXPECT_EQ(IsamState().Status, ENOENT);

    // created but never closed: the signature is missing
    const QString name = home.file("OPEN.DAT");
    {
        IsamDataFile g;
        IsamCreateDataFile(g, name, 40);
        IsamAddRecord(g, record(40, 'z').constData());
    }
    IsamOpenDataFile(f, name, 40);
    EXPECT_FALSE(IsamState().OK);
    EXPECT_EQ(IsamState().Status, 2222);
    // The file stays open although OK is false. Closing it writes the missing signature, which is
    // why the next open succeeds.
    EXPECT_TRUE(f.isOpen());
    IsamCloseDataFile(f);

    IsamOpenDataFile(f, name, 40);
    ASSERT_TRUE(IsamState().OK);
    IsamCloseDataFile(f);
    // The file was made with 40, and a different record size is fatal, unlike the missing
    // signature.
    EXPECT_EQ(fatalStatus([&] { IsamOpenDataFile(f, name, 48); }), 1003);
}

TEST(RecordFile, AddTakesFreeRecordsOfAForeignFile)
{
    tnk::test::TempHome home;
    // Header + four records; records 3 and 1 are free, chained 3 -> 1.
    const int size = 24;
    QByteArray bytes(5 * size, '\0');
    auto put32 = [&](int at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    // Bytes 0 and 4 hold the head of the free chain and its length. The first four bytes of a free
    // record name the next free one, and -1 ends the chain.
    put32(0, 3);
    put32(4, 2);
    const uint16_t s = size, sig = 335;
    std::memcpy(bytes.data() + 12, &s, 2);
    std::memcpy(bytes.data() + 18, &sig, 2);
    put32(3 * size, 1);
    put32(1 * size, -1);
    home.writeFile("FOREIGN.DAT", bytes);

    IsamDataFile f;
    IsamOpenDataFile(f, home.file("FOREIGN.DAT"), size);
    ASSERT_TRUE(IsamState().OK);
    // Four records less two free ones leave two in use. The adds take 3, then its successor 1;
    // with the chain empty, the third add goes to the end as record 5.
    EXPECT_EQ(IsamUsedRecords(f), 2);
    EXPECT_EQ(IsamAddRecord(f, record(size, 'p').constData()), 3);
    EXPECT_EQ(IsamAddRecord(f, record(size, 'q').constData()), 1);
    EXPECT_EQ(IsamAddRecord(f, record(size, 'r').constData()), 5);
    EXPECT_EQ(IsamUsedRecords(f), 5);
    IsamCloseDataFile(f);

    const QByteArray after = home.readFile("FOREIGN.DAT");
    EXPECT_EQ(int32At(after, 0), -1);
    EXPECT_EQ(int32At(after, 4), 0);
    EXPECT_EQ(after.mid(1 * size, size), record(size, 'q'));
    EXPECT_EQ(after.mid(3 * size, size), record(size, 'p'));
    EXPECT_EQ(after.mid(5 * size, size), record(size, 'r'));
}
