// Builds the delivered spoken pieces of the spot announcements, one wave file per piece, with a
// speech synthesiser:
//   tnk_soundgen <espeak-ng program> <out folder>
// The pieces: the letters and digits of a call, "Hyphen", "Point", "Stroke", the words "DXCC",
// "Band" and "CALL", and the name of every band a new log holds.
#include "core/db/adif_enumerations.h"
#include "platform/sound/sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Piece {
    QString name;   // the file's name without ".wav"
    QString spoken; // what the synthesiser says
};

// "160m" -> "160 meters", "2.5mm" -> "2.5 millimeters": a band said as an operator says it.
QString spokenBand(const QString &band)
{
    static const QRegularExpression metric(QStringLiteral("^(\\d+(?:\\.\\d+)?)(m|cm|mm)$"));
    const QRegularExpressionMatch m = metric.match(band);
    if (m.hasMatch()) {
        const QString unit = m.captured(2) == QLatin1String("m")    ? QStringLiteral("meters")
                             : m.captured(2) == QLatin1String("cm") ? QStringLiteral("centimeters")
                                                                    : QStringLiteral("millimeters");
        return m.captured(1) + u' ' + unit;
    }
    if (band == QLatin1String("submm"))
        return QStringLiteral("sub millimeter");
    return band;
}

QList<Piece> pieces()
{
    QList<Piece> all;
    for (char c = 'A'; c <= 'Z'; ++c)
        all.append({QString(QLatin1Char(c)), QString(QLatin1Char(c))});
    for (char c = '0'; c <= '9'; ++c)
        all.append({QString(QLatin1Char(c)), QString(QLatin1Char(c))});
    all.append({QStringLiteral("Hyphen"), QStringLiteral("hyphen")});
    all.append({QStringLiteral("Point"), QStringLiteral("point")});
    all.append({QStringLiteral("Stroke"), QStringLiteral("stroke")});
    all.append({QStringLiteral("DXCC"), QStringLiteral("D X C C")});
    all.append({QStringLiteral("Band"), QStringLiteral("band")});
    all.append({QStringLiteral("CALL"), QStringLiteral("call")});
    for (const TDeliveredRange &band : DeliveredBands()) {
        const QString name = QLatin1String(band.Name);
        all.append({name, spokenBand(name)});
    }
    return all;
}

// A 16-bit mono wave of the samples.
QByteArray waveOf(const QByteArray &samples, int rate)
{
    QByteArray w(44, '\0');
    char *h = w.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + samples.size()), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(1, h + 22); // mono
    qToLittleEndian<quint32>(quint32(rate), h + 24);
    qToLittleEndian<quint32>(quint32(rate * 2), h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(samples.size()), h + 40);
    return w + samples;
}

// The synthesiser pads each word with silence; pieces joined into a call are spelled briskly only
// without it. A short lead-in and lead-out stay.
QByteArray trimmed(const tnk::sound::TWave &wave)
{
    const auto *s = reinterpret_cast<const qint16 *>(wave.Samples.constData());
    const qsizetype n = wave.Samples.size() / 2;
    constexpr int kQuiet = 300;
    qsizetype first = 0, last = n;
    while (first < n && std::abs(int(qFromLittleEndian(s[first]))) < kQuiet)
        ++first;
    while (last > first && std::abs(int(qFromLittleEndian(s[last - 1]))) < kQuiet)
        --last;
    first = std::max<qsizetype>(0, first - wave.SampleRate / 50);    // 20 ms
    last = std::min<qsizetype>(n, last + wave.SampleRate * 6 / 100); // 60 ms
    return wave.Samples.mid(first * 2, (last - first) * 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tnk_soundgen <espeak-ng> <out folder>\n");
        return 2;
    }
    const QString speaker = args[1];
    const QDir out(args[2]);
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "%s: cannot make the folder\n", qPrintable(out.path()));
        return 1;
    }
    const QString spoken = out.filePath(QStringLiteral(".spoken.wav"));
    for (const Piece &piece : pieces()) {
        QProcess speak;
        speak.start(speaker, {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-s"),
                              QStringLiteral("150"), QStringLiteral("-w"), spoken, piece.spoken});
        if (!speak.waitForFinished(60000) || speak.exitStatus() != QProcess::NormalExit ||
            speak.exitCode() != 0) {
            std::fprintf(
                stderr, "%s \"%s\": %s\n", qPrintable(speaker), qPrintable(piece.spoken),
                qPrintable(speak.errorString() + QString::fromLocal8Bit(speak.readAllStandardError())));
            return 1;
        }
        QFile in(spoken);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(spoken), qPrintable(in.errorString()));
            return 1;
        }
        const tnk::sound::TWave wave = tnk::sound::ReadWave(in.readAll());
        in.close();
        if (!wave.Error.isEmpty() || wave.Channels != 1 || wave.BytesPerSample != 2 || wave.Float) {
            std::fprintf(stderr, "\"%s\": not a 16-bit mono wave (%s)\n", qPrintable(piece.spoken),
                         qPrintable(wave.Error));
            return 1;
        }
        const QByteArray samples = trimmed(wave);
        if (samples.isEmpty()) {
            std::fprintf(stderr, "\"%s\": silence\n", qPrintable(piece.spoken));
            return 1;
        }
        QFile file(out.filePath(piece.name + QStringLiteral(".wav")));
        if (!file.open(QIODevice::WriteOnly) || file.write(waveOf(samples, wave.SampleRate)) < 0) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    QFile::remove(spoken);
    return 0;
}
