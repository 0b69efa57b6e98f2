/*
 * Announces a spot by turning its statuses into wave data for a play queue. The best status picks
 * one set of flags and a class file, the flags pick the spoken pieces, and each piece is read or
 * joined when it is added, so playing only hands over finished data. Settings, sound object and
 * queue are function-local statics shared by the whole program. LoadDXSoundSettings has to come
 * first, because piece files are looked up under its SoundPath.
 */
#include "cluster/spot_sound.h"

#include "cluster/logging.h"
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "platform/sound/sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>

namespace {

// Compared with the file size before opening, so a larger file is never read into memory; it then
// counts as no sound.
constexpr qint64 kMaxWaveFile = 16 * 1024 * 1024;

TDXSoundSettings &settings()
{
    static TDXSoundSettings s;
    return s;
}

std::unique_ptr<TTKSound> &sound()
{
    static std::unique_ptr<TTKSound> s;
    return s;
}

tnk::sound::TSoundQueue &queue()
{
    static tnk::sound::TSoundQueue q;
    return q;
}

// The wave file a name stands for in the sound folder: the name with ".wav" added unless it ends so,
// found without regard to case as a Windows folder would. Empty when the name leads outside the
// folder (an absolute name, "..") or no such file is there.
QString fileInSoundFolder(const QString &nameIn)
{
    QString name = nameIn.trimmed();
    // Backslashes are turned first, so that the clean-up of ".." below also sees a name such as
    // "..\x" as a path.
    name.replace(u'\\', u'/');
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QChar(0)))
        return {};
    if (!name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        name += QStringLiteral(".wav");
    const QString folder = QDir::cleanPath(settings().SoundPath);
    // The path is cleaned before it is compared: with the folder "/snd", "../x" becomes "/x.wav"
    // and fails. The slash in the compared prefix matters too, as "../snd2/x" becomes
    // "/snd2/x.wav", which does begin with "/snd".
    const QString path = QDir::cleanPath(folder + u'/' + name);
    if (!path.startsWith(folder + u'/'))
        return {};
    const QFileInfo file(path);
    if (file.isFile())
        return path;
    const QDir dir = file.dir();
    if (!dir.exists())
        return {};
    // Reached when the exact name is not there. Only the file name is compared without regard to
    // case; a subfolder within the name has to exist as written.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(file.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (f.size() > kMaxWaveFile || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool hasOne(const QString &flags)
{
    return flags.contains(u'1');
}

} // namespace

TDXSoundSettings &DXSoundSettings()
{
    return settings();
}

void LoadDXSoundSettings(const TTNKINI &ini)
{
    const QString p = QStringLiteral("Packet");
    TDXSoundSettings &s = settings();
    const auto flags = [&](const char *key) { return ini.ReadString(p, QLatin1String(key)).left(5); };
    const auto file = [&](const char *key) { return ini.ReadString(p, QLatin1String(key)).left(255); };
    // PlaySpotSound reads flags by position: 0 the call, 1 the DXCC prefix, 2 the band, 3 the
    // class file. A short value is padded there with "0", so indexing up to 3 stays in range.
    s.NewFlags = flags("DX-Sound_New");
    s.NewFile = file("DX-Sound_New_File");
    s.NeededFlags = flags("DX-Sound_Needed").leftJustified(5, u' ');
    s.NeededFile = file("DX-Sound_Needed_File");
    s.WorkedFlags = flags("DX-Sound_Worked").leftJustified(5, u' ');
    s.WorkedFile = file("DX-Sound_Worked_File");
    s.AllFlags = flags("DX-Sound_All").leftJustified(5, u' ');
    s.AllFile = file("DX-Sound_All_File");
    s.SoundPath = ini.ReadString(p, QStringLiteral("SoundPath")).trimmed();
    if (s.SoundPath.isEmpty())
        s.SoundPath = ProgramDirectory() + QStringLiteral("WAV");
    s.SoundPath.replace(u'\\', u'/');
    // CreateSoundFile appends the piece name directly to SoundPath, so the closing slash has to be
    // there.
    if (!s.SoundPath.endsWith(u'/'))
        s.SoundPath += u'/';
}

bool FindWaveData(const QByteArray &wave, qsizetype &dataStart, quint32 &dataSize)
{
    // Finds the first "data" within 10001 bytes; the limit 9993 leaves room for the tag and its
    // length. With the tag at 36, the length is read at 40 and the data starts at 44. The length
    // is the one the file declares and is not compared with the bytes present.
    const qsizetype at = wave.left(10001).indexOf("data");
    if (at < 0 || at > 9993 || at + 8 > wave.size())
        return false;
    dataStart = at + 8;
    dataSize = qFromLittleEndian<quint32>(wave.constData() + at + 4);
    return true;
}

// The header of the first usable piece stands for the whole result, so the pieces must share one
// sample format. Pieces without a data chunk, unreadable files among them, are left out.
QByteArray JoinWaves(const QList<QByteArray> &pieces)
{
    QByteArray out;
    qsizetype firstData = -1;
    for (const QByteArray &piece : pieces) {
        qsizetype start = 0;
        quint32 size = 0;
        if (!FindWaveData(piece, start, size))
            continue;
        if (firstData < 0) {
            out = piece;
            firstData = start;
        } else {
            out += piece.mid(start, qsizetype(size));
        }
    }
    if (firstData < 0 || out.size() < 12)
        return {};
    // The length at offset 4 counts all but the first 8 bytes, and the data length stands in the 4
    // bytes before the data. Two pieces with 44-byte headers and 1000 and 500 data bytes give 1544
    // bytes, with lengths 1536 and 1500.
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    qToLittleEndian<quint32>(quint32(out.size() - firstData), out.data() + firstData - 4);
    return out;
}

// For example "dl1abc/p" gives D, L, 1, A, B, C, Stroke, P.
QStringList TTKSound::PieceNames(const QString &text)
{
    QStringList names;
    for (const QChar c : text.toUpper().left(255)) {
        if (c == u'-' || c == u'_')
            names << QStringLiteral("Hyphen");
        else if (c == u'.')
            names << QStringLiteral("Point");
        else if (c == u'/')
            names << QStringLiteral("Stroke");
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            names << QString(c);
        // anything else from the network names no file
    }
    return names;
}

// PieceNames yields only fixed words, letters and digits, so no path can come in through the text.
// A character whose file is missing is left out and the others are still spoken.
QByteArray TTKSound::CreateSoundFile(const QString &text) const
{
    QList<QByteArray> pieces;
    for (const QString &name : PieceNames(text)) {
        const QString path = settings().SoundPath + name + QStringLiteral(".wav");
        if (QFileInfo::exists(path))
            pieces.append(readFile(path));
    }
    return JoinWaves(pieces);
}

QByteArray TTKSound::LoadSoundFile(const QString &name, TSoundName from) const
{
    if (const QString path = fileInSoundFolder(name); !path.isEmpty())
        return readFile(path);
    // A wave file the operator chose with the settings' file dialog is named by its full path.
    QString given = name.trimmed();
    if (from != TSoundName::Operator || !QDir::isAbsolutePath(given))
        return {};
    if (!given.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        given += QStringLiteral(".wav");
    return QFileInfo(given).isFile() ? readFile(given) : QByteArray();
}

// Entries and sounds grow in step, even when the wave is empty; beyond MaxEntries a piece is
// dropped silently.
void TTKSound::AddTKString(const QString &text)
{
    if (m_entries.size() >= MaxEntries)
        return;
    m_entries << QStringLiteral("S=") + text;
    m_sounds << CreateSoundFile(text);
}

void TTKSound::AddTKFile(const QString &name, TSoundName from)
{
    if (m_entries.size() >= MaxEntries)
        return;
    m_entries << QStringLiteral("F=") + name;
    m_sounds << LoadSoundFile(name, from);
}

void TTKSound::PlaySoundSequence()
{
    for (const QByteArray &wave : std::as_const(m_sounds))
        if (!wave.isEmpty())
            queue().Enqueue(wave);
    m_entries.clear();
    m_sounds.clear();
}

void TTKSound::PlayTKString(const QString &text)
{
    AddTKString(text);
    PlaySoundSequence();
}

void TTKSound::PlayTKFile(const QString &name)
{
    AddTKFile(name);
    PlaySoundSequence();
}

TTKSound &GetSound()
{
    if (!sound())
        sound() = std::make_unique<TTKSound>();
    return *sound();
}

// Drops the pieces not yet played along with the object, so a reference from GetSound must not be
// kept across this call.
void ResetSound()
{
    sound().reset();
    queue().Clear();
}

void PlaySpotSound(TPkLine &line)
{
    if (line.SoundPlayed)
        return;
    // Marked before anything is decided, so a spot that stays silent now is not announced later
    // under changed settings.
    line.SoundPlayed = true;
    const TDXSoundSettings &s = settings();
    // 4 matches no class, so a missing status list or one with only 0 and 4 picks none. Statuses
    // 0, 3, 2 give 2, the needed class.
    int best = 4;
    if (line.StatusList)
        for (const TSpotStatus &st : *line.StatusList)
            if (st.Status > 0 && st.Status < best)
                best = st.Status;
    QString flags = QStringLiteral("00000");
    QString classFile;
    // Only the class of the best status is tried; when its flags hold no "1", no lower class steps
    // in.
    if (hasOne(s.NewFlags) && best == 1) {
        flags = s.NewFlags;
        classFile = s.NewFile;
    } else if (hasOne(s.NeededFlags) && best == 2) {
        flags = s.NeededFlags;
        classFile = s.NeededFile;
    } else if (hasOne(s.WorkedFlags) && best == 3) {
        flags = s.WorkedFlags;
        classFile = s.WorkedFile;
    }
    flags = flags.leftJustified(5, u'0');
    bool playAll = false;
    // The first three flags for all spots are added to the class's own, the fourth plays AllFile
    // besides the class file. Class "00010" with all "10100" gives "10110": class file, band,
    // call.
    if (hasOne(s.AllFlags)) {
        for (int i = 0; i < 3; ++i)
            if (s.AllFlags.mid(i, 1) == QLatin1String("1"))
                flags[i] = u'1';
        playAll = s.AllFlags.mid(3, 1) == QLatin1String("1");
    }
    if (!hasOne(flags) && !playAll)
        return;
    TTKSound &snd = GetSound();
    if (playAll)
        snd.AddTKFile(s.AllFile);
    if (flags[3] == u'1')
        snd.AddTKFile(classFile);
    if (flags[1] == u'1') {
        snd.AddTKFile(QStringLiteral("DXCC"));
        snd.AddTKString(line.DXCC);
    }
    if (flags[2] == u'1') {
        snd.AddTKFile(QStringLiteral("Band"));
        QString band;
        // A failed band lookup costs only the band's name; the rest of the announcement still
        // plays.
        try {
            if (DBFormExists())
                band = GetBandList().NameOfID(line.BandID);
        } catch (const std::exception &e) {
            qCWarning(lcCluster) << "band name:" << e.what();
        }
        snd.AddTKFile(band, TSoundName::SpotText);
    }
    if (flags[0] == u'1') {
        snd.AddTKFile(QStringLiteral("CALL"));
        snd.AddTKString(line.GetDXCall());
    }
    snd.PlaySoundSequence();
}
