/*
 * Edits the operator's own station data in a modal window with four pages: locations, working
 * conditions, events and addresses. Each page pairs a list of rows with a form bound to the
 * editor's detail dataset of the same page tag; the editor object does the loading, saving and
 * deleting. Choosing a row first settles unsaved changes and then moves the list dataset. Buttons
 * act on the page shown through its tag, and closing passes through done, which writes typed text
 * to the fields and has the editor ask about changes. The entry function keeps one window at a
 * time and takes over the selection after it closes.
 */
#include "qso/ui/own_station_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "country/ui/coord_error_dialog.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "qso/logging.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using tnk::dataset::TDataBinder;
using tnk::dataset::TDataSet;
using tnk::dataset::TDataSetModel;

namespace {

// Runs the step; an error is shown and the window stays as it is.
template <class F> bool Reporting(QWidget *parent, F step)
{
    // The result lets the caller go on only after success, as when a row change or the closing of
    // the window depends on the step. Exceptions not derived from std::exception pass through.
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), parent);
        return false;
    }
}

QLineEdit *Edit(QFormLayout *form, TDataBinder *binder, const QString &field, const QString &label,
                bool upperCase = false, int decimals = -1)
{
    auto *edit = new QLineEdit;
    // The field name doubles as the widget's object name, so each control can be found by the
    // column it edits.
    edit->setObjectName(field);
    form->addRow(label, edit);
    binder->BindEdit(edit, field, upperCase, decimals);
    return edit;
}

QPlainTextEdit *Memo(QFormLayout *form, TDataBinder *binder, const QString &field, const QString &label)
{
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(field);
    memo->setMaximumHeight(70);
    form->addRow(label, memo);
    binder->BindMemo(memo, field);
    return memo;
}

QComboBox *Lookup(QFormLayout *form, TDataBinder *binder, const QString &field, const QString &label,
                  TDataSet *lookup, const QString &key, const QString &list)
{
    auto *combo = new QComboBox;
    combo->setObjectName(field);
    form->addRow(label, combo);
    // The bound field holds the key column while the box lists a readable one: MY_ADDRID keeps an
    // ADDRID, the user sees Add_Name.
    binder->BindLookup(combo, field, lookup, key, list);
    return combo;
}

// One date-time field is split over two widgets, both bound to the same field. The suffixes keep
// their object names apart: MY_START gives MY_START_Date and MY_START_Time.
void DateAndTime(QFormLayout *form, TDataBinder *binder, const QString &field, const QString &label)
{
    auto *date = new QDateEdit;
    date->setObjectName(field + QStringLiteral("_Date"));
    date->setDisplayFormat(ShortDateFormat(ProgramValues()));
    date->setCalendarPopup(true);
    auto *time = new QTimeEdit;
    time->setObjectName(field + QStringLiteral("_Time"));
    time->setDisplayFormat(TimeOfDayFormat(false));
    auto *row = new QHBoxLayout;
    row->addWidget(date);
    row->addWidget(time);
    form->addRow(label, row);
    binder->BindDateTime(date, field);
    binder->BindDateTime(time, field);
}

// Holds the open window for EditOwnStationConditions. The guarded pointer turns null by itself
// when the form is destroyed, so a dead window is never brought to the front.
QPointer<TMyCondForm> &RunningEditor()
{
    static QPointer<TMyCondForm> form;
    return form;
}

} // namespace

TMyCondForm::TMyCondForm(tnk::jet::Connection &connection, QWidget *parent)
    : TTNKBaseForm(parent),
      m_editor(new TOwnStationEditor(connection, LogDBState(), SettingsIni(), ProgramValues(), this))
{
    setObjectName(QStringLiteral("MyCondForm"));
    setWindowTitle(QStringLiteral("Angaben zur eigenen Station und dem Standort"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::OwnStation));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // Set before Open, so the editor has its way of asking from the first row on. The dialog sets
    // the locator's coordinates and the computed locator against the values entered, and its
    // result goes back to the editor as the answer.
    m_editor->AskCoordConflict = [this](const TCoordConflict &c) {
        TCOORDErrForm dialog(this);
        // Two decimals, padded to at least five characters: 8.5 is shown as " 8.50".
        dialog.LongMust->setText(QString::asprintf("%5.2f", c.LocatorLongitude));
        dialog.LatMust->setText(QString::asprintf("%5.2f", c.LocatorLatitude));
        dialog.LongAct->setText(QString::asprintf("%5.2f", c.Longitude));
        dialog.LatAct->setText(QString::asprintf("%5.2f", c.Latitude));
        dialog.QTHLAct->setText(c.Locator);
        dialog.QTHLmust->setText(c.ComputedLocator);
        // The choice buttons have no part in this question; only the dialog's result counts.
        for (QRadioButton *choice : {dialog.COORDCheck, dialog.QTHCheck, dialog.MSGCheck})
            choice->hide();
        return ExecModalDialog(dialog);
    };
    // Opened before the pages are built, because BuildPage binds to the editor's datasets and at
    // once selects the list's current row.
    m_editor->Open();

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);
    PageControl->addTab(BuildPage(PageQTH, QStringLiteral("My QTHs"), QStringLiteral("MY_Station"),
                                  QStringLiteral("Eigene QTH's")),
                        QStringLiteral("My QTHs"));
    PageControl->addTab(BuildPage(PageConditions, QStringLiteral("Working Conditions"),
                                  QStringLiteral("MY_Conditions"), QStringLiteral("MY_Conditions")),
                        QStringLiteral("Working Conditions"));
    PageControl->addTab(BuildPage(PageEvents, QStringLiteral("Events / Contests"), QStringLiteral("MY_EVENT"),
                                  QStringLiteral("MY_EVENT")),
                        QStringLiteral("Events / Contests"));
    PageControl->addTab(BuildPage(PageAddresses, QStringLiteral("Addresses"), QStringLiteral("Add_Name"),
                                  QStringLiteral("Add_Name")),
                        QStringLiteral("Addresses"));

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in an input field could press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    EndBtn = button("EndBtn", QStringLiteral("OK"));
    buttons->addStretch();
    NewBtn = button("NewBtn", QStringLiteral("Neu"));
    ChangeBtn = button("ChangeBtn", QStringLiteral("Ändern"));
    SaveBtn = button("SaveBtn", QStringLiteral("Speichern"));
    DeleteBtn = button("DeleteBtn", QStringLiteral("Löschen"));
    buttons->addStretch();
    CancelBtn = button("CancelBtn", QStringLiteral("Cancel"));
    layout->addLayout(buttons);

    connect(EndBtn, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        // The focus moves only when the new row was really made, and only on the address page,
        // whose name field BuildPage remembered.
        if (Reporting(this, [this] { m_editor->NewRow(PageTag()); }) && PageTag() == PageAddresses &&
            m_addressName)
            m_addressName->setFocus();
    });
    connect(ChangeBtn, &QPushButton::clicked, this,
            [this] { Reporting(this, [this] { m_editor->ChangeRow(PageTag()); }); });
    connect(SaveBtn, &QPushButton::clicked, this,
            [this] { Reporting(this, [this] { m_editor->SaveAll(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this,
            [this] { Reporting(this, [this] { m_editor->DeleteRow(PageTag()); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // The edits are dropped before done runs; otherwise done would still write the typed text
        // to the fields and ask whether to keep it.
        m_editor->CancelAll();
        done(Rejected);
    });
    SetEscapeButton(CancelBtn);
    ShowPage(PageQTH);
    resize(760, 460);
}

TMyCondForm::~TMyCondForm() = default;

// Builds one page: the row list on the left, the bound input form on the right. The tag picks the
// editor's list and detail datasets, the slots in m_lists and m_binders, and the set of fields.
// The caller takes the returned page into the tab widget, which becomes its parent.
QWidget *TMyCondForm::BuildPage(int tag, const QString &title, const QString &listField,
                                const QString &listHeader)
{
    auto *page = new QWidget;
    page->setObjectName(title);
    // PageTag and ShowPage go by this property, so the order of the tabs may change without
    // touching them.
    page->setProperty("Tag", tag);
    auto *row = new QHBoxLayout(page);

    TDataSet &list = m_editor->List(tag);
    auto *model = new TDataSetModel(&list, page);
    // With a single field in the model, column 0 is the one the list shows, which showCurrent
    // relies on.
    model->SetFieldNames(listField);
    auto *view = new QListView(page);
    view->setObjectName(QStringLiteral("List%1").arg(tag));
    view->setToolTip(listHeader);
    view->setModel(model);
    // The list is for choosing only; names are changed in the form beside it.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMaximumWidth(220);
    row->addWidget(view);
    // Tags count from 1 and the arrays from 0, so tag 1 uses slot 0; a new page needs a tag within
    // the arrays' size.
    m_lists[tag - 1] = view;
    // Carries the dataset's position over to the list. A negative record number means there is no
    // current row, and the selection is left alone.
    auto showCurrent = [view, &list] {
        if (list.RecNo() >= 0)
            view->setCurrentIndex(view->model()->index(list.RecNo(), 0));
    };
    connect(&list, &TDataSet::RecordChanged, view, showCurrent);
    connect(&list, &TDataSet::DataSetReset, view, showCurrent);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, tag, &list](const QModelIndex &index) {
                // Ends the circle between list and dataset: when showCurrent moves the selection,
                // the row already equals the record number and nothing more happens.
                if (!index.isValid() || index.row() == list.RecNo())
                    return;
                // The editor follows the list: what it holds is saved or dropped first.
                if (Reporting(this, [this] { m_editor->AskSaveChanges(); }))
                    list.MoveTo(index.row());
            });
    // The dataset was positioned before the signals were connected, so the first selection has to
    // be made by hand.
    showCurrent();

    auto *form = new QFormLayout;
    row->addLayout(form, 1);
    // The form edits the detail dataset, while the list view runs on the separate list dataset.
    auto *binder = new TDataBinder(&m_editor->Detail(tag), this);
    binder->OnError = [this](const QString &message) { ShowErrorMessage(message, this); };
    m_binders[tag - 1] = binder;
    switch (tag) {
    case PageQTH: {
        Edit(form, binder, QStringLiteral("MY_Station"), QStringLiteral("Kurzname"));
        Edit(form, binder, QStringLiteral("MY_QTH"), QStringLiteral("QTH"));
        Edit(form, binder, QStringLiteral("MY_CALL"), QStringLiteral("Rufzeichen"), true);
        Edit(form, binder, QStringLiteral("MY_OPERATOR"), QStringLiteral("Operator"));
        Edit(form, binder, QStringLiteral("MY_QTHLOCATOR"), QStringLiteral("QTH-Lokator"), true);
        // Longitude gets one more place before the point than latitude: -123.45 needs four, -45.67
        // three.
        binder->SetEditPicture(Edit(form, binder, QStringLiteral("MY_LONGITUDE"), QStringLiteral("Länge")),
                               QStringLiteral("####.##"));
        binder->SetEditPicture(Edit(form, binder, QStringLiteral("MY_LATITUDE"), QStringLiteral("Breite")),
                               QStringLiteral("###.##"));
        Edit(form, binder, QStringLiteral("MY_TIMEDIFF"), QStringLiteral("Zeitdifferenz zu UTC"));
        QLineEdit *lotw =
            Edit(form, binder, QStringLiteral("MY_LOTWSTATION"), QStringLiteral("LoTW Station"));
        binder->SetControlReadOnly(lotw, true);
        // The choices come from the list dataset that the address page also shows, so both work on
        // the same rows. The two default boxes below use the lists of their pages in the same way.
        Lookup(form, binder, QStringLiteral("MY_ADDRID"), QStringLiteral("Adresse"),
               &m_editor->List(PageAddresses), QStringLiteral("ADDRID"), QStringLiteral("Add_Name"));
        form->addRow(new QLabel(QStringLiteral("Default Working Conditions and Event ")));
        Lookup(form, binder, QStringLiteral("My_DefaultCondID"), QStringLiteral("Konditionen"),
               &m_editor->List(PageConditions), QStringLiteral("MY_WCONDID"),
               QStringLiteral("MY_Conditions"));
        Lookup(form, binder, QStringLiteral("My_DefaultEventID"), QStringLiteral("Event"),
               &m_editor->List(PageEvents), QStringLiteral("MY_EVENTID"), QStringLiteral("MY_EVENT"));
        break;
    }
    case PageConditions:
        Edit(form, binder, QStringLiteral("MY_Conditions"), QStringLiteral("Name"));
        Edit(form, binder, QStringLiteral("MY_RIG"), QStringLiteral("Transceiver"));
        Edit(form, binder, QStringLiteral("MY_ANTENNA"), QStringLiteral("Antenne"));
        Edit(form, binder, QStringLiteral("MY_POWER"), QStringLiteral("Leistung (W)"));
        Memo(form, binder, QStringLiteral("MY_EQUIPMENT"), QStringLiteral("Ausrüstung"));
        Memo(form, binder, QStringLiteral("MY_COND_DESCRIPTION"), QStringLiteral("Beschreibung"));
        break;
    case PageEvents:
        Edit(form, binder, QStringLiteral("MY_EVENT"), QStringLiteral("Event"));
        DateAndTime(form, binder, QStringLiteral("MY_START"), QStringLiteral("Beginn"));
        DateAndTime(form, binder, QStringLiteral("MY_END"), QStringLiteral("Ende"));
        Memo(form, binder, QStringLiteral("MY_EVENT_DESCRIPTION"), QStringLiteral("Beschreibung"));
        Memo(form, binder, QStringLiteral("MY_EVENT_REMARK"), QStringLiteral("Bemerkung"));
        break;
    case PageAddresses:
        // Kept so that the button for a new row can put the cursor here.
        m_addressName = Edit(form, binder, QStringLiteral("Add_Name"), QStringLiteral("Kurzname"));
        Edit(form, binder, QStringLiteral("NAME"), QStringLiteral("Name"));
        Edit(form, binder, QStringLiteral("STREET"), QStringLiteral("Straße"));
        Edit(form, binder, QStringLiteral("REGION"), QStringLiteral("Region"));
        Edit(form, binder, QStringLiteral("ZIP"), QStringLiteral("PLZ"));
        Edit(form, binder, QStringLiteral("CITY"), QStringLiteral("Ort"));
        Edit(form, binder, QStringLiteral("COUNTRY"), QStringLiteral("Land"));
        break;
    default:
        break;
    }
    return page;
}

// Gives the tag of the page shown, which the buttons hand to the editor; with no page at all it
// falls back to PageQTH.
int TMyCondForm::PageTag() const
{
    QWidget *page = PageControl->currentWidget();
    return page ? page->property("Tag").toInt() : PageQTH;
}

void TMyCondForm::ShowPage(int tag)
{
    // Searches by tag, not by tab index; a tag without a page leaves the current one showing.
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->property("Tag").toInt() == tag)
            PageControl->setCurrentIndex(i);
}

// The common way out for OK and Cancel. A step that throws returns early, so the base class never
// closes the window and the input can be corrected.
void TMyCondForm::done(int result)
{
    // What was typed reaches the fields before the question whether to keep it.
    for (TDataBinder *binder : m_binders)
        if (binder && binder->DataSet() && binder->DataSet()->IsEditing() &&
            !Reporting(this, [binder] { binder->UpdateRecord(); }))
            return;
    // The question comes after the binders have written, so the editor judges the row with the
    // last typed text in it.
    if (!Reporting(this, [this] { m_editor->AskSaveChanges(); }))
        return; // the row stays in edit state, the window open
    TTNKBaseForm::done(result);
}

void EditOwnStationConditions()
{
    // A second call while the window is open only brings it to the front, so two editors never
    // work on the same rows side by side.
    if (RunningEditor()) {
        BringWindowToFront(RunningEditor());
        return;
    }
    // Lives on the stack until the function ends, so its editor can still be asked for the
    // selection after the dialog has closed.
    TMyCondForm form(MainConnection().Jet());
    RunningEditor() = &form;
    ExecModalDialog(form);
    try {
        // The dialog's result is not looked at: the selection is taken over after OK and Cancel
        // alike.
        form.Editor().TakeSelection();
    } catch (const std::exception &error) {
        // A failure here is logged and shown but not passed on to the caller; the window has
        // already closed by then.
        qCWarning(lcQso, "Own station not made current: %s", error.what());
        ShowErrorMessage(QString::fromUtf8(error.what()));
    }
    // Cleared on the normal way out, so the next call makes a fresh window.
    RunningEditor() = nullptr;
}
