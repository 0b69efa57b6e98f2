#include "logview/ui/grid_log_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/field_map.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "logview/grid_loading.h"
#include "logview/report_query.h"
#include "logview/selection_tabs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tnk::logview;

namespace {

const char *const kTabStyle = "QTabBar::tab { height: 17px; padding: 0 4px; color: black; }"
                              "QTabBar::tab:selected { background: red; color: white; }";

const char *const kSelectionKeys[] = {"BandList", "ModeList", "QTHList",  "ActionList",
                                      "QSLRecvd", "QSLSend",  "FromDate", "ToDate"};

QTabBar *MakeTabs(QWidget *parent, const char *name)
{
    auto *tabs = new QTabBar(parent);
    tabs->setObjectName(QString::fromLatin1(name));
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    tabs->setStyleSheet(QString::fromLatin1(kTabStyle));
    // Captions and values, written by the window in the language chosen.
    tabs->setProperty("tnkTextsByCode", true);
    return tabs;
}

void SetTabs(QTabBar *bar, const QStringList &texts)
{
    // The rows are laid out anew for every tab added: the same tabs again stay as they are.
    bool same = bar->count() == texts.size();
    for (int i = 0; same && i < texts.size(); ++i)
        same = bar->tabText(i) == texts[i];
    if (same)
        return;
    const QSignalBlocker blocker(bar);
    while (bar->count() > 0)
        bar->removeTab(0);
    for (const QString &t : texts)
        bar->addTab(t);
}

void SelectTab(QTabBar *bar, int index)
{
    const QSignalBlocker blocker(bar);
    bar->setCurrentIndex(index);
}

// Restores the cursor and clears the flag however the block is left.
struct BusyScope {
    explicit BusyScope(bool &flag) : m_flag(flag)
    {
        m_flag = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope()
    {
        QApplication::restoreOverrideCursor();
        m_flag = false;
    }
    bool &m_flag;
};

} // namespace

TGridLogWindow::TGridLogWindow(QWidget *parent)
    : TLogViewWindow(parent), TabsBtn(new QToolButton(this)), FieldTabs(MakeTabs(this, "FieldTabs")),
      SelectTab1(MakeTabs(this, "SelectTab1")), YearPanel(new QWidget(this)),
      MonthTab(MakeTabs(YearPanel, "MonthTab")), YearTab(MakeTabs(YearPanel, "YearTab"))
{
    setObjectName(QStringLiteral("TGridLogWindow"));
    setWindowTitle(QStringLiteral("Tabellen Ansicht"));
    GroupBarButton()->setVisible(true);

    TabsBtn->setObjectName(QStringLiteral("TabsBtn"));
    TabsBtn->setText(QStringLiteral("Tabs"));
    TabsBtn->setToolTip(QStringLiteral("show / hide Selection Tabs"));
    TabsBtn->setCheckable(true);
    TabsBtn->setAutoRaise(true);
    ToolBar()->insertWidget(ToolBar()->actions().value(0), TabsBtn);
    connect(TabsBtn, &QToolButton::clicked, this, &TGridLogWindow::ShowTabRows);

    YearPanel->setObjectName(QStringLiteral("YearPanel"));
    auto *numbers = new QHBoxLayout(YearPanel);
    numbers->setContentsMargins(1, 0, 0, 0);
    numbers->setSpacing(0);
    numbers->addWidget(MonthTab, 1);
    numbers->addWidget(YearTab, 1);
    BottomLayout()->addWidget(YearPanel);
    BottomLayout()->addWidget(SelectTab1);
    BottomLayout()->addWidget(FieldTabs);
    FieldTabs->setObjectName(QStringLiteral("FieldTabs"));
    FieldTabs->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(YearPanel), static_cast<QWidget *>(SelectTab1),
                       static_cast<QWidget *>(FieldTabs)})
        w->setVisible(false);

    connect(FieldTabs, &QTabBar::currentChanged, this, [this](int index) { BuildValueRows(index, true); });
    connect(SelectTab1, &QTabBar::currentChanged, this, [this] { ChooseValue(false); });
    connect(MonthTab, &QTabBar::currentChanged, this, [this] { ChooseValue(true); });
    connect(YearTab, &QTabBar::currentChanged, this, [this] { ChooseValue(true); });
    // The field row is headed like the grid's columns, in the language chosen.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] { RetitleFieldRow(); });
}

void TGridLogWindow::RetitleFieldRow()
{
    if (FieldTabs->count() > 0)
        FieldTabs->setTabText(0, TranslateText(QStringLiteral("Manual")));
    for (int i = 1; i < FieldTabs->count(); ++i) {
        const int column = Grid().FindColumnByField(FieldTabs->tabData(i).toString());
        if (column >= 0)
            FieldTabs->setTabText(i, Grid().Column(column).Caption);
    }
    if (FieldTabs->currentIndex() >= 0)
        SelectionFieldName = FieldTabs->tabText(FieldTabs->currentIndex()).left(32);
}

void TGridLogWindow::ChooseValue(bool numberRow)
{
    // Applied once the tab bar has finished its own handling of the click.
    if (!Busy && !(numberRow && SuppressApply))
        tnk::messages::post(this, MsgProgramCommand, 1);
}

bool TGridLogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FieldTabs && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click on the manual tab while it is chosen runs the wizard again. The press comes before
        // the tab bar changes its tab, so the click that chose the tab runs it only through the change.
        const bool again =
            FieldTabs->currentIndex() == 0 && FieldTabs->tabAt(mouse->position().toPoint()) == 0;
        ManualSelectionRunning = false;
        if (again)
            BuildValueRows(0, true);
    }
    return TLogViewWindow::eventFilter(watched, event);
}

void TGridLogWindow::HandleCommandMessage(tnk::messages::WParam code)
{
    TLogViewWindow::HandleCommandMessage(code);
    if (code == 1)
        ApplySelection();
    else if (code == 2)
        ShowTabRows();
}

void TGridLogWindow::LoadView(int mode)
{
    const bool wasBusy = Busy;
    Busy = true;
    Query().SelectionCond.clear();
    Query().OrderBy.clear();
    try {
        TLogViewWindow::LoadView(mode);
        // The columns got their captions after the field row was built.
        RetitleFieldRow();
    } catch (...) {
        Busy = wasBusy;
        throw;
    }
    Busy = wasBusy;
}

void TGridLogWindow::SaveSettings()
{
    Settings()->WriteBool(QStringLiteral("UseSelectionTabs"), TabsBtn->isChecked());
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"),
                              Settings()->GetSection());
    TLogViewWindow::SaveSettings();
}

void TGridLogWindow::ShowTabRows()
{
    for (QWidget *w : {static_cast<QWidget *>(YearPanel), static_cast<QWidget *>(SelectTab1),
                       static_cast<QWidget *>(FieldTabs)})
        w->setVisible(false);
    if (TabsBtn->isChecked())
        BuildValueRows(-1, false);
}

void TGridLogWindow::AfterViewLoaded()
{
    if (Initialising)
        return;
    RebuildFieldRow();
}

void TGridLogWindow::RebuildFieldRow()
{
    const QString remembered =
        FieldTabs->currentIndex() >= 0 ? FieldTabs->tabText(FieldTabs->currentIndex()) : QString();
    const QString rememberedField =
        FieldTabs->currentIndex() > 0 ? FieldTabs->tabData(FieldTabs->currentIndex()).toString() : QString();
    QStringList texts{TranslateText(QStringLiteral("Manual"))}, fields{QString()};
    tnk::grid::TGridModel &grid = Grid();
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const tnk::grid::TGridColumn &c = grid.Column(i);
        const tnk::dataset::TField *f = TabQuery().FindField(c.FieldName);
        if (f && IsSelectableColumn(Query().FieldExprOfTag(c.Tag), f->DataType())) {
            texts << c.Caption;
            fields << c.FieldName;
        }
    }
    SetTabs(FieldTabs, texts);
    for (int i = 0; i < fields.size(); ++i)
        FieldTabs->setTabData(i, fields[i]);
    int chosen = 1;
    for (int i = 0; i < texts.size(); ++i)
        if ((!remembered.isEmpty() && texts[i].compare(remembered, Qt::CaseInsensitive) == 0) ||
            (!rememberedField.isEmpty() && fields[i].compare(rememberedField, Qt::CaseInsensitive) == 0))
            chosen = i;
    SelectTab(FieldTabs, qMin(chosen, FieldTabs->count() - 1));
    BuildValueRows(-1, true);
    ShowTabRows();
}

QString TGridLogWindow::FieldOfTab(const QString &text) const
{
    auto *self = const_cast<TGridLogWindow *>(this);
    const tnk::dataset::TField *field = FindFieldByCaption(&self->TabQuery(), &self->Grid(), text);
    return field ? field->FieldName() : QString();
}

void TGridLogWindow::BuildValueRows(int index, bool apply)
{
    if (index < 0 || index >= FieldTabs->count())
        index = FieldTabs->currentIndex();
    if (index < 0)
        return;
    SelectionFieldName = FieldTabs->tabText(index).left(32);
    SelectionField = index == 0 ? QString() : FieldTabs->tabData(index).toString();
    if (index > 0 && SelectionField.isEmpty())
        SelectionField = FieldOfTab(SelectionFieldName);
    const tnk::dataset::TField *field =
        SelectionField.isEmpty() ? nullptr : TabQuery().FindField(SelectionField);
    const TTabRows rows = field ? TabRowsOf(field->DataType()) : TTabRows::Text;
    YearPanel->setVisible(false);
    SelectTab1->setVisible(false);
    if (rows == TTabRows::Number) {
        SelectionMode = 1;
        SetTabs(YearTab, MagnitudeTabs());
        SetTabs(MonthTab, DigitTabs());
        YearPanel->setVisible(true);
        SuppressApply = true;
        SelectTab(YearTab, 0);
        SuppressApply = false;
        SelectTab(MonthTab, 0);
    } else {
        if (rows == TTabRows::None) {
            TMessageBoxRequest request;
            request.text = QStringLiteral("Für diess Feld ist keine Auswahl möglich");
            ShowMessageBox(this, request);
        } else {
            SetTabs(SelectTab1, TextTabs());
        }
        SelectionMode = 0;
        SelectTab1->setVisible(true);
        SelectTab(SelectTab1, 0);
    }
    FieldTabs->setVisible(true);
    if (!TabsBtn->isChecked()) {
        YearPanel->setVisible(false);
        SelectTab1->setVisible(false);
        FieldTabs->setVisible(false);
    }
    if (apply)
        ApplySelection();
}

void TGridLogWindow::ApplySelection()
{
    if (Busy)
        return;
    BusyScope busy(Busy);
    TViewQuery &q = Query();
    q.SelectionCond.clear();
    q.OrderBy = q.OrderSetting;
    if (FieldTabs->count() > 0 && FieldTabs->currentIndex() < 0)
        SelectTab(FieldTabs, 0);
    const QString value = SelectTab1->currentIndex() >= 0 ? SelectTab1->tabText(SelectTab1->currentIndex())
                                                          : QStringLiteral("*");
    const bool open = TabQuery().Active();
    try {
        if (FieldTabs->currentIndex() != 0) {
            q.AdditionalCond.clear();
            const QString tab = FieldTabs->tabText(FieldTabs->currentIndex());
            const QString field = FieldOfTab(tab);
            const QString statement = q.BaseSQL.join(u' ');
            QString column = MapQueryFieldName(statement, field.isEmpty() ? tab : field).toUpper().left(40);
            if (column.isEmpty()) // a select list of "*" names no column: the field is one
                column = (field.isEmpty() ? tab : field).toUpper().left(40);
            if (q.OrderBy.isEmpty() && IsFixedKeyField(column))
                q.OrderBy = column;
            column = QuoteReservedFieldName(column);
            QString condition;
            if (open) {
                if (SelectionMode == 0) {
                    condition = TextTabCondition(column, value);
                } else {
                    const QString magnitude =
                        YearTab->currentIndex() >= 0 ? YearTab->tabText(YearTab->currentIndex()) : QString();
                    const QString digit = MonthTab->currentIndex() >= 0
                                              ? MonthTab->tabText(MonthTab->currentIndex())
                                              : QString();
                    if (magnitude.isEmpty() || magnitude == u'*')
                        SelectTab(MonthTab, 0);
                    condition = NumberTabCondition(column, magnitude, digit);
                }
            }
            q.SelectionCond = condition;
        } else {
            q.AdditionalCond = ManualSelection();
            q.SelectionCond = q.AppliedSelectionCond;
        }
        RebuildQuery();
        if (!open)
            BuildValueRows(-1, false);
    } catch (const std::exception &e) {
        TMessageBoxRequest request;
        request.icon = TMsgBox::Critical;
        request.text = QString::fromUtf8(e.what());
        ShowMessageBox(this, request);
    }
}

QString TGridLogWindow::ManualSelection()
{
    ManualSelectionRunning = true;
    QStringList values = Settings()->Values();
    const int result = StatsSeam().RunQSOSelectionWizard(
        values, TranslateText(QStringLiteral("Auswahlkriterien für Logbuchansicht")),
        TranslateText(QStringLiteral("Bitte geben Sie die Auswahlkriterien für die Logbuchansicht ein.")));
    if (result == 2)
        return {};
    for (const char *key : kSelectionKeys) {
        const QString name = QString::fromLatin1(key);
        QString value;
        for (const QString &line : values)
            if (line.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                value = line.section(u'=', 1);
        Settings()->SetValue(name, value);
    }
    return ManualSelectionCondition(ProgramValues(), Settings()->Values());
}

TGridLogWindow *OpenGridLogWindow(const QString &windowName)
{
    // The view chosen by its definition opens only once the operator has chosen one.
    QString chosen;
    if (windowName.compare(QLatin1String("Standard_LogView"), Qt::CaseInsensitive) == 0) {
        chosen = tnk::logview::ChooseDefinitionFile(tnk::logview::DefinitionFolder(0));
        if (chosen.isEmpty())
            return nullptr;
    }
    auto *window = new TGridLogWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SectionName = windowName.left(80).left(32);
    window->SettingsGroup = QStringLiteral("LogView");
    window->Create();
    window->Definition().ChosenFile = chosen;
    window->TabsBtn->setChecked(window->Settings()->ReadBool(QStringLiteral("UseSelectionTabs"), true));
    ShowAsMdiChild(window);
    return window;
}
