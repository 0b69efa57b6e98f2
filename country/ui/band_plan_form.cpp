/*
 * Builds two dialogs: the band-plan editor, and the question shown when the band and the frequency
 * of a QSO disagree. The first ties a grid, bound edits and buttons to the one data set in
 * m_editor, and its done() lets the editor refuse a close. The second returns the answer to the
 * present conflict as its dialog result. It keeps the standing choice apart from that in
 * QRGBandChoice(), which the constructor reads to tick a radio button and choose() writes.
 */
#include "country/ui/band_plan_form.h"

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

namespace {

QPushButton *planButton(QWidget *parent, QBoxLayout *into, const char *name, const QString &caption,
                        const QString &hint = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    into->addWidget(b);
    return b;
}

} // namespace

TbandplanForm::TbandplanForm(QWidget *parent) : TTNKBaseForm(parent), m_editor(DBForm(), this)
{
    setObjectName(QStringLiteral("bandplanForm"));
    setWindowTitle(QStringLiteral("Bandplan-Angaben ändern oder zufügen"));
    auto *layout = new QVBoxLayout(this);
    m_editor.Open();
    auto *grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    auto *model = new tnk::dataset::TDataSetModel(&m_editor.Table, grid);
    const QString columns = QStringLiteral("Mode;LOW_FREQ;HIGH_FREQ");
    model->SetFieldNames(columns);
    grid->setModel(model);
    layout->addWidget(grid, 1);
    // The columns are set again after each reset of the data set, so the grid goes on showing
    // these three fields in this order.
    connect(&m_editor.Table, &TDataSet::DataSetReset, grid,
            [model, columns] { model->SetFieldNames(columns); });
    HeadByCaptions(m_editor.Table, grid);
    auto *link = new tnk::grid::TDataSetViewLink(grid, &m_editor.Table);
    link->SetEditable(true);
    link->PostEdit = [this] { return m_editor.SaveRow(); };
    link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };

    auto *fields = new QFormLayout;
    auto *binder = new tnk::dataset::TDataBinder(&m_editor.Table, this);
    const auto edit = [&](const char *name, const QString &field, bool upper = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        binder->BindEdit(e, field, upper);
        fields->addRow(field, e);
        return e;
    };
    QLineEdit *mode = edit("ModeEdit", QStringLiteral("Mode"), true);
    edit("LowFreqEdit", QStringLiteral("LOW_FREQ"));
    QLineEdit *high = edit("HighFreqEdit", QStringLiteral("HIGH_FREQ"));
    layout->addLayout(fields);
    // Lets the editor move the focus to a field it names: "Mode" leads to the mode edit, each
    // other name to the HIGH_FREQ edit. Both edits are children of the form and outlive the
    // editor, which is a member.
    m_editor.FocusField = [mode, high](const QString &field) {
        (field == QLatin1String("Mode") ? mode : high)->setFocus();
    };
    m_editor.AskSave = ConfirmSave;

    auto *buttons = new QHBoxLayout;
    QPushButton *add = planButton(this, buttons, "NewBtn", QStringLiteral("Neu"));
    QPushButton *save = planButton(this, buttons, "SaveBtn", QStringLiteral("Speichern"));
    QPushButton *remove = planButton(this, buttons, "DeleteBtn", QStringLiteral("Löschen"));
    QPushButton *refresh = planButton(this, buttons, "RefreshBtn", QStringLiteral("Auffrischen"));
    QPushButton *cancel = planButton(this, buttons, "CancelBtn", QStringLiteral("Cancel"));
    QPushButton *ok = planButton(this, buttons, "OKBtn", QStringLiteral("OK"));
    layout->addLayout(buttons);
    resize(420, 420);

    connect(add, &QPushButton::clicked, this, [this] { m_editor.NewRow(); });
    connect(save, &QPushButton::clicked, this, [this] { m_editor.SaveRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_editor.DeleteRow(); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_editor.RefreshTable(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_editor.CancelRow(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// accept() and reject() both come through here. The open cells are closed before CanClose is
// asked, and a refusal skips the base call, which keeps the dialog open.
void TbandplanForm::done(int result)
{
    // A cell typed into and not left is an edit the close asks about.
    for (auto *link : findChildren<tnk::grid::TDataSetViewLink *>())
        link->CloseOpenCell(true);
    if (!m_editor.CanClose())
        return;
    TTNKBaseForm::done(result);
}

void ShowBandPlanEditor()
{
    TbandplanForm form;
    ExecModalDialog(form);
    // Called whichever way the dialog ended, and while the form still exists, because the editor
    // is its member.
    form.Editor().Closed();
}

// ---------------------------------------------------------------------------

TQRGBandForm::TQRGBandForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("QRGBandForm"));
    setWindowTitle(QStringLiteral("Warnung !"));
    // Replaces the flags as a whole: a title bar without close button or system menu, kept on top
    // of other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral(
            "Das Band und die QRG stimmen nicht überein! Soll das Band oder die QRG angepasst werden ?"),
        this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    layout->addWidget(text);
    // Radio buttons with the same parent exclude each other, so no button group is needed.
    const auto radio = [&](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(QString::fromLatin1(name));
        layout->addWidget(r);
        return r;
    };
    m_alwaysQRG = radio("AlwaysQRGRadio", QStringLiteral("Immer QRG anpassen"));
    m_alwaysBand = radio("AlwaysBandRadio", QStringLiteral("Immer Band anpassen"));
    m_alwaysAsk = radio("AlwaysAskRadio", QStringLiteral("Immer Meldung anzeigen"));
    // 1 ticks the QRG radio, 2 the band radio, and any other value the one that goes on asking.
    // setChecked does not send clicked, so ticking a radio here does not answer the dialog.
    const quint8 choice = QRGBandChoice();
    (choice == 1 ? m_alwaysQRG : choice == 2 ? m_alwaysBand : m_alwaysAsk)->setChecked(true);
    auto *buttons = new QHBoxLayout;
    QPushButton *qrg =
        planButton(this, buttons, "QRGBtn", QStringLiteral("QRG"), QStringLiteral("QRG dem Band anpassen"));
    QPushButton *band =
        planButton(this, buttons, "BandBtn", QStringLiteral("Band"), QStringLiteral("Band der QRG anpassen"));
    QPushButton *cancel = planButton(this, buttons, "AbbruchBtn", QStringLiteral("Abbruch"));
    layout->addLayout(buttons);

    connect(qrg, &QPushButton::clicked, this, [this] { choose(QRGBandRetry); });
    connect(band, &QPushButton::clicked, this, [this] { choose(QDialog::Accepted); });
    // Choosing "always" answers at once.
    connect(m_alwaysQRG, &QRadioButton::clicked, this, [this] { choose(QRGBandRetry); });
    connect(m_alwaysBand, &QRadioButton::clicked, this, [this] { choose(QDialog::Accepted); });
    // Abbruch goes past choose() and stores nothing: with 1 stored, ticking "Immer Meldung
    // anzeigen" and then cancelling leaves 1. That radio has no handler of its own; its 0 is
    // stored when the QRG or Band button is pressed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetEscapeButton(cancel);
}

// Stores the ticked radio and closes with the result given; the two are independent. With "Immer
// Meldung anzeigen" ticked, the Band button stores 0 and returns Accepted, while a click on "Immer
// QRG anpassen" stores 1 and returns QRGBandRetry. The numbers must match those the constructor
// reads.
void TQRGBandForm::choose(int result)
{
    QRGBandChoice() = m_alwaysQRG->isChecked() ? 1 : m_alwaysBand->isChecked() ? 2 : 0;
    done(result);
}
