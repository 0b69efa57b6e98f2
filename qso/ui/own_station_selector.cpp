/*
 * Offers the current own QTH, working conditions and event in three combo boxes, with read-only
 * panels showing the fields of the row in use. The tags 1, 2 and 3 tie each box to its list, table
 * and panel. A pick goes to the selector's Choose, and the selector's Changed signal brings
 * ShowLists, which refills the boxes and panel titles. The entry window calls Initboxes once the
 * form is built; from then on one panel shows at a time, following the focus.
 */
#include "qso/ui/own_station_selector.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/qso_seam.h"
#include "platform/dataset/widgets/binder.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <utility>

using tnk::dataset::TDataBinder;

namespace {

// The edit is created without a parent; addRow hands it to the form's group box, which then owns
// it. Longitude and latitude ask for 3 decimals, the other fields leave the default of -1.
void Shown(QFormLayout *form, TDataBinder *binder, const QString &field, const QString &label,
           int decimals = -1)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(field);
    form->addRow(label, edit);
    binder->BindEdit(edit, field, false, decimals);
    binder->SetControlReadOnly(edit, true);
}

} // namespace

TMyCondselectForm::TMyCondselectForm(tnk::jet::Connection &connection, QWidget *parent)
    : TChildForm(parent),
      m_selector(new TOwnStationSelector(connection, LogDBState(), SettingsIni(), ProgramValues(), this))
{
    setObjectName(QStringLiteral("MyCondselectForm"));
    // The panels' titles name the current choice in the current language.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] { ShowLists(); });
    setWindowTitle(QStringLiteral("Select the current Working Conditions "));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QGridLayout;
    layout->addLayout(lists);
    // Both arrays are indexed by tag - 1, so their order must match the tags: tag 2 takes
    // "MyCondBox" and "Aktuelle Konditionen" and stands in grid row 1.
    const char *names[3] = {"MyQTHBox", "MyCondBox", "MyEventBox"};
    const char *labels[3] = {"Aktueller Standort", "Aktuelle Konditionen", "Aktueller Event"};
    QComboBox *boxes[3];
    for (int tag = 1; tag <= 3; ++tag) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(names[tag - 1]));
        // eventFilter reads this property to find the panel that belongs to the box.
        box->setProperty("Tag", tag);
        box->installEventFilter(this);
        lists->addWidget(new QLabel(TranslateText(QString::fromUtf8(labels[tag - 1])), this), tag - 1, 0);
        lists->addWidget(box, tag - 1, 1);
        // QComboBox sends activated for the operator's picks, not for setCurrentIndex, so a refill
        // in ShowLists does not come back here as a choice. The exception is caught because Qt
        // does not support one leaving a slot.
        connect(box, &QComboBox::activated, this, [this, tag](int index) {
            try {
                m_selector->Choose(tag, index);
            } catch (const std::exception &error) {
                ShowErrorMessage(QString::fromUtf8(error.what()), this);
            }
        });
        boxes[tag - 1] = box;
    }
    MyQTHBox = boxes[0];
    MyCondBox = boxes[1];
    MyEventBox = boxes[2];
    MyCondsNewBtn = new QPushButton(QStringLiteral("Details / neu"), this);
    MyCondsNewBtn->setObjectName(QStringLiteral("MyCondsNewBtn"));
    MyCondsNewBtn->setToolTip(QStringLiteral("Detailangaben zeigen oder Standord ändern, neu aufnehmen."));
    lists->addWidget(MyCondsNewBtn, 0, 2);
    connect(MyCondsNewBtn, &QPushButton::clicked, this, [this] {
        // Rows may have been added, renamed or deleted in the editor, so the lists are set up
        // again once it returns; this also brings the QTH panel back to the front.
        QsoSeam().EditOwnStationConditions();
        Initboxes();
    });

    auto panel = [&](const char *name, int tag) {
        auto *group = new QGroupBox(this);
        group->setObjectName(QString::fromLatin1(name));
        layout->addWidget(group);
        auto *form = new QFormLayout(group);
        // A binder serves a single table, hence one for each panel, bound to the table of the same
        // tag.
        auto *binder = new TDataBinder(&m_selector->Table(tag), this);
        return std::pair{group, std::pair{form, binder}};
    };
    auto [qthPanel, qth] = panel("QTHPanel", 1);
    QTHPanel = qthPanel;
    Shown(qth.first, qth.second, QStringLiteral("MY_Station"), QStringLiteral("Kurzname"));
    Shown(qth.first, qth.second, QStringLiteral("MY_CALL"), QStringLiteral("Rufzeichen"));
    Shown(qth.first, qth.second, QStringLiteral("MY_OPERATOR"), QStringLiteral("Operator"));
    Shown(qth.first, qth.second, QStringLiteral("MY_QTH"), QStringLiteral("QTH"));
    Shown(qth.first, qth.second, QStringLiteral("MY_QTHLOCATOR"), QStringLiteral("QTH-Lokator"));
    Shown(qth.first, qth.second, QStringLiteral("MY_LOTWSTATION"), QStringLiteral("LoTW Station"));
    Shown(qth.first, qth.second, QStringLiteral("MY_TIMEDIFF"), QStringLiteral("Zeitdifferenz"));
    Shown(qth.first, qth.second, QStringLiteral("MY_LONGITUDE"), QStringLiteral("Länge"), 3);
    Shown(qth.first, qth.second, QStringLiteral("MY_LATITUDE"), QStringLiteral("Breite"), 3);
    auto [condPanel, cond] = panel("CondPanel", 2);
    CondPanel = condPanel;
    Shown(cond.first, cond.second, QStringLiteral("MY_Conditions"), QStringLiteral("Name"));
    Shown(cond.first, cond.second, QStringLiteral("MY_RIG"), QStringLiteral("Transceiver"));
    Shown(cond.first, cond.second, QStringLiteral("MY_ANTENNA"), QStringLiteral("Antenne"));
    Shown(cond.first, cond.second, QStringLiteral("MY_POWER"), QStringLiteral("Leistung (W)"));
    auto [eventPanel, event] = panel("EventPanel", 3);
    EventPanel = eventPanel;
    Shown(event.first, event.second, QStringLiteral("MY_EVENT"), QStringLiteral("Event"));
    // Start and end are date-times and cannot use Shown, which makes line edits. QDateTimeEdit
    // shows its special text only at its minimum value and takes an empty one as none, hence the
    // single blank.
    for (const auto &[field, label] : {std::pair{"MY_START", "Von"}, std::pair{"MY_END", "Bis"}}) {
        auto *time = new QDateTimeEdit;
        time->setObjectName(QString::fromLatin1(field));
        time->setDisplayFormat(ShortDateFormat(ProgramValues()) + u' ' + TimeOfDayFormat());
        // An event without a start or an end shows an empty field, not the earliest date there is.
        time->setSpecialValueText(QStringLiteral(" "));
        event.first->addRow(QString::fromUtf8(label), time);
        event.second->BindDateTime(time, QString::fromLatin1(field));
        event.second->SetControlReadOnly(time, true);
    }
    layout->addStretch();

    // ShowLists touches all boxes and panels, so they must exist before the selector can trigger
    // it.
    connect(m_selector, &TOwnStationSelector::Changed, this, &TMyCondselectForm::ShowLists);
    Loaded();
}

TMyCondselectForm::~TMyCondselectForm() = default;

// Tags other than 1 and 2 fall through to the event box; callers keep to 1 to 3.
QComboBox *TMyCondselectForm::Box(int tag) const
{
    return tag == 1 ? MyQTHBox : tag == 2 ? MyCondBox : MyEventBox;
}

QGroupBox *TMyCondselectForm::Panel(int tag) const
{
    return tag == 1 ? QTHPanel : tag == 2 ? CondPanel : EventPanel;
}

void TMyCondselectForm::ShowLists()
{
    for (int tag = 1; tag <= 3; ++tag) {
        QComboBox *box = Box(tag);
        // Clearing and filling move the current index, and listeners must not take that for a
        // change. The former blocking state is put back afterwards, not simply switched off.
        const bool blocked = box->blockSignals(true);
        box->clear();
        for (const TOwnStationSelector::Item &item : m_selector->Items(tag))
            box->addItem(item.Name, item.Id);
        // Set after filling, since the first item added to an empty box becomes current by itself.
        // An index of -1 leaves the box showing no entry.
        box->setCurrentIndex(m_selector->Selected(tag));
        box->blockSignals(blocked);
        Panel(tag)->setTitle(m_selector->Header(tag));
    }
}

void TMyCondselectForm::Initboxes()
{
    m_selector->Initboxes();
    ShowPanel(1);
}

void TMyCondselectForm::SelectIds(qint32 qthId, qint32 condId, qint32 eventId)
{
    // The boxes are not touched here; they follow through Changed, and the visible panel stays as
    // it is.
    m_selector->SelectIds(qthId, condId, eventId);
}

void TMyCondselectForm::ShowPanel(int tag)
{
    for (int t = 1; t <= 3; ++t)
        Panel(t)->setVisible(t == tag);
}

bool TMyCondselectForm::eventFilter(QObject *watched, QEvent *event)
{
    // A widget without the property yields 0 and is passed over. With focus entering the event
    // box, tag 3 hides panels 1 and 2. The event still goes on to the base, so the box gets its
    // focus as usual.
    if (event->type() == QEvent::FocusIn)
        if (const int tag = watched->property("Tag").toInt(); tag >= 1 && tag <= 3)
            ShowPanel(tag);
    return TChildForm::eventFilter(watched, event);
}
