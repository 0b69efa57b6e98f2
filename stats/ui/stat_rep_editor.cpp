/*
 * Edits one report or award definition held in EditRecord. When the record reports a load,
 * ShowRecord copies it into the widgets. Name, description, layout bits and statistic go back into
 * the record as the operator changes them, while the four check lists only mark it as modified and
 * are read by CollectLists on saving. While m_loading is set, the change handlers ignore signals
 * caused by the form's own filling. Stored is emitted after a save or delete so that the
 * surroundings can follow.
 */
#include "stats/ui/stat_rep_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/base_forms.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "logview/ui/check_list_helpers.h"
#include "stats/logging.h"
#include "stats/stat_definitions.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Two columns read row by row; the cells follow the list's width.
class TTwoColumnList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        // An empty list has no row to measure, so the font height plus 4 stands in; it is also the
        // least height of a cell. A viewport 300 wide gives cells of 150, and the lower limit of 1
        // keeps the grid size valid while the list has no width.
        const int row = count() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 4;
        setGridSize(QSize(std::max(1, viewport()->width() / 2), std::max(row, fontMetrics().height() + 4)));
    }
};

// An ordered list is one whose sequence matters: its items can be dragged. Left-to-right flow with
// wrapping, together with the half-width cells of TTwoColumnList, makes it read across and then
// down.
QListWidget *CheckList(QWidget *parent, const char *name, bool ordered)
{
    QListWidget *box = ordered ? new TTwoColumnList(parent) : new QListWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (ordered) {
        box->setFlow(QListView::LeftToRight);
        box->setWrapping(true);
        box->setResizeMode(QListView::Adjust);
        box->setDragDropMode(QAbstractItemView::InternalMove);
        box->setDefaultDropAction(Qt::MoveAction);
        box->setToolTip(
            TranslateText(QStringLiteral("Use drag & drop to arrange the items in display order ")));
    }
    return box;
}

QWidget *Titled(const QString &title, QListWidget *box)
{
    auto *group = new QGroupBox(title);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(box);
    return group;
}

// Turns a band or mode group set into the pairs of text and id that FillCheckListBox takes. The
// names are loaded only if the set is still empty; the id sits in the object slot beside each
// name.
std::vector<std::pair<QString, int>> GroupLines(TReportGroupSet &groups)
{
    if (groups.GroupNames.Count() == 0)
        groups.ReloadGroupNames();
    std::vector<std::pair<QString, int>> lines;
    for (int i = 0; i < groups.GroupNames.Count(); ++i)
        lines.emplace_back(groups.GroupNames.Strings(i), TtnkID::GetID(groups.GroupNames.Objects(i)));
    return lines;
}

// An empty list checks nothing: it must not read as the id 0 ("No Event").
void CheckTags(QListWidget *box, const QString &ids)
{
    if (ids.trimmed().isEmpty()) {
        for (int i = 0; i < box->count(); ++i)
            box->item(i)->setCheckState(Qt::Unchecked);
        return;
    }
    CheckItemsByTags(box, ids, false);
}

std::vector<std::pair<QString, int>> Lines(const std::vector<std::pair<QString, qint32>> &list)
{
    return {list.begin(), list.end()};
}

} // namespace

TStatRepDefChildForm::TStatRepDefChildForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatRepDefChildForm"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::StatisticViews));
    auto *main = new QVBoxLayout(this);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("MainTitelLabel"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    main->addWidget(m_title);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("RepNameEdt"));
    m_name->setMaxLength(30);
    form->addRow(TranslateText(QStringLiteral("Name:")), m_name);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("DescriptionEdt"));
    m_description->setMaxLength(80);
    form->addRow(TranslateText(QStringLiteral("Descr:")), m_description);
    m_standard = new QCheckBox(TranslateText(QStringLiteral("Standard")), this);
    m_standard->setObjectName(QStringLiteral("STDCheckBox"));
    m_standard->setVisible(GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate);
    form->addRow(QString(), m_standard);
    m_statBox = new QComboBox(this);
    m_statBox->setObjectName(QStringLiteral("statBox"));
    m_statBox->setMaxVisibleItems(12);
    m_statLabel = new QLabel(TranslateText(QStringLiteral("Statistic:")), this);
    form->addRow(m_statLabel, m_statBox);
    main->addLayout(form);

    m_modes = CheckList(this, "ModeBox", true);
    m_bands = CheckList(this, "Bandbox", true);
    m_events = CheckList(this, "EventBox", false);
    m_qths = CheckList(this, "QTHBox", false);
    auto *lists = new QGridLayout;
    lists->addWidget(Titled(TranslateText(QStringLiteral("Modes")), m_modes), 0, 0);
    lists->addWidget(Titled(TranslateText(QStringLiteral("Bands")), m_bands), 0, 1);
    lists->addWidget(Titled(TranslateText(QStringLiteral("Events")), m_events), 1, 0);
    lists->addWidget(Titled(TranslateText(QStringLiteral("Eigene QTH's")), m_qths), 1, 1);
    lists->setRowStretch(0, 2);
    lists->setRowStretch(1, 1);
    main->addLayout(lists, 1);

    auto *options = new QGroupBox(TranslateText(QStringLiteral("Anzeige Optionen")), this);
    auto *optionsLayout = new QVBoxLayout(options);
    auto *einteilung = new QGroupBox(TranslateText(QStringLiteral("Einteilung")), options);
    einteilung->setObjectName(QStringLiteral("EinteilungGroup"));
    auto *einteilungLayout = new QHBoxLayout(einteilung);
    m_einteilung = new QButtonGroup(this);
    auto *bandMode = new QRadioButton(TranslateText(QStringLiteral("Band / Mode")), einteilung);
    bandMode->setObjectName(QStringLiteral("BandModeRadio"));
    auto *modeBand = new QRadioButton(TranslateText(QStringLiteral("Mode / Band")), einteilung);
    modeBand->setObjectName(QStringLiteral("ModeBandRadio"));
    // These ids are what EinteilungClicked receives and what ShowLayout asks for, so the three
    // places must agree.
    m_einteilung->addButton(bandMode, 1);
    m_einteilung->addButton(modeBand, 2);
    einteilungLayout->addWidget(bandMode);
    einteilungLayout->addWidget(modeBand);
    optionsLayout->addWidget(einteilung);
    auto *anzeige = new QGroupBox(TranslateText(QStringLiteral("Anzeige")), options);
    auto *anzeigeLayout = new QGridLayout(anzeige);
    const struct {
        const char *name;
        const char *text;
        qint32 bit;
    } boxes[] = {{"DetailCheck", "Detail", TStatLayout::Detail},
                 {"TotalCheck", "Total", TStatLayout::Total},
                 {"DescriptionCheck", "Beschreibung", TStatLayout::Descriptions},
                 {"DeletedCheck", "Gelöschte", TStatLayout::Deleted},
                 {"NeededOnlyCheck", "nur benötigte", TStatLayout::NeededOnly},
                 {"NeededCheck", "Benötigte", TStatLayout::Needed}};
    int n = 0;
    for (const auto &b : boxes) {
        auto *box = new QCheckBox(TranslateText(QString::fromUtf8(b.text)), anzeige);
        box->setObjectName(QString::fromLatin1(b.name));
        // Fills two rows column by column: n = 0 and 1 go into the first column, and n = 3 lands
        // in row 1, column 1.
        anzeigeLayout->addWidget(box, n % 2, n / 2);
        ++n;
        // ShowLayout walks these pairs to tick the boxes from the record, so a new option needs
        // only a line in the table above.
        m_layoutBoxes.emplace_back(box, b.bit);
        const qint32 bit = b.bit;
        // clicked comes from the operator only; setChecked in ShowLayout does not send it.
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { LayoutClicked(box, bit); });
    }
    optionsLayout->addWidget(anzeige);
    main->addWidget(options);

    auto *buttons = new QHBoxLayout;
    auto *del = new QPushButton(TranslateText(QStringLiteral("Löschen")), this);
    del->setObjectName(QStringLiteral("DeleteBtn"));
    auto *neu = new QPushButton(TranslateText(QStringLiteral("&Neu")), this);
    neu->setObjectName(QStringLiteral("NewBtn"));
    m_save = new QPushButton(TranslateText(QStringLiteral("Speichern")), this);
    m_save->setObjectName(QStringLiteral("SaveBtn"));
    buttons->addWidget(del);
    buttons->addWidget(neu);
    buttons->addWidget(m_save);
    main->addLayout(buttons);

    connect(m_einteilung, &QButtonGroup::idClicked, this, [this](int id) { EinteilungClicked(id); });
    connect(m_name, &QLineEdit::textEdited, this, [this] { TextEdited(m_name, EditRecord.Name); });
    connect(m_description, &QLineEdit::textEdited, this,
            [this] { TextEdited(m_description, EditRecord.Description); });
    for (QListWidget *box : {m_modes, m_bands, m_events, m_qths}) {
        // itemChanged is sent for changes made by code as well, so ListChanged depends on
        // m_loading being set during filling.
        connect(box, &QListWidget::itemChanged, this, [this] { ListChanged(); });
        // A drop moves the row; reordering marks the definition as changed.
        connect(box->model(), &QAbstractItemModel::rowsMoved, this, [this] { ListChanged(); });
        // A move inside the list can also reach the model as an insertion, so both signals are
        // watched. Filling the lists inserts rows too, which m_loading covers.
        connect(box->model(), &QAbstractItemModel::rowsInserted, this, [this] { ListChanged(); });
    }
    connect(m_statBox, &QComboBox::activated, this, [this](int index) { StatisticChosen(index); });
    connect(neu, &QPushButton::clicked, this, [this] { NewClicked(); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteClicked(); });

    // A freshly loaded record has nothing to save, so the button is disabled after the widgets are
    // filled.
    EditRecord.OnLoaded = [this](TStatisticReportRecord &) {
        ShowRecord();
        m_save->setEnabled(false);
    };
    m_save->setEnabled(false);
    SetEditorMode(u'S');
    // A log without any definition loads none: the lists must not wait for a first load.
    FillLists();
}

// Any mode other than 'A' is taken as 'S'. The choice of a statistic belongs to awards only and is
// hidden otherwise.
void TStatRepDefChildForm::SetEditorMode(QChar mode)
{
    m_editorMode = mode == u'A' ? u'A' : u'S';
    const bool award = m_editorMode == u'A';
    m_title->setText(award ? TranslateText(QStringLiteral("Award-Definition"))
                           : TranslateText(QStringLiteral("Statistic Report-Definition")));
    m_statBox->setVisible(award);
    m_statLabel->setVisible(award);
}

void TStatRepDefChildForm::FillLists()
{
    // The earlier value is put back at the end instead of false, because ShowRecord may call this
    // while it is loading itself and must stay shielded afterwards.
    const bool wasLoading = m_loading;
    m_loading = true;
    std::vector<std::pair<QString, qint32>> list;
    DBForm().GetStationList(&list);
    FillCheckListBox(Lines(list), m_qths);
    // The vector is reused, so the stations must be gone before the events are fetched.
    list.clear();
    DBForm().GetEventList(&list);
    FillCheckListBox(Lines(list), m_events);
    FillCheckListBox(GroupLines(GetBandList()), m_bands);
    FillCheckListBox(GroupLines(GetModeList()), m_modes);
    m_statBox->clear();
    // Entry 0 carries the id 0 and stands for no statistic; RestoreStatBox falls back to it, so it
    // has to stay first.
    m_statBox->addItem(QString(), 0);
    try {
        const TSTCheckStatList &stats = GetSTCheckStatList(MainConnection());
        for (int i = 0; i < stats.Count(); ++i)
            m_statBox->addItem(stats.At(i).NAME, stats.At(i).STATID);
    } catch (const std::exception &e) {
        // The box then offers only the empty entry; awards keep their statistic.
        qCWarning(lcStats) << "statistic list:" << e.what();
    }
    // Set even when the statistics could not be read, so ShowRecord does not fill the lists again
    // on each load.
    m_listsFilled = true;
    m_loading = wasLoading;
}

// Copies the whole record into the widgets. The lists must be filled first, since the checks are
// set on existing items. Bands and modes are matched by their texts, own QTHs and events by the
// ids in their tags; CollectLists reads them back in the same way.
void TStatRepDefChildForm::ShowRecord()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    if (!m_listsFilled)
        FillLists();
    CheckItemsByTexts(m_bands, EditRecord.Bands, true, QStringLiteral(","), true);
    CheckItemsByTexts(m_modes, EditRecord.Modes, true, QStringLiteral(","), true);
    CheckTags(m_qths, EditRecord.MyQTHs);
    CheckTags(m_events, EditRecord.Events);
    m_name->setText(EditRecord.Name);
    m_description->setText(EditRecord.Description);
    RestoreStatBox();
    ShowLayout();
    m_loading = wasLoading;
}

// Selects the record's statistic without changing the record. An id of 0 or below gives the empty
// entry, and so does an id missing from the box, for which findData returns -1.
void TStatRepDefChildForm::RestoreStatBox()
{
    const int index = EditRecord.StatID > 0 ? m_statBox->findData(EditRecord.StatID) : 0;
    m_statBox->setCurrentIndex(index < 0 ? 0 : index);
}

// Shows the arrangement, the option boxes and the standard mark from the record. It leaves texts
// and lists alone, so SaveClicked can call it without disturbing them.
void TStatRepDefChildForm::ShowLayout()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    m_einteilung->button(EditRecord.IsBandMode() ? 1 : 2)->setChecked(true);
    for (const auto &[box, bit] : m_layoutBoxes)
        box->setChecked((EditRecord.Layout & bit) != 0);
    m_standard->setChecked(EditRecord.IsStandard);
    m_loading = wasLoading;
}

// The only place where the check lists reach the record; until then a ticked or moved item exists
// only in the widget.
void TStatRepDefChildForm::CollectLists()
{
    const QString comma = QStringLiteral(",");
    EditRecord.Bands = CheckedItemTexts(m_bands, true, comma);
    EditRecord.Modes = CheckedItemTexts(m_modes, true, comma);
    EditRecord.MyQTHs = CheckedItemTags(m_qths, comma);
    EditRecord.Events = CheckedItemTags(m_events, comma);
}

void TStatRepDefChildForm::MarkModified()
{
    EditRecord.Modified = true;
    m_save->setEnabled(true);
}

// Sets or clears one option and leaves the other bits alone: with a layout of 5, ticking bit 2
// gives 7, and unticking bit 4 gives 1.
void TStatRepDefChildForm::LayoutClicked(QCheckBox *box, qint32 bit)
{
    if (m_loading)
        return;
    const qint32 layout = box->isChecked() ? (EditRecord.Layout | bit) : (EditRecord.Layout & ~bit);
    if (layout == EditRecord.Layout)
        return;
    EditRecord.Layout = layout;
    MarkModified();
}

void TStatRepDefChildForm::EinteilungClicked(int value)
{
    if (m_loading)
        return;
    // Both arrangement bits are cleared before one is set, so the two can never stand together.
    // Clicking the arrangement already in force gives the same layout and does not mark the
    // record.
    qint32 layout = EditRecord.Layout & ~(TStatLayout::BandMode | TStatLayout::ModeBand);
    layout |= value == 1 ? TStatLayout::BandMode : TStatLayout::ModeBand;
    if (layout == EditRecord.Layout)
        return;
    EditRecord.Layout = layout;
    MarkModified();
}

// The target is the field of EditRecord that belongs to the edit, so the typed text arrives there
// at once, untrimmed. Equal text does not mark the record.
void TStatRepDefChildForm::TextEdited(QLineEdit *edit, QString &target)
{
    if (m_loading || edit->text() == target)
        return;
    target = edit->text();
    MarkModified();
}

void TStatRepDefChildForm::ListChanged()
{
    if (!m_loading)
        MarkModified();
}

// Asks before an award gets another statistic while QSOs are already assigned to it. The highest
// A_Status decides: below 10 the change passes without a question, from 10 on only Yes allows it.
bool TStatRepDefChildForm::StatisticChangeAllowed()
{
    qint32 highest = 0;
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(
            QStringLiteral("SELECT Max(A_Status) FROM Award_Ctrl WHERE A_Repid = :id"),
            {{"id", EditRecord.RepID}});
        if (q.next())
            highest = RowInt(q.value(0));
    } catch (const std::exception &e) {
        // Without the award's QSO states the operator is asked as if some were accepted.
        qCWarning(lcStats) << "award status:" << e.what();
        highest = 12;
    }
    if (highest < 10)
        return true;
    // The word names the furthest state reached: 10 is selected, 11 submitted, and everything
    // above reads as accepted, including the 12 set after a failed query.
    const QString word = highest == 10   ? TranslateText(QStringLiteral("Selected"))
                         : highest == 11 ? TranslateText(QStringLiteral("Submitted"))
                                         : TranslateText(QStringLiteral("Accepted"));
    const QString text =
        TranslateText(QStringLiteral("You have already QSOs %s for this award!"))
            .replace(QLatin1String("%s"), word) +
        QStringLiteral("\n\n") +
        TranslateText(QStringLiteral("Changing the Statistic may invalidate the QSO selection.")) +
        QStringLiteral("\n\n") +
        TranslateText(QStringLiteral("Do You want to continue and change the Statistic ?"));
    // No is preset, and Cancel counts as a refusal too.
    return ShowMessageBox(this, {TMsgBox::Warning, QString(), text,
                                 TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, TMsgBox::No}) == TMsgBox::Yes;
}

void TStatRepDefChildForm::StatisticChosen(int index)
{
    // The question runs its own event loop, so m_inStatChange keeps a second choice from starting
    // while the first one is still open.
    if (m_loading || m_inStatChange || index < 0)
        return;
    const qint32 id = m_statBox->itemData(index).toInt();
    if (id == EditRecord.StatID)
        return;
    m_inStatChange = true;
    // A definition with RepID 0 is not stored yet and has no award entries to lose, so the
    // question is left out.
    if (EditRecord.RepID == 0 || StatisticChangeAllowed()) {
        EditRecord.StatID = id;
        EditRecord.CurrentStatID = id;
        MarkModified();
    } else {
        // After a refusal the record still holds the old id, and the box is set back to it.
        RestoreStatBox();
    }
    m_inStatChange = false;
}

// Starts a new definition from the present one: only the name and the id are cleared here, so the
// bands, modes and options in the record serve as a template. RepID 0 marks it as not yet stored.
void TStatRepDefChildForm::NewClicked()
{
    // The tick has no handler of its own and is taken over only here; ShowLayout otherwise sets it
    // back to what the record says.
    EditRecord.SetStandard(m_standard->isChecked());
    EditRecord.Name.clear();
    EditRecord.RepID = 0;
    ShowRecord();
    ShowLayout();
}

void TStatRepDefChildForm::SaveClicked()
{
    // Must come before the save, which works on the record and would miss the state of the lists.
    CollectLists();
    ShowLayout();
    // A name of blanks only counts as empty. The record keeps the collected lists, nothing is
    // stored, and Stored is not emitted.
    if (EditRecord.Name.trimmed().isEmpty()) {
        ShowMessageBox(this, {TMsgBox::Critical, QString(),
                              TranslateText(QStringLiteral("Please enter a name for this Report!")),
                              TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    EditRecord.Save(MainConnection(), SettingsIni(), ProgramValues().MainWindowHandle);
    // Follows the record: if it is still marked as modified after the save, the button stays
    // enabled for another try.
    m_save->setEnabled(EditRecord.Modified);
    ShowLayout();
    emit Stored();
}

// The record does the deleting; this handler does not touch the widgets, which are refilled only
// when the record reports a load through OnLoaded.
void TStatRepDefChildForm::DeleteClicked()
{
    EditRecord.Delete(MainConnection(), SettingsIni(), ProgramValues().MainWindowHandle);
    emit Stored();
}
