/*
 * Runs the modal dialog in which the user picks an award, or a report together with a statistic,
 * and edits the definition if an editor is shown. SetUp fills the trees from SQL according to the
 * mode, and from then on each focused row is written into one working record, reached through
 * Record(). That record belongs to the editor if there is one, otherwise it is the shared
 * CurrentReport of the statistic data module. ShowStatRepSelection keeps the order: construct,
 * SetUp, run modally, then FormClose, which copies the editor's record into the shared one.
 */
#include "stats/ui/stat_rep_selection.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "country/report_groups.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/ui/stat_rep_editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// Item data of the trees: the table id sits on data rows only, the kind (1 private, 2 standard) on
// data and group rows alike. An id identifies a definition only together with its kind, because
// the two kinds come from different tables.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
// Trimmed description; the delegate draws a second line only where this is not empty.
constexpr int kPreviewRole = Qt::UserRole + 3;
constexpr int kLeftWidth = 244;
constexpr int kPanelWidth = 366;

// The numbers are the rkind literals in the SQL of the Open... methods, so a new kind has to be
// added in both places.
QString KindName(int kind)
{
    if (kind == 1)
        return TranslateText(QStringLiteral("Private"));
    if (kind == 2)
        return TranslateText(QStringLiteral("Standard"));
    return QStringLiteral("Unknown");
}

// setModel creates the view's selection model, to which the constructor later connects. The model
// is therefore refilled in place and not exchanged: another setModel would bring a new selection
// model without that connection.
QTreeView *GroupedView(QWidget *parent, const char *name, QStandardItemModel *model)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setUniformRowHeights(true);
    view->header()->setStretchLastSection(true);
    return view;
}

QLabel *CountLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Rows of the statement under one group row per rkind, in the statement's order; the number of rows.
// A group caption is put before the kind in the group rows.
int Fill(QStandardItemModel *model, const QString &sql, const QString &idColumn, bool withDescription,
         const QString &groupCaption = QString())
{
    // The captions live in a property of the model because clear() also drops the header labels.
    const QStringList headers = model->property("captions").toStringList();
    // Clearing before the query means that a failing query leaves an empty list, not outdated
    // rows. The reset also empties the view's selection and current index without a currentChanged
    // signal, so callers have to set the current row again.
    model->clear();
    model->setHorizontalHeaderLabels(headers);
    tnk::jet::Query q = MainConnection().OpenQuery(sql);
    QStandardItem *group = nullptr;
    int groupKind = 0;
    int rows = 0;
    while (q.next()) {
        const int kind = RowInt(q.value(QStringLiteral("rkind")));
        // A new group starts whenever the kind changes, so the statement must sort by rkind first;
        // unsorted rows would produce repeated groups. Kinds 1, 1, 2 give two group rows and a
        // result of 3, as groups are not counted.
        if (!group || kind != groupKind) {
            group = new QStandardItem(groupCaption.isEmpty()
                                          ? KindName(kind)
                                          : groupCaption + QStringLiteral(": ") + KindName(kind));
            group->setData(kind, kKindRole);
            group->setSelectable(false);
            QList<QStandardItem *> row{group};
            // Pads the group row to the number of captions; with a single caption nothing is
            // added.
            for (int c = 1; c < headers.size(); ++c)
                row << new QStandardItem;
            model->appendRow(row);
            groupKind = kind;
        }
        auto *item = new QStandardItem(q.value(QStringLiteral("Name")).toString());
        item->setData(RowInt(q.value(idColumn)), kIdRole);
        item->setData(kind, kKindRole);
        if (withDescription) {
            const QString description = q.value(QStringLiteral("Description")).toString().trimmed();
            item->setData(description, kPreviewRole);
            item->setToolTip(description);
        }
        group->appendRow(item);
        ++rows;
    }
    return rows;
}

// A row with a preview text gets a second line under its own, in a smaller, paler font.
class TPreviewDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Adds exactly the height that paint() reserves for the second line; both must use the same
    // font and the same 2 pixels. The view must not use uniform row heights, or this extra height
    // would not be respected row by row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!Preview(index).isEmpty())
            size.rheight() += QFontMetrics(PreviewFont(option)).height() + 2;
        return size;
    }

    // Draws in three passes: the cell without text for background, selection and focus, then the
    // name in the upper part, then the preview below. Rows without a preview take the standard
    // path.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString preview = Preview(index);
        if (preview.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QFont font = PreviewFont(option);
        const int previewHeight = QFontMetrics(font).height() + 2;
        // The whole cell is one row for selection and focus; the name keeps the upper part.
        QStyleOptionViewItem full = option;
        initStyleOption(&full, index);
        full.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &full, painter, widget);
        QStyleOptionViewItem top = option;
        initStyleOption(&top, index);
        top.rect.setHeight(option.rect.height() - previewHeight);
        // The first pass has already drawn focus frame and background over the whole cell;
        // repeating them here would frame or fill the upper part alone. The selected state stays,
        // so that the name keeps its highlight colour.
        top.state &= ~QStyle::State_HasFocus;
        top.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &top, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor colour =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        // Starts where the name's rectangle ends. With a cell at top 0, height 36 and a preview
        // height of 16, bottom() is 35, so the line starts at 35 - 16 + 1 = 20, and the name has
        // the 20 pixels above. The text is indented by 8 pixels and leaves 4 free on the right.
        const QRect line(option.rect.left() + 8, option.rect.bottom() - previewHeight + 1,
                         option.rect.width() - 12, previewHeight);
        painter->save();
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(preview, Qt::ElideRight, line.width()));
        painter->restore();
    }

private:
    static QString Preview(const QModelIndex &index) { return index.data(kPreviewRole).toString(); }
    static QFont PreviewFont(const QStyleOptionViewItem &option)
    {
        QFont font = option.font;
        // A font set in pixels reports a point size of -1 and keeps its size, becoming italic
        // only. A 10 point font becomes 9 point.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.9);
        font.setItalic(true);
        return font;
    }
};

// The guarded pointer turns null by itself when the dialog is destroyed, so no exit path has to
// reset it.
QPointer<TStatRepEingabe> &OpenSelection()
{
    static QPointer<TStatRepEingabe> dialog;
    return dialog;
}

// The trees have two levels: group rows have no parent, definitions and statistics always have
// one.
bool IsDataRow(const QModelIndex &index)
{
    return index.isValid() && index.parent().isValid();
}

} // namespace

TStatRepEingabe::TStatRepEingabe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatRepEingabe"));
    setWindowTitle(TranslateText(QStringLiteral("Statistik Auswertungen")));
    resize(618, 556);
    setSizeGripEnabled(true);

    auto *main = new QHBoxLayout(this);
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("LeftPanel"));
    m_left->setMinimumWidth(kLeftWidth);
    auto *leftLayout = new QVBoxLayout(m_left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(m_left);
    m_pages->setObjectName(QStringLiteral("SelectionPage"));
    leftLayout->addWidget(m_pages, 1);

    m_awards = new QStandardItemModel(this);
    m_awards->setProperty("captions",
                          QStringList{TranslateText(QStringLiteral("Select Favorite / Award Definition"))});
    m_stats = new QStandardItemModel(this);
    m_stats->setProperty("captions", QStringList{TranslateText(QStringLiteral("Select a Statistic"))});
    m_reports = new QStandardItemModel(this);
    m_reports->setProperty("captions", QStringList{TranslateText(QStringLiteral("Select Report"))});

    m_awardTab = new QWidget;
    m_awardTab->setObjectName(QStringLiteral("AwardTabSheet"));
    auto *awardLayout = new QVBoxLayout(m_awardTab);
    m_awardView = GroupedView(m_awardTab, "AwardView", m_awards);
    m_awardCount = CountLabel(m_awardTab, "AwardCount");
    awardLayout->addWidget(m_awardView, 1);
    awardLayout->addWidget(m_awardCount);
    m_pages->addTab(m_awardTab, TranslateText(QStringLiteral("Awards")));

    m_statTab = new QWidget;
    m_statTab->setObjectName(QStringLiteral("StatisticTabSheet"));
    auto *statLayout = new QVBoxLayout(m_statTab);
    auto *splitter = new QSplitter(Qt::Vertical, m_statTab);
    auto *statBox = new QWidget(splitter);
    auto *statBoxLayout = new QVBoxLayout(statBox);
    statBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_statView = GroupedView(statBox, "StatView", m_stats);
    // Rows with a description are taller.
    m_statView->setUniformRowHeights(false);
    // The view does not take ownership of a delegate; being its parent does.
    m_statView->setItemDelegate(new TPreviewDelegate(m_statView));
    m_statCount = CountLabel(statBox, "StatCount");
    statBoxLayout->addWidget(m_statView, 1);
    statBoxLayout->addWidget(m_statCount);
    auto *reportBox = new QWidget(splitter);
    auto *reportBoxLayout = new QVBoxLayout(reportBox);
    reportBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_reportView = GroupedView(reportBox, "ReportView", m_reports);
    m_reportCount = CountLabel(reportBox, "ReportCount");
    reportBoxLayout->addWidget(m_reportView, 1);
    reportBoxLayout->addWidget(m_reportCount);
    statLayout->addWidget(splitter);
    m_pages->addTab(m_statTab, TranslateText(QStringLiteral("Statistics")));

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), m_left);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), m_left);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    leftLayout->addLayout(buttons);
    main->addWidget(m_left, 1);

    m_reportPanel = new QWidget(this);
    m_reportPanel->setObjectName(QStringLiteral("Reportpanel"));
    m_reportPanel->setMinimumWidth(kPanelWidth);
    auto *panelLayout = new QVBoxLayout(m_reportPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    main->addWidget(m_reportPanel, 2);

    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::StatisticViews));
    // OK, and Return from the lists, take only what is chosen; without a choice the dialog stays.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Chosen())
            accept();
        else
            QApplication::beep();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    for (QTreeView *view : {m_awardView, m_statView, m_reportView})
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, view](const QModelIndex &current) { RowFocused(view, current); });
}

TStatRepEingabe::~TStatRepEingabe() = default;

// Without an editor, focusing a row changes the shared record at once; with one, the shared record
// stays as it is until FormClose. The choice is made anew on each call, so the reference should
// not be kept across creation or removal of the editor.
TStatisticReportRecord &TStatRepEingabe::Record()
{
    return m_editor ? m_editor->EditRecord : GetStatisticDataModule(SettingsIni()).CurrentReport;
}

// Mode 1 selects an award without an editor, mode 2 edits awards, and other values open all three
// lists; the editor is created for 0 and 2 only. It has to exist before the final PageChanged,
// which loads the first row into whatever Record() returns.
void TStatRepEingabe::SetUp(int mode)
{
    m_pages->setCurrentWidget(m_awardTab);
    if (mode == 0 || mode == 2) {
        try {
            m_editor = new TStatRepDefChildForm(m_reportPanel);
            m_reportPanel->layout()->addWidget(m_editor);
            connect(m_editor, &TStatRepDefChildForm::Stored, this, [this] { Requery(); });
        } catch (const std::exception &e) {
            // The dialog remains usable for selecting: with m_editor null, Record() falls back to
            // the shared record.
            qCWarning(lcStats) << "definition editor:" << e.what();
            delete m_editor;
            m_editor = nullptr;
            ShowInfoMessage(TranslateText(QStringLiteral("SSCreatWnd")), this);
        }
    }
    if (mode == 1) {
        m_reportPanel->hide();
        // removeTab takes out the page without deleting it, so m_statView and m_stats stay valid
        // for PageChanged.
        m_pages->removeTab(m_pages->indexOf(m_statTab));
        // Half of the hidden panel's width goes to the list and the other half is cut from the
        // window: 366 / 2 = 183, so the left minimum becomes 244 + 183 = 427 and a width of 618
        // shrinks to 435.
        const int half = kPanelWidth / 2;
        m_reportPanel->setMinimumWidth(half);
        m_left->setMinimumWidth(kLeftWidth + half);
        resize(width() - half, height());
        setWindowTitle(TranslateText(QStringLiteral("Select Award")));
        OpenAwards();
    } else if (mode == 2) {
        m_pages->removeTab(m_pages->indexOf(m_statTab));
        setWindowTitle(TranslateText(QStringLiteral("Create / Modify Award")));
        OpenAwards();
    } else {
        setWindowTitle(TranslateText(QStringLiteral("Select Statistic / Award")));
        OpenReports();
        OpenStatistics();
        OpenAwards();
    }
    // Until here tab and row signals are ignored, since removing tabs and filling lists may raise
    // them too early. The explicit PageChanged then does the first load once.
    m_ready = true;
    PageChanged();
}

// A definition with a StatID above 0 is an award. The constant rkind tells the two tables apart
// and also keeps union from merging a private and a standard row with equal id and name.
void TStatRepEingabe::OpenAwards()
{
    const int rows =
        Fill(m_awards,
             QStringLiteral("Select RepID,Name, 1 as rkind   from  Statrep  where StatID > 0 "
                            "union "
                            "Select RepID,Name, 2 as rkind   from   STD_Statrep  where StatID > 0 "
                            "order by rkind,name"),
             QStringLiteral("RepID"), false);
    m_awardCount->setText(QString::number(rows));
}

void TStatRepEingabe::OpenStatistics()
{
    const int rows = Fill(m_stats,
                          QStringLiteral("Select Name,Description, StatID, 1 as rkind from Priv_Stat "
                                         "union "
                                         "Select Name,Description, StatID, 2 as rkind from STD_Stat "
                                         "order by rkind,name"),
                          QStringLiteral("StatID"), true);
    m_statCount->setText(QString::number(rows));
}

// Takes the definitions that OpenAwards leaves out. Null needs its own test, because a comparison
// with Null is never true and such rows would appear in neither list.
void TStatRepEingabe::OpenReports()
{
    const int rows =
        Fill(m_reports,
             QStringLiteral("select repid,name, 1 as rkind from statrep where Statid  < 1 or StatID is Null "
                            "union "
                            "select repid,name, 2 as rkind from STD_statrep  where Statid  < 1 or StatID is "
                            "Null "
                            "order by rkind,name"),
             QStringLiteral("RepID"), false, TranslateText(QStringLiteral("Report Type")));
    m_reportCount->setText(QString::number(rows));
}

// Makes the first row of the first group current, unless the view already has a current row or is
// empty. It does not load the record; that is left to the caller.
void TStatRepEingabe::FocusFirst(QTreeView *view)
{
    if (view->currentIndex().isValid() || view->model()->rowCount() == 0)
        return;
    const QModelIndex group = view->model()->index(0, 0);
    view->expand(group);
    const QModelIndex first = view->model()->index(0, 0, group);
    if (!first.isValid())
        return;
    // Keeps currentChanged from reaching RowFocused, as PageChanged calls it right afterwards and
    // the definition would be loaded twice.
    const QSignalBlocker blocker(view->selectionModel());
    view->setCurrentIndex(first);
}

// Group rows are ignored, so the record keeps the last definition when the focus moves to a
// caption. A statistic replaces only the statistic's id and name in the record, while an award or
// report is loaded from the database.
void TStatRepEingabe::RowFocused(QTreeView *view, const QModelIndex &current)
{
    if (!m_ready || !IsDataRow(current))
        return;
    // Id, name and kind are stored on the item in column 0, whichever column was focused.
    const QModelIndex row = current.siblingAtColumn(0);
    const qint32 id = row.data(kIdRole).toInt();
    const QString name = row.data(Qt::DisplayRole).toString();
    if (view == m_statView) {
        Record().CurrentStatID = id;
        Record().CurrentStatName = name;
        return;
    }
    Record().LoadReport(MainConnection(), id, name, row.data(kKindRole).toInt() == 2);
}

// Requires the current row to be selected too, since an index can be current without being
// selected. On the statistics page a report alone is not enough: with CurrentStatID 0 the result
// is false and OK only beeps.
bool TStatRepEingabe::Chosen() const
{
    const bool awards = m_pages->currentWidget() == m_awardTab;
    const QTreeView *view = awards ? m_awardView : m_reportView;
    const QModelIndex current = view->currentIndex();
    if (!IsDataRow(current) || !view->selectionModel()->isSelected(current.siblingAtColumn(0)))
        return false;
    // A plain report is shown for a statistic, an award brings its own.
    const TStatisticReportRecord &record =
        m_editor ? m_editor->EditRecord : GetStatisticDataModule(SettingsIni()).CurrentReport;
    return awards || record.CurrentStatID > 0;
}

// Both pages write into the same record, so switching must reload the row of the page now shown.
// RowFocused is called directly because no signal comes when that row was already current or was
// set silently by FocusFirst.
void TStatRepEingabe::PageChanged()
{
    if (!m_ready)
        return;
    const bool awards = m_pages->currentWidget() == m_awardTab;
    if (m_editor)
        m_editor->SetEditorMode(awards ? u'A' : u'S');
    QTreeView *view = awards ? m_awardView : m_reportView;
    FocusFirst(view);
    if (IsDataRow(view->currentIndex()))
        RowFocused(view, view->currentIndex());
    // Opens the first group to show its statistics, but makes none current, so the user has to
    // choose.
    if (!m_statView->currentIndex().isValid() && m_stats->rowCount() > 0)
        m_statView->expand(m_stats->index(0, 0));
}

// Refills only the list of the visible page after the editor has saved or deleted. Id and kind are
// read from the record beforehand, as the refill loses the current row. If the definition is gone,
// the loop finds nothing and no row becomes current.
void TStatRepEingabe::Requery()
{
    const qint32 id = Record().RepID;
    const int kind = Record().IsStandard ? 2 : 1;
    const bool awards = m_pages->currentWidget() == m_awardTab;
    QTreeView *view = awards ? m_awardView : m_reportView;
    try {
        if (awards)
            OpenAwards();
        else
            OpenReports();
    } catch (const std::exception &e) {
        // The grid stays empty; the editor keeps the definition.
        qCWarning(lcStats) << "requery:" << e.what();
        return;
    }
    // Back on the stored definition without loading it again.
    QAbstractItemModel *model = view->model();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int r = 0; r < model->rowCount(group); ++r) {
            const QModelIndex row = model->index(r, 0, group);
            // Both values must match: a private and a standard definition may each have RepID 7.
            if (row.data(kIdRole).toInt() == id && row.data(kKindRole).toInt() == kind) {
                view->expand(group);
                const QSignalBlocker blocker(view->selectionModel());
                view->setCurrentIndex(row);
                return;
            }
        }
    }
}

// Must run while the editor still exists, and takes effect once only. Without an editor there is
// nothing to copy, because RowFocused has already written to the shared record.
void TStatRepEingabe::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_editor)
        return;
    // Has to come before Assign, otherwise the checked groups, QTHs and events would be missing
    // from the copy.
    m_editor->CollectLists();
    GetStatisticDataModule(SettingsIni()).CurrentReport.Assign(&m_editor->EditRecord);
}

// Null while no selection dialog is open.
TStatRepEingabe *StatRepSelectionDialog()
{
    return OpenSelection().data();
}

// True only when the dialog ran and was not rejected; an already open dialog and a failed setup
// both give false.
bool ShowStatRepSelection(int mode)
{
    // One at a time: a second request brings the open one forward and counts as cancelled.
    if (TStatRepEingabe *open = OpenSelection()) {
        BringWindowToFront(open);
        return false;
    }
    std::unique_ptr<TStatRepEingabe> dialog;
    try {
        // Centred on the main window.
        dialog = std::make_unique<TStatRepEingabe>(ProgramValues().MainWindowHandle);
        // Registered before SetUp, so that a request arriving while SetUp shows a message already
        // finds this dialog.
        OpenSelection() = dialog.get();
        dialog->SetUp(mode);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic selection:" << e.what();
        ShowInfoMessage(TranslateText(QStringLiteral("SRCreatWnd")));
        return false;
    }
    const int result = ExecModalDialog(*dialog);
    // Runs after OK and cancel alike, before the unique_ptr destroys the dialog and its editor.
    dialog->FormClose();
    return result != QDialog::Rejected;
}
