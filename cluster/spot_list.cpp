/*
 * Turns the text stream of a DX cluster into numbered lines of three kinds (0 spots, 1
 * announcements, 2 bulletins) and keeps the newest of each. ProcessText strips escape sequences,
 * joins the text to the remainder in Partial, finds a prefix and lets lineEnd cut the line;
 * AddLine then rejects duplicates, numbers the line, has its status checked and posts a notice.
 * Spots get band, mode and statuses from the list's TSpotCheck, whose results are remembered for
 * equal spots. The list owns its lines, so a pointer to one ends when capacity pushes the line
 * out.
 */
#include "cluster/spot_list.h"

#include "cluster/cluster_notices.h"
#include "cluster/logging.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/db/data_module.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString kDelims = QStringLiteral(" :");
constexpr QChar kBel(7);
constexpr QChar kEsc(27);
constexpr int kDuplicateWindow = 30;
// One ProcessText call takes out at most six lines; what is left waits in Partial for the next
// call.
constexpr int kPasses = 6;

struct TListOwner {
    std::unique_ptr<TPKList> list;
};

TListOwner &owner()
{
    static TListOwner o;
    return o;
}

// The local date, read again at most once a second: reading it asks the system for its time zone
// rules each time, which a busy cluster would do for every spot.
QDate today()
{
    static qint64 until = 0;
    static QDate day;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The value until - 1000 is the moment of the last reading, so the second test catches a clock
    // that was set back, which would otherwise keep the old date too long.
    if (now >= until || now < until - 1000) {
        day = QDate::currentDate();
        until = now + 1000;
    }
    return day;
}

bool isBlankOrControl(QChar c)
{
    // Codes up to 32 include BEL and ESC, which QString::trimmed would leave at the ends.
    return c.unicode() <= 32;
}

QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isDigitAt(const QString &s, qsizetype i)
{
    return i >= 0 && i < s.size() && s[i] >= u'0' && s[i] <= u'9';
}

bool isAlnumAt(const QString &s, qsizetype i)
{
    return i >= 0 && i < s.size() && s[i].unicode() < 128 && s[i].isLetterOrNumber();
}

// BEL or a line break: nothing of the line follows.
bool isLineEnd(QChar c)
{
    return c == kBel || c == u'\r' || c == u'\n';
}

// A time "hhmmZ" whose "Z" stands at z: four digits and no fifth before them, hours 00 to 24,
// minutes 00 to 59. It may be glued to the word before it ("CQ1234Z").
bool isTimeAt(const QString &s, qsizetype z)
{
    // A "1234Z" at the start has z = 4 and z - 5 = -1, which isDigitAt answers with false; in
    // "14025Z" the fifth digit at index 0 rules the time out.
    if (z < 4 || z >= s.size() || s[z] != u'Z' || isDigitAt(s, z - 5))
        return false;
    for (qsizetype i = z - 4; i < z; ++i)
        if (!isDigitAt(s, i))
            return false;
    const int hours = (s[z - 4].unicode() - '0') * 10 + (s[z - 3].unicode() - '0');
    const int minutes = (s[z - 2].unicode() - '0') * 10 + (s[z - 1].unicode() - '0');
    return hours <= 24 && minutes <= 59;
}

bool inRange(const QString &s, qsizetype i, char lo, char hi)
{
    if (i < 0 || i >= s.size() || s[i].unicode() >= 128)
        return false;
    const QChar c = s[i].toUpper();
    return c >= QLatin1Char(lo) && c <= QLatin1Char(hi);
}

// A locator of n (4 or 6) characters at i: "JO62", "JO62QM".
bool locatorAt(const QString &s, qsizetype i, int n)
{
    return inRange(s, i, 'A', 'R') && inRange(s, i + 1, 'A', 'R') && isDigitAt(s, i + 2) &&
           isDigitAt(s, i + 3) && (n == 4 || (inRange(s, i + 4, 'A', 'X') && inRange(s, i + 5, 'A', 'X')));
}

// The length of a locator standing alone as a word at i; 0 when there is none.
int locatorWordLength(const QString &s, qsizetype i)
{
    // "JO62Q" gives 0: it is too short for six characters, and four are followed by a letter.
    for (const int n : {6, 4})
        if (locatorAt(s, i, n) && !isAlnumAt(s, i + n))
            return n;
    return 0;
}

qsizetype skipBlanks(const QString &s, qsizetype i)
{
    while (i < s.size() && s[i] == u' ')
        ++i;
    return i;
}

// Where a spot's time whose "Z" stands at z ends: after the "Z", or after the locator that some
// nodes send behind it.
qsizetype afterTime(const QString &s, qsizetype z)
{
    // In "1234Z JO62" the "Z" is at 4 and the locator at 6, so the result is 10. A locator needs a
    // blank before it: "1234ZJO62" gives 5, right behind the "Z".
    const qsizetype at = skipBlanks(s, z + 1);
    const int n = at > z + 1 ? locatorWordLength(s, at) : 0;
    return n > 0 ? at + n : z + 1;
}

bool isTimeWord(const QString &word)
{
    return word.size() == 5 && isTimeAt(word.toUpper(), 4);
}

bool isLocatorWord(const QString &word)
{
    return (word.size() == 4 || word.size() == 6) && locatorWordLength(word, 0) == word.size();
}

// The number of the word that holds a spot's time: the time word, or the one before a locator that
// follows the time. Without a time the last word stands for it.
int timeWord(const QString &text)
{
    const int n = CountWords(text, kDelims);
    // For "CALL1 14025.0 CALL2 CQ 1234Z JO62" n is 6; word 6 is a locator and word 5 a time, so
    // the result is 5. An empty text gives 0.
    if (n >= 2 && !isTimeWord(NthWord(n, text, kDelims)) && isTimeWord(NthWord(n - 1, text, kDelims)) &&
        isLocatorWord(NthWord(n, text, kDelims)))
        return n - 1;
    return n;
}

bool readsPositive(const QString &text, qint32 &value)
{
    return StrToLongChecked(text, value) && value > 0;
}

} // namespace

QChar StatusChar(int status)
{
    static const char chars[] = ".!-WC";
    return status >= 0 && status <= 4 ? QChar(QLatin1Char(chars[status])) : QChar(u'.');
}

// ---------------------------------------------------------------------------
// TPkLine

TPkLine::TPkLine(int kind, const QString &textIn)
{
    QString text = textIn.left(TPKList::kMaxText);
    if (kind == 0) {
        // a spot ends with its time and the locator some nodes add; what stands behind goes (the date
        // of a web page line, bells). A "Z" that ends a comment word ("QRZ", "KHZ") is no time.
        qsizetype z = text.size() - 1;
        // Searching from the right makes the last time count, so an earlier one stays in the
        // comment. Without a time z ends below 4 and the text is not cut.
        while (z >= 4 && !(isTimeAt(text, z) && !isAlnumAt(text, z + 1)))
            --z;
        if (z >= 4) {
            text.truncate(afterTime(text, z));
            // "CQ1234Z" becomes "CQ 1234Z"
            const qsizetype digits = z - 4;
            if (digits > 0 && text[digits - 1] != u' ' && text[digits - 1] != u':')
                text.insert(digits, u' ');
        }
    }
    // Cut again, because the inserted blank can bring the text one character over the limit.
    Text = trimControl(text).left(TPKList::kMaxText);
    Kind = kind;
    IOTA.clear();
    if (Kind == 0)
        ExtractIOTA();
}

QString TPkLine::GetSpotter() const
{
    // ProcessText takes the "DX DE " off a spot, so word 1 is the spotter, 2 the frequency and 3
    // the call. Announcements and bulletins keep their prefix, and these words mean nothing there.
    return NthWord(1, Text, kDelims).left(20);
}

QString TPkLine::GetFrequency() const
{
    return NthWord(2, Text, kDelims).left(20);
}

QString TPkLine::GetDXCall() const
{
    return NthWord(3, Text, kDelims).left(20);
}

QString TPkLine::GetTime() const
{
    const int n = timeWord(Text);
    return n > 0 ? UpperStr(NthWord(n, Text, kDelims)).left(4) : QString();
}

QString TPkLine::GetLocator() const
{
    const int n = CountWords(Text, kDelims);
    return timeWord(Text) < n ? UpperStr(NthWord(n, Text, kDelims)) : QString();
}

QString TPkLine::GetComment() const
{
    // Word starts count from 1, and 0 means no such word. In "CALL1: 14025.0 CALL2 CQ TEST 1234Z"
    // word 4 starts at 22 and the time at 30, so the 8 characters from index 21 are taken and
    // trimmed to "CQ TEST". Without a comment word 4 is the time itself, both starts are equal and
    // the result is empty.
    const int from = WordStart(4, Text, kDelims);
    const int to = WordStart(timeWord(Text), Text, kDelims);
    if (from == 0 || to <= from)
        return QString();
    return Text.mid(from - 1, to - from).trimmed().left(50);
}

QString TPkLine::GetDisplayText() const
{
    // The columns start at 0, 9, 20, 33 and 65 as long as no field outgrows its width.
    return PadRight(GetSpotter() + QLatin1Char(':'), 9) + PadLeft(GetFrequency(), 9) + QStringLiteral("  ") +
           PadRight(GetDXCall(), 13) + PadRight(GetComment(), 32) + GetTime();
}

void TPkLine::ExtractIOTA()
{
    const QString comment = UpperStr(GetComment());
    if (comment.size() <= 2)
        return;
    static const QStringList continents = {QStringLiteral("EU"), QStringLiteral("AS"), QStringLiteral("AN"),
                                           QStringLiteral("AF"), QStringLiteral("NA"), QStringLiteral("OC"),
                                           QStringLiteral("SA")};
    const int words = CountWords(comment, kDelims);
    for (int w = 1; w <= words; ++w) {
        QString candidate = NthWord(w, comment, kDelims);
        if (candidate.isEmpty())
            break;
        if (!continents.contains(candidate.left(2)))
            continue;
        qint32 value = 0;
        // The continent and the number may be two words: "EU 5" becomes "EU-5", the number part
        // "-5" loses its sign mark below, and the result is "EU-005". "EU005" gives the same. A
        // word like "EUROPE" leaves "OPE", which is no number, and the search goes on.
        if (candidate.size() == 2) {
            const QString next = NthWord(w + 1, comment, kDelims);
            if (readsPositive(next, value))
                candidate += QLatin1Char('-') + next;
        }
        QString number = candidate.mid(2, 15);
        if (!number.isEmpty() && !number[0].isDigit())
            number = number.mid(1, 5);
        if (readsPositive(number, value)) {
            IOTA = (candidate.left(2) + QLatin1Char('-') + PadLeftWith(QString::number(value), u'0', 3))
                       .left(20);
            return;
        }
    }
}

bool TPkLine::CheckStatus()
{
    TPKList *list = owner().list.get();
    TSpotCheck *check = list ? list->Check() : nullptr;
    if (Kind != 0 || !check)
        return false;
    // The frequency counts in whole kHz: "14025.5" is looked up as 14025, and text that is no
    // number as 0.
    QString freq = GetFrequency();
    const qsizetype dot = freq.indexOf(u'.');
    if (dot >= 0)
        freq.truncate(dot);
    qint32 kHz = 0;
    if (!StrToLongChecked(freq, kHz))
        kHz = 0;
    BandID = check->BandIDOfQRG(kHz);
    ModeID = check->ModeIDOfQRG(kHz);
    const QDate day = today();
    const QString call = GetDXCall();
    // The day is part of the key because the call is located by date; a result from before
    // midnight is not used after it.
    const QString key = call + u'\t' + QString::number(BandID) + u'\t' + QString::number(ModeID) + u'\t' +
                        IOTA + u'\t' + QString::number(day.toJulianDay());
    auto known = list->m_checked.find(key);
    if (known == list->m_checked.end()) {
        // One check object serves all the spots, so what the spot before it set must go first.
        check->Clear();
        check->SetBandID(BandID);
        check->SetModeID(ModeID);
        check->SetIOTA(IOTA);
        check->LocateCall(call, day);
        // a busy cluster brings thousands of calls a day; the checks of one list's worth are kept
        if (int(list->m_checked.size()) >= 2 * list->Capacity())
            list->m_checked.clear();
        known = list->m_checked
                    .emplace(key, TPKList::TCheckResult{check->QuickStatusList(), check->IOTA().left(20),
                                                        check->DXCC().left(20)})
                    .first;
    }
    StatusList = known->second.statuses;
    // An IOTA reference found in the comment stays; the check only fills in a missing one.
    if (IOTA.isEmpty())
        IOTA = known->second.iota;
    DXCC = known->second.dxcc;
    CheckedVersion = list->StatisticsVersion();
    return true;
}

int TPkLine::FindStat(qint32 statId) const
{
    if (!StatusList)
        return -1;
    for (size_t i = 0; i < StatusList->size(); ++i)
        if ((*StatusList)[i].StatID == statId)
            return int(i);
    return -1;
}

int TPkLine::GetStatStatus(qint32 statId)
{
    int i = FindStat(statId);
    if (i < 0) {
        const TPKList *list = owner().list.get();
        // A new check is made only when the statistic was not found and the statuses are missing
        // or older than the last statistics change. A statistic the check does not report thus
        // costs no new check at each call. The index is looked up again because CheckStatus
        // replaces the statuses.
        if (!StatusList || (list && CheckedVersion != list->StatisticsVersion())) {
            CheckStatus();
            i = FindStat(statId);
        }
    }
    return i < 0 ? 0 : (*StatusList)[size_t(i)].Status;
}

std::vector<qint32> TPkLine::StatIDList(const QString &statIds)
{
    std::vector<qint32> ids;
    const int n = CountWords(statIds, QStringLiteral(", "));
    for (int w = 1; w <= n; ++w) {
        bool ok = false;
        const qint32 id = NthWord(w, statIds, QStringLiteral(", ")).toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

int TPkLine::GetBestStatus(const QString &statIds)
{
    if (statIds.trimmed().isEmpty())
        return GetBestStatus(std::vector<qint32>{});
    const std::vector<qint32> ids = StatIDList(statIds);
    // a list of nothing but words that are no number holds no statistic, not every one
    return ids.empty() ? 4 : GetBestStatus(ids);
}

int TPkLine::GetBestStatus(const std::vector<qint32> &statIds)
{
    // The best status is the lowest one above 0: statuses 0, 3 and 2 give 2. The answer 4 also
    // stands for no status at all, as with an unchecked line.
    if (!StatusList)
        return 4;
    int best = 4;
    const auto take = [&best](int status) {
        if (status > 0 && status < best)
            best = status;
    };
    if (!statIds.empty()) {
        // GetStatStatus may replace StatusList through a new check, so this loop must run over the
        // ids and not over the statuses.
        for (const qint32 id : statIds)
            take(GetStatStatus(id));
    } else {
        for (const TSpotStatus &s : *StatusList)
            take(s.Status);
    }
    return best;
}

QChar TPkLine::GetStatusChar(qint32 statId)
{
    return StatusChar(GetStatStatus(statId));
}

// ---------------------------------------------------------------------------
// TPKList

TPKList::TPKList(int capacity, std::unique_ptr<TSpotCheck> check) : m_check(std::move(check))
{
    SetCapacity(capacity);
    // a saved, changed or deleted QSO, or an import, changes what a check finds
    m_connections = {
        QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged, [this] { ForgetChecks(); }),
        QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::HintChanged, [this] { ForgetChecks(); })};
    // The index is the kind ClassifyLine returns. Index 3 is the own call, empty until
    // SetOwnCallPrefix; an empty prefix matches nothing.
    m_prefixes = {QStringLiteral("DX DE "), QStringLiteral("TO ALL "), QStringLiteral("WWV DE "), QString()};
}

TPKList::~TPKList()
{
    // The connected lambdas hold this and were connected without a context object, so Qt does not
    // end them with the list; left in place they would call into a destroyed one.
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
}

void TPKList::StatisticsChanged()
{
    // Both are needed: the new version marks the statuses in the lines as old, and the emptied
    // store keeps a new check from finding the old result.
    ++m_statisticsVersion;
    m_checked.clear();
    // A list made before the statistic check could work takes it as soon as it can.
    if (m_check && m_check->StandsIn()) {
        std::unique_ptr<TSpotCheck> made = MakeSpotCheck();
        // Anything less than a ready, real check is thrown away and the present one stays, so the
        // list is not left without a check.
        if (made && made->Ready() && !made->StandsIn())
            m_check = std::move(made);
    }
}

void TPKList::SetOwnCallPrefix(const QString &call)
{
    // Upper case, because ProcessText compares prefixes with upper-case text. The key is taken
    // along, so that followOwnStation reads the call again only after the next change.
    m_prefixes[3] = UpperStr(call.trimmed()).left(20);
    m_ownStation = CurrentOwnStationKey();
}

void TPKList::followOwnStation()
{
    if (CurrentOwnStationKey() != m_ownStation)
        SetOwnCallPrefix(OwnCall());
}

void TPKList::SetCapacity(int n)
{
    // A value under 20 means 300, also the 0 that GetPKList passes as the default of
    // "Nr_of_Lines".
    m_capacity = n < 20 ? 300 : n;
    for (int kind = 0; kind < 3; ++kind)
        while (int(m_lines[size_t(kind)].size()) > m_capacity)
            dropOldest(kind);
}

int TPKList::Count(int kind) const
{
    return kind >= 0 && kind < 3 ? int(m_lines[size_t(kind)].size()) : 0;
}

TPkLine *TPKList::LineAtIndex(int kind, int index) const
{
    if (index < 0 || index >= Count(kind))
        return nullptr;
    return m_lines[size_t(kind)][size_t(index)].get();
}

qint32 TPKList::GetFirstNumber(int kind) const
{
    return kind >= 0 && kind < 3 ? m_firstNumber[size_t(kind)] : 0;
}

void TPKList::SetFirstNumber(int kind, qint32 number)
{
    if (kind >= 0 && kind < 3)
        m_firstNumber[size_t(kind)] = number;
}

qint32 TPKList::GetNextNumber(int kind) const
{
    return kind >= 0 && kind < 3 ? m_nextNumber[size_t(kind)] : 0;
}

void TPKList::dropOldest(int kind)
{
    auto &lines = m_lines[size_t(kind)];
    if (lines.empty())
        return;
    // This destroys the line. The first number moves on with it, which is how TPKLineNrList learns
    // which of its numbers are gone.
    lines.pop_front();
    if (!lines.empty())
        m_firstNumber[size_t(kind)] = lines.front()->Number;
}

bool TPKList::prefixAt(const QString &text, int i, qsizetype at) const
{
    const QString &prefix = m_prefixes[size_t(i)];
    const QStringView rest = QStringView(text).mid(at);
    // comments and talk say "to all" too; an announcement names its sender
    return !prefix.isEmpty() && rest.startsWith(prefix) &&
           (i != 1 || rest.mid(prefix.size(), 3) == QLatin1String("DE "));
}

qsizetype TPKList::findPrefix(const QString &text, int i, qsizetype from) const
{
    const QString &prefix = m_prefixes[size_t(i)];
    if (prefix.isEmpty())
        return -1;
    // A hit that prefixAt refuses does not end the search: after a "TO ALL" in talk, a later "TO
    // ALL DE " is still found.
    for (qsizetype at = text.indexOf(prefix, from); at >= 0; at = text.indexOf(prefix, at + 1))
        if (prefixAt(text, i, at))
            return at;
    return -1;
}

bool TPKList::anyPrefixAt(const QString &text, qsizetype at) const
{
    for (int i = 0; i < 4; ++i)
        if (prefixAt(text, i, at))
            return true;
    return false;
}

int TPKList::ClassifyLine(const QString &text, int &pos, int &length) const
{
    // The lowest kind found anywhere in the text wins, not the leftmost prefix. A result of 4
    // means none was found.
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = findPrefix(text, i, 0);
        if (at >= 0) {
            pos = int(at);
            length = int(m_prefixes[size_t(i)].size());
            return i;
        }
    }
    pos = -1;
    length = 0;
    return 4;
}

bool TPKList::lineEnd(int kind, const QString &work, int prefixLength, qsizetype &textEnd,
                      qsizetype &restFrom) const
{
    qsizetype brk = prefixLength;
    while (brk < work.size() && !isLineEnd(work[brk]))
        ++brk;
    if (kind != 0) {
        // an announcement or bulletin does not wait for its end; the next line's prefix ends it too
        textEnd = std::min<qsizetype>(brk, 80);
        // The search starts behind the line's own prefix, which would otherwise end the line at 0.
        // The own call, prefix 3, does not cut, so an announcement that names it stays whole.
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = findPrefix(work, i, prefixLength);
            if (at >= 0 && at < textEnd)
                textEnd = at;
        }
        restFrom = textEnd;
        return true;
    }
    // a time right before the next line's prefix: lines that came without their line ends
    for (qsizetype z = prefixLength + 4; z < brk; ++z) {
        if (!isTimeAt(work, z))
            continue;
        const qsizetype blanks = skipBlanks(work, z + 1);
        // The locator may be glued to the next prefix, so each length is tried. In "1234Z JO62DX
        // DE " six characters read as "JO62DX" with no prefix behind them; four give "JO62" with
        // "DX DE " right after, and the line ends there. Length 0 is a time without a locator.
        for (const int n : {6, 4, 0}) {
            if ((n == 0 || (blanks > z + 1 && locatorAt(work, blanks, n))) &&
                anyPrefixAt(work, skipBlanks(work, blanks + n))) {
                textEnd = restFrom = n == 0 ? z + 1 : blanks + n;
                return true;
            }
        }
    }
    if (brk < work.size()) {
        textEnd = restFrom = brk;
        return true;
    }
    // no end yet: a long enough text that ends in a time is a whole spot
    if (work.size() > 60) {
        // The last 11 characters have room for the "Z", up to four blanks and a six-character
        // locator. A time further left is not taken as the end.
        for (qsizetype z = work.size() - 11; z < work.size(); ++z) {
            if (isTimeAt(work, z) && !isAlnumAt(work, z + 1)) {
                textEnd = restFrom = afterTime(work, z);
                return true;
            }
        }
    }
    return false;
}

QString TPKList::StripEscapeSequences(const QString &text)
{
    static const QString enders = QStringLiteral("ABCDHJKRfmnpsu");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // State 0 is plain text, 1 follows an ESC and 2 is inside a sequence, which swallows
        // characters up to one of the enders. The state is a member, so a sequence split between
        // two received texts is still removed. An ESC without "[" is put back together with the
        // character after it.
        switch (m_escState) {
        case 0:
            if (c == kEsc)
                m_escState = 1;
            else
                out += c;
            break;
        case 1:
            if (c == u'[') {
                m_escState = 2;
            } else {
                out += kEsc;
                out += c;
                m_escState = 0;
            }
            break;
        default:
            if (enders.contains(c))
                m_escState = 0;
            break;
        }
    }
    return out;
}

TPkLine *TPKList::ProcessText(const QString &received)
{
    followOwnStation();
    TPkLine *result = nullptr;
    // Text beyond kMaxText is ignored here, so longer input must come in pieces, as ProcessBlock
    // sends it.
    const QString text = StripEscapeSequences(received.left(kMaxText));
    try {
        // the result is the line of the last pass that made one; a duplicate makes none
        for (int pass = 0; pass < kPasses; ++pass) {
            QString work = Partial + (pass == 0 ? text : QString());
            if (work.size() > kMaxText) {
                // Partial and the new text hold at most kMaxText each, so what is over the limit
                // fits into Overflow whole. It is taken back below as soon as the text before the
                // prefix is removed.
                Overflow = work.mid(kMaxText, kMaxText);
                work.truncate(kMaxText);
            } else {
                Overflow.clear();
            }
            if (work.size() < 20) {
                Partial = work;
                break;
            }
            work = UpperStr(work);
            Partial.clear();
            int pos = 0, plen = 0;
            const int kind = ClassifyLine(work, pos, plen);
            if (kind >= 3) {
                // The tail may be the start of a prefix that the next text completes. The longest
                // fixed start, "TO ALL DE ", has 10 characters, so at most 9 of it can have
                // arrived. Kind 3, the own call, makes no line and ends here too.
                Partial = work.right(9);
                break;
            }
            work.remove(0, pos);
            const qsizetype room = kMaxText - work.size();
            work += Overflow.left(room);
            Overflow = Overflow.mid(room);

            qsizetype textEnd = 0, restFrom = 0;
            if (!lineEnd(kind, work, plen, textEnd, restFrom)) {
                if (work.size() >= kMaxText) {
                    // a spot that fills the whole working text can never end: drop it, so that
                    // the following text is not stuck behind it for good
                    Partial = (work.right(9) + Overflow).left(kMaxText);
                    Overflow.clear();
                    continue;
                }
                // Kept from its prefix on, so the next call joins new text to it and tries lineEnd
                // again.
                Partial = work; // the spot waits for more text
                break;
            }
            QString lineText;
            if (kind != 0)
                lineText = work.left(textEnd);
            else if (textEnd >= 7)
                lineText = work.mid(5, textEnd - 5); // from the blank that ends "DX DE "

            // the next line starts behind this one, never inside it
            const QString rest = work.mid(restFrom);
            int next = 0, nlen = 0;
            // What stands before the next prefix is dropped; without one the last 9 characters
            // stay, in case they begin a prefix.
            Partial = ClassifyLine(rest, next, nlen) <= 2 ? rest.mid(next) : rest.right(9);

            auto line = std::make_unique<TPkLine>(kind, trimControl(lineText));
            Partial = (Partial + Overflow).left(kMaxText);
            Overflow.clear();
            result = AddLine(std::move(line));
        }
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "cluster text dropped:" << e.what();
    }
    return result;
}

TPkLine *TPKList::ProcessBlock(const QString &block)
{
    TPkLine *last = nullptr;
    qsizetype from = 0;
    while (from < block.size()) {
        qsizetype end = from;
        while (end < block.size() && block[end] != u'\r' && block[end] != u'\n')
            ++end;
        // the line ends go with their line: they tell the parser that it is whole
        while (end < block.size() && (block[end] == u'\r' || block[end] == u'\n'))
            ++end;
        // A line longer than kMaxText goes in piece by piece; Partial joins the pieces again.
        for (qsizetype at = from; at < end; at += kMaxText)
            if (TPkLine *line = ProcessText(block.mid(at, std::min<qsizetype>(kMaxText, end - at))))
                last = line;
        from = end;
    }
    return last;
}

std::vector<TPkLine *> TPKList::ProcessLinesApart(const QString &lines)
{
    // The state of the live stream is set aside and put back afterwards, so that a half-received
    // spot is neither completed by these lines nor lost.
    const QString partial = std::exchange(Partial, QString());
    const QString overflow = std::exchange(Overflow, QString());
    const int escState = std::exchange(m_escState, 0);
    const qint32 first = m_nextNumber[0];
    const bool ended = lines.endsWith(u'\r') || lines.endsWith(u'\n');
    // Without a line end the last line could stay in Partial, which is overwritten just below.
    ProcessBlock(ended ? lines : lines + QStringLiteral("\r\n"));
    Partial = partial;
    Overflow = overflow;
    m_escState = escState;
    // the numbers count on past each stored spot (wrapping after the largest)
    qint64 stored = qint64(m_nextNumber[0]) - first;
    // If the number was 2147483647 before and one spot was stored, the next is 0; the difference
    // of -2147483647 plus 2147483648 gives 1.
    if (stored < 0)
        stored += qint64(std::numeric_limits<qint32>::max()) + 1;
    const auto &spots = m_lines[0];
    std::vector<TPkLine *> result;
    // When more spots were stored than the list holds, only those still in it are returned; the
    // minimum keeps the unsigned start index from going below 0.
    for (size_t i = spots.size() - std::min<size_t>(size_t(stored), spots.size()); i < spots.size(); ++i)
        result.push_back(spots[i].get());
    return result;
}

TPkLine *TPKList::AddLine(std::unique_ptr<TPkLine> line)
{
    if (!line || line->Kind < 0 || line->Kind > 2)
        return nullptr;
    const int kind = line->Kind;
    auto &lines = m_lines[size_t(kind)];
    const QString freq = line->GetFrequency(), call = line->GetDXCall(), time = line->GetTime();
    int looked = 0;
    // Compares with the newest 30 lines of the kind, newest first. For a spot the spotter and the
    // comment do not count, so the same frequency, call and time from another station is a
    // duplicate. A duplicate uses up no number.
    for (auto it = lines.rbegin(); it != lines.rend() && looked < kDuplicateWindow; ++it, ++looked) {
        const TPkLine &old = **it;
        const bool same = kind == 0
                              ? old.GetFrequency() == freq && old.GetDXCall() == call && old.GetTime() == time
                              : old.Text == line->Text;
        if (same)
            return nullptr;
    }
    while (int(lines.size()) >= m_capacity)
        dropOldest(kind);
    qint32 &next = m_nextNumber[size_t(kind)];
    line->Number = next;
    TPkLine *stored = line.get();
    lines.push_back(std::move(line));
    if (lines.size() == 1)
        m_firstNumber[size_t(kind)] = stored->Number;
    // The status is checked before the notice goes out, so that a receiver finds band, mode and
    // statuses filled in.
    stored->CheckStatus();
    // Starts again at 0 and not below, because FindLine refuses negative numbers.
    next = next == std::numeric_limits<qint32>::max() ? 0 : next + 1;
    emit ClusterNotices().SpotLinePosted(kind, stored->Number);
    return stored;
}

TPkLine *TPKList::FindLine(int kind, qint32 number) const
{
    if (kind < 0 || kind > 2 || number < 0)
        return nullptr;
    const auto &lines = m_lines[size_t(kind)];
    if (lines.empty())
        return nullptr;
    // With 100 at the front, number 103 is expected at index 3.
    qint64 i = qint64(number) - lines.front()->Number;
    const qint64 n = qint64(lines.size());
    // numbers are consecutive, so the first guess hits; the steps only mend a gap
    for (qint64 steps = 0; steps <= n && i >= 0 && i < n; ++steps) {
        const qint32 at = lines[size_t(i)]->Number;
        if (at == number)
            return lines[size_t(i)].get();
        // If the number is missing between two neighbours, i would swing between them without end;
        // the limit on steps stops that and null is returned.
        i += number < at ? -1 : 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

bool InitPKList(int capacity)
{
    TListOwner &o = owner();
    if (!o.list) {
        std::unique_ptr<TSpotCheck> check = MakeSpotCheck();
        // Nothing is stored on failure, so the next GetPKList tries again and its callers must
        // expect null. An existing list is kept as it is, whatever capacity is passed.
        if (!check || !check->Ready())
            return false;
        o.list = std::make_unique<TPKList>(capacity, std::move(check));
        o.list->SetOwnCallPrefix(OwnCall());
    }
    return true;
}

TPKList *GetPKList(const TTNKINI &ini)
{
    if (!owner().list)
        InitPKList(ini.ReadInteger(QStringLiteral("Packet"), QStringLiteral("Nr_of_Lines"), 0));
    return owner().list.get();
}

void FreePKList()
{
    // The lines go with the list, so pointers to them end here; the next GetPKList makes a new,
    // empty list.
    owner().list.reset();
}
