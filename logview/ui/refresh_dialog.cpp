#include "logview/ui/refresh_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/progress_window.h"
#include "logview/logging.h"
#include "qso/callbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace tnk::logview;

namespace {

const QString ReplaceHint = QStringLiteral(
    "If this box is checked, existing values will be overwritten. Otherwise only empty fields are "
    "updated");

struct TBoxRow {
    const char *box;
    const char *caption;
    const char *replace;
};

constexpr TBoxRow CountryRows[] = {
    {"ContinentB", "Continent", "ContinentRA"},
    {"WAEB", "WAE", "WAERA"},
    {"WAZB", "WAZ", "WAZRA"},
    {"ITUB", "ITU", "ITURA"},
    {"TimeDiffB", "Zeitzone", "TimeDiffRA"},
    {"CoordinatesB", "Geografische  Angaben", "CoordinatesRA"},
    {"DXCCB", "DXCC", "DXCCRA"},
    {"RegionB", "REGION", "RegionRA"},
    {"WPXB", "WPX", "WPXRA"},
    {"DistanceB", "Distanz", "DistanceRA"},
};
constexpr TBoxRow CallbookRows[] = {
    {"FldFirstName", "Vorname", nullptr},         {"FldMiddleName", "Mittelname", nullptr},
    {"FldName", "Familienname", "FldNameRA"},     {"FldCity", "Ortschaft (QTH)", "FldCityRA"},
    {"FldState", "State (Region)", "FldStateRA"}, {"FldSubRegion", "County (Sub-Region)", "FldSubRegionRA"},
    {"FldTimeZone", "Zeitzone", "FldTimeZoneRA"}, {"FldLongitude", "Geografische  Angaben", "FldLongitudeRA"},
};

QGroupBox *BoxGroup(QWidget *parent, const QString &title, const TBoxRow *rows, size_t count)
{
    auto *group = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(group);
    for (size_t i = 0; i < count; ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(rows[i].caption), group);
        box->setObjectName(QString::fromLatin1(rows[i].box));
        grid->addWidget(box, int(i), 0);
        if (rows[i].replace) {
            const bool name = QLatin1String(rows[i].replace) == QLatin1String("FldNameRA");
            auto *replace = new QCheckBox(name ? QStringLiteral("Replace existing Name")
                                               : QStringLiteral("Replace existing value"),
                                          group);
            replace->setObjectName(QString::fromLatin1(rows[i].replace));
            replace->setToolTip(ReplaceHint);
            grid->addWidget(replace, int(i), 1);
        }
    }
    return group;
}

} // namespace

TRefreshForm::TRefreshForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("RefreshForm"));
    setWindowTitle(QStringLiteral("QSO's von Ländertabelle / Callbuch CD nachführen"));
    auto *layout = new QVBoxLayout(this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("InfoLabel"));
    m_info->setWordWrap(true);
    layout->addWidget(m_info);
    auto *row = new QHBoxLayout;
    row->addWidget(
        BoxGroup(this, QStringLiteral("Update from Coutry-Table"), CountryRows, std::size(CountryRows)));
    row->addWidget(
        BoxGroup(this, QStringLiteral("Update from Callbook-CD"), CallbookRows, std::size(CallbookRows)));
    layout->addLayout(row);
    if (QCheckBox *coordinates = Box("CoordinatesB"))
        coordinates->setToolTip(QStringLiteral("Länge, Breite und QTH-Lokator"));
    auto *buttons = new QHBoxLayout;
    auto *refresh = m_refreshBtn = new QPushButton(QStringLiteral("Refresh QSOs"), this);
    refresh->setObjectName(QStringLiteral("RefreshBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch(1);
    buttons->addWidget(refresh);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, &TRefreshForm::RefreshBtnClick);
    connect(cancel, &QPushButton::clicked, this, &TRefreshForm::CancelBtnClick);
    SetEscapeButton(cancel);
}

QCheckBox *TRefreshForm::Box(const char *name) const
{
    return findChild<QCheckBox *>(QString::fromLatin1(name));
}

void TRefreshForm::showEvent(QShowEvent *event)
{
    TTNKDialogForm::showEvent(event);
    m_info->setText(
        TranslateText(
            QStringLiteral("You are about to refresh %d QSOs with information from the country Table "
                           "and/or the Callbook CD"))
            .replace(QStringLiteral("%d"), QString::number(QSOList.size())) +
        QStringLiteral("\n\n") +
        TranslateText(
            QStringLiteral("Please select the fields you want to update and the source you want use")));
}

TRefreshOptions TRefreshForm::Options() const
{
    auto on = [this](const char *name) { return Box(name) && Box(name)->isChecked(); };
    auto box = [&](const char *name, const char *replace) { return TRefreshBox{on(name), on(replace)}; };
    TRefreshOptions o;
    o.Continent = box("ContinentB", "ContinentRA");
    o.WAE = box("WAEB", "WAERA");
    o.WAZ = box("WAZB", "WAZRA");
    o.ITU = box("ITUB", "ITURA");
    o.TimeDiff = box("TimeDiffB", "TimeDiffRA");
    o.Coordinates = box("CoordinatesB", "CoordinatesRA");
    o.DXCC = box("DXCCB", "DXCCRA");
    o.Region = box("RegionB", "RegionRA");
    o.WPX = box("WPXB", "WPXRA");
    o.Distance = box("DistanceB", "DistanceRA");
    o.FirstName = on("FldFirstName");
    o.MiddleName = on("FldMiddleName");
    o.FamilyName = on("FldName");
    o.NameReplace = on("FldNameRA");
    o.City = box("FldCity", "FldCityRA");
    o.State = box("FldState", "FldStateRA");
    o.SubRegion = box("FldSubRegion", "FldSubRegionRA");
    o.TimeZone = box("FldTimeZone", "FldTimeZoneRA");
    o.Position = box("FldLongitude", "FldLongitudeRA");
    return o;
}

void TRefreshForm::CancelBtnClick()
{
    reject();
}

void TRefreshForm::reject()
{
    // The run lets events through for its Cancel: a close now would leave it walking unseen. It
    // stops after the QSO at hand and then closes the dialog.
    if (m_running) {
        m_stop = true;
        return;
    }
    TTNKDialogForm::reject();
}

void TRefreshForm::RefreshBtnClick()
{
    // A second click while the run lets events through would walk the QSOs again inside it.
    if (m_running)
        return;
    TQSORefresher refresher(MainConnection().Jet());
    refresher.Options = Options();
    if (!refresher.Options.Any()) {
        ShowInfoMessage(TranslateText(QStringLiteral(
                            "There are no Fields selected ! Please select the Fields you want to refresh")),
                        this);
        return;
    }
    if (!LookUp)
        EnsureCallBook(SettingsIni(), ProgramValues(), true);
    refresher.LookUp = LookUp;
    refresher.ChooseDXCC = [this](const QString &call, const QStringList &candidates,
                                  const QString &present) {
        TDXCCListDlg dialog(call, candidates, present, this);
        ExecModalDialog(dialog);
        return dialog.Chosen();
    };
    refresher.Progress = [this](int index) {
        if (TGaugeForm *gauge = GaugeForm())
            gauge->Gauge()->setValue(index);
        QApplication::processEvents();
        return !m_stop;
    };
    // A gauge left by earlier work would take the counts of this run.
    ReleaseProgressGauge();
    QApplication::processEvents();
    const QString count = QString::number(QSOList.size());
    ShowProgressGauge(TranslateText(QStringLiteral("Datensätze, werden geändert")), count, int(QSOList.size()))
        ->RecLab()
        ->setText(TranslateText(QStringLiteral("Anzahl Datensätze :")));
    m_stop = false;
    m_running = true;
    m_refreshBtn->setEnabled(false);
    const auto runEnds = [this] {
        ReleaseProgressGauge();
        m_running = false;
        m_refreshBtn->setEnabled(true);
    };
    try {
        m_refreshed = refresher.Run(QSOList);
    } catch (const std::exception &error) {
        runEnds();
        qCWarning(lcLogview, "refresh failed: %s", error.what());
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        return;
    }
    runEnds();
    // A stopped run keeps what it saved; the dialog closes as cancelled.
    if (m_stop)
        TTNKDialogForm::reject();
    else
        accept();
}

TDXCCListDlg::TDXCCListDlg(const QString &call, const QStringList &candidates, const QString &present,
                           QWidget *parent)
    : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("DXCCListDlg"));
    setWindowTitle(QStringLiteral("DXCC Auswahl"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(TranslateText(QStringLiteral("Call")) + QStringLiteral(" : ") + call, this);
    label->setObjectName(QStringLiteral("CallLabel"));
    layout->addWidget(label);
    if (!present.isEmpty()) {
        auto *actual = new QLabel(QStringLiteral("Actual DXCC:") + u' ' + present, this);
        actual->setObjectName(QStringLiteral("ActualLabel"));
        layout->addWidget(actual);
    }
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("DXCCList"));
    List->addItems(candidates);
    const auto at = List->findItems(present, Qt::MatchExactly);
    if (!present.isEmpty() && !at.isEmpty())
        List->setCurrentItem(at.front());
    layout->addWidget(List);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TDXCCListDlg::Chosen() const
{
    return List->currentItem() ? List->currentItem()->text() : QString();
}

void RefreshQSOs(QStringList qsoNumbers, QWidget *parent)
{
    if (qsoNumbers.isEmpty())
        return;
    std::sort(qsoNumbers.begin(), qsoNumbers.end(),
              [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    TRefreshForm form(parent);
    form.QSOList = qsoNumbers;
    ExecModalDialog(form);
    if (form.Refreshed() > 0)
        emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
}
