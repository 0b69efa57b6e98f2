// A file replaced whole or not at all: whatever step fails, the old file stays byte for byte, no
// unfinished file is left, and the cause is told in the system's words.

#include "platform/files/whole_file.h"
#include "support/small_disk.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tnk::files;
using tnk::test::TempHome;

// Takes the expected wording from strerror at run time, so no message text or language is fixed in
// the tests.
QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns the permission bits including setuid, setgid and sticky. The struct starts zeroed, so a
// missing file gives 0, which no test here expects.
mode_t ModeOf(const QString &file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 07777;
}

TEST(WholeFile, ReplacesTheFileKeepingItsModeAndWritesThroughALink)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("LAYOUT.INI"));
    home.writeFile(QStringLiteral("LAYOUT.INI"), "old");
    ::chmod(QFile::encodeName(file).constData(), 0640);
    QString error;
    ASSERT_TRUE(WriteFileWhole(file, "new content", &error)) << error.toStdString();
    EXPECT_EQ(home.readFile(QStringLiteral("LAYOUT.INI")), "new content");
    EXPECT_EQ(ModeOf(file), mode_t(0640));

    // This file does not exist yet, so its mode comes from the last argument and not from an old
    // file. The error pointer may be null.
    ASSERT_TRUE(WriteFileWhole(home.file(QStringLiteral("secrets")), "key=value", nullptr, 0600));
    EXPECT_EQ(ModeOf(home.file(QStringLiteral("secrets"))), mode_t(0600));

    ASSERT_TRUE(CopyFileWhole(file, home.file(QStringLiteral("COPY.INI"))));
    EXPECT_EQ(home.readFile(QStringLiteral("COPY.INI")), "new content");
    {
        // The failure applies to the named file while this object lives. The source holds
        // "key=value", so finding "new content" afterwards proves that the old copy stayed.
        InjectedWriteFailure full(WriteStep::Sync, ENOSPC, QStringLiteral("COPY.INI"));
        QString error;
        EXPECT_FALSE(CopyFileWhole(home.file(QStringLiteral("secrets")),
                                   home.file(QStringLiteral("COPY.INI")), &error));
        EXPECT_EQ(error, SystemText(ENOSPC));
        EXPECT_EQ(home.readFile(QStringLiteral("COPY.INI")), "new content");
    }

    const QString link = home.file(QStringLiteral("LINK.INI"));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(WriteFileWhole(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(home.readFile(QStringLiteral("LAYOUT.INI")), "through the link");
    // The four are LAYOUT.INI, secrets, COPY.INI and the link; a visible leftover would make five.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::System).size(), 4);
}

TEST(WholeFile, AFailureAtAnyStepLeavesTheOldFileAndSaysWhy)
{
    // The cause is a part of the message that must appear: the system's text for ENOSPC, or a
    // fixed phrase for the short file.
    struct Case {
        const char *name;
        WriteStep step;
        QString cause;
    };
    const Case cases[] = {
        {"creating the new file", WriteStep::Create, SystemText(ENOSPC)},
        {"writing", WriteStep::Write, SystemText(ENOSPC)},
        {"writing the last bytes", WriteStep::Flush, SystemText(ENOSPC)},
        {"forcing it to the disk", WriteStep::Sync, SystemText(ENOSPC)},
        {"a short file on the disk", WriteStep::Size, QStringLiteral("reached the disk")},
        {"taking the old name", WriteStep::Rename, SystemText(ENOSPC)},
    };
    // Written as lines, more than is held back in memory: bytes go to the system while writing and at
    // the end.
    const QByteArray line(1000, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString file = home.file(QStringLiteral("TARNWIK5.INI"));
        home.writeFile(QStringLiteral("TARNWIK5.INI"), "[Common]\nLogDB=TKLOG.MDB\n");
        {
            InjectedWriteFailure failure(c.step, ENOSPC, QStringLiteral("TARNWIK5.INI"));
            // another file is not touched by it
            EXPECT_TRUE(WriteFileWhole(home.file(QStringLiteral("OTHER.INI")), line));
            WholeFileWriter writer(file);
            // Which call returns false depends on the step, and bytes held back may delay it, so
            // the chain stops at the first failure and the test asks only that the whole did not
            // succeed.
            bool written = writer.Open();
            for (int n = 0; n < 200 && written; ++n)
                written = writer.Write(line);
            written = written && writer.Commit();
            EXPECT_FALSE(written);
            EXPECT_TRUE(writer.ErrorString().contains(c.cause)) << writer.ErrorString().toStdString();
            EXPECT_NE(writer.ErrorCode(), 0);
        }
        EXPECT_EQ(home.readFile(QStringLiteral("TARNWIK5.INI")), "[Common]\nLogDB=TKLOG.MDB\n");
        // Counted after the writer is gone: the old file and OTHER.INI. Hidden files are included,
        // so a leftover with a leading dot would be found too.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST(WholeFile, WritesOverBytesAlreadyWrittenWhereverTheyAre)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("SHEET.XLS"));
    // A copy in memory that receives the same writes and marks as the file, to compare with at the
    // end.
    QByteArray expected;
    WholeFileWriter writer(file);
    ASSERT_TRUE(writer.Open());
    const QByteArray line(1000, 'x');
    for (int n = 0; n < 200; ++n) {
        ASSERT_TRUE(writer.Write(line));
        expected += line;
    }
    EXPECT_EQ(writer.Position(), expected.size());
    // marks on the bytes already handed to the system, on those still held back, and across both
    for (qint64 at = 0; at + 8 <= expected.size(); at += 997) {
        // Each mark is its own offset in eight digits, so a misplaced one shows. The step of 997
        // against lines of 1000 shifts the marks by three bytes per line: the second, "00000997",
        // covers bytes 997 to 1004 and so crosses from the first line into the next.
        const QByteArray mark = QByteArray::number(at).rightJustified(8, '0');
        ASSERT_TRUE(writer.WriteAt(at, mark)) << at;
        expected.replace(at, 8, mark);
    }
    // WriteAt must leave the append position alone, or "end" would land in the middle.
    EXPECT_EQ(writer.Position(), expected.size());
    ASSERT_TRUE(writer.Write("end"));
    expected += "end";
    ASSERT_TRUE(writer.Commit()) << writer.ErrorString().toStdString();
    EXPECT_EQ(home.readFile(QStringLiteral("SHEET.XLS")), expected);

    WholeFileWriter past(home.file(QStringLiteral("PAST.XLS")));
    ASSERT_TRUE(past.Open());
    ASSERT_TRUE(past.Write("abc"));
    // Three bytes are written, and two more from offset 2 would end at 4. WriteAt may replace
    // bytes but not lengthen the file, so it fails with EINVAL.
    EXPECT_FALSE(past.WriteAt(2, "de"));
    EXPECT_EQ(past.ErrorCode(), EINVAL);
}

TEST(WholeFile, AWriterNotCommittedLeavesNoTrace)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("GRID.LAY"));
    {
        WholeFileWriter writer(file);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("half"));
        // while it writes, the new file has no name in the folder
        EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // The writer went out of scope without Commit, so its destructor had to discard the data, and
    // GRID.LAY itself was never made.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A writer killed at any moment before its file takes the name leaves nothing beside the old file, in
// whatever folder it writes (a settings write, an export, a backup).
TEST(WholeFile, AKilledWriterLeavesNothingBesideTheOldFile)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("EXPORT.ADI"));
    home.writeFile(QStringLiteral("EXPORT.ADI"), "old");
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "after Finish" : "while writing");
        const pid_t child = fork();
        if (child == 0) {
            WholeFileWriter writer(file);
            // SIGKILL cannot be caught, so no destructor or other cleanup runs in the child. If a
            // step fails, the child exits with 1 instead and the parent's WIFSIGNALED check
            // reports it.
            if (writer.Open() && writer.Write(QByteArray(200000, 'n')) && (!finished || writer.Finish()))
                raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"EXPORT.ADI"});
        EXPECT_EQ(home.readFile(QStringLiteral("EXPORT.ADI")), "old");
    }
}

TEST(WholeFile, UnfinishedFilesOfAKilledWriteAreRemovedForTheirFileOnly)
{
    TempHome home;
    // Just the second name should go: the target's full name, a dot, a six-character middle and
    // ".part". The others differ in one respect each: a one-letter middle, another ending, or
    // another file's name.
    for (const char *name : {"SAVE.ZIP", "SAVE.ZIP.Ab12Cd.part", "SAVE.ZIP.x.part", "SAVE.ZIP.Ab12Cd.partial",
                             "OTHER.ZIP.Zz99zz.part", "SAVE.ZIPX.Ab12Cd.part"})
        home.writeFile(QString::fromLatin1(name), "x");
    RemoveUnfinishedFiles(home.file(QStringLiteral("SAVE.ZIP")));
    QStringList left = QDir(home.path()).entryList(QDir::Files);
    // Sorted here so the comparison does not depend on the order in which the folder is listed.
    left.sort();
    EXPECT_EQ(left, (QStringList{"OTHER.ZIP.Zz99zz.part", "SAVE.ZIP", "SAVE.ZIP.Ab12Cd.partial",
                                 "SAVE.ZIP.x.part", "SAVE.ZIPX.Ab12Cd.part"}));
}

TEST(WholeFile, OnAFullDiskTheOldFileStays)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    tnk::test::SmallDisk disk(folder, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk here: " << disk.Reason().toStdString();
    const QString file = folder + QStringLiteral("/DBSAVES.INI");
    const QByteArray old(3000, 'o');
    // The old content must be in place before the disk is filled; afterwards the larger
    // replacement meets a real ENOSPC, not an injected one.
    ASSERT_TRUE(WriteFileWhole(file, old));
    disk.Fill();

    QString error;
    EXPECT_FALSE(WriteFileWhole(file, QByteArray(5000, 'n'), &error));
    EXPECT_EQ(error, SystemText(ENOSPC));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2); // the file and the filler
}

// A file rewritten on each action from a thread of its own: whatever was given in between, the file
// ends with the last content; a failed write is told and leaves the file before it; the writer's end
// waits for its last write.
TEST(WholeFile, ABackgroundWriterLeavesTheLastContentGiven)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("Tabedsql.sql"));
    QStringList failures;
    // The callback may run on the writer's thread, so the list is guarded while the writer lives.
    std::mutex failuresMutex;
    {
        BackgroundFileWriter writer(file, [&](const QString &error) {
            std::lock_guard<std::mutex> lock(failuresMutex);
            failures << error;
        });
        // The lengths rise and fall, so remains of a longer earlier content would show. For 199
        // the remainder by 7 is 3, so the file ends as "199" four times. Contents in between may
        // be skipped.
        for (int i = 0; i < 200; ++i)
            writer.Write(QByteArray::number(i).repeated(i % 7 + 1));
        ASSERT_TRUE(writer.Flush());
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray::number(199).repeated(199 % 7 + 1));
        // Closed and opened again for the next look, since a handle kept open across a replacement
        // would go on showing the old file.
        read.close();

        {
            InjectedWriteFailure full(WriteStep::Sync, ENOSPC, QStringLiteral("Tabedsql.sql"));
            writer.Write("lost");
            QString error;
            // Flush is called while the injected failure is still in force, because the write
            // happens in the background and could otherwise run after it is lifted.
            EXPECT_FALSE(writer.Flush(&error));
            EXPECT_EQ(error, SystemText(ENOSPC));
        }
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray::number(199).repeated(199 % 7 + 1));
        read.close();
        writer.Write("");
        // No Flush follows: the writer's destructor has to bring this content to the file.
        writer.Write("the last");
    }
    // The one failed write was reported by Flush and also, exactly once, through the callback. No
    // lock is needed here, as the writer is already destroyed.
    EXPECT_EQ(failures, QStringList{SystemText(ENOSPC)});
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("the last"));
    EXPECT_EQ(QDir(home.file(QString())).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);
}

} // namespace
