// The environment file: the map's settings, projection and layers, saved and restored whole.
#include "map/globe_map.h"
#include "map/layer_file.h"
#include "map/map_logging.h"
#include "platform/files/whole_file.h"

#include <QFile>

namespace {

// The name serves both directions: EnvironmentDocument writes this element, and ApplyEnvironment
// looks for it as the root itself or as a child of the root.
const QString kTGlobe = QStringLiteral("TGlobe");

// The projection's settings in the order the file keeps them; each field is one of the three kinds.
struct TProjectionField {
    // Doubles as the attribute name in the file, so renaming it makes the value in files already
    // saved unreadable.
    const char *name;
    // Exactly one of the three member pointers is set in each row. Saving and loading test `real`,
    // then `whole`, and take `flag` without a test, so a row with none set would go through a null
    // member pointer.
    double TGlobeProjection::*real = nullptr;
    int TGlobeProjection::*whole = nullptr;
    bool TGlobeProjection::*flag = nullptr;
};

// Saving and loading both walk this table, so one new row covers both ways. An int row needs one
// nullptr before its member and a bool row two, because the initialisers fill `real`, `whole` and
// `flag` by position.
const TProjectionField kProjectionFields[] = {
    {"ScaleFactor", &TGlobeProjection::ScaleFactor},
    {"CentralMeridian", &TGlobeProjection::CentralMeridian},
    {"CentralParallel", &TGlobeProjection::CentralParallel},
    {"FirstParallel", &TGlobeProjection::FirstParallel},
    {"SecondParallel", &TGlobeProjection::SecondParallel},
    {"MaxLatitude", &TGlobeProjection::MaxLatitude},
    {"MaxLongitude", &TGlobeProjection::MaxLongitude},
    {"MaxZoom", &TGlobeProjection::MaxZoom},
    {"MinLatitude", &TGlobeProjection::MinLatitude},
    {"MinLongitude", &TGlobeProjection::MinLongitude},
    {"MinZoom", &TGlobeProjection::MinZoom},
    {"Spheroid", nullptr, &TGlobeProjection::Spheroid},
    {"XRotation", &TGlobeProjection::XRotation},
    {"YRotation", &TGlobeProjection::YRotation},
    {"ZRotation", &TGlobeProjection::ZRotation},
    {"XOrigin", &TGlobeProjection::XOrigin},
    {"YOrigin", &TGlobeProjection::YOrigin},
    {"XAxisChanges", nullptr, &TGlobeProjection::XAxisChanges},
    {"YAxisChanges", nullptr, &TGlobeProjection::YAxisChanges},
    {"UseMinMaxLimits", nullptr, nullptr, &TGlobeProjection::UseMinMaxLimits},
};

// Adds the list element even when there are no presenters. Each presenter becomes a child named
// after its class, and that name is what loadPresenters needs to create the right object again.
void savePresenters(TEnvElement &parent, const QString &name, const TPresenterList &list)
{
    TEnvElement &e = parent.Add(name);
    for (const auto &p : list) {
        TEnvElement &pe = e.Add(p->ClassName());
        p->SaveToElement(pe);
    }
}

// A null element gives an empty list, so callers can pass the result of Child() unchecked. File
// order is kept, and one unknown class costs only its own entry.
TPresenterList loadPresenters(const TEnvElement *e)
{
    TPresenterList list;
    if (!e)
        return list;
    for (const auto &c : e->Children) {
        auto p = CreatePresenter(c.Name);
        if (!p) {
            qCWarning(lcMap) << "environment names an unknown presenter class" << c.Name;
            continue;
        }
        p->LoadFromElement(c);
        list.push_back(std::move(p));
    }
    return list;
}

} // namespace

// Builds the tree from the live map and writes nothing to disk. Of a layer's objects only the
// source's class and file name go in, not the objects themselves.
TEnvElement TGlobe4::EnvironmentDocument()
{
    TEnvElement root(QStringLiteral("TGlobeEnvironment"));
    // Children is a vector, so a reference got from Add holds only until the same parent gets
    // another child. Each element here is therefore filled completely before its next sibling is
    // added; keep that order when adding elements.
    TEnvElement &g = root.Add(kTGlobe);
    g.Set(QStringLiteral("DataDirectory"), fDataDirectory);
    g.SetColor(QStringLiteral("SurfaceColor"), SurfaceColor);
    g.Set(QStringLiteral("SurfaceTextureName"), SurfaceTextureName);
    g.SetInt(QStringLiteral("MaxTextHeight"), fMaxTextHeight);
    g.SetInt(QStringLiteral("MinTextHeight"), fMinTextHeight);
    g.SetBool(QStringLiteral("DrawQTHLocatorLines"), DrawQTHLocatorLines);
    g.SetBool(QStringLiteral("DrawGeoCoordinates"), DrawGeoCoordinates);
    g.SetBool(QStringLiteral("ShowGrayLine"), ShowGrayLine);
    g.SetBool(QStringLiteral("ShowScale"), ShowScale);
    g.SetColor(QStringLiteral("NightColor"), NightColor);
    g.SetColor(QStringLiteral("GreyLineColor"), GreyLineColor);
    g.SetColor(QStringLiteral("WorkedLineColor"), WorkedLineColor);
    g.SetColor(QStringLiteral("NeededLineColor"), NeededLineColor);
    g.SetColor(QStringLiteral("ConfirmedLineColor"), ConfirmedLineColor);
    g.SetFloat(QStringLiteral("CenterLongitude"), CenterLongitude);
    g.SetFloat(QStringLiteral("CenterLatitude"), CenterLatitude);

    TEnvElement &pe = g.Add(QStringLiteral("Projection"));
    // The pointer that is set picks the format: ScaleFactor goes through SetFloat, Spheroid has no
    // `real` and goes through SetInt, and UseMinMaxLimits has neither and goes through SetBool.
    for (const auto &f : kProjectionFields) {
        const QString name = QLatin1String(f.name);
        if (f.real)
            pe.SetFloat(name, Projection.*f.real);
        else if (f.whole)
            pe.SetInt(name, Projection.*f.whole);
        else
            pe.SetBool(name, Projection.*f.flag);
    }
    // Kept out of the table because the model is reached through accessor functions, not a plain
    // member.
    pe.Set(QStringLiteral("ProjectionModel"), Projection.ProjectionModel());

    TEnvElement &store = g.Add(QStringLiteral("LayerStore"));
    savePresenters(store, QStringLiteral("GlobalPresenters"), fLayers.GlobalPresenters);
    for (const auto &layer : fLayers.Layers) {
        TEnvElement &le = store.Add(QStringLiteral("Layer"));
        le.Set(QStringLiteral("Class"), QStringLiteral("TGlobeLayer"));
        le.Set(QStringLiteral("Name"), layer->Name);
        le.SetBool(QStringLiteral("Animated"), layer->Animated);
        le.SetBool(QStringLiteral("Enabled"), layer->Enabled);
        le.SetBool(QStringLiteral("ShowTitles"), layer->ShowTitles);
        le.SetBool(QStringLiteral("Visible"), layer->Visible);
        le.Set(QStringLiteral("ZoomUnits"), UnitsToStr(layer->ZoomUnits));
        le.SetInt(QStringLiteral("ZoomMin"), layer->ZoomMin);
        le.SetInt(QStringLiteral("ZoomMax"), layer->ZoomMax);
        savePresenters(le, QStringLiteral("Presenters"), layer->Presenters);
        TEnvElement &oe = le.Add(QStringLiteral("Objects"));
        // A layer without a source is written as a memory source with an empty file name, which
        // ApplyEnvironment turns back into an empty memory layer.
        oe.Set(QStringLiteral("Class"),
               layer->Objects ? layer->Objects->ClassName() : QStringLiteral("TGlobeMemoryObjectSource"));
        oe.Set(QStringLiteral("Filename"), layer->Objects ? layer->Objects->Filename : QString());
        oe.SetBool(QStringLiteral("LayerPresenters"), !layer->Presenters.empty());
    }
    return root;
}

// The handler runs after the tree is built and before it becomes text, the last moment at which
// the tree can still be added to. The result and the error text are those of the file write.
bool TGlobe4::SaveEnvironment(const QString &fileName, QString *error)
{
    TEnvElement root = EnvironmentDocument();
    if (OnSaveEnvironment)
        OnSaveEnvironment(root);
    return tnk::files::WriteFileWhole(fileName, WriteEnvDocument(root), error);
}

// Overwrites the map's settings from the tree and adds its layers to those already present; it
// clears no layers, which is why SetEnvironmentFile calls ClearEnvironment beforehand. Without a
// TGlobe element nothing changes.
void TGlobe4::ApplyEnvironment(const TEnvElement &root)
{
    const TEnvElement *g = root.Name.compare(kTGlobe, Qt::CaseInsensitive) == 0 ? &root : root.Child(kTGlobe);
    if (!g)
        return;
    // Stays set until all settings and layers are in and is cleared just before the one redraw
    // request at the end. A return added in between would have to clear it too.
    fLoading = true;
    // A data directory that is already set wins over the one in the file.
    if (fDataDirectory.isEmpty() && g->Has(QStringLiteral("DataDirectory")))
        SetDataDirectory(g->Get(QStringLiteral("DataDirectory")));
    SurfaceColor = g->GetColor(QStringLiteral("SurfaceColor"), SurfaceColor);
    SurfaceTextureName = g->Get(QStringLiteral("SurfaceTextureName"), SurfaceTextureName);
    fMaxTextHeight = int(g->GetInt(QStringLiteral("MaxTextHeight"), fMaxTextHeight));
    fMinTextHeight = int(g->GetInt(QStringLiteral("MinTextHeight"), fMinTextHeight));
    // These four flags and the centre below fall back to off and 0 when the attribute is missing,
    // whereas the colours, the texture and the text heights keep their current values.
    DrawQTHLocatorLines = g->GetBool(QStringLiteral("DrawQTHLocatorLines"), false);
    DrawGeoCoordinates = g->GetBool(QStringLiteral("DrawGeoCoordinates"), false);
    ShowGrayLine = g->GetBool(QStringLiteral("ShowGrayLine"), false);
    ShowScale = g->GetBool(QStringLiteral("ShowScale"), false);
    NightColor = g->GetColor(QStringLiteral("NightColor"), NightColor);
    GreyLineColor = g->GetColor(QStringLiteral("GreyLineColor"), GreyLineColor);
    WorkedLineColor = g->GetColor(QStringLiteral("WorkedLineColor"), WorkedLineColor);
    NeededLineColor = g->GetColor(QStringLiteral("NeededLineColor"), NeededLineColor);
    ConfirmedLineColor = g->GetColor(QStringLiteral("ConfirmedLineColor"), ConfirmedLineColor);
    CenterLongitude = g->GetFloat(QStringLiteral("CenterLongitude"), 0);
    CenterLatitude = g->GetFloat(QStringLiteral("CenterLatitude"), 0);

    if (const TEnvElement *pe = g->Child(QStringLiteral("Projection"))) {
        TGlobeProjection &p = Projection;
        // The model is set before the fields so that the numbers in the file are written last and
        // stand, whatever the change of model does to them. A field missing from the file keeps
        // the value it has after this call.
        p.SetProjectionModel(pe->Get(QStringLiteral("ProjectionModel"), p.ProjectionModel()));
        for (const auto &f : kProjectionFields) {
            const QString name = QLatin1String(f.name);
            if (f.real)
                p.*f.real = pe->GetFloat(name, p.*f.real);
            else if (f.whole)
                p.*f.whole = int(pe->GetInt(name, p.*f.whole));
            else
                p.*f.flag = pe->GetBool(name, p.*f.flag);
        }
    }

    if (const TEnvElement *store = g->Child(QStringLiteral("LayerStore"))) {
        // Replaces the whole list, so a store without this element leaves no global presenters.
        fLayers.GlobalPresenters = loadPresenters(store->Child(QStringLiteral("GlobalPresenters")));
        for (const auto &le : store->Children) {
            // The store also holds the GlobalPresenters element, which must not be taken for a
            // layer.
            if (le.Name.compare(QStringLiteral("Layer"), Qt::CaseInsensitive) != 0)
                continue;
            const TEnvElement *oe = le.Child(QStringLiteral("Objects"));
            const QString file = oe ? oe->Get(QStringLiteral("Filename")) : QString();
            // Stays negative both when no file is named and when the named file gives no layer.
            // Either way a layer is created below, so its saved name, zoom range and presenters
            // survive a lost file; only the second case is worth a warning.
            int index = -1;
            if (!file.isEmpty())
                index = AddLayerFromFile(file);
            if (index < 0) {
                auto layer = std::make_unique<TGlobeLayer>();
                layer->SetSource(std::make_unique<TGlobeMemoryObjectSource>());
                if (!file.isEmpty())
                    qCWarning(lcMap) << "layer file" << file << "of the environment is missing";
                index = AddLayer(std::move(layer));
            }
            TGlobeLayer &layer = *fLayers.Layer(index);
            // From here on the environment overrides what the layer file brought along; an
            // attribute that is missing leaves the layer's own value.
            layer.Name = le.Get(QStringLiteral("Name"), layer.Name);
            layer.Animated = le.GetBool(QStringLiteral("Animated"), layer.Animated);
            layer.Enabled = le.GetBool(QStringLiteral("Enabled"), layer.Enabled);
            layer.ShowTitles = le.GetBool(QStringLiteral("ShowTitles"), layer.ShowTitles);
            layer.Visible = le.GetBool(QStringLiteral("Visible"), layer.Visible);
            // A unit text that StrToUnits rejects by throwing leaves ZoomUnits as it was, and the
            // rest of the environment still loads.
            try {
                if (le.Has(QStringLiteral("ZoomUnits")))
                    layer.ZoomUnits = StrToUnits(le.Get(QStringLiteral("ZoomUnits")));
            } catch (const std::runtime_error &e) {
                qCWarning(lcMap) << e.what();
            }
            layer.ZoomMin = qint32(le.GetInt(QStringLiteral("ZoomMin"), layer.ZoomMin));
            layer.ZoomMax = qint32(le.GetInt(QStringLiteral("ZoomMax"), layer.ZoomMax));
            // the saved presenters are the operator's: they replace the file's of the same ID
            for (auto &p : loadPresenters(le.Child(QStringLiteral("Presenters"))))
                ReplacePresenter(layer.Presenters, std::move(p));
        }
    }
    fLoading = false;
    RequestRedraw();
}

bool TGlobe4::SetEnvironmentFile(const QString &fileName, QString *error)
{
    // Runs before the file is even opened, so the old environment is given up on a false return as
    // well.
    ClearEnvironment();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Collects the reason for refusal from both the size check and the reader; empty means
    // success, which is why the reader's own result is not looked at. The limit is 4 << 20 =
    // 4194304 bytes: a file of exactly that size is read, one byte more is refused as "larger than
    // 4 MB".
    QString why;
    TEnvElement root;
    // the size is checked before anything is read
    if (file.size() > kMaxEnvFileSize)
        why = QStringLiteral("larger than %1 MB").arg(kMaxEnvFileSize >> 20);
    else
        ReadEnvDocument(file.readAll(), root, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: not a map environment file (%2)").arg(fileName, why);
        return false;
    }
    ApplyEnvironment(root);
    // Recorded only after the tree has been applied, so a file that was refused never becomes the
    // current one. The handler comes last and finds the settings and layers in place.
    EnvironmentFile = fileName;
    if (OnLoadEnvironment)
        OnLoadEnvironment(root);
    return true;
}
