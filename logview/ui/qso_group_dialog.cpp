/*
 * Lets the operator edit and choose rows of GRPName through one dataset, m_groups, which the grid,
 * the bound edits and the buttons share. The constructor connects the binder and the handlers
 * before it opens the dataset, so they are in place when the first rows load. A click on another
 * row posts a pending edit, a new group asks what to do with it, and OK posts it or keeps the
 * dialog open. done() then copies the id and name of the current row, and SelectQSOGroup() reads
 * them before the dialog is destroyed.
 */
#include "logview/ui/qso_group_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "qso/qso_groups.h"

#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataBinder;
using tnk::dataset::TDataSet;

namespace {

// Goes out as the code of MsgProgramCommand after the dialog has closed, whether a group was
// chosen or not.
constexpr int kGroupDialogClosed = 20;
const QString kHelpTopic = tnk::help::At(tnk::help::QSOGroups, "Create");

// A push button in a QDialog is auto-default, so Enter would press whichever one has the focus.
// Turning that off leaves Enter to OKBtn, the one button made the default.
QPushButton *NonDefaultButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit *Edit(const QString &name, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(hint);
    return e;
}

} // namespace

TqsoGrpDLG::TqsoGrpDLG(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("qsoGrpDLG"));
    setWindowTitle(QStringLiteral("QSO-Gruppen Auswahl"));
    SetWindowHelpKeyword(this, kHelpTopic);
    m_ini = new TFormINI(this);
    m_ini->SetSection(QStringLiteral("QSOGroupDLG"));
    SetFormINI(m_ini);
    m_ini->ReadIni();

    m_groups.SetConnection(&MainConnection().Jet());
    // NextGroupNumber() applies the same limit of ids above 0, so an empty list here also means
    // that numbering starts at 1.
    m_groups.SetSQL(QStringLiteral("select * from grpname where grpId  > 0 order by name"));
    m_groups.SetUpdateTable(QStringLiteral("GRPName"));
    m_groups.SetKeyFields(QStringLiteral("GRPID"));
    // The exception comes out of Post() in SaveRow(), which shows its text and returns false. A
    // name of blanks alone is trimmed to nothing and is refused as well.
    m_groups.BeforePost = [](TDataSet &ds) {
        // a group without a name cannot be chosen again; the post is refused, the dialog stays
        if (ds.FieldByName(QStringLiteral("NAME")).AsString().trimmed().isEmpty())
            throw TNKInputError(QStringLiteral("Feld 'NAME' muss einen Wert haben."));
    };

    NameEdit = Edit(QStringLiteral("NameEdit"), QStringLiteral("Name der QSO-Gruppe"), this);
    NameEdit->setMaxLength(20);
    NameWarning = new QLabel(QStringLiteral("Bitte einen Namen eingeben"), this);
    NameWarning->setObjectName(QStringLiteral("NameWarning"));
    QPalette warning = NameWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    NameWarning->setPalette(warning);
    NameWarning->hide();
    DescriptionEdit = Edit(QStringLiteral("DescriptionEdit"),
                           QStringLiteral("genaue Beschreibung des QSO-Gruppeninhalts"), this);
    GroupNrEdit = Edit(QStringLiteral("GroupNrEdit"),
                       QStringLiteral("Gruppen - Nummer, wird für die Selektion benötigt"), this);
    // Ten characters are enough for the largest qint32, 2147483647.
    GroupNrEdit->setMaxLength(10);
    DateEdit = Edit(QStringLiteral("DateEdit"),
                    QStringLiteral("Datum, an welchem diese Gruppe erstellt wurde"), this);
    DateEdit->setReadOnly(true);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("GroupGrid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The click handlers below treat a row of this model and RecNo() as the same number.
    Grid->setModel(new tnk::dataset::TDataSetModel(&m_groups, Grid));
    HeadByCaptions(m_groups, Grid);

    NewBtn = NonDefaultButton(QStringLiteral("NewBtn"), QStringLiteral("Neu"), this);
    CancelRowBtn = NonDefaultButton(QStringLiteral("CancelRowBtn"), QStringLiteral("Anullieren"), this);
    SaveBtn = NonDefaultButton(QStringLiteral("SaveBtn"), QStringLiteral("Speichern"), this);
    DeleteBtn = NonDefaultButton(QStringLiteral("DeleteBtn"), QStringLiteral("Löschen"), this);
    HelpBtn = NonDefaultButton(QStringLiteral("HelpBtn"), QStringLiteral("Hilfe"), this);
    OKBtn = NonDefaultButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = NonDefaultButton(QStringLiteral("CancelBtn"), QStringLiteral("Abbrechen"), this);

    auto *form = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(NameEdit, 1);
    nameRow->addWidget(NameWarning);
    form->addRow(QStringLiteral("Name:"), nameRow);
    form->addRow(QStringLiteral("Beschreibung:"), DescriptionEdit);
    form->addRow(QStringLiteral("Gruppen-Nummer:"), GroupNrEdit);
    form->addRow(QStringLiteral("Datum:"), DateEdit);
    auto *rowButtons = new QHBoxLayout;
    for (QPushButton *b : {NewBtn, CancelRowBtn, SaveBtn, DeleteBtn})
        rowButtons->addWidget(b);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HelpBtn);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rowButtons);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);
    resize(460, 380);

    m_binder = new TDataBinder(&m_groups, this);
    m_binder->BindEdit(NameEdit, QStringLiteral("NAME"), true);
    m_binder->BindEdit(DescriptionEdit, QStringLiteral("DESCRIPTION"));
    m_binder->BindEdit(GroupNrEdit, QStringLiteral("GRPID"));
    // The number comes from NextGroupNumber(), so the field shows it but does not take typing.
    m_binder->SetControlReadOnly(GroupNrEdit, true);

    // Keeps the highlighted row in step when the record changes by other means than a click. A
    // RecNo() below 0 has no row to select.
    connect(&m_groups, &TDataSet::RecordChanged, this, [this] {
        ShowDate();
        if (m_groups.RecNo() >= 0)
            Grid->selectRow(m_groups.RecNo());
    });
    connect(&m_groups, &TDataSet::FieldChanged, this, [this] { ShowDate(); });
    connect(&m_groups, &TDataSet::DataSetReset, this, [this] { ShowDate(); });
    connect(&m_groups, &TDataSet::StateChanged, this, &TqsoGrpDLG::ShowNameWarning);
    connect(NameEdit, &QLineEdit::textChanged, this, &TqsoGrpDLG::ShowNameWarning);
    // A pending edit is posted before the move. If the post is refused, the dataset stays on its
    // record and the typed text is kept; a click on the current row leaves the edit open.
    connect(Grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() == m_groups.RecNo())
            return;
        if (m_groups.IsEditing() && !SaveRow())
            return;
        m_groups.MoveTo(index.row());
    });
    // Qt emits clicked for the first half of a double-click, so the handler above has already run.
    // An edit still open here belongs to the current row or was refused, so the dataset is not
    // moved, and done() tries the post itself.
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.row() != m_groups.RecNo() && !m_groups.IsEditing())
            m_groups.MoveTo(index.row());
        accept();
    });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewGroup(); });
    connect(CancelRowBtn, &QPushButton::clicked, this, [this] { CancelRow(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveRow(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteGroup(); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    SetEscapeButton(CancelBtn);

    m_groups.Open();
    // Without any group the dialog starts in a new row, ready for a name.
    if (m_groups.IsEmpty())
        NewGroup();
    else
        ShowDate();
    m_ini->RestoreWindowPos(this);
}

TqsoGrpDLG::~TqsoGrpDLG() = default;

// DateEdit is not bound like the other edits, so this fills it from CREATED in the program's short
// date format. It is emptied for a closed dataset, a null date or no record. The IsEditing() test
// lets a row under edit show its date even while RecNo() is below 0.
void TqsoGrpDLG::ShowDate()
{
    const tnk::dataset::TField *created =
        m_groups.Active() ? m_groups.FindField(QStringLiteral("CREATED")) : nullptr;
    DateEdit->setText(created && !created->IsNull() && (m_groups.RecNo() >= 0 || m_groups.IsEditing())
                          ? created->AsDateTime().date().toString(ShortDateFormat(ProgramValues()))
                          : QString());
}

// Uses the same trimmed test as BeforePost, so the label is visible just while a post would be
// refused for want of a name. It has to run on both a change of state and a change of text.
void TqsoGrpDLG::ShowNameWarning()
{
    NameWarning->setVisible(m_groups.IsEditing() && NameEdit->text().trimmed().isEmpty());
}

qint32 TqsoGrpDLG::NextGroupNumber()
{
    // numbers are never reused while a higher group exists
    tnk::jet::Query q =
        MainConnection().Jet().query(QStringLiteral("SELECT  Max(GRPID) FROM GRPName where GrpID > 0"));
    const QVariant max = q.next() ? q.value(0) : QVariant();
    // Max over no rows is null and gives 1. With the ids 1, 2 and 7 the next number is 8; the gap
    // is not filled.
    return max.isNull() ? 1 : max.toInt() + 1;
}

bool TqsoGrpDLG::NewGroup()
{
    if (m_groups.IsEditing()) {
        // Brings the typed text into the record first, so that the question names the group as it
        // now reads.
        m_binder->UpdateRecord();
        if (ConfirmSave(m_groups.FieldByName(QStringLiteral("NAME")).AsString())) {
            if (!SaveRow())
                return false;
        } else
            m_groups.Cancel();
    }
    m_groups.Append();
    m_groups.FieldByName(QStringLiteral("GRPID")).SetValue(NextGroupNumber());
    m_groups.FieldByName(QStringLiteral("CREATED")).SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // Number and date were set in the record and not in the edits, so the edits are refreshed
    // before the name gets the focus.
    m_binder->Refresh();
    FocusName();
    return true;
}

void TqsoGrpDLG::CancelRow()
{
    m_groups.Cancel();
    m_binder->Refresh();
    FocusName();
}

void TqsoGrpDLG::FocusName()
{
    NameEdit->setFocus();
    NameEdit->selectAll();
}

// Spontaneous show events come from the window system, for example when a minimised window
// returns. They are passed over, so that a half-typed name is not selected and overwritten by the
// next key.
void TqsoGrpDLG::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    if (!event->spontaneous())
        FocusName();
}

// Turns a refused post into a message and false, on which NewGroup(), the grid click and done()
// rely to stop where they are. Qt does not support exceptions that leave a slot, so they must end
// here.
bool TqsoGrpDLG::SaveRow()
{
    try {
        m_groups.Post();
        return true;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        return false;
    }
}

bool TqsoGrpDLG::DeleteGroup()
{
    // Drops a half-typed edit so that the deletion acts on a stored row. If no row is current
    // after that, nothing is asked or deleted.
    if (m_groups.IsEditing() || m_groups.RecNo() < 0)
        m_groups.Cancel();
    if (m_groups.RecNo() < 0)
        return false;
    if (!ConfirmDelete(m_groups.FieldByName(QStringLiteral("NAME")).AsString()))
        return false;
    // The id has to be read while the dataset is still on the row, thus before Delete().
    QSOGroups().ClearGroup(qint32(m_groups.FieldByName(QStringLiteral("GRPID")).AsInteger()));
    try {
        m_groups.Delete();
        return true;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        return false;
    }
}

// accept() and reject() both end in this method. Returning without the call to the base class
// keeps the dialog open, which is how a refused post holds back OK.
void TqsoGrpDLG::done(int result)
{
    if (result == QDialog::Accepted && m_groups.IsEditing()) {
        // a group that is chosen must exist before QSOs are put into it
        try {
            m_binder->UpdateRecord();
        } catch (const std::exception &error) {
            ShowErrorMessage(QString::fromUtf8(error.what()), this);
            return;
        }
        if (!SaveRow())
            return;
    }
    m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    // OK without a current row, as after the last group was deleted, gives the same result as
    // Cancel.
    if (result == QDialog::Accepted && m_groups.RecNo() >= 0) {
        m_chosenId = qint32(m_groups.FieldByName(QStringLiteral("GRPID")).AsInteger());
        m_chosenName = m_groups.FieldByName(QStringLiteral("NAME")).AsString().left(40);
    } else {
        m_chosenId = -1;
        m_chosenName.clear();
    }
    TTNKBaseForm::done(result);
}

void TqsoGrpDLG::HandleProgramCommand(tnk::messages::WParam, tnk::messages::LParam)
{
    // main-menu commands do not act on the dialog
}

void SelectQSOGroup(QString &groupName, qint32 &groupId)
{
    groupName.clear();
    groupId = -1;
    {
        TqsoGrpDLG dialog(QApplication::activeWindow());
        if (ExecModalDialog(dialog) == QDialog::Accepted) {
            groupName = dialog.ChosenName();
            groupId = dialog.ChosenId();
        }
    }
    // Sent after the block has destroyed the dialog and its dataset. It follows a Cancel too,
    // because groups may have been saved or deleted before it.
    BroadcastPostMessage(MsgProgramCommand, kGroupDialogClosed, 0);
}
