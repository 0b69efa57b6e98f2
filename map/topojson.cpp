/*
 * Reads the polygons of one named collection in a TopoJSON text into closed map objects titled by
 * their name property. The arcs are decoded first into a table of point chains, because the
 * geometries hold only indexes into it. Each ring is then joined from its arcs and becomes one
 * chain of its country's object. Malformed input ends the read with false and a message, while
 * geometries of other types are passed over.
 */
#include "map/topojson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Finished objects are appended to those already in the vector, and a failure in a later geometry
// leaves the earlier ones there.
bool ReadTopoJsonCountries(const QByteArray &json, const QString &collection, qint32 presenterID,
                           std::vector<std::unique_ptr<TGeoDataObject>> &objects, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject())
        return fail(error, parseError.errorString());
    const QJsonObject top = doc.object();
    const QJsonObject transform = top.value(QStringLiteral("transform")).toObject();
    const QJsonArray scale = transform.value(QStringLiteral("scale")).toArray();
    const QJsonArray translate = transform.value(QStringLiteral("translate")).toArray();
    // Without a complete transform the coordinates are taken as plain degrees, not as deltas.
    const bool quantized = scale.size() == 2 && translate.size() == 2;

    // every arc decoded once: running sums of the deltas, then scale and translate
    std::vector<TGlobeChain> arcs;
    for (const QJsonValue &arcValue : top.value(QStringLiteral("arcs")).toArray()) {
        TGlobeChain arc;
        // The sums start again at 0 for each arc, as the first point of an arc is absolute.
        double x = 0, y = 0;
        for (const QJsonValue &pv : arcValue.toArray()) {
            const QJsonArray p = pv.toArray();
            if (p.size() < 2)
                return fail(error, QStringLiteral("an arc point without two coordinates"));
            if (quantized) {
                // With scale 0.5 and translate -180, the x values 10 and 4 add up to 10 and 14 and
                // give -175 and -173 degrees.
                x += p[0].toDouble();
                y += p[1].toDouble();
                arc.push_back(PointFromDegrees(x * scale[0].toDouble() + translate[0].toDouble(),
                                               y * scale[1].toDouble() + translate[1].toDouble()));
            } else {
                arc.push_back(PointFromDegrees(p[0].toDouble(), p[1].toDouble()));
            }
        }
        arcs.push_back(std::move(arc));
    }

    const auto ring = [&](const QJsonArray &indexes, TGlobeChain &out) {
        for (const QJsonValue &iv : indexes) {
            const int i = iv.toInt();
            // a negative index ~i runs arc i backwards
            const int arcIndex = i >= 0 ? i : ~i;
            // The complement maps -1 to arc 0 and -3 to arc 2, so backward references meet the
            // same upper bound.
            if (arcIndex < 0 || size_t(arcIndex) >= arcs.size())
                return false;
            // A copy, because a border arc may also serve the neighbour in the other direction and
            // must stay as decoded.
            TGlobeChain arc = arcs[size_t(arcIndex)];
            if (i < 0)
                std::reverse(arc.begin(), arc.end());
            // joined arcs share their end points
            const size_t skip = out.empty() ? 0 : 1;
            // Leaves out the first point of each arc after the first, which would otherwise stand
            // twice in the ring; the minimum keeps the start within an empty arc.
            out.insert(out.end(), arc.begin() + qsizetype(std::min(skip, arc.size())), arc.end());
        }
        return true;
    };

    const QJsonObject col = top.value(QStringLiteral("objects")).toObject().value(collection).toObject();
    // A missing collection and one without members look the same here.
    if (col.isEmpty())
        return fail(error, QStringLiteral("no object collection \"%1\"").arg(collection));
    for (const QJsonValue &gv : col.value(QStringLiteral("geometries")).toArray()) {
        const QJsonObject g = gv.toObject();
        const QString type = g.value(QStringLiteral("type")).toString();
        // A Polygon is wrapped as a list of one, so both types run through the same loops of
        // polygons and rings.
        QJsonArray polygons;
        if (type == u"Polygon")
            polygons.append(g.value(QStringLiteral("arcs")));
        else if (type == u"MultiPolygon")
            polygons = g.value(QStringLiteral("arcs")).toArray();
        else
            continue;
        auto object = std::make_unique<TGeoDataObject>();
        object->Title =
            g.value(QStringLiteral("properties")).toObject().value(QStringLiteral("name")).toString();
        object->PresenterID = presenterID;
        object->Closed = true;
        // Rings of all polygons land in the one object, holes as chains like the outlines.
        for (const QJsonValue &pv : polygons)
            for (const QJsonValue &rv : pv.toArray()) {
                TGlobeChain chain;
                if (!ring(rv.toArray(), chain))
                    return fail(error,
                                QStringLiteral("an arc index out of range in \"%1\"").arg(object->Title));
                if (!chain.empty())
                    object->Chains.push_back(std::move(chain));
            }
        objects.push_back(std::move(object));
    }
    return true;
}
