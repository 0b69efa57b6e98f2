#include "logview/ui/cross_table_view.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"
#include "logview/filter_sql.h"
#include "logview/report_query.h"
#include "logview/ui/filter_values.h"
#include "platform/grid/widgets/grid_view.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using tnk::grid::TCriteriaOperator;
using tnk::grid::TGridMode;

namespace {

const QString kGroup = QStringLiteral("TestVIEW");

// The columns that lead; the others follow in the stored query's order.
const char *const kLeadingColumns[] = {"L_CALL",         "L_DATE",     "L_TIME",  "BAND",       "MODE",
                                       "L_QSL_RECEIVED", "L_QSL_SEND", "L_QSONR", "L_DURATION", "C_CALL"};

// Kept as a day fraction like every date; shown by their time of day alone.
bool IsTimeColumn(const QString &field)
{
    return field.compare(QLatin1String("L_TIME"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("L_DURATION"), Qt::CaseInsensitive) == 0;
}

QString TimeText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    QTime time;
    if (value.typeId() == QMetaType::QDateTime)
        time = value.toDateTime().time();
    else if (value.typeId() == QMetaType::QTime)
        time = value.toTime();
    else {
        bool ok = false;
        const double days = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        const double fraction = days - std::floor(days);
        time = QTime(0, 0).addMSecs(int(std::llround(fraction * 86400000.0) % 86400000));
    }
    return time.isValid() ? time.toString(TimeOfDayFormat()) : value.toString();
}

// A date shows in the user's short date form, as in every other window.
QString DateText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(ShortDateFormat(ProgramValues()));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(ShortDateFormat(ProgramValues()));
    return value.toString();
}

} // namespace

TTestWindowForm::TTestWindowForm(const QString &windowName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TTestWindowForm"));
    setWindowTitle(QStringLiteral("Kreuz-Tabellen Ansicht"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::PivotTables));

    m_query.setObjectName(QStringLiteral("QSOQuery"));
    m_query.SetReadOnly(true);
    m_grid.SetMode(TGridMode::Partial);
    m_grid.SetKeyFieldName(QStringLiteral("L_QSONR"));
    m_grid.DisplayTextHook = [this](int column, const QVariant &value) {
        if (column >= 0 && column < m_grid.ColumnCount() && IsTimeColumn(m_grid.Column(column).FieldName))
            return TimeText(value);
        return DateText(value);
    };

    m_control = new tnk::grid::TGridControl(this);
    m_control->setObjectName(QStringLiteral("cxGrid1"));
    // The headings and the filter's text in the current language.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            for (int i = 0; i < m_grid.ColumnCount(); ++i)
                m_grid.Column(i).Caption = ColumnCaption(m_grid.Column(i).FieldName);
            if (m_grid.ColumnCount() > 0)
                emit m_grid.headerDataChanged(Qt::Horizontal, 0, m_grid.ColumnCount() - 1);
            for (tnk::grid::TGridFilterBar *bar : m_control->findChildren<tnk::grid::TGridFilterBar *>())
                bar->Refresh();
        });
    m_control->SetGridModel(&m_grid);
    m_control->ApplyFilter = [this] { FilterChanged(); };
    // Each column's drop-down offers the values of all QSOs, so a value filtered away can come back.
    m_control->SetFilterDropDowns(true);
    m_control->FilterValuesHook = [this](int column) {
        tnk::jet::Connection *db = m_query.Connection();
        if (!db || column < 0 || column >= m_grid.ColumnCount())
            return QVariantList();
        return ColumnFilterValues(*db, QStringLiteral("QSO"), m_grid.Column(column).FieldName);
    };

    m_closeBtn = new QPushButton(QStringLiteral("Fenster schliessen"), this);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_closeBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_control, 1);
    layout->addLayout(buttons);

    // The chosen section gives the settings; what the window writes goes to its default section.
    m_ini = new TFormINI(this);
    m_ini->SetGroup(kGroup);
    m_ini->SetSection(windowName);
    m_ini->ReadIni();
    m_ini->Setdescription(m_ini->Getdescription());
    m_ini->SetSection(QStringLiteral("Default"));
    m_ini->RestoreWindowPos(this);
    SetFormINI(m_ini);

    m_grid.SetDataSet(&m_query);
    if (MainConnection().Connected())
        m_query.SetConnection(&MainConnection().Jet());
    m_sql = QStringList{InitialSQL()};
    // The first screen shows 80 m and 40 m; the filter says so.
    tnk::grid::TCriteriaList &bands = m_grid.Filter().AddList(tnk::grid::TBoolOperator::Or);
    bands.AddCriterion(-1, QStringLiteral("BAND"), TCriteriaOperator::Equal, QStringLiteral("80m"));
    bands.AddCriterion(-1, QStringLiteral("BAND"), TCriteriaOperator::Equal, QStringLiteral("40m"));
    OpenQuery();
}

TTestWindowForm::~TTestWindowForm()
{
    m_grid.DisplayTextHook = nullptr;
    m_grid.SetDataSet(nullptr);
}

QString TTestWindowForm::InitialSQL()
{
    return QStringLiteral("select * from QSO WHERE ([Band] IN ('80m', '40m'))");
}

QString TTestWindowForm::FilterCondition(const tnk::grid::TGridModel &grid)
{
    if (!grid.Filtering())
        return {};
    tnk::logview::TFilterColumns columns;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const QString field = grid.Column(i).FieldName;
        columns.FieldExprs << (field.compare(QLatin1String("BAND"), Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("[Band]")
                                   : field);
    }
    columns.TagOf = [&grid](int column) {
        return column >= 0 && column < grid.ColumnCount() ? column + 1 : 0;
    };
    // Criteria the window made itself (before it had columns) name their field only.
    tnk::grid::TCriteriaList filter = grid.Filter();
    std::function<void(tnk::grid::TCriteriaList &)> bracket = [&](tnk::grid::TCriteriaList &list) {
        for (tnk::grid::TCriteriaItem &item : list.Items) {
            if (item.IsList)
                bracket(item.List);
            else if (item.Criterion.Column < 0 &&
                     item.Criterion.FieldName.compare(QLatin1String("BAND"), Qt::CaseInsensitive) == 0)
                item.Criterion.FieldName = QStringLiteral("[Band]");
        }
    };
    bracket(filter);
    return tnk::logview::FilterToSQL(filter, columns);
}

void TTestWindowForm::FilterChanged()
{
    m_control->setEnabled(false);
    m_query.Close();
    m_sql = QStringList{QStringLiteral("select * from QSO ")};
    if (const QString condition = FilterCondition(m_grid); !condition.isEmpty())
        m_sql << QStringLiteral("WHERE ") + condition;
    OpenQuery();
    m_control->setEnabled(true);
}

void TTestWindowForm::OpenQuery()
{
    const QString sql = m_sql.join(u'\n');
    try {
        tnk::jet::Connection *db = m_query.Connection();
        // The condition holds the operator's values: it runs only as one plain select.
        if (!db)
            throw tnk::logview::QueryError(QStringLiteral("Error: no database: ") + sql);
        tnk::logview::RequirePlainSelect(*db, sql);
        m_query.SetSQL(sql);
        m_query.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
        m_query.Open();
    } catch (const std::exception &e) {
        m_query.Close();
        m_grid.Rebuild();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    if (m_grid.ColumnCount() == 0)
        ArrangeColumns();
    m_grid.Rebuild();
}

void TTestWindowForm::ArrangeColumns()
{
    m_grid.CreateDefaultColumns();
    // Headed by the columns' captions, not by their names.
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        m_grid.Column(i).Caption = ColumnCaption(m_grid.Column(i).FieldName);
    int to = 0;
    for (const char *name : kLeadingColumns) {
        const int from = m_grid.FindColumnByField(QLatin1String(name));
        if (from >= 0)
            m_grid.MoveColumn(from, to++);
    }
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        m_grid.Column(i).Tag = i + 1;
    // The window's own criteria now get their columns.
    std::function<void(tnk::grid::TCriteriaList &)> bind = [&](tnk::grid::TCriteriaList &list) {
        for (tnk::grid::TCriteriaItem &item : list.Items) {
            if (item.IsList)
                bind(item.List);
            else if (item.Criterion.Column < 0)
                item.Criterion.Column = m_grid.FindColumnByField(item.Criterion.FieldName);
        }
    };
    bind(m_grid.Filter());
}

void TTestWindowForm::closeEvent(QCloseEvent *event)
{
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

TTestWindowForm *OpenCrossTableView(const QString &windowName)
{
    QString name = windowName.left(80);
    if (name.isEmpty()) {
        name = ChooseWindowPropertySet(kGroup, TranslateText(QStringLiteral("SELFORM")));
        if (name.isEmpty())
            name = QStringLiteral("Default");
    }
    if (name == WindowCancelled)
        return nullptr;
    auto *window = new TTestWindowForm(name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowAsMdiChild(window);
    return window;
}
