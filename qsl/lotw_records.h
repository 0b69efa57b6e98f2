#pragma once

// What the LoTW helper and its topic files (names, signing, web) share besides the helper itself: the
// band record, the questions to the operator, the work files' states and the reading of a report's
// head.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct TLotwBandRec {
    qint64 LowFreq = 0; // kHz; the highest bands reach beyond a 32-bit count
    qint64 HighFreq = 0;
    qint64 MidFreq = 0;
};

// A question to the operator: the kinds 1-6 ask for a name among `Offered`, 20 for a certificate
// password. The answer is the value itself (1-6) or empty (20) when the operator gave none.
struct TLotwQuestion {
    int Kind = 0;
    QString Value;
    QStringList Offered;
    // Said beside the question (why a password is asked again).
    QString Note;
};
// How the questions reach the operator; the windows library sets it. Unset: never answered.
std::function<QString(const TLotwQuestion &)> &LotwQuestionHook();

namespace LotwState {
inline const QString Exported = QStringLiteral("EXPORTED");
inline const QString Signed = QStringLiteral("SIGNED");
inline const QString SigFailed = QStringLiteral("SIG-FAILED");
inline const QString Uploaded = QStringLiteral("UPLOADED");
inline const QString UpFailed = QStringLiteral("UP-FAILED");
inline const QString Completed = QStringLiteral("COMPLETED");
inline const QString Downloaded = QStringLiteral("DOWNLOADED");
inline const QString Imported = QStringLiteral("IMPORTED");
} // namespace LotwState

// The lines of a report's head: each ends at CR, LF or CR LF; at most max + 1 lines (0: no limit).
QStringList ReadTextLines(const QByteArray &bytes, int max);
// The value of <NAME:n> in the first line holding it, upper-cased; empty when none has it.
QString FindHeaderField(const QStringList &lines, const QString &name);
// "yyyy-mm-dd hh:mm[:ss]" (blanks in a row count as one) as a date and time with seconds 0.
QDateTime SinceTextToDate(const QString &text);
