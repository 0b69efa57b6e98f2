/*
 * Builds the dialogs that choose and edit print presets and the page of a single printout. Both
 * page dialogs create a TPageStyleFields with Build, load it with Show and take an edited copy
 * back from Read. The presets live in the object returned by GetPrintStyleDM(); the preset dialog
 * looks them up there by name instead of keeping pointers, and changes them only in RemovePreset
 * and accept. The link functions put the operator's choice into a TPrintLink and save it at once.
 * A std::exception thrown while removing, storing or saving becomes a message.
 */
#include "stats/ui/print_preset_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The papers offered from the start; Show appends another size when a page uses one that is not
// listed here.
constexpr QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter,
                                             QPageSize::Legal};
// Object names in the index order of m_margins. Show and Read use the same order, so an index
// means the same side everywhere.
constexpr const char *kMarginNames[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};

} // namespace

// Must run before Show and Read, which use the pointers set here unchecked. The combo boxes carry
// the enum values as item data, so nothing depends on the translated texts.
void TPageStyleFields::Build(QWidget *owner, QFormLayout *form)
{
    m_paper = new QComboBox(owner);
    m_paper->setObjectName(QStringLiteral("Paper"));
    for (QPageSize::PageSizeId id : kPapers)
        m_paper->addItem(QPageSize::name(id), int(id));
    m_orientation = new QComboBox(owner);
    m_orientation->setObjectName(QStringLiteral("Orientation"));
    m_orientation->addItem(TranslateText(QStringLiteral("Portrait")), int(QPageLayout::Portrait));
    m_orientation->addItem(TranslateText(QStringLiteral("Landscape")), int(QPageLayout::Landscape));
    auto *margins = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(owner);
        m_margins[i]->setObjectName(QString::fromLatin1(kMarginNames[i]));
        // The spin box clamps and rounds what Show puts in: a margin of 120 mm is shown, and read
        // back, as 100.
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(2);
        m_margins[i]->setSuffix(QStringLiteral(" mm"));
        margins->addWidget(m_margins[i]);
    }
    m_headerLeft = new QLineEdit(owner);
    m_headerLeft->setObjectName(QStringLiteral("HeaderLeft"));
    m_headerRight = new QLineEdit(owner);
    m_headerRight->setObjectName(QStringLiteral("HeaderRight"));
    form->addRow(TranslateText(QStringLiteral("Paper")), m_paper);
    form->addRow(TranslateText(QStringLiteral("Orientation")), m_orientation);
    form->addRow(TranslateText(QStringLiteral("Margins")), margins);
    form->addRow(TranslateText(QStringLiteral("Header left")), m_headerLeft);
    form->addRow(TranslateText(QStringLiteral("Header right")), m_headerRight);
}

void TPageStyleFields::Show(const TPageStyle &page)
{
    int paper = m_paper->findData(int(page.PaperSize));
    // Without an entry of its own an unlisted paper would leave the box with no selection, and
    // Read would return whatever size has the number 0. The added entry stays, so the next Show
    // with that size finds it.
    if (paper < 0) {
        m_paper->addItem(QPageSize::name(page.PaperSize), int(page.PaperSize));
        paper = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(paper);
    m_orientation->setCurrentIndex(m_orientation->findData(int(page.Orientation)));
    const double values[] = {page.Margins.left(), page.Margins.top(), page.Margins.right(),
                             page.Margins.bottom()};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(values[i]);
    m_headerLeft->setText(page.HeaderLeft);
    m_headerRight->setText(page.HeaderRight);
}

// Works on a copy, so the caller's page is untouched until the result is assigned.
TPageStyle TPageStyleFields::Read(TPageStyle page) const
{
    page.PaperSize = QPageSize::PageSizeId(m_paper->currentData().toInt());
    page.Orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    page.Margins =
        QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    page.HeaderLeft = m_headerLeft->text();
    page.HeaderRight = m_headerRight->text();
    return page;
}

TPrintPresetDialog::TPrintPresetDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPresetDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Print styles")));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QStringLiteral("Presets"));
    auto *form = new QFormLayout;
    m_page.Build(this, form);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("PresetName"));
    m_name->setMaxLength(80);
    form->addRow(TranslateText(QStringLiteral("Save as")), m_name);
    m_remove = new QPushButton(TranslateText(QStringLiteral("Delete")), this);
    m_remove->setObjectName(QStringLiteral("RemovePreset"));
    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_remove);
    // Build has already added the page rows, hence the insertion at 0 to place the preset row
    // above them.
    form->insertRow(0, TranslateText(QStringLiteral("Style")), presetRow);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // QDialog::accept is virtual, so OK ends up in this class's accept() with its checks, not
    // directly in the base version.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_presets, &QComboBox::currentIndexChanged, this, &TPrintPresetDialog::ShowPreset);
    connect(m_remove, &QPushButton::clicked, this, &TPrintPresetDialog::RemovePreset);
    // Has to come last: it runs ShowPreset, which writes to the page fields, the name field and
    // the Delete button.
    FillPresets(GetPrintStyleDM().Current().Name);
}

// Rebuilds the list and selects the given name, ignoring case. For an unknown name findText
// returns -1, which is raised to 0, so the first preset is shown.
void TPrintPresetDialog::FillPresets(const QString &selected)
{
    // Clearing and refilling would otherwise send currentIndexChanged and load presets in passing.
    // As the signal is blocked for the final selection too, ShowPreset is called by hand at the
    // end.
    const QSignalBlocker block(m_presets);
    m_presets->clear();
    for (const TPrintPreset &p : GetPrintStyleDM().Presets())
        m_presets->addItem(p.Name);
    m_presets->setCurrentIndex(std::max(0, m_presets->findText(selected, Qt::MatchFixedString)));
    ShowPreset(m_presets->currentIndex());
}

// Loads a preset into the fields and drops edits made there before. If no preset is found, for
// example for row -1 with its empty text, the fields stay as they are.
void TPrintPresetDialog::ShowPreset(int row)
{
    const TPrintPreset *p = GetPrintStyleDM().Find(m_presets->itemText(row));
    if (!p)
        return;
    m_page.Show(p->Page);
    // The name field starts with the preset's own name, so OK without any change just chooses that
    // preset.
    m_name->setText(p->Name);
    m_remove->setEnabled(!p->BuiltIn);
}

// Starts from a copy of the chosen preset, or of the current one if the chosen one is not found,
// so members without a field are carried along. The name is trimmed, which makes a name of blanks
// count as empty in accept.
TPrintPreset TPrintPresetDialog::Edited() const
{
    const TPrintPreset *base = GetPrintStyleDM().Find(m_presets->currentText());
    TPrintPreset edited = base ? *base : GetPrintStyleDM().Current();
    edited.Name = m_name->text().trimmed();
    edited.Page = m_page.Read(edited.Page);
    return edited;
}

void TPrintPresetDialog::RemovePreset()
{
    // Copied before the list is rebuilt, because FillPresets clears the combo box the name comes
    // from.
    const QString name = m_presets->currentText();
    try {
        GetPrintStyleDM().RemovePreset(name);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    // If the preset still exists, as after a refused removal, it stays selected; otherwise the
    // list moves to the current preset.
    FillPresets(GetPrintStyleDM().Find(name) ? name : GetPrintStyleDM().Current().Name);
}

// Stores and chooses the preset. Each early return leaves the dialog open with the operator's
// input; only the base call at the end closes it.
void TPrintPresetDialog::accept()
{
    const TPrintPreset edited = Edited();
    if (edited.Name.isEmpty()) {
        ShowErrorMessage(TranslateText(QStringLiteral("Please enter a name")), this);
        return;
    }
    TPrintStyleDM &dm = GetPrintStyleDM();
    try {
        const TPrintPreset *same = dm.Find(edited.Name);
        // An unchanged preset is only chosen; anything else is kept as the operator's own.
        if (!same || !(same->Page == edited.Page)) {
            // True when the entered name belongs to a preset other than the one selected above.
            // With A selected, changed margins under the name A replace A without a question,
            // while entering the name of an existing B with a different page asks first.
            const bool other = same && same->Name.compare(m_presets->currentText(), Qt::CaseInsensitive) != 0;
            if (other &&
                !AskYesNo(FormatPattern(TranslateText(QStringLiteral("A style with the name %s already "
                                                                     "exists. Do you want to replace it ?")),
                                        {edited.Name}),
                          this))
                return;
            dm.SetPreset(edited);
        }
        // Runs for unchanged presets too, and after SetPreset, so that a new name is already
        // stored when it is chosen.
        dm.SetCurrent(edited.Name);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "print styles not saved:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    QDialog::accept();
}

bool ShowPrintPresetDialog(QWidget *parent)
{
    TPrintPresetDialog dialog(parent);
    return ExecModalDialog(dialog) == QDialog::Accepted;
}

// The page is kept whole in m_page as the base for Page(), since the fields hold only a part of
// it.
TPageSetupDialog::TPageSetupDialog(const TPageStyle &page, QWidget *parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("PageSetup"));
    setWindowTitle(TranslateText(QStringLiteral("Page Setup")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout;
    m_fields.Build(this, form);
    m_fields.Show(page);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TPageStyle TPageSetupDialog::Page() const
{
    return m_fields.Read(m_page);
}

// The caller's page is written only after OK; cancelling leaves it as it was.
bool ShowPageSetupDialog(TPageStyle &page, QWidget *parent)
{
    TPageSetupDialog dialog(page, parent);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    page = dialog.Page();
    return true;
}

namespace {

// Turns an exception from Save into a message and false. Both callers return this result, so their
// false means either cancelled or not saved.
bool SaveLink(const TPrintLink &link)
{
    try {
        link.Save();
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

bool ShowPrintDesigner(TPrintLink &link, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PrintDesigner"));
    dialog.setWindowTitle(TranslateText(QStringLiteral("Print Designer")));
    auto *presets = new QComboBox(&dialog);
    presets->setObjectName(QStringLiteral("LinkPreset"));
    // This entry carries an empty string as data; an empty PresetName in the link stands for
    // following the chosen print style.
    presets->addItem(TranslateText(QStringLiteral("Print Styles")) + QStringLiteral(": ") +
                         GetPrintStyleDM().Current().Name,
                     QString());
    for (const TPrintPreset &p : GetPrintStyleDM().Presets())
        presets->addItem(p.Name, p.Name);
    // A preset name that is no longer in the list gives -1 and falls back to entry 0. Confirming
    // with OK then empties the link's PresetName.
    const int shown = link.PresetName.isEmpty()
                          ? 0
                          : presets->findData(link.PresetName, Qt::UserRole, Qt::MatchFixedString);
    presets->setCurrentIndex(std::max(0, shown));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(TranslateText(QStringLiteral("Style")), presets);
    form->addRow(buttons);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    // Assigned before saving, so the link in memory has the new name even when SaveLink returns
    // false.
    link.PresetName = presets->currentData().toString();
    return SaveLink(link);
}

bool ShowLinkPageSetup(TPrintLink &link, QWidget *parent)
{
    // The dialog opens with the page from Effective(). OK stores that whole page in the link,
    // including values the operator did not touch.
    TPageStyle page = link.Effective().Page;
    if (!ShowPageSetupDialog(page, parent))
        return false;
    link.Page = page;
    return SaveLink(link);
}
