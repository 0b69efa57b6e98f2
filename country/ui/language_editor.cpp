/*
 * Builds a modal dialog that lists the rows of LANGUAGE_TAB and lets the operator add, rename or
 * delete them. Grid, name field and buttons all work on the single dataset LangTab, so its editing
 * state decides what each button can do. The buttons start or finish an edit through a shared
 * wrapper that turns exceptions into a message, and the dataset's own hooks number new rows and
 * refuse empty names before they are posted. After the dialog has closed, a band list that already
 * exists is loaded again.
 */
#include "country/ui/language_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

TaddlangForm::TaddlangForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("addlangForm"));
    setWindowTitle(QStringLiteral("Sprache addieren / ändern"));
    LangTab.SetConnection(&GetCtryDBConnection().Jet());
    LangTab.SetTableName(QStringLiteral("LANGUAGE_TAB"));
    LangTab.SetKeyFields(QStringLiteral("ID"));
    LangTab.SetIndexFieldNames(QStringLiteral("ID"));
    // A new row carries the placeholder -1 until it is posted; BeforePost then replaces it, so a
    // row that is started and cancelled never asks for a number.
    LangTab.OnNewRecord = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("ID")).SetValue(-1); };
    LangTab.BeforePost = [](TDataSet &ds) {
        // Only a new row gets a number. A renamed language keeps its ID, because the texts in
        // CTRY_STR_TAB refer to it through LANGUAGEID.
        if (ds.State() == tnk::dataset::DataSetState::Insert)
            ds.FieldByName(QStringLiteral("ID")).SetValue(GetCtryDBForm().NextLanguageID());
        // Blanks alone count as no name: "  " is trimmed to an empty text and refused. The
        // exception leaves Post before the row is written.
        if (ds.FieldByName(QStringLiteral("LANGUAGE")).AsString().trimmed().isEmpty())
            throw tnk::dataset::DataSetError(QStringLiteral("Sprache: ein Wert ist erforderlich"));
    };

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *model = new tnk::dataset::TDataSetModel(&LangTab, grid);
    model->SetFieldNames(QStringLiteral("LANGUAGE"));
    grid->setModel(model);
    HeadByCaptions(LangTab, grid, {{QStringLiteral("LANGUAGE"), QStringLiteral("Sprache")}});
    layout->addWidget(grid, 1);
    auto *form = new QFormLayout;
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("LanguageEdit"));
    auto *binder = new tnk::dataset::TDataBinder(&LangTab, this);
    binder->BindEdit(edit, QStringLiteral("LANGUAGE"));
    form->addRow(QStringLiteral("Sprache"), edit);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("NewBtn", QStringLiteral("Neu"));
    QPushButton *change = button("EditBtn", QStringLiteral("Ändern"));
    QPushButton *save = button("SaveBtn", QStringLiteral("Speichern"));
    QPushButton *remove = button("DeleteBtn", QStringLiteral("Löschen"));
    QPushButton *refresh = button("RefreshBtn", QStringLiteral("Auffrischen"));
    QPushButton *cancel = button("CancelBtn", QStringLiteral("Abbrechen"));
    QPushButton *ok = button("OKBtn", QStringLiteral("OK"));
    layout->addLayout(buttons);
    resize(420, 360);

    // What fails is told; the row stays as it was typed.
    const auto guarded = [this](const std::function<void()> &step) {
        // The result tells whether the step went through. PostEdit hands it on to the grid link,
        // while the button handlers ignore it because the message has already been shown.
        try {
            step();
            return true;
        } catch (const std::exception &e) {
            ShowErrorMessage(
                ExplainDatabaseError(LogDBState(), ProgramValues(), e, QStringLiteral("Ctry-Table: "), false),
                this);
            return false;
        }
    };
    auto *link = new tnk::grid::TDataSetViewLink(grid, &LangTab);
    link->SetEditable(true);
    link->PostEdit = [this, guarded] { return guarded([this] { LangTab.Post(); }); };
    link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };
    connect(add, &QPushButton::clicked, this, [this, guarded] { guarded([this] { LangTab.Append(); }); });
    connect(change, &QPushButton::clicked, this, [this, guarded] { guarded([this] { LangTab.Edit(); }); });
    connect(save, &QPushButton::clicked, this, [this, binder, guarded] {
        guarded([this, binder] {
            // The text in the name field has to reach the record before Post, otherwise the row
            // would be posted without what was typed last.
            binder->UpdateRecord();
            LangTab.Post();
        });
    });
    connect(remove, &QPushButton::clicked, this, [this, guarded] {
        guarded([this] {
            // A new row only goes; an edited one is deleted with its edit. The designations keep
            // their texts of this language.
            LangTab.Delete();
        });
    });
    // A name typed and not saved is taken first, or dropped when nothing was typed; a refused one
    // stays for correction and nothing is re-read.
    connect(refresh, &QPushButton::clicked, this, [this, link, guarded] {
        if (link->LeaveRecord())
            guarded([this] { LangTab.Refresh(); });
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Only the edit still open is undone here. Rows posted earlier with SaveBtn, and deleted
        // rows, are not brought back by leaving with CancelBtn.
        if (LangTab.IsEditing())
            LangTab.Cancel();
        reject();
    });
    // A name typed but not saved is dropped with the table, as the operator was not asked to keep it.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (LangTab.IsEditing())
            LangTab.Cancel();
        accept();
    });
    // Opened last, so that the hooks, the grid model and the binder are already attached when the
    // first record arrives.
    LangTab.Open();
}

void ShowLanguageEditor()
{
    {
        // The inner block destroys the dialog, and LangTab with it, before the band list is read
        // again. The dialog's result is not looked at, since rows may have been posted even when
        // it was left with CancelBtn.
        TaddlangForm editor;
        ExecModalDialog(editor);
    }
    // Only a band list already in use is re-read; none is created for it.
    if (BandListExists())
        GetBandList().Reload();
}
