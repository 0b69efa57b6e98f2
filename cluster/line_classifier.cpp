#include "cluster/line_classifier.h"

#include "cluster/line_codes.h"
#include "cluster/logging.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/seams/map_seam.h"

#include <QLocale>
#include <QStringList>

#include <memory>

namespace {

const QString kDXDe = QStringLiteral("DX DE");

// Words separated by blanks, as many as asked for.
QStringList firstWords(const QString &text, int n)
{
    QStringList words;
    qsizetype i = 0;
    while (words.size() < n) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        if (i >= text.size())
            break;
        const qsizetype from = i;
        while (i < text.size() && text[i] != u' ')
            ++i;
        words << text.mid(from, i - from);
    }
    while (words.size() < n)
        words << QString();
    return words;
}

bool digitsAndDots(const QString &word)
{
    for (const QChar c : word)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return false;
    return true;
}

} // namespace

bool TTelnetLineClassifier::ConvertSpotListReply(const QString &line, QString &converted)
{
    const QString t = line.trimmed().left(TPKList::kMaxText);
    const QStringList w = firstWords(t, 4);
    const qsizetype lastLt = t.lastIndexOf(u'<');
    const QString tail = lastLt >= 0 ? t.mid(lastLt) : t;
    if (!digitsAndDots(w[0]) || w[3].isEmpty() || !w[3].endsWith(u'Z') || !tail.startsWith(u'<'))
        return false;
    const qsizetype commentFrom = t.indexOf(w[3]) + w[3].size();
    const QString comment = lastLt > commentFrom ? t.mid(commentFrom, lastLt - commentFrom) : QString();
    QString spotter = tail;
    spotter.remove(u'<').remove(u'>');
    converted = PadRight(spotter, 15) + PadRight(w[0], 10) + PadRight(w[1], 13) + w[2] + QLatin1Char(';') +
                comment + QLatin1Char(' ') + w[3].chopped(1);
    return true;
}

qint64 TTelnetLineClassifier::SolarFluxOf(const QString &u)
{
    qsizetype at = u.indexOf(QLatin1String("I="));
    if (at < 0)
        at = u.indexOf(QLatin1String("SF"));
    if (at < 0)
        return 0;
    const qsizetype eq = u.indexOf(u'=', at);
    if (eq < 0)
        return 0;
    qint64 value = 0;
    int digits = 0;
    for (qsizetype i = eq + 1; i < u.size(); ++i) {
        const QChar c = u[i];
        if (c >= u'0' && c <= u'9') {
            // a flux has three digits; a run longer than nine is noise and is not let overflow
            if (++digits <= 9)
                value = value * 10 + (c.unicode() - u'0');
        } else if (c == u' ' && digits > 0) {
            break;
        }
    }
    return value;
}

void TTelnetLineClassifier::storeSpot(QString &line, bool fromDXDe)
{
    const qsizetype dxde = fromDXDe ? line.indexOf(kDXDe, 0, Qt::CaseInsensitive) : -1;
    const QString whole = dxde >= 0 ? line.mid(dxde) : QString();
    const QString spot = (dxde >= 0 ? line.mid(dxde + kDXDe.size()) : line).trimmed();
    line = spot;
    if (spot.isEmpty())
        return;
    if (ClusterLog)
        ClusterLog(spot);
    TPKList *list = GetPKList(m_ini);
    if (list && dxde >= 0) {
        // through the list's splitter: it drops the bells and parts spots that came in one line
        const std::vector<TPkLine *> stored = list->ProcessLinesApart(whole);
        if (!stored.empty()) {
            QStringList shown;
            for (const TPkLine *s : stored)
                shown << s->GetDisplayText();
            line = shown.join(u'\n');
            return;
        }
    }
    auto spotLine = std::make_unique<TPkLine>(0, spot);
    line = spotLine->GetDisplayText();
    if (list)
        list->AddLine(std::move(spotLine));
}

void TTelnetLineClassifier::takeSolarFlux(const QString &upper)
{
    const qint64 flux = SolarFluxOf(upper);
    if (flux <= 0)
        return;
    const int ssn = MapSeam().FluxToSSN(double(flux));
    TTNKINI &ini = m_ini;
    const QString section = QStringLiteral("Propagation");
    ini.WriteFloat(section, QStringLiteral("SunSpotNumbers"), ssn);
    ini.WriteString(section, QStringLiteral("SunSpotUpdateTime"),
                    QLocale().toString(CurrentDateTime(), QLocale::ShortFormat));
    MapSeam().SetPropagationSunSpotNumber(ssn);
}

int TTelnetLineClassifier::ClassifyLine(QString &line, int code)
{
    const QString u = line.toUpper();
    bool forecastLine = false;
    if (code == LineCode::Unclassified) {
        code = LineCode::Status;
        const QString own = OwnCall().trimmed().toUpper();
        // without an own call no line is taken as the own station's
        const bool ownFirst = !own.isEmpty() && u.startsWith(own);
        const bool hasWWV = u.contains(QLatin1String("WWV"));
        QString converted;
        if (u.contains(QLatin1String("DX DE "))) {
            code = LineCode::DXSpot;
        } else if (u.contains(QLatin1String("TO ALL ")) || u.startsWith(QLatin1String("ALL ")) ||
                   (u.indexOf(QLatin1String("ALL ")) > 0 && u.contains(QLatin1String("> ALL "))) ||
                   u.contains(QLatin1String("Z  DE "))) {
            code = LineCode::Announcement;
            if (u.endsWith(QLatin1String(">:")))
                ToAllContinued = true;
        } else if (u.startsWith(QLatin1String("WWV")) || (!hasWWV && u.startsWith(QLatin1String("WCY")))) {
            code = LineCode::WWVLine;
        } else if (!hasWWV && !u.contains(QLatin1String("WCY")) && ForecastSeen &&
                   u.contains(QLatin1String("R="))) {
            code = LineCode::WWVLine;
            forecastLine = true;
        } else if (!ownFirst) {
            if (ConvertSpotListReply(line, converted)) {
                line = converted;
                code = LineCode::DXSpot;
            }
        } else if (u.contains(QLatin1String("DE")) && !u.contains(u'>') && u.contains(u':')) {
            code = LineCode::TalkToMe;
        }
    }
    ForecastSeen = u.contains(QLatin1String("FORECAST"));
    switch (code) {
    case LineCode::DXSpot:
    case LineCode::ServiceSpot:
        storeSpot(line, u.contains(kDXDe));
        break;
    case LineCode::SolarReport:
    case LineCode::WWVLine:
        if (ClusterLog)
            ClusterLog(line);
        if (!forecastLine)
            takeSolarFlux(u);
        break;
    default:
        break;
    }
    if (ToAllContinued && code == LineCode::Status) {
        ToAllContinued = false;
        code = LineCode::Announcement;
    }
    return code;
}
