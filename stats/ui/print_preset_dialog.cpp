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

#include <exception>

namespace {

constexpr QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter,
                                             QPageSize::Legal};
constexpr const char *kMarginNames[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};

} // namespace

TPrintPresetDialog::TPrintPresetDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPresetDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Print styles")));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QStringLiteral("Presets"));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("Paper"));
    for (QPageSize::PageSizeId id : kPapers)
        m_paper->addItem(QPageSize::name(id), int(id));
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("Orientation"));
    m_orientation->addItem(TranslateText(QStringLiteral("Portrait")), int(QPageLayout::Portrait));
    m_orientation->addItem(TranslateText(QStringLiteral("Landscape")), int(QPageLayout::Landscape));
    auto *margins = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(this);
        m_margins[i]->setObjectName(QString::fromLatin1(kMarginNames[i]));
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(2);
        m_margins[i]->setSuffix(QStringLiteral(" mm"));
        margins->addWidget(m_margins[i]);
    }
    m_headerLeft = new QLineEdit(this);
    m_headerLeft->setObjectName(QStringLiteral("HeaderLeft"));
    m_headerRight = new QLineEdit(this);
    m_headerRight->setObjectName(QStringLiteral("HeaderRight"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("PresetName"));
    m_name->setMaxLength(80);
    m_remove = new QPushButton(TranslateText(QStringLiteral("Delete")), this);
    m_remove->setObjectName(QStringLiteral("RemovePreset"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));

    auto *form = new QFormLayout;
    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_remove);
    form->addRow(TranslateText(QStringLiteral("Style")), presetRow);
    form->addRow(TranslateText(QStringLiteral("Paper")), m_paper);
    form->addRow(TranslateText(QStringLiteral("Orientation")), m_orientation);
    form->addRow(TranslateText(QStringLiteral("Margins")), margins);
    form->addRow(TranslateText(QStringLiteral("Header left")), m_headerLeft);
    form->addRow(TranslateText(QStringLiteral("Header right")), m_headerRight);
    form->addRow(TranslateText(QStringLiteral("Save as")), m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_presets, &QComboBox::currentIndexChanged, this, &TPrintPresetDialog::ShowPreset);
    connect(m_remove, &QPushButton::clicked, this, &TPrintPresetDialog::RemovePreset);
    FillPresets(GetPrintStyleDM().Current().Name);
}

void TPrintPresetDialog::FillPresets(const QString &selected)
{
    const QSignalBlocker block(m_presets);
    m_presets->clear();
    for (const TPrintPreset &p : GetPrintStyleDM().Presets())
        m_presets->addItem(p.Name);
    m_presets->setCurrentIndex(std::max(0, m_presets->findText(selected, Qt::MatchFixedString)));
    ShowPreset(m_presets->currentIndex());
}

void TPrintPresetDialog::ShowPreset(int row)
{
    const TPrintPreset *p = GetPrintStyleDM().Find(m_presets->itemText(row));
    if (!p)
        return;
    const TPageStyle &s = p->Page;
    int paper = m_paper->findData(int(s.PaperSize));
    if (paper < 0) {
        m_paper->addItem(QPageSize::name(s.PaperSize), int(s.PaperSize));
        paper = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(paper);
    m_orientation->setCurrentIndex(m_orientation->findData(int(s.Orientation)));
    const double values[] = {s.Margins.left(), s.Margins.top(), s.Margins.right(), s.Margins.bottom()};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(values[i]);
    m_headerLeft->setText(s.HeaderLeft);
    m_headerRight->setText(s.HeaderRight);
    m_name->setText(p->Name);
    m_remove->setEnabled(!p->BuiltIn);
}

TPrintPreset TPrintPresetDialog::Edited() const
{
    const TPrintPreset *base = GetPrintStyleDM().Find(m_presets->currentText());
    TPrintPreset edited = base ? *base : GetPrintStyleDM().Current();
    edited.Name = m_name->text().trimmed();
    TPageStyle &s = edited.Page;
    s.PaperSize = QPageSize::PageSizeId(m_paper->currentData().toInt());
    s.Orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    s.Margins =
        QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    s.HeaderLeft = m_headerLeft->text();
    s.HeaderRight = m_headerRight->text();
    return edited;
}

void TPrintPresetDialog::RemovePreset()
{
    const QString name = m_presets->currentText();
    try {
        GetPrintStyleDM().RemovePreset(name);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    FillPresets(GetPrintStyleDM().Find(name) ? name : GetPrintStyleDM().Current().Name);
}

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
            const bool other = same && same->Name.compare(m_presets->currentText(), Qt::CaseInsensitive) != 0;
            if (other &&
                !AskYesNo(FormatPattern(TranslateText(QStringLiteral("A style with the name %s already "
                                                                     "exists. Do you want to replace it ?")),
                                        {edited.Name}),
                          this))
                return;
            dm.SetPreset(edited);
        }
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

TPageSetupDialog::TPageSetupDialog(const TPageStyle &page, QWidget *parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("PageSetup"));
    setWindowTitle(TranslateText(QStringLiteral("Page Setup")));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("Paper"));
    for (QPageSize::PageSizeId id : kPapers)
        m_paper->addItem(QPageSize::name(id), int(id));
    if (m_paper->findData(int(page.PaperSize)) < 0)
        m_paper->addItem(QPageSize::name(page.PaperSize), int(page.PaperSize));
    m_paper->setCurrentIndex(m_paper->findData(int(page.PaperSize)));
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("Orientation"));
    m_orientation->addItem(TranslateText(QStringLiteral("Portrait")), int(QPageLayout::Portrait));
    m_orientation->addItem(TranslateText(QStringLiteral("Landscape")), int(QPageLayout::Landscape));
    m_orientation->setCurrentIndex(m_orientation->findData(int(page.Orientation)));
    auto *margins = new QHBoxLayout;
    const double values[] = {page.Margins.left(), page.Margins.top(), page.Margins.right(),
                             page.Margins.bottom()};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(this);
        m_margins[i]->setObjectName(QString::fromLatin1(kMarginNames[i]));
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(2);
        m_margins[i]->setSuffix(QStringLiteral(" mm"));
        m_margins[i]->setValue(values[i]);
        margins->addWidget(m_margins[i]);
    }
    m_headerLeft = new QLineEdit(page.HeaderLeft, this);
    m_headerLeft->setObjectName(QStringLiteral("HeaderLeft"));
    m_headerRight = new QLineEdit(page.HeaderRight, this);
    m_headerRight->setObjectName(QStringLiteral("HeaderRight"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(TranslateText(QStringLiteral("Paper")), m_paper);
    form->addRow(TranslateText(QStringLiteral("Orientation")), m_orientation);
    form->addRow(TranslateText(QStringLiteral("Margins")), margins);
    form->addRow(TranslateText(QStringLiteral("Header left")), m_headerLeft);
    form->addRow(TranslateText(QStringLiteral("Header right")), m_headerRight);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TPageStyle TPageSetupDialog::Page() const
{
    TPageStyle page = m_page;
    page.PaperSize = QPageSize::PageSizeId(m_paper->currentData().toInt());
    page.Orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    page.Margins =
        QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    page.HeaderLeft = m_headerLeft->text();
    page.HeaderRight = m_headerRight->text();
    return page;
}

bool ShowPageSetupDialog(TPageStyle &page, QWidget *parent)
{
    TPageSetupDialog dialog(page, parent);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    page = dialog.Page();
    return true;
}
