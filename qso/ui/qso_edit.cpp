#include "qso/ui/qso_edit.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/shell/schedule_reminder.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/locator.h"
#include "country/mode_list.h"
#include "country/ui/band_plan_form.h"
#include "country/ui/coord_error_dialog.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/messages/window_messages.h"
#include "qso/callbook.h"
#include "qso/logging.h"
#include "qso/outside_links.h"
#include "qso/ui/delete_progress_form.h"
#include "qso/ui/own_station_dialog.h"
#include "qso/ui/own_station_selector.h"
#include "qso/ui/qso_options_dialog.h"
#include "qso/ui/unsaved_qso_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using tnk::dataset::TDataBinder;

namespace {

QPointer<TQSOEdit> &windowCell()
{
    static QPointer<TQSOEdit> window;
    return window;
}

using tnk::S;

// Page tabs whose text may be bold: the page in front, and pages that hold something for this QSO
// (their tab data is true).
class TMarkedTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        QFont bold = font();
        bold.setBold(true);
        const QString text = tabText(index);
        size.rwidth() += QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text);
        return size;
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        const auto paintTab = [&](int i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            QFont text = font();
            text.setBold(i == currentIndex() || tabData(i).toBool());
            painter.setFont(text);
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        };
        // The tab in front overlaps its neighbours.
        for (int i = 0; i < count(); ++i)
            if (isTabVisible(i) && i != currentIndex())
                paintTab(i);
        if (currentIndex() >= 0 && isTabVisible(currentIndex()))
            paintTab(currentIndex());
    }
};

class TPageTabs : public QTabWidget {
public:
    explicit TPageTabs(QWidget *parent) : QTabWidget(parent) { setTabBar(new TMarkedTabBar(this)); }
};

} // namespace

QString &QSOEditSectionName()
{
    static QString name;
    return name;
}

TQSOEdit::TQSOEdit(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TQSOEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::QSOEntryWindow));
    // Of the main window's file commands only the window options apply to the entry.
    SetCapabilities(fcOptions);
    m_entry = new TQSOEntry(MainConnection(), SettingsIni(), LogDBState(), ProgramValues(), this);
    m_settings = new TFormINI(this);
    const QString section = QSOEditSectionName().left(80);
    m_settings->SetSection(section.isEmpty() ? S("QSO_Edit") : section);
    m_settings->SetGroup(S("EDITQSO"));
    SetFormINI(m_settings);
    m_settings->ReadIni();
    m_settings->SetSection(S("QSO_Edit"));
    m_entry->UseSettingsValues(&m_settings->Values());
    m_entry->LoadSatelliteLists();
    m_entry->ReadStartValues();
    m_entry->ReadSettings();
    BuildControls();
    RefreshBandModeLists();
    // Escape starts a new QSO, from any field of the window and of the forms on its pages; Return moves
    // on to the next field.
    SetEscapeStep([this] { EscapeStep(); });
    SetReturnStep([this] { MoveFocusForOperator(true); });

    connect(m_entry, &TQSOEntry::CaptionChanged, this, &QWidget::setWindowTitle);
    // A save asked for while the call's question was up comes once the operator has answered it.
    connect(m_entry, &TQSOEntry::CallReactionEnded, this, [this] {
        if (!m_saveAfterCallReaction)
            return;
        m_saveAfterCallReaction = false;
        tnk::messages::post(this, MsgProgramCommand, 1005, 0);
    });
    connect(m_entry, &TQSOEntry::FocusFirstEntry, this, &TQSOEdit::FocusFirstEntry);
    connect(m_entry, &TQSOEntry::FocusCallField, this, [this] { m_call->setFocus(); });
    // On the station page the call is corrected in the call-book row shown there; elsewhere the operator
    // starts over at the first field of his order.
    connect(m_entry, &TQSOEntry::CallRefused, this, [this] {
        auto *callBookCall = m_notebook->currentIndex() == 1
                                 ? m_notebook->widget(1)->findChild<QWidget *>(S("CallBookCallEdit"))
                                 : nullptr;
        if (callBookCall)
            callBookCall->setFocus();
        else
            FocusFirstEntry();
    });
    connect(m_entry, &TQSOEntry::EntryReloaded, this, &TQSOEdit::ShowBandAndMode);
    connect(m_entry, &TQSOEntry::TimeEditingChanged, this, &TQSOEdit::ShowTimeEditing);
    connect(m_entry, &TQSOEntry::SaveEnabled, m_save, &QWidget::setEnabled);
    m_entry->ActiveDataField = [this] {
        QWidget *focused = QApplication::focusWidget();
        return focused && isAncestorOf(focused) ? focused->property("DataField").toString() : QString();
    };
    connect(&m_entry->LogBook(), &tnk::dataset::TDataSet::FieldChanged, this, [this](int field) {
        const QString name = m_entry->LogBook().Field(field).FieldName();
        if (name.compare(S("L_BANDID"), Qt::CaseInsensitive) == 0 ||
            name.compare(S("L_MODEID"), Qt::CaseInsensitive) == 0)
            ShowBandAndMode();
        else if (name.compare(S("L_QSL_ACTION"), Qt::CaseInsensitive) == 0)
            ShowQSLAction();
    });
    connect(&m_entry->LogBook(), &tnk::dataset::TDataSet::RecordChanged, this, &TQSOEdit::ShowQSLAction);
    m_entry->AskUnsavedQSO = [] { return AskUnsavedQSOQuestion(); };
    // Before the operator is asked whether to keep the QSO (closing, a new QSO from the menu, another
    // QSO loaded), what he is typing counts as typed: a call not yet left reacts first.
    m_entry->AskSaveChanges = [this] {
        WritePending();
        m_entry->RunPendingCallReaction();
        // A refused locator is said by the save Yes starts, after the question, not by the field under it.
        if (LocatorIsNoPosition())
            m_refusedLocator = m_locator->text();
        m_entry->OfferToSaveChanges();
    };
    m_entry->AskBandQRGConflict = [] {
        TQRGBandForm dialog;
        const int result = ExecModalDialog(dialog);
        return result == QDialog::Accepted ? 1 : result == QRGBandRetry ? 4 : 2;
    };
    m_entry->Beep = [] { QApplication::beep(); };
    // A new day while the window is open: its schedules are due.
    m_entry->CheckSchedules = [] {
        try {
            ::CheckSchedules(false);
        } catch (const std::exception &e) {
            qCWarning(lcQso) << "schedule check:" << e.what();
        }
    };
    m_entry->EditOwnStationConditions = [this] {
        ::EditOwnStationConditions();
        // what was saved there is listed on the own-conditions page too
        if (m_ownConditions)
            m_ownConditions->Initboxes();
    };
    connect(m_entry, &TQSOEntry::CallColorChanged, this, &TQSOEdit::ShowCallColor);
    connect(m_entry, &TQSOEntry::FocusField, this, &TQSOEdit::FocusDataField);
    // The save refused the locator and said why: the field's own refusal of that text is not said again.
    connect(m_entry, &TQSOEntry::FocusField, this, [this](const QString &field) {
        if (field.compare(S("P_QTHLOCATOR"), Qt::CaseInsensitive) == 0 && LocatorIsNoPosition())
            m_refusedLocator = m_locator->text();
    });
    connect(m_entry, &TQSOEntry::QSLPanelChanged, this, &TQSOEdit::ShowQSLPanel);
    connect(m_entry, &TQSOEntry::QSLActionsChanged, this, &TQSOEdit::ShowQSLActions);
    connect(m_entry, &TQSOEntry::LocalTimeChanged, m_locTime, &QLabel::setText);
    connect(m_entry, &TQSOEntry::PrevQSOsChanged, this, [this] {
        m_prevCount->setText(
            FormatPattern(TranslateText(S("NROFSELREC")), {QString::number(m_entry->PrevQSOCount)}));
    });
    connect(m_entry, &TQSOEntry::OwnStationIdsShown, this, [this](qint32 qth, qint32 cond, qint32 event) {
        if (m_ownConditions)
            m_ownConditions->SelectIds(qth, cond, event);
    });
    // A typed call fills the lists inside its reaction, which ends by reloading the entry.
    connect(m_entry, &TQSOEntry::QTHListsChanged, this, &TQSOEdit::ShowCountryLists);
    connect(m_entry, &TQSOEntry::QTHListsChanged, this, &TQSOEdit::ShowQTHBox);
    connect(m_entry, &TQSOEntry::EntryReloaded, this, &TQSOEdit::ShowQTHBox);
    connect(m_entry, &TQSOEntry::EntryReloaded, this, &TQSOEdit::ShowCountryLists);
    connect(m_entry, &TQSOEntry::StatTreesChanged, this, &TQSOEdit::ShowStatTrees);
    connect(m_entry, &TQSOEntry::StatLabelsChanged, this, &TQSOEdit::ShowStatLabels);
    connect(m_entry, &TQSOEntry::VarStatsChanged, this, &TQSOEdit::ShowVarStats);
    connect(m_entry, &TQSOEntry::LongPathChanged, this, [this] {
        const TQSOEntryFieldReactions &path = m_entry->FieldReactions();
        const bool none = path.LongPathDistance == 0 && path.LongPathHeading == 0;
        m_longPath->setText(
            none ? QString()
                 : S("%1 km / %2°").arg(path.LongPathDistance).arg(path.LongPathHeading, 0, 'f', 2));
    });
    connect(m_entry, &TQSOEntry::InvalidLocator, this,
            [this] { tnk::messages::post(this, MsgProgramCommand, 1006, 0); });
    m_entry->FieldReactions().AskCoordMismatch = [this](const TCoordMismatch &m) {
        TCOORDErrForm dialog(this);
        const auto number = [](double v) { return QString::asprintf("%5.2f", v); };
        dialog.LongMust->setText(number(m.LocatorLongitude));
        dialog.LatMust->setText(number(m.LocatorLatitude));
        dialog.LongAct->setText(number(m.Longitude));
        dialog.LatAct->setText(number(m.Latitude));
        dialog.QTHLAct->setText(m.Locator);
        dialog.QTHLmust->setText(m.ComputedLocator);
        return ExecModalDialog(dialog);
    };
    ShowInfoForActiveControl = [this] { ShowInfoForFocusedControl(); };
    ShowOptions = [this] {
        QList<int> order;
        const bool satMode = m_entry->Options.SATMode;
        if (EditQSOEntryOptions(*m_entry, this, ListTabOrder(), &order)) {
            ApplyEntryOrder(order);
            SaveTabOrder();
            if (m_entry->Options.SATMode != satMode)
                ApplySatMode();
        }
    };
    ShowStatTrees();
    // The visible page follows every new or loaded QSO.
    connect(m_entry, &TQSOEntry::EntryReloaded, this, [this] {
        if (!m_entry->Updating)
            RefreshCurrentPage();
    });
    // A reload inside the call reaction or a QSO load is shown once it is whole.
    connect(m_entry, &TQSOEntry::EntryShown, this, &TQSOEdit::RefreshCurrentPage);
    connect(m_entry, &TQSOEntry::PageWanted, this, &TQSOEdit::ShowPage);
    tnk::messages::post(this, MsgProgramCommand, 2, 0);
}

TQSOEdit::~TQSOEdit()
{
    // The base destructor deletes the fields after this class's members are gone; a band or mode list
    // still dropped moves the focus as it closes, and the handler would read the dead field list.
    disconnect(m_focusLink);
    delete m_focusKeeper;
    m_entry->Closing = true;
    if (windowCell() == this)
        windowCell() = nullptr;
}

void TQSOEdit::BuildControls()
{
    m_infoKeys = new TInfoKeyWatcher(this);
    // The fields on the left, the pages beside them: the window fits a screen's height.
    auto *columns = new QHBoxLayout(this);
    auto *grid = new QFormLayout;
    m_fieldsForm = grid;
    auto *pages = new QVBoxLayout;
    columns->addLayout(grid);
    columns->addLayout(pages, 1);
    const auto line = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(S(name));
        edit->installEventFilter(this);
        return edit;
    };
    m_call = line("LCallEdit");
    m_band = new QComboBox(this);
    m_band->setObjectName(S("LBandEdit"));
    m_band->installEventFilter(this);
    // A band picked from the list takes effect at once, so that the QRG shown and saved follows it
    // even when the box is never left before the save.
    connect(m_band, &QComboBox::activated, this, [this] {
        if (!TakesBoxPick(m_band))
            return;
        m_entry->BandBoxLeft(m_band->currentText());
        m_bandTaken = m_band->currentText();
        m_logBinder->Refresh();
        ShowBandAndMode();
    });
    m_mode = new QComboBox(this);
    m_mode->setObjectName(S("LModeEdit"));
    m_mode->installEventFilter(this);
    // As the band: a mode taken from the list (Enter, Tab, F10 in it) is the QSO's before a save.
    connect(m_mode, &QComboBox::activated, this, [this] {
        if (!TakesBoxPick(m_mode))
            return;
        m_entry->ModeBoxLeft(m_mode->currentText());
        m_logBinder->Refresh();
    });
    // Entering either box drops its list, which then gets the keys: the window sees them first.
    for (QComboBox *box : {m_band, m_mode})
        box->view()->installEventFilter(this);
    m_bandList = m_band->view()->window();
    m_modeList = m_mode->view()->window();
    for (QWidget *list : {m_bandList, m_modeList})
        list->installEventFilter(this);
    m_rstr = line("LRSTREdit");
    m_rsts = line("LRSTSEdit");
    m_rstrNr = line("RSTRNREDIT");
    m_rstsNr = line("RSTSNREDIT");
    m_qrg = line("LQRGEdit");
    QLineEdit *op = line("LOperatorEdit");
    m_date = new QDateEdit(this);
    m_date->setObjectName(S("LDateEdit"));
    m_date->setDisplayFormat(ShortDateFormat(ProgramValues()));
    m_date->installEventFilter(this);
    m_start = new QTimeEdit(this);
    m_start->setObjectName(S("LStartEdit"));
    m_start->setDisplayFormat(TimeOfDayFormat());
    m_start->installEventFilter(this);
    m_end = new QTimeEdit(this);
    m_end->setObjectName(S("LEndEdit"));
    m_end->setDisplayFormat(TimeOfDayFormat());
    m_end->installEventFilter(this);
    // The worked QTH's name and QTH are typed, or picked from the station's QTHs.
    const auto typedOrPicked = [this](const char *name, const char *editName) {
        auto *box = new QComboBox(this);
        box->setObjectName(S(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->installEventFilter(this);
        box->lineEdit()->setObjectName(S(editName));
        box->lineEdit()->installEventFilter(this);
        return box;
    };
    m_qthNameBox = typedOrPicked("PQTHNameBox", "PQTHNameEdit");
    QLineEdit *qthName = m_qthNameBox->lineEdit();
    m_qthBox = typedOrPicked("QTHBox", "PQTHEdit");
    QLineEdit *qth = m_qthBox->lineEdit();
    m_locator = line("PQTHLOKATOREdit");
    m_azimuth = line("PAzimuthEdit");
    m_save = new QPushButton(S("&Speichern"), this);
    m_save->setObjectName(S("SaveBtn"));
    // Both leave the entry for a new QSO, offering to save what was changed first.
    auto *cancel = new QPushButton(S("&Abbruch"), this);
    cancel->setObjectName(S("CancelBtn"));
    auto *fresh = new QPushButton(S("&Neu"), this);
    fresh->setObjectName(S("NewBtn"));
    for (QPushButton *button : {cancel, fresh})
        connect(button, &QPushButton::clicked, this, [this] {
            WritePending();
            m_entry->EnterNewMode(true);
        });
    auto *turn = new QPushButton(S("Antenne drehen"), this);
    turn->setObjectName(S("SpeedButton1"));
    connect(turn, &QPushButton::clicked, this, [this] { m_entry->TurnRotor(false); });
    const auto menuItem = [this](const char *name, const char *text, bool longPath) {
        auto *action = new QAction(S(text), this);
        action->setObjectName(S(name));
        connect(action, &QAction::triggered, this, [this, longPath] { m_entry->TurnRotor(longPath); });
        addAction(action);
    };
    menuItem("TurnSPMnu", "Antenne drehen (kurzer Weg)", false);
    menuItem("TurnLPMnu", "Antenne drehen (langer Weg)", true);
    auto *options = new QAction(S("&Optionen"), this);
    options->setObjectName(S("OptionMnu"));
    connect(options, &QAction::triggered, this, [this] {
        if (ShowOptions)
            ShowOptions();
    });
    addAction(options);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    grid->addRow(S("Rufzeichen"), m_call);
    grid->addRow(S("Band"), m_band);
    grid->addRow(S("Mode"), m_mode);
    grid->addRow(S("QRG"), m_qrg);
    // A contest's serial number stands beside the report it goes with.
    const auto withNumber = [this](QLineEdit *report, QLineEdit *number) {
        auto *row = new QHBoxLayout;
        row->addWidget(report, 2);
        row->addWidget(new QLabel(S("Nr:"), this));
        row->addWidget(number, 1);
        number->setValidator(new QIntValidator(0, 999999, number));
        return row;
    };
    grid->addRow(S("RST empf."), withNumber(m_rstr, m_rstrNr));
    grid->addRow(S("RST ges."), withNumber(m_rsts, m_rstsNr));
    grid->addRow(S("Datum"), m_date);
    grid->addRow(S("Beginn"), m_start);
    // "Ende" also names the end of an event and the program's exit: the QSO's has a key of its own.
    grid->addRow(S("QSO-Ende"), m_end);
    grid->addRow(S("Name"), op);
    grid->addRow(S("QTH-Name"), m_qthNameBox);
    grid->addRow(S("QTH"), m_qthBox);
    grid->addRow(S("QTH-Lokator"), m_locator);
    grid->addRow(S("Richtung"), m_azimuth);
    auto *buttonBar = new QHBoxLayout;
    buttonBar->addWidget(m_save);
    buttonBar->addWidget(cancel);
    buttonBar->addWidget(fresh);
    grid->addRow(buttonBar);
    grid->addRow(turn);
    auto *announce = new QPushButton(S("Make a DX-Announcement"), this);
    announce->setObjectName(S("DXAnBtn"));
    connect(announce, &QPushButton::clicked, this, [this] {
        // A QSO being edited announces what was typed.
        if (!m_entry->IsNewMode())
            WritePending();
        m_entry->AnnounceDX();
    });
    grid->addRow(announce);
    BuildLinkControls(grid);
    m_locTime = new QLabel(this);
    m_locTime->setObjectName(S("LocTime"));
    grid->addRow(S("Ortszeit"), m_locTime);

    m_logBinder = new TDataBinder(&m_entry->LogBook(), this);
    m_logBinder->BindEdit(m_call, S("L_CALL"), true);
    m_logBinder->BindEdit(m_rstr, S("L_RSTR"));
    m_logBinder->BindEdit(m_rsts, S("L_RSTS"));
    m_logBinder->BindEdit(m_rstrNr, S("L_RSTRNR"));
    m_logBinder->BindEdit(m_rstsNr, S("L_RSTSNR"));
    m_logBinder->BindEdit(m_qrg, S("L_QRG"));
    m_logBinder->BindEdit(op, S("L_OPERATOR"));
    m_logBinder->BindDateTime(m_date, S("L_DATE"));
    m_logBinder->BindDateTime(m_start, S("L_TIME"));
    m_logBinder->BindDateTime(m_end, S("L_DURATION"));
    // "." enters the QSO clock's date and time, UTC when the log keeps UTC.
    for (QDateTimeEdit *edit : std::initializer_list<QDateTimeEdit *>{m_date, m_start, m_end})
        tnk::dataset::TDateTimeTyping::Of(edit)->Now = [this] {
            QDate date;
            QTime time;
            m_entry->CurrentQSODateTime(date, time);
            return QDateTime(date, time);
        };
    m_logBinder->BindEdit(m_azimuth, S("L_AZIMUTH"), false, 0);
    m_logBinder->OnError = [](const QString &message) { ShowErrorMessage(message); };
    m_qthBinder = new TDataBinder(&m_entry->PQTH(), this);
    m_qthBinder->BindEdit(qthName, S("P_QTHNAME"));
    m_qthBinder->BindEdit(qth, S("P_QTH"));
    m_qthBinder->BindEdit(m_locator, S("P_QTHLOCATOR"), true);
    m_qthBinder->OnError = [](const QString &message) { ShowErrorMessage(message); };
    // A refusal was said for the text as typed then; typing again (also in a later QSO) is new.
    connect(m_locator, &QLineEdit::textEdited, this, [this] { m_refusedLocator.clear(); });

    // Left with a text that names one of its entries, an editable box reports that entry as picked:
    // only the operator's pick, or a text he typed, chooses another QTH. (A new QTH copied from the
    // station's QTH shows that QTH's text and would fall back to it.)
    const auto picked = [](QComboBox *box) { return box->hasFocus() || box->lineEdit()->isModified(); };
    connect(m_qthBox, &QComboBox::activated, this, [this, picked](int index) {
        if (!picked(m_qthBox))
            return;
        WritePending();
        m_entry->QTHBoxClicked(index);
        ShowQTHBox();
    });
    connect(m_qthNameBox, &QComboBox::activated, this, [this, picked](int index) {
        if (!picked(m_qthNameBox))
            return;
        m_entry->QTHNameListClicked(index);
        m_qthBinder->Refresh();
        ShowQTHBox();
    });
    m_focusLink = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A field that takes the focus because the page holding it was hidden was not entered.
        if (!now || !m_entryFields.contains(now) || (old && !old->isVisible()))
            return;
        m_focusAfterPageChange = now;
    });
    m_entryFields = {m_call,  m_band,       m_mode, m_qrg,    m_rstr,    m_rstrNr,
                     m_rsts,  m_rstsNr,     op,     m_date,   m_start,   m_end,
                     qthName, m_qthNameBox, qth,    m_qthBox, m_locator, m_azimuth};
    // The press took the focus from a changed call: its question may open before the button is let go
    // and swallow the release, so the save is asked for now and follows the question; the click, when
    // it comes, asks for no second one.
    connect(m_save, &QPushButton::pressed, this, [this] {
        m_saveAskedByPress = m_entry->CallReactionPending;
        if (m_saveAskedByPress)
            m_saveAfterCallReaction = true;
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (std::exchange(m_saveAskedByPress, false))
            return;
        tnk::messages::post(this, MsgProgramCommand, 1005, 0);
    });
    // The form's own order until the operator sets one.
    const QList<QWidget *> defaultOrder = {m_call,   m_band, m_mode,  m_qrg, m_rstr, m_rstrNr, m_rsts,
                                           m_rstsNr, m_date, m_start, m_end, op,     m_qthBox, m_locator};
    for (int i = 0; i < defaultOrder.size(); ++i)
        m_tabPositions[defaultOrder[i]] = i;
    ApplyTabPositions();
    BuildPages();
    BuildPanels(pages);
    m_infoKeys->Watch(this, false);
}

QWidget *TQSOEdit::FirstEntryControl() const
{
    return m_firstEntry ? m_firstEntry.data() : m_call;
}

QWidget *TQSOEdit::EntryFieldControl(int n) const
{
    switch (n) {
    case 1:
        return m_call;
    case 2:
        return findChild<QLineEdit *>(S("LOperatorEdit"));
    case 3:
        return m_qthBox;
    case 4:
        return m_mode;
    case 5:
        return m_band;
    case 6:
        return m_rstr;
    case 7:
        return m_rstrNr;
    case 8:
        return m_rsts;
    case 9:
        return m_rstsNr;
    case 10:
        return m_locator;
    case 11:
        return m_start;
    case 12:
        return m_qrg;
    case 13:
        return m_end;
    case 14:
        return m_date;
    default:
        return nullptr;
    }
}

QString TQSOEdit::EntryFieldCaption(int n) const
{
    if (n == 7 || n == 9)
        return (EntryFieldCaption(n - 1) + S("-") + TranslateText(S("Nr: "))).left(40);
    QWidget *control = EntryFieldControl(n);
    if (!control || !m_fieldsForm)
        return QString();
    // A field shares its row with others (a report and its number): the row's label names it.
    for (int row = 0; row < m_fieldsForm->rowCount(); ++row) {
        QLayoutItem *field = m_fieldsForm->itemAt(row, QFormLayout::FieldRole);
        QLayoutItem *label = m_fieldsForm->itemAt(row, QFormLayout::LabelRole);
        if (!field || !label)
            continue;
        const bool holds =
            field->widget() == control || (field->layout() && field->layout()->indexOf(control) >= 0);
        if (auto *text = qobject_cast<QLabel *>(label->widget()); holds && text)
            return text->text().left(40);
    }
    return QString();
}

int TQSOEdit::TabPosition(QWidget *control) const
{
    return m_tabPositions.value(control, 9999);
}

QList<QPair<QString, int>> TQSOEdit::ListTabOrder() const
{
    QList<QPair<QString, int>> fields;
    QList<int> positions;
    for (int n = 1; n <= 14; ++n) {
        QWidget *control = EntryFieldControl(n);
        if (!control)
            continue;
        const int position = TabPosition(control);
        int at = 0;
        while (at < positions.size() && positions[at] <= position)
            ++at;
        positions.insert(at, position);
        fields.insert(at, {EntryFieldCaption(n).left(80).trimmed(), n});
    }
    return fields;
}

void TQSOEdit::ApplyEntryOrder(const QList<int> &numbers)
{
    int position = 0;
    for (int n : numbers)
        if (QWidget *control = EntryFieldControl(n))
            m_tabPositions[control] = position++;
    ApplyTabPositions();
}

void TQSOEdit::ApplyTabPositions()
{
    QList<QPair<int, QWidget *>> chain;
    for (int n = 1; n <= 14; ++n)
        if (QWidget *control = EntryFieldControl(n))
            chain.append({TabPosition(control), control});
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_firstEntry = nullptr;
    if (!chain.isEmpty() && chain.first().first < 9999)
        m_firstEntry = chain.first().second;
    // The QTH name is not in the operator's order: it is entered just before the QTH box it stands
    // above, wherever the operator put that box.
    QWidget *qthName = m_qthNameBox;
    QWidget *qthBox = EntryFieldControl(3);
    for (int i = 0; qthName && qthBox && i < chain.size(); ++i)
        if (chain[i].second == qthBox) {
            chain.insert(i, {chain[i].first, qthName});
            break;
        }
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1].second, chain[i].second);
}

void TQSOEdit::ReadTabOrder()
{
    const QStringList parts = m_settings->ReadString(S("TABORDER"), QString()).split(QLatin1Char(','));
    for (int n = 1; n <= 14; ++n) {
        QWidget *control = EntryFieldControl(n);
        if (control && n <= parts.size() && !parts[n - 1].trimmed().isEmpty())
            m_tabPositions[control] = StrToIntLoose(parts[n - 1]);
    }
    ApplyTabPositions();
}

void TQSOEdit::SaveTabOrder()
{
    QStringList parts;
    for (int n = 1; n <= 14; ++n) {
        QWidget *control = EntryFieldControl(n);
        parts.append(QString::number(control ? TabPosition(control) : 14));
    }
    m_settings->WriteString(S("TABORDER"), parts.join(QLatin1Char(',')));
}

void TQSOEdit::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    if (!m_firstShowDone) {
        ShowBandAndMode();
        QFont font = this->font();
        setFont(m_settings->ReadFont(S("FormFont"), font));
        m_firstShowDone = true;
        PlaceTaken();
        // Questions come once the window stands initialised in front of the operator.
        QTimer::singleShot(0, this, [] { EnsureCallBook(SettingsIni(), ProgramValues(), true); });
    }
    m_firstShowDone = true;
    ReadTabOrder();
}

void TQSOEdit::FocusFirstEntry()
{
    if (QWidget *first = FirstEntryControl())
        first->setFocus();
}

void TQSOEdit::RefreshBandModeLists()
{
    TTKBand &bands = GetBandList();
    if (bands.Bands.Count() != m_bandListCount) {
        m_band->clear();
        for (int i = 0; i < bands.Bands.Count(); ++i)
            m_band->addItem(bands.Bands.Strings(i));
        m_bandListCount = bands.Bands.Count();
    }
    TTKMode &modes = GetModeList();
    if (modes.Modes.Count() != m_modeListCount) {
        m_mode->clear();
        for (int i = 0; i < modes.Modes.Count(); ++i)
            m_mode->addItem(modes.Modes.Strings(i));
        m_modeListCount = modes.Modes.Count();
    }
}

void TQSOEdit::ShowBandAndMode()
{
    TQSOEntry &e = *m_entry;
    if (!e.LogBook().Active())
        return;
    const auto id = [&e](const char *field) { return qint32(e.LogBook().FieldByName(S(field)).AsInteger()); };
    m_mode->setCurrentIndex(GetModeList().IndexOfID(id("L_MODEID")));
    m_band->setCurrentIndex(GetBandList().IndexOfID(id("L_BANDID")));
}

bool TQSOEdit::TakesBoxPick(QComboBox *box)
{
    TQSOEntry &e = *m_entry;
    tnk::dataset::TDataSet &log = e.LogBook();
    if (log.IsEditing())
        return true;
    // A stored QSO just loaded is not being edited yet: a band or mode picked for it starts the edit, a
    // box only passed through leaves the QSO as stored.
    if (!e.IsEditMode() || !log.Active() || log.IsEmpty())
        return false;
    const bool band = box == m_band;
    const qint32 id = qint32(log.FieldByName(S(band ? "L_BANDID" : "L_MODEID")).AsInteger());
    const int stored = band ? GetBandList().IndexOfID(id) : GetModeList().IndexOfID(id);
    return box->currentIndex() >= 0 && box->currentIndex() != stored;
}

QString TQSOEdit::ControlDataField(QWidget *control)
{
    if (!control)
        return {};
    const QString field = control->property("DataField").toString().left(100);
    auto *ds = qobject_cast<tnk::dataset::TDataSet *>(control->property("DataSource").value<QObject *>());
    if (!field.isEmpty() && ds && ds->Active() && !ds->IsEditing()) {
        try {
            ds->Edit();
        } catch (const std::exception &e) {
            // The field is still named; only its row stays as it was.
            qCInfo(lcQso) << "no edit state for" << field << e.what();
        }
    }
    return field;
}

QString TQSOEdit::InfoTableOfActiveField()
{
    QWidget *focused = QApplication::focusWidget();
    return m_entry->InfoTableOfField(focused && isAncestorOf(focused) ? ControlDataField(focused)
                                                                      : QString());
}

void TQSOEdit::ShowTimeEditing()
{
    const TQSOEntry &e = *m_entry;
    const bool clockRuns = e.IsNewMode() && e.Options.RealTime;
    m_date->setReadOnly(clockRuns);
    if (clockRuns) {
        m_end->setReadOnly(true);
    } else {
        m_start->setReadOnly(false);
        if (e.EndTimeRunning)
            m_end->setReadOnly(false);
    }
    m_start->setStyleSheet(e.Options.RealTime ? S("background: yellow") : QString());
    m_end->setStyleSheet(e.EndTimeRunning || !e.Options.RealTime ? QString() : S("color: red"));
}

void TQSOEdit::TakeTypedBoxText(QComboBox *box)
{
    TQSOEntry &e = *m_entry;
    if (!e.PQTH().Active())
        return;
    if (box == m_dxccBox && m_dxccBox->currentText().compare(e.DXCCBoxText(), Qt::CaseInsensitive) != 0) {
        e.EditPQTH();
        e.DXCCBoxChanged(m_dxccBox->currentText());
    } else if (box == m_regionBox &&
               m_regionBox->currentText().compare(e.RegionBoxText(), Qt::CaseInsensitive) != 0) {
        // The box shows what it took in upper case: that is no new text.
        e.RegionBoxChanged(m_regionBox->currentText());
        m_regionBox->setEditText(m_regionBox->currentText().toUpper());
    }
}

void TQSOEdit::WritePending()
{
    // What is typed into the DXCC or region box counts once the box is left; a save or a question
    // before that takes it as well.
    QWidget *focused = QApplication::focusWidget();
    try {
        for (QComboBox *box : {m_dxccBox, m_regionBox})
            if (focused && (focused == box || focused == box->lineEdit()))
                TakeTypedBoxText(box);
        if (m_entry->LogBook().IsEditing())
            m_logBinder->UpdateRecord();
        if (m_entry->PQTH().IsEditing())
            m_qthBinder->UpdateRecord();
        if (m_entry->CallBook().IsEditing())
            m_callBookBinder->UpdateRecord();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TQSOEdit::BuildPages()
{
    m_notebook = new TPageTabs(this);
    m_notebook->setObjectName(S("NoteBook"));
    // The whole tab row stays in view: scrolling it goes wrong while the tabs at its end are hidden.
    m_notebook->tabBar()->setUsesScrollButtons(false);
    const char *const captions[] = {"&QTH",      "S&tation", "&Früh. QSO's", "QSL-&Inf.", "Noti&z",
                                    "&Eig. QTH", "C&D-CBk",  "Ne&ue QSO's",  "&V-Stat.",  "QSL-Mgr. "};
    QWidget *pages[10];
    for (int i = 0; i < 10; ++i) {
        pages[i] = new QWidget(m_notebook);
        pages[i]->setObjectName(QStringLiteral("Page%1").arg(i));
        m_notebook->addTab(pages[i], QString::fromUtf8(captions[i]));
    }
    // The tabs of the variable statistics and the QSL manager show only when there is something.
    m_notebook->setTabVisible(8, false);
    m_notebook->setTabVisible(9, false);

    BuildQTHPage(pages[0]);
    BuildStationPage(pages[1]);
    BuildVarStatPage(pages[8]);

    auto *prev = new QVBoxLayout(pages[2]);
    m_prevCount = new QLabel(pages[2]);
    m_prevCount->setObjectName(S("PrevQSOCountLabel"));
    prev->addWidget(m_prevCount);
    BuildListPage(pages[2], false);
    BuildListPage(pages[7], true);
    BuildCallbookPage(pages[6]);
    BuildQSLManagerPage(pages[9]);

    auto *qsl = new QGridLayout(pages[3]);
    m_qslHeader = new QLabel(pages[3]);
    m_qslHeader->setObjectName(S("QSLInfoHeader"));
    qsl->addWidget(m_qslHeader, 0, 0, 1, 4);
    m_qslGrid = new QTableWidget(pages[3]);
    m_qslGrid->setObjectName(S("QSLInfoGrid"));
    m_qslGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qsl->addWidget(m_qslGrid, 1, 0, 1, 4);
    // Paper QSL, LoTW and eQSL, a row each: received (box and date), sent (box or date) and the
    // electronic confirmations' status.
    auto *states = new QGridLayout;
    qsl->addLayout(states, 2, 0, 1, 4);
    const auto dateBox = [this, page = pages[3]](const char *name, const char *field) {
        auto *date = new QDateEdit(page);
        date->setObjectName(S(name));
        date->setDisplayFormat(ShortDateFormat(ProgramValues()));
        m_logBinder->BindDateTime(date, S(field));
        return date;
    };
    const auto checkBox = [this, page = pages[3]](int i, const char *name, const char *caption) {
        auto *box = new QCheckBox(S(caption), page);
        box->setObjectName(S(name));
        m_qslBoxes[i] = box;
        connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
            m_entry->QSLBoxClicked(i, checked);
            m_logBinder->Refresh();
        });
        return box;
    };
    const auto statusBox = [this, page = pages[3]](const char *name, const char *field,
                                                   const QStringList &entries) {
        auto *box = new QComboBox(page);
        box->setObjectName(S(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(entries);
        box->lineEdit()->setObjectName(S(name) + S("Text"));
        m_logBinder->BindEdit(box->lineEdit(), S(field));
        return box;
    };
    const TQSOEntryQSLPage &lists = m_entry->QSLPage();
    const struct {
        const char *label, *receivedBox, *receivedDate, *sentBox, *sentDate, *status, *statusField;
        int received, sent;
        const QStringList *statuses;
    } rows[] = {{"QSL", "QSLRCHeckBox", "LQSLRDateEdit", "QSLSCheckBox", "LQSLSDateEdit", nullptr, nullptr, 0,
                 1, nullptr},
                {"LoTW", "LOTWRecvdCheckBox", "LLOTWRDateEdit", nullptr, "LLOTWSDateEdit", "LLOTWStatusBox",
                 "L_LOTW_Status", 2, -1, &lists.LoTWStatusList},
                {"eQSL", "eQSLRecvdCheckBox", "LEQSLRDateEdit", nullptr, "LEQSLSDateEdit", "LEQSLStatusBox",
                 "L_eQSL_Status", 3, -1, &lists.eQSLStatusList}};
    const char *const receivedFields[] = {"L_QSL_RECEIVED_date", "L_LOTW_RECEIVED_date",
                                          "L_eQSL_RECEIVED_date"};
    const char *const sentFields[] = {"L_QSL_Send_date", "L_LOTW_Send_date", "L_eQSL_Send_date"};
    states->addWidget(new QLabel(S("Datum"), pages[3]), 0, 2);
    states->addWidget(new QLabel(S("Datum"), pages[3]), 0, 4);
    states->addWidget(new QLabel(S("Status"), pages[3]), 0, 5);
    for (int r = 0; r < 3; ++r) {
        const auto &row = rows[r];
        states->addWidget(new QLabel(S(row.label), pages[3]), r + 1, 0);
        states->addWidget(checkBox(row.received, row.receivedBox, "erhalten"), r + 1, 1);
        states->addWidget(dateBox(row.receivedDate, receivedFields[r]), r + 1, 2);
        if (row.sentBox)
            states->addWidget(checkBox(row.sent, row.sentBox, "geschickt"), r + 1, 3);
        else
            states->addWidget(new QLabel(S("geschickt"), pages[3]), r + 1, 3);
        states->addWidget(dateBox(row.sentDate, sentFields[r]), r + 1, 4);
        if (row.status)
            states->addWidget(statusBox(row.status, row.statusField, *row.statuses), r + 1, 5);
    }
    states->setColumnStretch(6, 1);
    m_qslAction = new QComboBox(pages[3]);
    m_qslAction->setObjectName(S("LQSLActionEdit"));
    m_qslAction->setEditable(true);
    qsl->addWidget(new QLabel(S("QSL-Aktion"), pages[3]), 3, 0);
    qsl->addWidget(m_qslAction, 3, 1, 1, 3);
    // The box reports the entry it shows as activated also when the focus only passes through it: only
    // another action than the field holds is the operator's choice.
    connect(m_qslAction, &QComboBox::activated, this, [this](int index) {
        const QString chosen = m_qslAction->itemText(index);
        TDataSet &log = m_entry->LogBook();
        if (log.Active() && chosen != log.FieldByName(S("L_QSL_ACTION")).AsString())
            m_entry->QSLActionChosen(chosen);
    });
    // An action typed and left with Tab counts as much as one picked from the list; passing through the
    // box chooses nothing.
    connect(m_qslAction->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QLineEdit *edit = m_qslAction->lineEdit();
        if (!edit->isModified())
            return;
        edit->setModified(false);
        const QString typed = m_qslAction->currentText().trimmed().left(10);
        TDataSet &log = m_entry->LogBook();
        if (log.Active() && typed != log.FieldByName(S("L_QSL_ACTION")).AsString())
            m_entry->QSLActionChosen(typed);
    });

    auto *note = new QVBoxLayout(pages[4]);
    auto *noteEdit = new QPlainTextEdit(pages[4]);
    noteEdit->setObjectName(S("LNoteEdit"));
    note->addWidget(noteEdit);
    m_logBinder->BindMemo(noteEdit, S("L_NOTE"));

    auto *own = new QVBoxLayout(pages[5]);
    m_ownPanel = new QWidget(pages[5]);
    m_ownPanel->setObjectName(S("mycondspanel"));
    own->addWidget(m_ownPanel);

    connect(m_notebook, &QTabWidget::currentChanged, this, [this] { NoteBookPageChanged(); });
}

void TQSOEdit::NoteBookPageChanged()
{
    if (m_tabSyncing)
        return;
    m_tabSyncing = true;
    TQSOEntry &e = *m_entry;
    const int page = m_notebook->currentIndex();
    const bool switched = page != m_shownPage;
    if (m_forcePageRefresh || switched) {
        // Leaving the own-conditions page puts the QSO under what was picked there.
        if (m_shownPage == 5 && page != 5)
            e.OwnConditionsPageLeft();
        // A refresh of the page in front is no choice of the operator's: the stored start page stays.
        if (page != m_shownPage)
            e.NotebookPage = page;
        m_shownPage = page;
        switch (page) {
        case 3:
            e.FillQSLInfoPanel();
            break;
        case 5:
            if (!m_ownConditions) {
                // The form keeps the height its fields need and scrolls in a low window instead of
                // squashing them.
                auto *scroll = new QScrollArea(m_ownPanel);
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                m_ownConditions = new TMyCondselectForm(MainConnection().Jet(), scroll);
                m_ownConditions->setWindowTitle(S("Select the current Working Conditions "));
                m_ownConditions->setWindowFlags(Qt::Widget);
                m_ownConditions->Initboxes();
                scroll->setWidget(m_ownConditions);
                auto *layout = new QVBoxLayout(m_ownPanel);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(scroll);
                m_ownConditions->show();
                m_infoKeys->Watch(m_ownConditions, true);
            }
            e.OwnConditionsPageEntered();
            break;
        case 6:
            CDCallBookPanelEnter();
            break;
        case 7:
            e.RefreshNewQSOList();
            break;
        default:
            break;
        }
    }
    // Another page in front gives the field last entered the focus back; a page shown again for the
    // QSO's sake (a reload inside a field's leaving) leaves the focus where the operator moved it.
    if (switched && m_focusAfterPageChange)
        m_focusAfterPageChange->setFocus();
    m_tabSyncing = false;
    m_forcePageRefresh = false;
    // A page that sent the window elsewhere while it was being entered (the own-QTH page without an
    // own station) was never shown: the page landed on is, and leaving it asks nothing.
    const int landed = m_notebook->currentIndex();
    if (landed != page && page == m_shownPage) {
        m_shownPage = landed;
        e.NotebookPage = landed;
        RefreshCurrentPage();
    }
}

void TQSOEdit::ShowPage(int page)
{
    if (page >= 0 && page < m_notebook->count() && m_notebook->isTabVisible(page))
        m_notebook->setCurrentIndex(page);
}

void TQSOEdit::RefreshCurrentPage()
{
    m_forcePageRefresh = true;
    NoteBookPageChanged();
}

void TQSOEdit::ShowQSLPanel()
{
    TQSOEntry &e = *m_entry;
    const TQSOEntryQSLPage &qsl = e.QSLPage();
    m_qslHeader->setText(qsl.GridHeader);
    // The first row holds the modes and the first column the bands: they head the grid's columns and
    // rows.
    m_qslGrid->clear();
    const QStringList modes = qsl.GridRows.isEmpty() ? QStringList() : qsl.GridRows.first().mid(1);
    QStringList bands;
    for (qsizetype r = 1; r < qsl.GridRows.size(); ++r)
        bands << qsl.GridRows[r].value(0);
    m_qslGrid->setColumnCount(int(modes.size()));
    m_qslGrid->setRowCount(int(bands.size()));
    m_qslGrid->setHorizontalHeaderLabels(modes);
    m_qslGrid->setVerticalHeaderLabels(bands);
    for (int r = 0; r < bands.size(); ++r)
        for (int c = 0; c < modes.size(); ++c)
            m_qslGrid->setItem(r, c, new QTableWidgetItem(qsl.GridRows[r + 1].value(c + 1)));
    for (int i = 0; i < 4; ++i)
        m_qslBoxes[i]->setChecked(e.QSLBoxChecked(i));
    ShowQSLActions();
    ShowQSLManagerPage();
}

void TQSOEdit::ShowQSLActions()
{
    {
        const QSignalBlocker block(m_qslAction);
        m_qslAction->clear();
        m_qslAction->addItems(m_entry->QSLPage().ActionList);
    }
    ShowQSLAction();
}

void TQSOEdit::ShowQSLAction()
{
    TDataSet &log = m_entry->LogBook();
    QLineEdit *edit = m_qslAction->lineEdit();
    // What the operator is typing there stays until he leaves the box.
    if (edit->hasFocus() && edit->isModified())
        return;
    const QSignalBlocker block(m_qslAction);
    m_qslAction->setEditText(log.Active() ? log.FieldByName(S("L_QSL_ACTION")).AsString() : QString());
    edit->setModified(false);
}

void TQSOEdit::ShowCallColor(qint32 color)
{
    QPalette palette = m_call->palette();
    palette.setColor(QPalette::Text, TColorToQColor(color));
    m_call->setPalette(palette);
}

void TQSOEdit::FocusDataField(const QString &field)
{
    for (QWidget *control : findChildren<QWidget *>())
        if (control->property("DataField").toString().compare(field, Qt::CaseInsensitive) == 0) {
            control->setFocus();
            return;
        }
}

void TQSOEdit::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    TQSOEntry &e = *m_entry;
    if (code == 2)
        m_links->UpdatePSKButton();
    switch (code) {
    case 23:
        e.TakeRigFrequency();
        break;
    case 1002:
    case 1003: {
        // Posted on entering the box; once the operator has moved on, the list stays shut. Under a
        // question (the call's, asked as the call field was left) the list would take the click or key
        // meant for the question.
        QComboBox *box = code == 1003 ? m_band : m_mode;
        if (QApplication::focusWidget() == box && !box->view()->isVisible() &&
            !QApplication::activeModalWidget())
            box->showPopup();
        break;
    }
    case 1004:
        e.RunCallReaction();
        break;
    case 1005: {
        if (e.CallReacting) {
            m_saveAfterCallReaction = true;
            break;
        }
        // A locator the field refused stops the save, or the bad locator would reach the QTH row that
        // other QSOs share; leaving the field has said why already.
        if (LocatorIsNoPosition()) {
            if (m_locator->text() != m_refusedLocator)
                LocatorLeft();
            m_locator->setFocus();
            break;
        }
        focusNextChild();
        QCoreApplication::processEvents();
        WritePending();
        // A call written just now reacts first: the save stores the call its reaction took.
        e.RunPendingCallReaction();
        if (e.SaveQSO)
            e.SaveQSO();
        // A save stopped before the write leaves the focus where its message put it (the empty QTH name).
        if (!e.InputRejected && !e.SaveLeftUnfinished)
            FocusFirstEntry();
        break;
    }
    case 1006:
        // The field's own refusal of the same text has said it already.
        if (m_refusedLocator.isEmpty() || m_locator->text() != m_refusedLocator)
            ShowErrorMessage(TranslateText(S("EQInvQTHL")), this);
        m_locator->setFocus();
        break;
    case 1007:
        QCoreApplication::processEvents();
        e.ResetEntry(false);
        break;
    default:
        TTNKBaseForm::HandleProgramCommand(code, lParam);
    }
}

void TQSOEdit::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgActiveFormCommand && message.wParam() == 9 && ShowOptions)
        ShowOptions();
    else if (message.message() == MsgCWProgram)
        m_links->CWProgramMessage(quint32(message.wParam() & 0xFFFF), message.lParam());
}

void TQSOEdit::StoreProperties()
{
    m_entry->SaveWindowSettings();
}

void TQSOEdit::EscapeStep()
{
    TQSOEntry &e = *m_entry;
    // A new QSO is abandoned with what was typed last, unchecked; a stored one's edits are weighed by the
    // question before it is left.
    if (e.IsNewMode()) {
        e.ResetEntry(true);
    } else {
        WritePending();
        e.EnterNewMode(true);
    }
    m_logBinder->Refresh();
    m_qthBinder->Refresh();
}

bool TQSOEdit::TFocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // The frame takes the focus for a click on its title bar and gives it back; between normal and
    // maximised it hides the window and moves the focus on. Neither leaves the operator's field.
    QWidget *frame = m_window->parentWidget();
    const bool titleClicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason && frame &&
                              QApplication::focusWidget() == frame;
    return titleClicked || (m_window->m_frameChanging && watched == m_window->m_focusBeforeFrameChange);
}

void TQSOEdit::TInfoKeyWatcher::Watch(QWidget *form, bool boxes)
{
    for (QComboBox *box : form->findChildren<QComboBox *>()) {
        // The window reads the keys of the band, mode and home-QTH lists itself.
        if (box == m_window->m_band || box == m_window->m_mode || box == m_window->m_callQTHBox)
            continue;
        box->view()->installEventFilter(this);
        if (boxes)
            box->installEventFilter(this);
    }
}

bool TQSOEdit::TInfoKeyWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_I || !(key->modifiers() & Qt::ControlModifier))
        return false;
    QComboBox *box = nullptr;
    for (QObject *o = watched; o && !box; o = o->parent())
        box = qobject_cast<QComboBox *>(o);
    if (!box || watched == box)
        return m_window->PreviewKey(key);
    // From the list as from its box, which the list closes for.
    box->hidePopup();
    QKeyEvent inBox(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QApplication::sendEvent(box, &inBox);
    return true;
}

void TQSOEdit::KeepFocusThroughFrame()
{
    delete m_focusKeeper;
    auto *keeper = m_focusKeeper = new TFocusKeeper(this);
    // In front of the fields' own filters, which take a focus-out as the field left.
    for (QWidget *field : findChildren<QWidget *>())
        if (field->focusPolicy() != Qt::NoFocus)
            field->installEventFilter(keeper);
}

void TQSOEdit::FrameStateChanged()
{
    QWidget *kept = m_focusBeforeFrameChange;
    QWidget *focused = QApplication::focusWidget();
    if (kept && kept != focused && kept->isVisible() && kept->isEnabled() &&
        (!focused || isAncestorOf(focused)))
        kept->setFocus(Qt::OtherFocusReason);
    m_focusBeforeFrameChange = nullptr;
    m_frameChanging = false;
}

void TQSOEdit::MoveFocusForOperator(bool next)
{
    const QScopedValueRollback<bool> moving(m_operatorMoving, true);
    if (next)
        focusNextChild();
    else
        focusPreviousChild();
}

bool TQSOEdit::PreviewKey(QKeyEvent *event)
{
    TQSOEntry &e = *m_entry;
    if (event->key() == Qt::Key_I && (event->modifiers() & Qt::ControlModifier)) {
        if (ShowInfoForActiveControl)
            ShowInfoForActiveControl();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_F10:
        // The save comes once the key has moved on, so that the field left is written first; posted
        // after the move, so that a question the leaving asks is answered before the save can run.
        focusNextChild();
        tnk::messages::post(this, MsgProgramCommand, 1005, 0);
        return true;
    case Qt::Key_Escape:
        if (event->modifiers() != Qt::NoModifier)
            return false;
        EscapeStep();
        return true;
    case Qt::Key_F8:
        WritePending();
        e.TakeCurrentTime();
        return true;
    case Qt::Key_F9:
        e.SetEndTimeRunning(!e.EndTimeRunning);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_Tab:
        // The window moves the focus itself, so that a box entered this way knows the operator did it.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        MoveFocusForOperator(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveFocusForOperator(true);
        return true;
    default:
        return false;
    }
}

bool TQSOEdit::ListKey(QComboBox *box, QKeyEvent *event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Enter takes the entry and closes the list (the list's own way); Tab and Shift+Tab do that and move
    // on or back.
    const bool movesOn = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !ctrl;
    if (movesOn || key == Qt::Key_F10) {
        // The entry the list shows chosen is taken as the list takes it on Enter, then the key does what
        // it does in the box.
        m_forwardingListKey = true;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->view(), &enter);
        m_forwardingListKey = false;
        box->hidePopup();
        if (movesOn) {
            MoveFocusForOperator(key == Qt::Key_Tab);
            return true;
        }
        return PreviewKey(event);
    }
    // Escape closes the list only; the QSO stays.
    if (key == Qt::Key_Escape && !ctrl) {
        box->hidePopup();
        return true;
    }
    if (key == Qt::Key_I && ctrl)
        box->hidePopup();
    if (key == Qt::Key_F8 || key == Qt::Key_F9 || (key == Qt::Key_I && ctrl))
        return PreviewKey(event);
    return false;
}

bool TQSOEdit::PressBesideList(QComboBox *box, QMouseEvent *event)
{
    QWidget *list = box->view()->window();
    const QPoint global = event->globalPosition().toPoint();
    if (list->rect().contains(list->mapFromGlobal(global)))
        return false;
    // A press on the box closes its list the box's own way; one outside the window only closes it.
    QWidget *target = QApplication::widgetAt(global);
    if (!target || target == box || box->isAncestorOf(target) || !isAncestorOf(target))
        return false;
    // Some desktops hand such a press on by themselves: it acts here alone, once. Its release goes to
    // the closed list, so a button is clicked at once and a field only takes the focus.
    list->setAttribute(Qt::WA_NoMouseReplay);
    box->hidePopup();
    list->setAttribute(Qt::WA_NoMouseReplay, false);
    if (!target->isEnabled() || event->button() != Qt::LeftButton)
        return true;
    if (target->focusPolicy() & Qt::ClickFocus)
        target->setFocus(Qt::MouseFocusReason);
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->click();
    return true;
}

bool TQSOEdit::eventFilter(QObject *watched, QEvent *event)
{
    TQSOEntry &e = *m_entry;
    // The list Tab dropped is in the way of the operator's next click: "Speichern" clicked once saves.
    // Nothing else of the list's own frame is the window's.
    if (watched == m_bandList || watched == m_modeList)
        return event->type() == QEvent::MouseButtonPress &&
               PressBesideList(watched == m_bandList ? m_band : m_mode, static_cast<QMouseEvent *>(event));
    if (watched == parentWidget() && event->type() == QEvent::WindowStateChange && !m_frameChanging) {
        // Between normal and maximised the frame hides and shows the window, and the focus moves on to
        // the next field as it hides: the operator's field gets it back once the frame stands, and
        // what he is typing there is not taken as finished meanwhile. (Activation changes the state
        // too, and moves no focus of its own.)
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = parentWidget()->windowState();
        const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if ((before ^ now) & sized) {
            QWidget *focused = QApplication::focusWidget();
            if (focused && isAncestorOf(focused) && !((before | now) & Qt::WindowMinimized))
                m_focusBeforeFrameChange = focused;
            m_frameChanging = true;
            QMetaObject::invokeMethod(this, &TQSOEdit::FrameStateChanged, Qt::QueuedConnection);
        }
        return TTNKBaseForm::eventFilter(watched, event);
    }
    // Fields the frame's change moves the focus through were neither entered nor left by the operator.
    if (m_frameChanging && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        return TTNKBaseForm::eventFilter(watched, event);
    // The dropped lists of the band, mode and home-QTH boxes take the keys while they are open; the
    // window's keys act from them as from their boxes. The Enter handed on to a list is the list's alone.
    if (event->type() == QEvent::KeyPress)
        for (QComboBox *box : {m_band, m_mode, m_callQTHBox})
            if (box && watched == box->view())
                return !m_forwardingListKey && ListKey(box, static_cast<QKeyEvent *>(event));
    const bool inDXCCBox = watched == m_dxccBox || (m_dxccBox && watched == m_dxccBox->lineEdit());
    const bool inRegionBox = watched == m_regionBox || (m_regionBox && watched == m_regionBox->lineEdit());
    if (event->type() == QEvent::FocusIn && (watched == m_band || watched == m_mode)) {
        // The list drops down when the operator enters the box by his keys (Tab, Backtab, Return, a
        // shortcut); a click into it drops it by itself. A focus the window or its frame moves (a
        // save, a restore, the window's activation, a page change) drops nothing, nor does the focus
        // coming back from the closed list: the list would take the operator's next keys or click.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool moved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (watched == m_band &&
            (moved || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason))
            m_bandTaken.clear();
        if (((moved && m_operatorMoving) || reason == Qt::ShortcutFocusReason) && !m_tabSyncing)
            tnk::messages::post(this, MsgProgramCommand, watched == m_band ? 1003 : 1002, 0);
    }
    if (event->type() == QEvent::KeyPress && inDXCCBox)
        e.DXCCBoxKeyPressed();
    if (event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QString field = watched->property("DataField").toString();
        if (watched == m_start) {
            WritePending();
            e.TakeCurrentTime();
            return true;
        }
        if (watched == m_end) {
            e.SetEndTimeRunning(!e.EndTimeRunning);
            return true;
        }
        if (watched == m_locator) {
            WritePending();
            e.LocatorFromCoordinates();
            return true;
        }
        if (field == QLatin1String("P_LONGITUDE") || field == QLatin1String("P_LATITUDE")) {
            WritePending();
            e.ComputeDistanceAndHeading();
            return true;
        }
        for (const char *info : {"P_SUB_REGION", "P_WAE", "P_WPX", "P_IOTA", "P_WAZ", "L_SPEZ"})
            if (field == QLatin1String(info)) {
                ShowInfoForFocusedControl();
                return true;
            }
        if (inDXCCBox || inRegionBox) {
            ShowInfoForFocusedControl();
            return true;
        }
    }
    // A field the focus leaves while the entry is being reset belonged to the QSO just abandoned.
    if (event->type() == QEvent::FocusOut && e.Resetting)
        return TTNKBaseForm::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // A box or another program taking the activation leaves the field where it is.
        const bool leftInWindow = static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason;
        if (watched == m_locator && leftInWindow && !LocatorLeft())
            return true;
        if (watched == m_start && e.LogBook().IsEditing()) {
            WritePending();
            e.StartTimeLeft();
        }
        if (watched == m_dxccBox || watched == m_regionBox)
            TakeTypedBoxText(static_cast<QComboBox *>(watched));
        if (watched == m_callQTHBox && e.CallBook().Active())
            e.CallQTHListLeft(m_callQTHBox->currentIndex());
    }
    if (event->type() == QEvent::FocusOut && (watched == m_band || watched == m_mode) &&
        TakesBoxPick(static_cast<QComboBox *>(watched))) {
        // A band the list took already is not taken again: the second time the rig's frequency,
        // read first, would put the rig's band over the pick.
        if (watched == m_band && m_band->currentText() != m_bandTaken)
            m_entry->BandBoxLeft(m_band->currentText());
        else if (watched == m_mode)
            m_entry->ModeBoxLeft(m_mode->currentText());
        m_logBinder->Refresh();
        ShowBandAndMode();
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TQSOEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape and Return reach the base, which runs the window's steps for them (also from the forms on
    // its pages).
    const int key = event->key();
    const bool baseKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (baseKey || !PreviewKey(event))
        TTNKBaseForm::keyPressEvent(event);
}

void TQSOEdit::closeEvent(QCloseEvent *event)
{
    TQSOEntry &e = *m_entry;
    e.Closing = true;
    try {
        if (e.AskSaveChanges)
            e.AskSaveChanges();
    } catch (const std::exception &ex) {
        // Closing always goes on; what could not be saved was reported by the save.
        qCWarning(lcQso) << "saving on close:" << ex.what();
    }
    if (e.QSLPage().RulesChanged)
        QsoEntryServices().SaveQSLRules();
    e.SaveWindowSettings();
    // The next window opens without the round and CW panels. The stored place leaves every optional
    // panel out, whatever state the window is in: the window itself keeps its height.
    RoundPanelShown = false;
    m_links->CWPanelShown = false;
    m_settings->StoreWindowPos(this);
    m_settings->WriteIni();
    event->accept();
    TTNKBaseForm::closeEvent(event);
}

// ---- entry points -----------------------------------------------------------------------------

TQSOEdit *QSOEditWindow()
{
    return windowCell();
}

bool CreateQSOEditForm()
{
    if (windowCell())
        return true;
    try {
        auto *window = new TQSOEdit;
        windowCell() = window;
        if (TMainForm *main = MainForm())
            main->AddMdiChild(window);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
            sub->installEventFilter(window);
            window->KeepFocusThroughFrame();
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, window,
                             [window](Qt::WindowStates before, Qt::WindowStates now) {
                                 // Normal again: the panels shown meanwhile are fitted to its normal
                                 // place, once the frame has taken it back.
                                 const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized;
                                 if ((before & sized) && !(now & sized))
                                     QMetaObject::invokeMethod(window, &TQSOEdit::ArrangePanels,
                                                               Qt::QueuedConnection);
                             });
        }
        // Once the window sits in its MDI frame, so that the frame takes the stored place.
        window->RestorePlace();
        window->Entry().EnterNewMode(true);
        // The page the window was closed on.
        window->ShowPage(window->Entry().NotebookPage);
        QCoreApplication::processEvents();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "QSO entry window:" << e.what();
        if (TQSOEdit *window = windowCell()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
                delete sub;
            else
                delete window;
        }
        ShowErrorMessage(TranslateText(S("EQCreatWnd")));
        return false;
    }
}

TQSOEdit *QSOEditForm()
{
    CreateQSOEditForm();
    return windowCell();
}

namespace {

void ShowWindow(TQSOEdit *window)
{
    if (!window->Entry().DataReady)
        return;
    BringWindowToFront(window);
}

bool OpenNew(const QString &sectionName)
{
    QSOEditSectionName() = sectionName.isEmpty() ? S("QSO_Edit") : sectionName.left(80);
    if (!CreateQSOEditForm())
        return false;
    TQSOEntry &e = windowCell()->Entry();
    e.ReloadPending = true;
    e.EnterNewMode(true);
    return true;
}

} // namespace

bool OpenQSOEntryWindow(const QString &sectionName)
{
    if (!OpenNew(sectionName))
        return false;
    ShowWindow(windowCell());
    return true;
}

bool NewQSOFromSpot(const QString &call, const QString &frequencyText)
{
    if (!OpenNew(QString()))
        return false;
    TQSOEdit *window = windowCell();
    window->Entry().TakeSpot(call.left(20), frequencyText.left(20));
    window->ShowBandAndMode();
    ShowWindow(window);
    return true;
}

bool OpenQSOFromRound(const QString &call, qint32 qsoNr)
{
    if (!OpenNew(QString()))
        return false;
    TQSOEdit *window = windowCell();
    TQSOEntry &e = window->Entry();
    e.SetRealTime(true);
    e.RoundEntry = true;
    if (qsoNr <= 0) {
        e.EditLogBook();
        e.LogBook().FieldByName(S("L_CALL")).SetValue(call.left(20));
    } else {
        e.ReloadPending = true;
        e.QSONrToLoad = qsoNr;
        e.EnterEditMode(true);
        e.EditLogBook();
        window->FocusFirstEntry();
    }
    ShowWindow(window);
    return true;
}

bool EditQSO(qint32 qsoNr)
{
    QPointer<QMdiSubWindow> previous;
    if (TMainForm *main = MainForm())
        previous = main->MdiArea()->activeSubWindow();
    const bool existed = windowCell() != nullptr;
    if (!CreateQSOEditForm())
        return false;
    QPointer<TQSOEdit> window = windowCell();
    try {
        TQSOEntry &e = window->Entry();
        e.ReloadPending = true;
        e.QSONrToLoad = qsoNr;
        e.EnterEditMode(true);
        window->FocusFirstEntry();
        ShowWindow(window);
        return true;
    } catch (const std::exception &ex) {
        qCWarning(lcQso) << "QSO" << qsoNr << "not opened:" << ex.what();
    }
    if (window) {
        if (existed) {
            TQSOEntry &e = window->Entry();
            e.QSOMode = QSOModeNew;
            e.ResetEntry(true);
            e.UpdateCaption();
            window->ShowModeCommands();
        } else {
            window->Entry().Closing = true;
            auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
            if (sub)
                delete sub;
            else
                delete window.data();
        }
    }
    if (previous && previous->mdiArea()) {
        previous->show();
        previous->mdiArea()->setActiveSubWindow(previous);
    }
    return false;
}

bool DeleteQSOs(qint32 qsoNr, const QStringList &list)
{
    const int count = list.isEmpty() ? 1 : int(list.size());
    const QString warning = FormatPattern(TranslateText(S("UPDELWARN")) + S("\r"), {QString::number(count)}) +
                            TranslateText(S("UPCONT"));
    if (!AskYesNo(warning))
        return false;
    QPointer<QMdiSubWindow> previous;
    if (TMainForm *main = MainForm())
        previous = main->MdiArea()->activeSubWindow();
    const bool existed = windowCell() != nullptr;
    if (!CreateQSOEditForm())
        return false;
    QPointer<TQSOEdit> window = windowCell();
    TQSOEntry &e = window->Entry();
    if (e.AskSaveChanges)
        e.AskSaveChanges();
    e.ResetEntry(true);
    if (!existed) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
            sub->showMinimized();
    }
    e.EnterDeleteMode(true);
    qint32 reported = qsoNr;
    if (!list.isEmpty()) {
        reported = list.first().trimmed().toInt();
        for (tnk::dataset::TDataSet *ds : {&e.LogBook(), &e.CallBook(), &e.PQTH()})
            ds->DisableControls();
        {
            TDeleteProgressForm progress;
            progress.QSOList = &list;
            ExecModalDialog(progress);
        }
        if (window) {
            try {
                window->Entry().ResetEntry(true);
            } catch (const std::exception &ex) {
                // The data sets are opened again below in any case.
                qCWarning(lcQso) << "entry after the deletion:" << ex.what();
            }
            for (tnk::dataset::TDataSet *ds : {&e.LogBook(), &e.CallBook(), &e.PQTH()})
                ds->EnableControls();
        }
    } else {
        e.DeleteOneQSO(qsoNr);
    }
    if (!window)
        return true;
    for (tnk::dataset::TDataSet *ds : {&e.LogBook(), &e.CallBook(), &e.PQTH()}) {
        if (ds->IsEditing())
            ds->Cancel();
        ds->Close();
        ds->Open();
    }
    emit DatabaseNotifier().QSOsChanged(QSOsDeleted, reported);
    e.EnterNewMode(true);
    if (previous && previous->mdiArea() && previous->widget() != window) {
        previous->show();
        previous->mdiArea()->setActiveSubWindow(previous);
    }
    return true;
}
