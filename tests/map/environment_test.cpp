/*
 * Checks that a map's settings survive being written to an environment file and read back. The
 * main path fills one TGlobe4, saves it into a temporary folder, inspects the document through
 * ReadEnvDocument and loads it into a second map, so that the compared values can come only from
 * the file. Further tests reopen layer files named in the environment, read a hand-written older
 * file, load a missing file and pin the exact text layout of the writer. Handlers on the map take
 * part in saving and loading with elements of their own.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/layer_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Returns the names in stored order, so that a test can compare the sequence and not just the
// presence of attributes.
QStringList attributeNames(const TEnvElement &e)
{
    QStringList names;
    for (const auto &a : e.Attributes)
        names << a.first;
    return names;
}

} // namespace

TEST(Environment, RoundTripKeepsEverySettingInOrder)
{
    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
    map.SurfaceColor = 0x123456;
    map.SurfaceTextureName = QStringLiteral("earth.bmp");
    map.SetMaxTextHeight(30);
    map.SetMinTextHeight(4);
    map.DrawQTHLocatorLines = true;
    map.ShowScale = true;
    map.NightColor = 0x400000;
    map.GreyLineColor = 0x808080;
    // Colours hold red in the low byte: 0x0000FF is saved as clRed, as checked below, and 0xFF0000
    // is blue.
    map.WorkedLineColor = 0x0000FF;
    map.NeededLineColor = 0x00FF00;
    map.ConfirmedLineColor = 0xFF0000;
    map.CenterLongitude = 10.25;
    map.CenterLatitude = -33.5;
    map.Projection.SetProjectionModel(QStringLiteral("TMercatorPrj"));
    // Very small and long fractions show whether the text form keeps enough digits to give the
    // same double again.
    map.Projection.ScaleFactor = 5.71420148359068E-7;
    map.Projection.XRotation = 23.5;
    map.Projection.YRotation = -0.253909444444444;
    map.Projection.XOrigin = 372;
    map.Projection.YOrigin = 263;
    auto global = std::make_unique<TTNKDXAnnouncePresenter>();
    global->PresenterID = 9;
    global->LinePen = {0x00FFFF, 2, 3, TGlobeUnitTypes::Kilometer};
    global->LineBrush = {0x0000FF, 0x0000FF, 1};
    // The store takes ownership here, and global is null afterwards. This list is separate from
    // the presenters of a single layer.
    map.LayerStore().GlobalPresenters.push_back(std::move(global));
    auto layer = std::make_unique<TGlobeLayer>();
    // Quote, ampersand and angle brackets have a meaning in the markup, so the name survives only
    // if the writer escapes them and the reader undoes it.
    layer->Name = QStringLiteral("A \"&\" <B>");
    layer->ShowTitles = true;
    layer->ZoomUnits = TGlobeUnitTypes::tnk2;
    layer->ZoomMin = 3;
    layer->ZoomMax = 900;
    layer->SetSource(std::make_unique<TGlobeMemoryObjectSource>());
    map.LayerStore().Add(std::move(layer));
    bool saved = false;
    // The handler runs during saving and adds an element beside TGlobe under the same root. It
    // captures a local by reference, so it must not be called after the test body ends.
    map.OnSaveEnvironment = [&](TEnvElement &root) {
        root.Add(QStringLiteral("TNKWorldMap")).Set(QStringLiteral("Style"), QStringLiteral("1"));
        saved = true;
    };
    const QString file = home.file(QStringLiteral("map.env"));
    ASSERT_TRUE(map.SaveEnvironment(file));
    EXPECT_TRUE(saved);

    TEnvElement root;
    ASSERT_TRUE(ReadEnvDocument(home.readFile(QStringLiteral("map.env")), root));
    const TEnvElement *g = root.Child(QStringLiteral("TGlobe"));
    // The pointer is used right below, so a missing element has to end the test here.
    ASSERT_TRUE(g);
    // The order is part of the file format. Settings left at their defaults, such as ShowGrayLine,
    // are written as well.
    EXPECT_EQ(attributeNames(*g),
              QStringList({"DataDirectory", "SurfaceColor", "SurfaceTextureName", "MaxTextHeight",
                           "MinTextHeight", "DrawQTHLocatorLines", "DrawGeoCoordinates", "ShowGrayLine",
                           "ShowScale", "NightColor", "GreyLineColor", "WorkedLineColor", "NeededLineColor",
                           "ConfirmedLineColor", "CenterLongitude", "CenterLatitude"}));
    EXPECT_EQ(g->Get(QStringLiteral("WorkedLineColor")), QStringLiteral("clRed"));
    // A colour without a name is written as eight hex digits after a dollar sign, while red above
    // gets its name.
    EXPECT_EQ(g->Get(QStringLiteral("SurfaceColor")), QStringLiteral("$00123456"));
    EXPECT_EQ(g->Get(QStringLiteral("ShowScale")), QStringLiteral("T"));
    EXPECT_TRUE(root.Child(QStringLiteral("TNKWorldMap")));

    TGlobe4 back{ProgramValues()};
    bool loaded = false;
    // Child returns a pointer, so loaded becomes true only if the element added by the save
    // handler is found again.
    back.OnLoadEnvironment = [&](const TEnvElement &r) { loaded = r.Child(QStringLiteral("TNKWorldMap")); };
    ASSERT_TRUE(back.SetEnvironmentFile(file));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(back.EnvironmentFile, file);
    EXPECT_EQ(back.SurfaceColor, 0x123456u);
    EXPECT_EQ(back.SurfaceTextureName, QStringLiteral("earth.bmp"));
    EXPECT_EQ(back.MaxTextHeight(), 30);
    EXPECT_EQ(back.MinTextHeight(), 4);
    EXPECT_TRUE(back.DrawQTHLocatorLines);
    EXPECT_FALSE(back.DrawGeoCoordinates);
    EXPECT_TRUE(back.ShowScale);
    EXPECT_EQ(back.NightColor, 0x400000u);
    EXPECT_EQ(back.ConfirmedLineColor, 0xFF0000u);
    EXPECT_DOUBLE_EQ(back.CenterLongitude, 10.25);
    EXPECT_DOUBLE_EQ(back.CenterLatitude, -33.5);
    EXPECT_EQ(back.Projection.ProjectionModel(), QStringLiteral("TMercatorPrj"));
    EXPECT_DOUBLE_EQ(back.Projection.ScaleFactor, 5.71420148359068E-7);
    EXPECT_DOUBLE_EQ(back.Projection.YRotation, -0.253909444444444);
    EXPECT_DOUBLE_EQ(back.Projection.XOrigin, 372);
    // Layer(0) is dereferenced next, so the count must hold first.
    ASSERT_EQ(back.LayerStore().Count(), 1);
    const TGlobeLayer &l = *back.LayerStore().Layer(0);
    EXPECT_EQ(l.Name, QStringLiteral("A \"&\" <B>"));
    EXPECT_TRUE(l.ShowTitles);
    EXPECT_EQ(l.ZoomUnits, TGlobeUnitTypes::tnk2);
    EXPECT_EQ(l.ZoomMin, 3);
    EXPECT_EQ(l.ZoomMax, 900);
    ASSERT_EQ(back.LayerStore().GlobalPresenters.size(), 1u);
    // The store holds base class pointers. The cast shows that the reader created the same
    // presenter class again; it does not take ownership.
    const auto *announce =
        dynamic_cast<TTNKDXAnnouncePresenter *>(back.LayerStore().GlobalPresenters[0].get());
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->PresenterID, 9);
    EXPECT_EQ(announce->LinePen, (TGlobePen{0x00FFFF, 2, 3, TGlobeUnitTypes::Kilometer}));
    EXPECT_EQ(announce->LineBrush, (TGlobeBrush{0x0000FF, 0x0000FF, 1}));
}

TEST(Environment, LayerFilesAreOpenedAgain)
{
    tnk::test::TempHome home;
    TGlobeLayer layer;
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    auto o = std::make_unique<TGeoDataObject>();
    o->Location = PointFromDegrees(5, 5);
    source->Add(std::move(o));
    layer.Objects = std::move(source);
    // An empty file is put in place first, and SaveLayerAsLYR then fills it with the layer.
    home.writeFile(QStringLiteral("Maps/dots.lyr"), "");
    ASSERT_TRUE(SaveLayerAsLYR(layer, home.file(QStringLiteral("Maps/dots.lyr"))));
    TGlobe4 map{ProgramValues()};
    map.ProgramFolder = home.path();
    // The name uses a backslash and other letter case than the file on disk, yet must find
    // Maps/dots.lyr below ProgramFolder. The result is the index of the new layer, 0 for the
    // first.
    ASSERT_EQ(map.AddLayerFromFile(QStringLiteral("Maps\\DOTS.LYR")), 0);
    EXPECT_EQ(map.LayerStore().Layer(0)->Objects->Count(), 1);
    ASSERT_TRUE(map.SaveEnvironment(home.file(QStringLiteral("e.env"))));
    TGlobe4 back{ProgramValues()};
    // The folder must be known before the load, because the layer files are opened while the
    // environment is applied.
    back.ProgramFolder = home.path();
    ASSERT_TRUE(back.SetEnvironmentFile(home.file(QStringLiteral("e.env"))));
    ASSERT_EQ(back.LayerStore().Count(), 1);
    // No name was set on the layer, so it comes from the file name without folder and extension.
    EXPECT_EQ(back.LayerStore().Layer(0)->Name, QStringLiteral("dots"));
    EXPECT_EQ(back.LayerStore().Layer(0)->Objects->Count(), 1);
}

TEST(Environment, ValuesFromOlderFilesAreReadTolerantly)
{
    tnk::test::TempHome home;
    // Booleans other than T and F take the default; a raw "&" stays; the directory set before stays
    home.writeFile(QStringLiteral("old.env"), "<TGlobeEnvironment>\n"
                                              " <TGlobe DataDirectory=\"C:\\Maps\\\" ShowScale=\"1\" "
                                              "DrawGeoCoordinates=\"T\" SurfaceColor=\"clYellow\" "
                                              "SurfaceTextureName=\"Land & Sea\" MinTextHeight=\"7\">\n"
                                              " </TGlobe>\n"
                                              "</TGlobeEnvironment>\n");
    TGlobe4 map{ProgramValues()};
    map.SetDataDirectory(home.path());
    const QString before = map.DataDirectory();
    // Starting from true makes the reset visible: "1" is neither T nor F, so the value ends at the
    // default, false, and does not keep its earlier state.
    map.ShowScale = true;
    ASSERT_TRUE(map.SetEnvironmentFile(home.file(QStringLiteral("old.env"))));
    EXPECT_FALSE(map.ShowScale);
    EXPECT_TRUE(map.DrawGeoCoordinates);
    // Yellow is red plus green, the two low bytes, hence 0x00FFFF.
    EXPECT_EQ(map.SurfaceColor, 0x00FFFFu);
    EXPECT_EQ(map.SurfaceTextureName, QStringLiteral("Land & Sea"));
    EXPECT_EQ(map.MinTextHeight(), 7);
    EXPECT_EQ(map.DataDirectory(), before);
    // an empty directory takes the file's
    TGlobe4 fresh{ProgramValues()};
    QString missing;
    // The handler receives the directory by reference when it does not exist. This one just notes
    // the name and leaves it unchanged, so the map keeps the file's directory.
    fresh.OnDirectoryNotFound = [&](QString &d) { missing = d; };
    ASSERT_TRUE(fresh.SetEnvironmentFile(home.file(QStringLiteral("old.env"))));
    EXPECT_EQ(fresh.DataDirectory(), QStringLiteral("C:\\Maps\\"));
    EXPECT_EQ(missing, fresh.DataDirectory());
}

TEST(Environment, MissingFileLeavesTheMapEmpty)
{
    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
    map.EnvironmentFile = QStringLiteral("before.env");
    // The layer and the file name set above are there to be lost: a failed load returns false but
    // has already emptied the map, so callers cannot count on the old state.
    map.LayerStore().Add(std::make_unique<TGlobeLayer>());
    EXPECT_FALSE(map.SetEnvironmentFile(home.file(QStringLiteral("none.env"))));
    EXPECT_TRUE(map.EnvironmentFile.isEmpty());
    EXPECT_EQ(map.LayerStore().Count(), 0);
}

TEST(Environment, ElementsAreOneALineIndentedBySpace)
{
    TEnvElement root(QStringLiteral("R"));
    TEnvElement &a = root.Add(QStringLiteral("A"));
    a.Set(QStringLiteral("x"), QStringLiteral(" 1 "));
    a.Add(QStringLiteral("B"));
    const QByteArray text = WriteEnvDocument(root);
    // Nesting adds one space per level, an element without children closes itself, and the value "
    // 1 " is written trimmed as "1".
    EXPECT_EQ(text, QByteArray("<R>\n <A x=\"1\">\n  <B/>\n </A>\n</R>\n"));
}
