#include "map/prop_coefficients.h"

#include <QFile>

#include <cmath>

namespace {

constexpr int kCoefficientLines = 155;

// The stream reader: a line index and a word index over blank-separated words.
class TWordStream {
public:
    explicit TWordStream(const QStringList &lines, int first = 0) : m_lines(lines), m_line(first) {}

    QString next()
    {
        while (m_line < m_lines.size()) {
            if (m_words.isEmpty() && m_word == 0)
                m_words = m_lines[m_line].split(u' ', Qt::SkipEmptyParts);
            if (m_word < m_words.size())
                return m_words[m_word++].left(20);
            ++m_line;
            m_word = 0;
            m_words.clear();
        }
        return QString();
    }
    int nextInt() { return next().toInt(); }
    double nextReal() { return next().toDouble(); }
    int line() const { return m_line; }

private:
    const QStringList &m_lines;
    int m_line;
    int m_word = 0;
    QStringList m_words;
};

} // namespace

QStringList PropCoefficientLines()
{
    QFile file(QStringLiteral(":/map/prop_coefficients.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n');
}

int ParsePropCoefficients(const QStringList &lines, TPropTables &t)
{
    TWordStream s(lines);
    for (int band = 1; band <= 4; ++band)
        for (int level = 1; level <= 2; ++level)
            for (int season = 1; season <= 4; ++season)
                for (int hour = 1; hour <= 24; ++hour)
                    t.A[hour][season][level][band] = s.nextInt();
    for (int level = 1; level <= 2; ++level)
        for (int season = 1; season <= 4; ++season)
            t.P[season][level] = s.nextInt();
    for (int level = 1; level <= 2; ++level)
        for (int band = 1; band <= 10; ++band)
            for (int month = 1; month <= 12; ++month)
                t.C3[month][band][level] = s.nextInt();
    for (int anchor = 1; anchor <= 2; ++anchor)
        for (int level = 1; level <= 2; ++level)
            for (int hour = 1; hour <= 24; ++hour)
                t.D4[hour][level][anchor] = s.nextInt();
    for (int anchor = 1; anchor <= 2; ++anchor)
        for (int band = 1; band <= 10; ++band)
            t.E5[band][anchor] = s.nextInt();
    for (int group = 1; group <= 3; ++group)
        for (int kind = 1; kind <= 3; ++kind)
            for (int block = 1; block <= 4; ++block)
                t.F6[block][kind][group] = s.nextInt();
    for (int column = 1; column <= 2; ++column)
        for (int step = 1; step <= 26; ++step)
            t.G7[step][column] = s.nextInt();
    for (int step = 1; step <= 26; ++step)
        t.B8[step] = s.nextInt();
    for (int i = 1; i <= 4; ++i)
        t.T9a[i] = s.nextReal();
    for (int i = 1; i <= 4; ++i)
        t.T9b[i] = s.nextReal();
    for (int month = 1; month <= 12; ++month)
        t.Decl[month] = s.nextInt();
    return s.line();
}

void ParseNoiseTables(const QStringList &lines, TNoiseTables &n)
{
    TWordStream s(lines, kCoefficientLines);
    for (int block = 1; block <= 3; ++block)
        for (int row = 1; row <= 18; ++row)
            for (int col = 1; col <= 24; ++col)
                n.Grade[block][row][col] = s.nextInt();
    for (int block = 1; block <= 3; ++block)
        for (int grade = 1; grade <= 11; ++grade)
            for (int f = 1; f <= 12; ++f)
                n.Level[block][grade][f] = s.nextInt();
}

namespace {

// v' and whether it was shifted into the positive range
int shifted(int v, bool &wasShifted)
{
    wasShifted = std::trunc(v / 256.0) < 0;
    return wasShifted ? v + 32768 : v;
}

} // namespace

int UnpackHigh(int packed)
{
    bool wasShifted = false;
    const int v = shifted(packed, wasShifted);
    return int(std::trunc(v / 256.0)) + (wasShifted ? 128 : 0);
}

int UnpackLow(int packed)
{
    bool wasShifted = false;
    const int v = shifted(packed, wasShifted);
    return v - 256 * int(std::trunc(v / 256.0));
}
