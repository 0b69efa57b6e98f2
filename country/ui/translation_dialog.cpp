/*
 * Shows the designations in the program's language, below them the texts of the current one in the
 * various languages, and edits one of these texts. Three datasets form a chain: a move in StrTab
 * makes openTexts query StrQuery, and a move there makes openDetail load the single matching row
 * into detTab, the only one that is edited. The flag m_following cuts the first link while StrTab
 * is walked or reopened, and whoever sets it must clear it and then call openTexts itself. Copying
 * a text to other languages ends by reopening the whole chain.
 */
#include "country/ui/translation_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "country/country_db.h"
#include "country/country_table.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

using tnk::dataset::TDataSet;

namespace {
// Keeps the grid's current row and the dataset's record in step in both directions. Each side
// first compares the row with RecNo and does nothing when they agree; without that test a move on
// one side would bounce back from the other.
QTableView *gridOver(QWidget *parent, const char *name, TDataSet &data, const QString &fields)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *model = new tnk::dataset::TDataSetModel(&data, grid);
    model->SetFieldNames(fields);
    grid->setModel(model);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&data](const QModelIndex &current) {
                         // A dataset being edited is not moved by a click in the grid, so its open
                         // edit is not disturbed.
                         if (current.isValid() && current.row() != data.RecNo() && !data.IsEditing())
                             data.MoveTo(current.row());
                     });
    QObject::connect(&data, &TDataSet::RecordChanged, grid, [grid, &data] {
        if (data.RecNo() >= 0 && grid->currentIndex().row() != data.RecNo())
            grid->setCurrentIndex(grid->model()->index(data.RecNo(), 0));
    });
    return grid;
}
} // namespace

TStrChDLG::TStrChDLG(int32_t startStrID, QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("StrChDLG"));
    setWindowTitle(QStringLiteral("Bezeichnung ändern / übersetzen"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    tnk::jet::Connection *db = &GetCtryDBConnection().Jet();
    StrTab.SetConnection(db);
    StrTab.SetReadOnly(true);
    StrTab.SetKeyFields(QStringLiteral("STRID;LANGUAGEID")); // re-reading returns to the designation
    // Only designations that have a text in the program's language appear in this list; one that
    // exists solely in other languages is not found here.
    StrTab.SetSQL(QStringLiteral("select * from Ctry_Str_tab where LanguageID = :L1 order by str"),
                  {{"L1", CtryLanguageID()}});
    StrQuery.SetConnection(db);
    StrQuery.SetReadOnly(true);
    detTab.SetConnection(db);
    // detTab is filled by a select statement, so the table to write to is named separately. Both
    // key fields are needed, because one STRID has a row for each language it is translated into.
    detTab.SetUpdateTable(QStringLiteral("CTRY_STR_TAB"));
    detTab.SetKeyFields(QStringLiteral("STRID;LANGUAGEID"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bezeichnungen"), this));
    m_designations = gridOver(this, "DBGrid2", StrTab, QStringLiteral("STR"));
    HeadByCaptions(StrTab, m_designations, {{QStringLiteral("STR"), QStringLiteral("Bezeichnung")}});
    layout->addWidget(m_designations, 2);
    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    const auto navButton = [&](const char *name, const char *caption, const QString &hint,
                               const std::function<void()> &step) {
        // The captions include characters outside Latin-1, such as the cross and the reload arrow,
        // so they must be read as UTF-8, unlike the plain object names.
        auto *b = new QPushButton(QString::fromUtf8(caption), navigator);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Inside a dialog a push button is auto-default unless told otherwise, and Enter in the
        // text field could then trigger a navigation step.
        b->setAutoDefault(false);
        nav->addWidget(b);
        // The step is captured by value, since the parameter refers to a temporary that is gone
        // once navButton returns, long before the first click.
        connect(b, &QPushButton::clicked, this, [this, step] {
            try {
                step();
            } catch (const std::exception &e) {
                ShowErrorMessage(QString::fromUtf8(e.what()), this);
            }
        });
    };
    navButton("NavFirst", "|<", QStringLiteral("Erste Bezeichnung"), [this] { StrTab.First(); });
    navButton("NavPrior", "<", QStringLiteral("Vorherige Bezeichnung"), [this] { StrTab.Prior(); });
    navButton("NavNext", ">", QStringLiteral("Nächste Bezeichnung"), [this] { StrTab.Next(); });
    navButton("NavLast", ">|", QStringLiteral("Letzte Bezeichnung"), [this] { StrTab.Last(); });
    // The list itself is not edited here: undoing gives back the stored text of the language shown.
    navButton("NavCancel", "✗", QStringLiteral("Aenderung rückgängig"), [this] {
        if (detTab.IsEditing())
            detTab.Cancel();
        m_binder->Refresh();
    });
    navButton("NavRefresh", "↻", QStringLiteral("Neu lesen"), [this] { ReopenDesignationList(); });
    nav->addStretch();
    layout->addWidget(navigator);
    layout->addWidget(new QLabel(QStringLiteral("Verfügbare Sprachen für die Bezeichnung"), this));
    m_texts = gridOver(this, "DBGrid1", StrQuery, QStringLiteral("LANGUAGE;STR"));
    HeadByCaptions(StrQuery, m_texts,
                   {{QStringLiteral("LANGUAGE"), QStringLiteral("Sprache")},
                    {QStringLiteral("STR"), QStringLiteral("Bezeichnung")}});
    layout->addWidget(m_texts, 1);
    auto *edit = new QHBoxLayout;
    m_language = new QLabel(this);
    m_language->setObjectName(QStringLiteral("DBText1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("DBEdit1"));
    m_binder = new tnk::dataset::TDataBinder(&detTab, this);
    m_binder->BindEdit(m_text, QStringLiteral("STR"));
    edit->addWidget(m_language);
    edit->addWidget(m_text, 1);
    layout->addLayout(edit);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *save =
        button("SaveStrBtn", QStringLiteral("Ändern"), QStringLiteral("Geänderte Bezeichnung speichern"));
    QPushButton *copy =
        button("CopyBtn", QStringLiteral("Kopieren"),
               QStringLiteral("Text in alle Sprachen, welche keine Bezeichnung enthalten  kopieren"));
    QPushButton *copyAll = button("CopyAllBtn", QStringLiteral("Alle kopieren"),
                                  QStringLiteral("Text in alle Sprachen, kopieren"));
    buttons->addStretch();
    QPushButton *ok = button("OKBtn", QStringLiteral("OK"), QString());
    QPushButton *cancel = button("CancelBtn", QStringLiteral("Abbrechen"), QString());
    layout->addLayout(buttons);
    resize(520, 480);

    // While m_following is set, moves in StrTab are ignored here and the texts below stay as they
    // are until openTexts is called directly.
    connect(&StrTab, &TDataSet::RecordChanged, this, [this] {
        if (!m_following)
            openTexts();
    });
    connect(&StrQuery, &TDataSet::RecordChanged, this, [this] { openDetail(); });
    connect(save, &QPushButton::clicked, this, [this] {
        m_binder->UpdateRecord();
        detTab.Post();
    });
    connect(copy, &QPushButton::clicked, this, [this] { CopyDesignationText(false); });
    connect(copyAll, &QPushButton::clicked, this, [this] { CopyDesignationText(true); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The typed text is taken over first and the editing state is asked afterwards; with no
        // edit open the dialog closes without a Post.
        m_binder->UpdateRecord();
        if (detTab.IsEditing())
            detTab.Post();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (detTab.IsEditing())
            detTab.Cancel();
        reject();
    });

    // Without the flag each step of the search would query the texts and the detail row again: for
    // a designation in row 300 that would be 299 needless rounds. If no row has startStrID, the
    // search simply runs to the end of the list.
    m_following = true;
    StrTab.Open();
    while (!StrTab.Eof() && StrTab.FieldByName(QStringLiteral("STRID")).AsInteger() != startStrID)
        StrTab.Next();
    m_following = false;
    openTexts();
}

// Loads the texts of the current designation and puts the cursor on the program's language. With
// no current designation it asks for STRID 0. The join needs a matching row in Language_Tab, so
// texts left behind by a deleted language are not listed.
void TStrChDLG::openTexts()
{
    const int32_t strID =
        StrTab.RecNo() >= 0 ? int32_t(StrTab.FieldByName(QStringLiteral("STRID")).AsInteger()) : 0;
    StrQuery.Close();
    StrQuery.SetSQL(
        QStringLiteral("select [Language],str,StrID,LanguageID from Ctry_str_Tab,Language_Tab\n"
                       " where   CTRY_STR_TAB.STRID =:STRID AND\nID = LanguageID order by StrID,[Language]"),
        {{"STRID", strID}});
    StrQuery.Open();
    selectLanguage(CtryLanguageID());
    // Called directly as well as through RecordChanged, so that detTab also matches when selecting
    // the language signalled no move, for instance with an empty result.
    openDetail();
}

// Walks from the first row to the wanted language. When it is absent the loop stops at the end of
// the query, and no error is raised.
void TStrChDLG::selectLanguage(int32_t languageID)
{
    StrQuery.First();
    while (!StrQuery.Eof() && StrQuery.FieldByName(QStringLiteral("LANGUAGEID")).AsInteger() != languageID)
        StrQuery.Next();
}

void TStrChDLG::openDetail()
{
    // An edit still open belongs to the row being left, so moving to another language or
    // designation drops text that was not saved.
    if (detTab.IsEditing())
        detTab.Cancel();
    // Without a row in StrQuery both parameters become 0 and the language label is emptied, so no
    // name of an earlier row remains.
    const bool row = StrQuery.RecNo() >= 0;
    detTab.Close();
    detTab.SetSQL(
        QStringLiteral("select * from CTRY_STR_TAB where \nSTRID = :STRID and \nLANGUAGEID = :LANGUAGEID"),
        {{"STRID", row ? StrQuery.FieldByName(QStringLiteral("STRID")).Value() : QVariant(0)},
         {"LANGUAGEID", row ? StrQuery.FieldByName(QStringLiteral("LANGUAGEID")).Value() : QVariant(0)}});
    detTab.Open();
    m_language->setText(row ? StrQuery.FieldByName(QStringLiteral("LANGUAGE")).AsString() : QString());
}

// Hands the text as it now stands in the field, saved or not, to the free function of the same
// name. The flag all decides between every language and, as the button hints say, only those
// without a text. Nothing happens when no detail row is loaded.
void TStrChDLG::CopyDesignationText(bool all)
{
    if (detTab.RecNo() < 0)
        return;
    try {
        m_binder->UpdateRecord();
        // Number and language are read before the list is reopened, because that reloads detTab.
        // Reopening lands on the program's language, say 1; if the operator was working on
        // language 3, selectLanguage(3) afterwards returns there.
        const int32_t strID = int32_t(detTab.FieldByName(QStringLiteral("STRID")).AsInteger());
        const int32_t language = int32_t(detTab.FieldByName(QStringLiteral("LANGUAGEID")).AsInteger());
        ::CopyDesignationText(strID, language, detTab.FieldByName(QStringLiteral("STR")).AsString(), all);
        ReopenDesignationList();
        selectLanguage(language);
    } catch (const std::exception &e) {
        ShowErrorMessage(
            ExplainDatabaseError(LogDBState(), ProgramValues(), e, QStringLiteral("Ctry-Table: "), false),
            this);
    }
}

void TStrChDLG::ReopenDesignationList()
{
    // The bookmark has to be taken while StrTab is still open, as it marks the designation to
    // return to.
    const tnk::dataset::TBookmark mark = StrTab.GetBookmark();
    m_following = true;
    try {
        StrTab.Close();
        StrTab.Open();
        StrTab.GotoBookmark(mark);
    } catch (...) {
        // The flag is cleared on the failing path too; left set, later moves in the list would no
        // longer update the texts. The exception goes on to the callers, which both show it as a
        // message.
        m_following = false;
        throw;
    }
    m_following = false;
    openTexts();
}

// False means only that the dialog was not left with OK. Texts posted with SaveStrBtn before that
// remain stored.
bool ShowTranslationDialog(int32_t strID, QWidget *parent)
{
    TStrChDLG dialog(strID, parent);
    return ExecModalDialog(dialog) == QDialog::Accepted;
}
