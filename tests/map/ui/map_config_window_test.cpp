/*
 * Runs the map configuration window and its presenter editor against a real globe that carries one
 * shape layer and the program's own layers. The fixture prepares globe and world map, and a test
 * then opens a window on them, works its controls by object name and reads the outcome back from
 * the globe or the layer. The presenter editor changes a working copy, so many checks compare that
 * copy with the real layer before and after OK. Message boxes, dialogs and file or colour choosers
 * are replaced by hooks and lambdas, so no step waits for a user. Two further tests cover the unit
 * and alignment conversions without a globe.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "map/shape_readers.h"
#include "map/ui/globe_widget.h"
#include "map/ui/map_config_window.h"
#include "map/ui/presenter_window.h"
#include "map/world_map.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

using tnk::test::control;

namespace {

// Gives a test a globe with its layers set up. The members depend on each other, so their order of
// declaration matters.
class ConfigWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.SetDataDirectory(QFileInfo(QStringLiteral(TNK_WORLD_LAYER)).absolutePath());
        // The shape layer is loaded before SetupLayers adds the program's layers, and the preview
        // test later relies on finding the countries at position 0. A failed assertion here leaves
        // SetUp early, and GoogleTest then skips the test body.
        ASSERT_EQ(map.AddLayerFromFile(QStringLiteral(TNK_WORLD_LAYER)), 0);
        world.SetupLayers();
    }
    // Walks the store from the front and returns the first layer whose name matches without regard
    // to case. The result is handed to SelectLayer, so store positions and list rows must agree;
    // -1 means the layer is gone.
    int indexOf(const QString &name)
    {
        for (int i = 0; i < map.LayerStore().Count(); ++i)
            if (map.LayerStore().Layer(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Members are built from top to bottom and destroyed in reverse. The world map takes the globe
    // in its constructor, so it has to follow the globe here and go before it.
    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
    TWorldMap world{map};
};

} // namespace

TEST_F(ConfigWindow, OwnLayersStayAndAShapeLayerGoes)
{
    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    auto *trash = control<QPushButton>(&form, "bTrash");
    form.SelectLayer(indexOf("worked QSOs"));
    // The disabled button is half of the protection. DeleteLayer is then called directly, past the
    // button, to show that the method itself also refuses one of the program's layers.
    EXPECT_FALSE(trash->isEnabled());
    form.DeleteLayer();
    EXPECT_GE(indexOf("worked QSOs"), 0);
    form.SelectLayer(indexOf("TGWorld"));
    EXPECT_TRUE(trash->isEnabled());
    form.DeleteLayer();
    EXPECT_EQ(indexOf("TGWorld"), -1);
    // Seven layers existed, one from the file and six of the program's own, so deleting the shape
    // layer leaves six rows in the list.
    EXPECT_EQ(form.LayerList()->count(), 6);
    // moving down and up again
    form.SelectLayer(0);
    const QString first = map.LayerStore().Layer(0)->Name;
    // An argument of 1 moves the selected layer one place down: what was at position 0 is now at
    // 1. The selection has to travel with it, otherwise a second move would take hold of a
    // different layer.
    form.MoveLayer(1);
    EXPECT_EQ(map.LayerStore().Layer(1)->Name, first);
    EXPECT_EQ(form.LayerList()->currentRow(), 1);
}

TEST_F(ConfigWindow, CancelKeepsColoursButNotTheCentre)
{
    // A starting value that differs from the -20 entered below, so the checks can tell whether the
    // edit reached the globe.
    map.CenterLongitude = 10;
    {
        TwrldMapConfigForm form(map);
        form.RefreshLayers();
        // SetColour writes through to the globe at once, which is why both colours outlive Cancel.
        // The centre stays in its edit field until OK.
        form.SetColour(TwrldMapConfigForm::Worked, 0x123456);
        form.SetColour(TwrldMapConfigForm::Surface, 0x00FF00);
        control<QDoubleSpinBox>(&form, "edLong")->setValue(-20);
        form.findChild<QPushButton *>("CancelBtn")->click();
    }
    EXPECT_EQ(map.WorkedLineColor, 0x123456u);
    EXPECT_EQ(map.SurfaceColor, 0x00FF00u);
    EXPECT_EQ(map.CenterLongitude, 10);
    // The first form ended with its block, so this one starts afresh from the globe. The same -20
    // is entered again, this time confirmed with OK.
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
    // Stands in for message boxes until the end of the test. It records the text and answers Ok,
    // so a failed load can be checked without a box on screen.
    TDialogHookScope scope([&](const TMessageBoxRequest &r) {
        errors << r.text;
        return TMsgBox::Ok;
    });
    const QString missing = home.file("nowhere.env");
    form.ChooseFile = [&](const QString &, const QString &, const QString &, bool, const QString &) {
        return missing;
    };
    // The count is taken before the failing load. An environment that cannot be read must leave
    // the present layers as they were.
    const int layers = map.LayerStore().Count();
    form.LoadEnvironment();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(missing)) << errors[0].toStdString();
    EXPECT_EQ(map.LayerStore().Count(), layers);

    map.SurfaceTextureName = "earth.bmp";
    // An empty file name is how the chooser reports Cancel. For the texture this means removal, so
    // the name set just above must be empty afterwards.
    form.ChooseFile = [](const QString &, const QString &, const QString &, bool, const QString &) {
        return QString();
    };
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
        // QComboBox emits activated when the user picks an entry, but not on setCurrentIndex, so
        // the test emits it by hand. For the grid layer the pick does not hold: the box returns to
        // "None".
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
    // The layer takes ownership here and second is null from now on. This has to happen before the
    // window is built, because the window copies the layer's presenters when it opens.
    dx.Presenters.push_back(std::move(second));
    // The cast to a reference throws if the presenter is of another type, so these casts check the
    // type as well as giving access to its fields.
    const TGlobeUnitTypes oldUnit = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointUnit;

    TfPolygonSetup window(map, dx);
    auto *unit = control<QComboBox>(&window, "cbPointUnit");
    // findText returns -1 when the entry is missing; the position is looked up so that the test
    // does not depend on the order of the units.
    const int yard = unit->findText("Yard");
    unit->setCurrentIndex(yard);
    emit unit->activated(yard);
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*window.Working()).PointUnit, TGlobeUnitTypes::Yard);
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointUnit, oldUnit)
        << "the real layer waits for OK";

    // switching and answering No discards the change
    {
        // The unit has been changed but not applied, so leaving the presenter raises a question.
        // This scope answers No and ends with the block.
        TDialogHookScope no([](const TMessageBoxRequest &) { return TMsgBox::No; });
        window.ChoosePresenter(1);
    }
    // The switch goes through after No, and the preview's first presenter has its old unit back.
    // The discard therefore reaches the preview and not just the edit fields.
    EXPECT_EQ(window.Working()->Name, "second");
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*window.PreviewLayer().Presenters[0]).PointUnit, oldUnit);
    // a wide dashed pen becomes solid
    control<QSpinBox>(&window, "sePenWidth")->setValue(3);
    // The presenter began with a dashed pen. Raising the width to 3 changes the style in the
    // working copy, and the style box must follow it.
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*window.Working()).PolyPen.Style,
              quint8(TGlobePenStyle::Solid));
    EXPECT_EQ(control<QComboBox>(&window, "cbPenStyle")->currentText(), "Solid");
    // The real presenter still has its width of 1 at this point; the click on OK below carries
    // over the width together with the style it forced.
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Width, 1);
    window.findChild<QPushButton *>("OKBtn")->click();
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Width, 3);
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Style,
              quint8(TGlobePenStyle::Solid));
}

// Opened with "Properties...." on the chosen layer: the presenter the keys highlight is the one edited,
// and OK writes the edits to it.
TEST_F(ConfigWindow, PresenterListFollowsTheKeys)
{
    TGlobeLayer &dx = *map.LayerStore().LayerByName(DXLayerName);
    auto second = std::make_unique<TPolylinePresenter>();
    second->PresenterID = 90;
    second->Name = "second";
    dx.Presenters.push_back(std::move(second));
    const int firstWidth = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointPen.Width;
    // The test types 3 for the second presenter. If the first already had that width, the last
    // check could not show that the edit went to the right one.
    ASSERT_NE(firstWidth, 3);

    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    form.show();
    QListWidget *layers = form.LayerList();
    const QList<QListWidgetItem *> row = layers->findItems(DXLayerName, Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    // The form was shown beforehand so that the list is laid out and the row has a real rectangle
    // to click in.
    tnk::test::MouseClick(layers->viewport(), layers->visualItemRect(row[0]).center());
    QStringList asked;
    QString editedCaption;
    // Both hooks share this variable by reference. It starts as No, so a question lets the move to
    // the next row go ahead, and the dialog hook changes it to Cancel once there is an edit to
    // keep.
    TMsgBox::StandardButton answer = TMsgBox::No;
    TDialogHookScope hooks(
        [&](const TMessageBoxRequest &r) {
            asked << r.text;
            return answer;
        },
        [&](QDialog &dialog) {
            // This hook runs in place of the dialog's own modal loop: it shows the dialog, plays
            // the user's part and hands back the result that the caller acts on.
            dialog.show();
            auto *presenters = control<QListWidget>(&dialog, "Presenterbox");
            presenters->setFocus();
            EXPECT_EQ(presenters->currentRow(), 0);
            tnk::test::KeyClick(presenters, Qt::Key_Down);
            EXPECT_EQ(presenters->currentRow(), 1);
            editedCaption = dialog.windowTitle();
            tnk::test::TypeAndLeave(control<QSpinBox>(&dialog, "sePenWidth"), "3");
            // Cancel to the question keeps the presenter and its changes
            answer = TMsgBox::Cancel;
            presenters->setFocus();
            tnk::test::KeyClick(presenters, Qt::Key_Up);
            // The Up key would have led to row 0. After Cancel the highlight must be back on row 1
            // and the caption unchanged, so that list and edited presenter still match.
            EXPECT_EQ(presenters->currentRow(), 1);
            EXPECT_EQ(dialog.windowTitle(), editedCaption);
            auto *ok = control<QPushButton>(&dialog, "OKBtn");
            tnk::test::MouseClick(ok, ok->rect().center());
            return dialog.result();
        });
    auto *properties = control<QPushButton>(&form, "Button1");
    tnk::test::MouseClick(properties, properties->rect().center());

    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(editedCaption.endsWith("second")) << editedCaption.toStdString();
    // OK writes to the presenter that was highlighted last, and the first one keeps the width
    // noted at the start.
    EXPECT_EQ(dynamic_cast<TPolylinePresenter &>(*dx.Presenters[1]).PolyPen.Width, 3);
    EXPECT_EQ(dynamic_cast<TPointPresenter &>(*dx.Presenters[0]).PointPen.Width, firstWidth);
}

// The window's captions, and a click on an object of the preview naming its layer and title.
TEST_F(ConfigWindow, PresenterWindowNamesTheObjectClickedInThePreview)
{
    TGlobeLayer &countries = *map.LayerStore().Layer(0);
    TfPolygonSetup window(map, countries);
    window.resize(900, 600);
    window.show();
    EXPECT_EQ(control<QGroupBox>(&window, "gbLayer")->title(), "Layer");
    EXPECT_EQ(control<QGroupBox>(&window, "gbGlobeParameters")->title(), "Globe wide Parameters");
    QStringList labels;
    for (const QLabel *label : window.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Presenters:")) << labels.join('|').toStdString();

    auto *globe = control<TGlobeWidget>(&window, "Globe");
    TGlobe4 &preview = globe->Map();
    // The view is set by hand so that the click does not depend on the window's opening view:
    // origin in the middle of the widget, one earth radius scaled to 190, and a centre at 10 east,
    // 51 north, which lies in Germany.
    preview.Projection.XOrigin = globe->width() / 2;
    preview.Projection.YOrigin = globe->height() / 2;
    preview.Projection.ScaleFactor = 190.0 / GU_EARTH_RADIUS;
    preview.Projection.SetCenter(10, 51);
    QPointF germany;
    ASSERT_TRUE(preview.Projection.GlobeToScreen(PointFromDegrees(10, 51), germany));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A press lists the left button among those held down, while a release does not, because
        // the button is already up by then.
        QMouseEvent click(type, germany, globe->mapToGlobal(germany), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(globe, &click);
    }
    EXPECT_EQ(control<QLabel>(&window, "lLayerName")->text(), countries.Name + ": Germany");
}

TEST(PresenterUnits, BoxPositionsSkipFathom)
{
    // Positions 10 and 11 are centimetre and yard with no entry for fathom between them. Later
    // units are shifted to match: tnk1 sits at 16 and tnk8 seven places on, at 23.
    EXPECT_EQ(UnitOfBoxPosition(10), TGlobeUnitTypes::CentiMeter);
    EXPECT_EQ(UnitOfBoxPosition(11), TGlobeUnitTypes::Yard);
    EXPECT_EQ(UnitOfBoxPosition(16), TGlobeUnitTypes::tnk1);
    EXPECT_EQ(BoxPositionOfUnit(TGlobeUnitTypes::Yard), 11);
    EXPECT_EQ(BoxPositionOfUnit(TGlobeUnitTypes::tnk8), 23);
}

TEST(PresenterAlignment, GridPositionsRunColumnByColumn)
{
    // centre, left, right, top-left, top, top-right, bottom-left, bottom, bottom-right
    const int expected[] = {4, 1, 7, 0, 3, 6, 2, 5, 8};
    // Positions count down a column first. Alignment 5, top-right, is row 0 of column 2, so 2 * 3
    // + 0 gives 6; the second check turns 6 back into 5.
    for (quint8 a = 0; a < 9; ++a) {
        EXPECT_EQ(GridPositionOfAlignment(a), expected[a]) << int(a);
        EXPECT_EQ(AlignmentOfGridPosition(expected[a]), a);
    }
    // A hidden title has no place in the grid, so it maps to -1, outside the range 0 to 8.
    EXPECT_EQ(GridPositionOfAlignment(taNone), -1);
}

TEST_F(ConfigWindow, PresenterWindowEditsTitleTypeAndSymbol)
{
    TGlobeLayer &dx = *map.LayerStore().LayerByName(DXLayerName);
    // A copy by value, so it still holds the original settings when the real presenter is compared
    // with it near the end.
    const TPointPresenter before = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]);
    TfPolygonSetup window(map, dx);
    window.ChooseColour = [](const QColor &) { return QColor(255, 0, 0); };
    window.ChoosePicture = [](const QString &, const QString &) { return QStringLiteral("/maps/pin.bmp"); };
    auto &working = dynamic_cast<TPointPresenter &>(*window.Working());

    // the title: its alignment (above the point) is shown in the grid
    EXPECT_TRUE(control<QRadioButton>(&window, "rbAlign3")->isChecked());
    // Style is a set of bits: bold is 1 and strike-out is 8, so both together give 9. Clearing
    // bold must remove its own bit and leave 8.
    control<QCheckBox>(&window, "cbTitleBold")->setChecked(true);
    control<QCheckBox>(&window, "cbTitleStrikeOut")->setChecked(true);
    EXPECT_EQ(working.TitleFont.Style, 1 | 8);
    control<QCheckBox>(&window, "cbTitleBold")->setChecked(false);
    EXPECT_EQ(working.TitleFont.Style, 8);
    control<QSpinBox>(&window, "seTitleAngle")->setValue(-45);
    // Angles are stored in tenths of a degree, so -45 in the box becomes -450.
    EXPECT_EQ(working.TitleFont.Angle, -450);
    control<QPushButton>(&window, "bTitleFontColor")->click();
    // Colour values keep red in the lowest byte: QColor(255, 0, 0) is stored as 0x0000FF, not
    // 0xFF0000.
    EXPECT_EQ(working.TitleFont.Color, 0x0000FFu);
    auto *name = control<QFontComboBox>(&window, "cbTitleFontName");
    // Picks an entry other than the current one, since setting the same index again would emit no
    // change signal.
    name->setCurrentIndex(name->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(working.TitleFont.Name, name->currentFont().family());
    control<QRadioButton>(&window, "rbAlign8")->click();
    EXPECT_EQ(working.TitleAlignment, taBottomRight);
    auto *hidden = control<QCheckBox>(&window, "cbTitleHidden");
    hidden->click();
    EXPECT_EQ(working.TitleAlignment, taNone);
    EXPECT_TRUE(control<QWidget>(&window, "AlignmentGrid")->isHidden());
    hidden->click();
    // Showing the title again gives the centre alignment, not the bottom-right one chosen before
    // it was hidden.
    EXPECT_EQ(working.TitleAlignment, taCenter);
    EXPECT_TRUE(control<QRadioButton>(&window, "rbAlign4")->isChecked());

    // the point type decides which pages and groups are open
    auto *type = control<QComboBox>(&window, "cbPointType");
    auto *pages = control<QTabWidget>(&window, "Pages");
    // Type 1 is the font symbol: page 0 closes and page 3 opens. Type 2 below turns this round and
    // also reveals the image group.
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(working.PointType, TGlobePointType::FontSymbol);
    EXPECT_FALSE(pages->isTabEnabled(0));
    EXPECT_TRUE(pages->isTabEnabled(3));
    control<QSpinBox>(&window, "seSymbolIndex")->setValue(72);
    control<QCheckBox>(&window, "cbSymbolItalic")->setChecked(true);
    control<QSpinBox>(&window, "seSymbolAngle")->setValue(90);
    EXPECT_EQ(working.SymbolIndex, 72);
    // The mask picks out the italic bit, so other style bits of the point font do not affect the
    // check.
    EXPECT_EQ(working.PointFont.Style & 2, 2);
    EXPECT_EQ(working.PointFont.Angle, 900);
    // This window is not shown in the test, so isVisible would be false for everything in it.
    // isHidden reports whether the group itself was hidden.
    EXPECT_TRUE(control<QWidget>(&window, "gbImage")->isHidden());
    type->setCurrentIndex(2);
    emit type->activated(2);
    EXPECT_FALSE(control<QWidget>(&window, "gbImage")->isHidden());
    EXPECT_TRUE(pages->isTabEnabled(0));
    EXPECT_FALSE(pages->isTabEnabled(3));
    control<QPushButton>(&window, "bImageBrowse")->click();
    EXPECT_EQ(working.ImageName, "/maps/pin.bmp");
    EXPECT_EQ(control<QLineEdit>(&window, "eImageName")->text(), "/maps/pin.bmp");
    type->setCurrentIndex(9);
    emit type->activated(9);
    EXPECT_EQ(working.PointType, TGlobePointType::TriangleLeft);

    // the preview's altitude in the zoom unit; the buttons zoom by a fifth
    TGlobe4 &preview = window.findChild<TGlobeWidget *>("Globe")->Map();
    const qint64 altitude = preview.Projection.Altitude();
    control<QPushButton>(&window, "bZoomOut")->click();
    // Zooming out multiplies the altitude by 1.2 and rounds to a whole number; the label must then
    // show the new altitude, not the earlier one.
    EXPECT_EQ(preview.Projection.Altitude(), qRound64(altitude * 1.2));
    const QString shown = control<QLabel>(&window, "lAltitude")->text();
    EXPECT_TRUE(shown.endsWith(" " + UnitsToStr(window.PreviewLayer().ZoomUnits))) << shown.toStdString();
    // The first word of the label is the altitude divided by the factor of the zoom unit, with the
    // fraction cut off by the conversion to qint64.
    EXPECT_EQ(shown.section(' ', 0, 0).toLongLong(),
              qint64(preview.Projection.Altitude() / UnitFactor(window.PreviewLayer().ZoomUnits)));

    // nothing reached the real layer yet; OK brings it all
    const auto &real = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]);
    EXPECT_EQ(real.TitleFont, before.TitleFont);
    EXPECT_EQ(real.PointType, before.PointType);
    window.findChild<QPushButton *>("OKBtn")->click();
    // The presenter is fetched from the layer again, so the checks do not rely on the earlier
    // object having outlived OK.
    const auto &applied = dynamic_cast<TPointPresenter &>(*dx.Presenters[0]);
    EXPECT_EQ(applied.TitleAlignment, taCenter);
    EXPECT_EQ(applied.TitleFont.Angle, -450);
    EXPECT_EQ(applied.PointType, TGlobePointType::TriangleLeft);
    // The symbol index and the image name survive although the type has since moved on to a
    // triangle: changing the type does not clear the other types' settings.
    EXPECT_EQ(applied.SymbolIndex, 72);
    EXPECT_EQ(applied.ImageName, "/maps/pin.bmp");
}

// The pen's and the brush's colour buttons show the colour just chosen.
TEST_F(ConfigWindow, PresenterColourButtonsShowTheChosenColour)
{
    TGlobeLayer &dx = *map.LayerStore().LayerByName(DXLayerName);
    TfPolygonSetup window(map, dx);
    window.resize(700, 500);
    window.show();
    QColor next(255, 0, 0);
    // The lambda reads next by reference, so a single chooser can return a different colour for
    // each click.
    window.ChooseColour = [&](const QColor &) { return next; };
    const auto shown = [&](const char *name) {
        auto *button = control<QPushButton>(&window, name);
        const QImage image = button->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (const char *name : {"bPenColor", "bBrushColor"}) {
        // Two colours in turn show that the button is repainted on a later choice too, not just on
        // the first.
        for (const QColor &colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
            next = colour;
            control<QPushButton>(&window, name)->click();
            // the style shades the swatch: its hue is the colour's
            const QColor swatch = shown(name);
            EXPECT_EQ(swatch.hue(), colour.hue()) << name << " " << swatch.name().toStdString();
            // Grey has no hue, and Qt reports -1 for it. The saturation limit also rules out a
            // washed-out swatch whose hue happens to match.
            EXPECT_GT(swatch.saturation(), 100) << name << " " << swatch.name().toStdString();
        }
    }
}

TEST_F(ConfigWindow, RefusedEnvironmentAndLayerFilesAreReportedWithTheirReason)
{
    TwrldMapConfigForm form(map);
    form.RefreshLayers();
    QStringList errors;
    TDialogHookScope scope([&](const TMessageBoxRequest &r) {
        errors << r.text;
        return TMsgBox::Ok;
    });
    // A thousand opening tags with no closing one make a file that goes 1000 levels deep, which
    // the loader must refuse with a message about nesting.
    home.writeFile("deep.env", QByteArray("<a>").repeated(1000));
    form.ChooseFile = [&](const QString &, const QString &, const QString &, bool, const QString &) {
        return home.file("deep.env");
    };
    form.LoadEnvironment();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("nested")) << errors[0].toStdString();
    EXPECT_TRUE(map.EnvironmentFile.isEmpty());

    QFile huge(home.file("huge.mif"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Makes the file one byte larger than the limit without writing any content, the smallest size
    // that has to be refused.
    ASSERT_TRUE(huge.resize(kMaxMIFFileSize + 1));
    huge.close();
    form.ChooseMapFiles = [&] { return QStringList{home.file("huge.mif")}; };
    form.LoadLayers();
    // The list collects messages from both halves of the test, so the refused layer file is the
    // second entry. Asserting the count first keeps the index below valid.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains("huge.mif")) << errors[1].toStdString();
    EXPECT_TRUE(errors[1].contains("larger than")) << errors[1].toStdString();
}
