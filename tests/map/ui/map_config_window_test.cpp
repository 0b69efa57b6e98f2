#include "core/base/dialog_hooks.h"
#include "map/ui/map_config_window.h"
#include "map/ui/presenter_window.h"
#include "map/world_map.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using tnk::test::control;

namespace {

class ConfigWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.SetDataDirectory(QFileInfo(QStringLiteral(TNK_WORLD_LAYER)).absolutePath());
        ASSERT_EQ(map.AddLayerFromFile(QStringLiteral(TNK_WORLD_LAYER)), 0);
        world.SetupLayers();
    }
    int indexOf(const QString &name)
    {
        for (int i = 0; i < map.LayerStore().Count(); ++i)
            if (map.LayerStore().Layer(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    tnk::test::TempHome home;
    TGlobe4 map;
    TWorldMap world{map};
};

} // namespace

TEST_F(ConfigWindow, OwnLayersStayAndAShapeLayerGoes)
{
    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    auto *trash = control<QPushButton>(&form, "bTrash");
    form.SelectLayer(indexOf("worked QSOs"));
    EXPECT_FALSE(trash->isEnabled());
    form.DeleteLayer();
    EXPECT_GE(indexOf("worked QSOs"), 0);
    form.SelectLayer(indexOf("TGWorld"));
    EXPECT_TRUE(trash->isEnabled());
    form.DeleteLayer();
    EXPECT_EQ(indexOf("TGWorld"), -1);
    EXPECT_EQ(form.LayerList()->count(), 6);
    // moving down and up again
    form.SelectLayer(0);
    const QString first = map.LayerStore().Layer(0)->Name;
    form.MoveLayer(1);
    EXPECT_EQ(map.LayerStore().Layer(1)->Name, first);
    EXPECT_EQ(form.LayerList()->currentRow(), 1);
}

TEST_F(ConfigWindow, CancelKeepsColoursButNotTheCentre)
{
    map.CenterLongitude = 10;
    {
        TwrldMapConfigForm form(map);
        form.RefreshLayers();
        form.SetColour(TwrldMapConfigForm::Worked, 0x123456);
        form.SetColour(TwrldMapConfigForm::Surface, 0x00FF00);
        control<QDoubleSpinBox>(&form, "edLong")->setValue(-20);
        form.findChild<QPushButton *>("CancelBtn")->click();
    }
    EXPECT_EQ(map.WorkedLineColor, 0x123456u);
    EXPECT_EQ(map.SurfaceColor, 0x00FF00u);
    EXPECT_EQ(map.CenterLongitude, 10);
    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    control<QDoubleSpinBox>(&form, "edLong")->setValue(-20);
    form.findChild<QPushButton *>("OKBtn")->click();
    EXPECT_EQ(map.CenterLongitude, -20);
}

TEST_F(ConfigWindow, MissingEnvironmentIsNamedAndTextureCancelRemoves)
{
    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    QStringList errors;
    TDialogHookScope scope([&](const TMessageBoxRequest &r) {
        errors << r.text;
        return TMsgBox::Ok;
    });
    const QString missing = home.file("nowhere.env");
    form.ChooseFile = [&](const QString &, const QString &, const QString &, bool) { return missing; };
    const int layers = map.LayerStore().Count();
    form.LoadEnvironment();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(missing)) << errors[0].toStdString();
    EXPECT_EQ(map.LayerStore().Count(), layers);

    map.SurfaceTextureName = "earth.bmp";
    form.ChooseFile = [](const QString &, const QString &, const QString &, bool) { return QString(); };
    form.ChooseTexture();
    EXPECT_TRUE(map.SurfaceTextureName.isEmpty());
}

TEST_F(ConfigWindow, PresenterWindowWorksOnACopy)
{
    TGlobeLayer &grid = *map.LayerStore().LayerByName(GridSquareLayerName);
    {
        TfPolygonSetup window(map, grid);
        auto *type = control<QComboBox>(&window, "cbPointType");
        EXPECT_EQ(type->currentText(), "None");
        type->setCurrentIndex(6);
        emit type->activated(6);
        EXPECT_EQ(type->currentText(), "None");
    }

    // a layer with two presenters
    TGlobeLayer &dx = *map.LayerStore().LayerByName(DXLayerName);
    auto second = std::make_unique<TPolylinePresenter>();
    second->PresenterID = 90;
    second->Name = "second";
    second->PolyPen.Style = quint8(TGlobePenStyle::Dash);
    dx.Presenters.push_back(std::move(second));
    const TGlobeUnitTypes oldUnit = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointUnit;

    TfPolygonSetup window(map, dx);
    auto *unit = control<QComboBox>(&window, "cbPointUnit");
    const int yard = unit->findText("Yard");
    unit->setCurrentIndex(yard);
    emit unit->activated(yard);
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*window.Working()).PointUnit, TGlobeUnitTypes::Yard);
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointUnit, oldUnit)
        << "the real layer waits for OK";

    // switching and answering No discards the change
    {
        TDialogHookScope no([](const TMessageBoxRequest &) { return TMsgBox::No; });
        window.ChoosePresenter(1);
    }
    EXPECT_EQ(window.Working()->Name, "second");
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*window.PreviewLayer().Presenters[0]).PointUnit, oldUnit);
    // a wide dashed pen becomes solid
    control<QSpinBox>(&window, "sePenWidth")->setValue(3);
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*window.Working()).PolyPen.Style,
              quint8(TGlobePenStyle::Solid));
    EXPECT_EQ(control<QComboBox>(&window, "cbPenStyle")->currentText(), "Solid");
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Width, 1);
    window.findChild<QPushButton *>("OKBtn")->click();
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Width, 3);
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Style,
              quint8(TGlobePenStyle::Solid));
}

TEST(PresenterUnits, BoxPositionsSkipFathom)
{
    EXPECT_EQ(UnitOfBoxPosition(10), TGlobeUnitTypes::CentiMeter);
    EXPECT_EQ(UnitOfBoxPosition(11), TGlobeUnitTypes::Yard);
    EXPECT_EQ(UnitOfBoxPosition(16), TGlobeUnitTypes::tnk1);
    EXPECT_EQ(BoxPositionOfUnit(TGlobeUnitTypes::Yard), 11);
    EXPECT_EQ(BoxPositionOfUnit(TGlobeUnitTypes::tnk8), 23);
}
