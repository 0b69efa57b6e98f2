#include "convert/ui/export_choice_dialog.h"

#include "convert/logging.h"
#include "core/base/help_topics.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("COMMON");
const QString kKey = QStringLiteral("ExportType");

QCheckBox *CheckBox(QWidget *parent, const char *name, const char *caption, const char *hint = nullptr)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    if (hint)
        box->setToolTip(QString::fromUtf8(hint));
    return box;
}

// The type names a desktop file or association list gives for a line "MimeType=a;b;" or "a=x.desktop;".
bool ListsAny(const QString &values, const QStringList &names)
{
    for (const QString &value : values.split(u';', Qt::SkipEmptyParts))
        if (names.contains(value.trimmed(), Qt::CaseInsensitive))
            return true;
    return false;
}

bool AssociationFileNames(const QString &file, const QStringList &names)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && names.contains(line.left(eq).trimmed(), Qt::CaseInsensitive) &&
            !line.mid(eq + 1).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool DesktopFileHandles(const QString &file, const QStringList &names)
{
    QFile desktop(file);
    if (!desktop.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&desktop);
    bool handles = false;
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        if (line.startsWith(QLatin1String("Hidden=")) && line.mid(7).trimmed() == QLatin1String("true"))
            return false;
        if (line.startsWith(QLatin1String("MimeType=")) && ListsAny(line.mid(9), names))
            handles = true;
    }
    return handles;
}

} // namespace

bool DesktopHasProgramFor(const QString &extension)
{
    static QHash<QString, bool> known;
    const QString key = extension.toLower();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    QMimeDatabase db;
    const QMimeType type =
        db.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    bool found = false;
    if (type.isValid() && !type.isDefault()) {
        QStringList names = QStringList{type.name()} + type.aliases() + type.allAncestors();
        names.removeAll(QStringLiteral("application/octet-stream"));
        QStringList lists;
        for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
            lists << folder + QStringLiteral("/mimeapps.list");
        const QStringList applications =
            QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        for (const QString &folder : applications)
            lists << folder + QStringLiteral("/mimeapps.list") << folder + QStringLiteral("/defaults.list")
                  << folder + QStringLiteral("/mimeinfo.cache");
        for (const QString &list : lists)
            found = found || AssociationFileNames(list, names);
        for (const QString &folder : applications) {
            for (QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                                 QDirIterator::Subdirectories);
                 !found && it.hasNext();)
                found = DesktopFileHandles(it.next(), names);
        }
    }
    known.insert(key, found);
    return found;
}

QIcon ExportTypeIcon(TExportType type)
{
    if (type == TExportType::xClipboard)
        return QIcon::fromTheme(QStringLiteral("edit-paste"));
    QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(QStringLiteral("file.") + ExportTypeExtension(type),
                                              QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return QIcon();
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
}

QString TExportChoiceForm::DefaultSeparator()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
}

TExportChoiceForm::TExportChoiceForm(TExportXComponent &component, QWidget *parent)
    : TBtnBottomDlg(parent), m_component(component)
{
    setObjectName(QStringLiteral("ExportChoiceForm"));
    // The page of help context 56: F1 and the Help button show it.
    SetHelpKeyword(QString::fromUtf8(tnk::help::ExportRows));
    OKBtn()->setText(QStringLiteral("&Ok"));
    CancelBtn()->setText(QStringLiteral("&Cancel"));

    m_typeBox = new QGroupBox(QStringLiteral("Please choose an Export Format "), Content());
    m_typeBox->setObjectName(QStringLiteral("GroupBox1"));
    m_typeList = new QComboBox(m_typeBox);
    m_typeList->setObjectName(QStringLiteral("ExportTypeComboBox"));
    m_typeList->setMaxVisibleItems(10);
    m_view = new QRadioButton(QStringLiteral("&View on Screen"), m_typeBox);
    m_view->setObjectName(QStringLiteral("ViewRadioButton"));
    m_view->setChecked(true);
    m_file = new QRadioButton(QStringLiteral("Export to &File"), m_typeBox);
    m_file->setObjectName(QStringLiteral("FileRadioButton"));
    m_image = new QLabel(m_typeBox);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setFixedSize(39, 40);
    auto *typeLayout = new QGridLayout(m_typeBox);
    typeLayout->addWidget(m_typeList, 0, 0, 1, 2);
    typeLayout->addWidget(m_view, 1, 0);
    typeLayout->addWidget(m_file, 2, 0);
    typeLayout->addWidget(m_image, 1, 1, 2, 1, Qt::AlignRight);

    auto *options = new QGroupBox(QStringLiteral("Export Options"), Content());
    options->setObjectName(QStringLiteral("OptionBox"));
    m_lineNr = CheckBox(options, "LineNrCheckBox", "Line Numbers",
                        "If Checked, the first column of every row exported will be the row number.");
    m_selected = CheckBox(options, "SelectedCheckBox", "Selected Lines only",
                          "If Checked, Exports only the Selected Rows");
    m_header = CheckBox(options, "HeaderCheckBox", "Export Column Headers",
                        "If Checked, the Column Headers are exported as first line");
    m_detail = CheckBox(options, "DetailCheckBox", "Detail Mode",
                        "If Checked, each Field is exported on a separate Line for Text, DIF and SYLK Files");
    m_sepLabel = new QLabel(QStringLiteral("Trennzeichen:"), options);
    m_sepLabel->setObjectName(QStringLiteral("SepCharLab"));
    m_sepEdit = new QLineEdit(options);
    m_sepEdit->setObjectName(QStringLiteral("SepCharEdit"));
    m_sepEdit->setMaxLength(1);
    m_sepEdit->setFixedWidth(30);
    auto *optionLayout = new QGridLayout(options);
    optionLayout->addWidget(m_lineNr, 0, 0);
    optionLayout->addWidget(m_selected, 1, 0);
    optionLayout->addWidget(m_header, 2, 0);
    optionLayout->addWidget(m_detail, 3, 0);
    auto *separator = new QHBoxLayout;
    separator->addWidget(m_sepLabel);
    separator->addWidget(m_sepEdit);
    separator->addStretch(1);
    optionLayout->addLayout(separator, 4, 0);

    m_htmlBox = new QGroupBox(QStringLiteral("HTML Options"), Content());
    m_htmlBox->setObjectName(QStringLiteral("HTMLBox"));
    auto *templateLabel = new QLabel(QStringLiteral("Template:"), m_htmlBox);
    m_template = new QComboBox(m_htmlBox);
    m_template->setObjectName(QStringLiteral("ComboBox1"));
    m_template->addItems({QStringLiteral("Classic"), QStringLiteral("Simple"), QStringLiteral("Plain"),
                          QStringLiteral("Murky"), QStringLiteral("MS_Money"), QStringLiteral("Colorful"),
                          QStringLiteral("Gray"), QStringLiteral("Olive"), QStringLiteral("BW")});
    m_gridLines = CheckBox(m_htmlBox, "ShowGridlines", "Show Gridlines");
    m_headersBold = CheckBox(m_htmlBox, "ColHeadersBold", "Column Headers Row Bold");
    m_headersBold->setChecked(true);
    m_oddRows = CheckBox(m_htmlBox, "OddRowColoring", "Odd Row Coloring?");
    m_oddRows->setChecked(true);
    auto *htmlLayout = new QGridLayout(m_htmlBox);
    htmlLayout->addWidget(templateLabel, 0, 0);
    htmlLayout->addWidget(m_template, 0, 1);
    htmlLayout->addWidget(m_gridLines, 1, 0, 1, 2);
    htmlLayout->addWidget(m_headersBold, 2, 0, 1, 2);
    htmlLayout->addWidget(m_oddRows, 3, 0, 1, 2);

    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(m_typeBox);
    layout->addWidget(options);
    layout->addWidget(m_htmlBox);
    layout->addStretch(1);
    setMinimumWidth(377);

    connect(m_typeList, &QComboBox::currentIndexChanged, this, [this] { ExportTypeComboBoxChange(); });
    connect(m_selected, &QCheckBox::clicked, this, [this] { SelectedCheckBoxClick(); });
    connect(m_view, &QRadioButton::clicked, this, [this] { m_choice.ViewOnly = true; });
    connect(m_file, &QRadioButton::clicked, this, [this] { m_choice.ViewOnly = false; });
    disconnect(OKBtn(), nullptr, this, nullptr);
    connect(OKBtn(), &QPushButton::clicked, this, [this] { OKBtnClick(); });

    // What the dialog shows first.
    EnsureSettingsIni();
    m_component.SetOptions(m_component.Options() | TExportOption::ShowClipboardMsg |
                           TExportOption::ShowProgress | TExportOption::Time24HourFormat);
    m_header->setChecked(m_component.HasOption(TExportOption::ShowColHeaders));
    SetCaption();
    QStringList names;
    m_component.FillTypeList(names);
    const QSignalBlocker quiet(m_typeList);
    m_typeList->addItems(names);
    const int stored = SettingsIni().ReadInteger(kSection, kKey, 0);
    const int index = m_typeList->findText(ExportTypeDisplayName(TExportType(stored)));
    m_typeList->setCurrentIndex(stored >= 0 && stored < ExportTypeCount && index >= 0 ? index : 0);
    m_template->setCurrentIndex(0);
    ExportTypeComboBoxChange();
    m_typeList->setFocus();
}

void TExportChoiceForm::SetCaption()
{
    const int rows = m_component.GetRowCount();
    setWindowTitle(
        rows <= 0 ? TranslateText(QStringLiteral("Export Items"))
                  : FormatPattern(TranslateText(QStringLiteral("Export %d Items")), {QString::number(rows)}));
}

void TExportChoiceForm::SelectedCheckBoxClick()
{
    TExportOptions options = m_component.Options();
    options.setFlag(TExportOption::SelectedRowsOnly, m_selected->isChecked());
    m_component.SetOptions(options);
    SetCaption();
}

void TExportChoiceForm::ExportTypeComboBoxChange()
{
    const TExportType type = ExportTypeOfName(m_typeList->currentText());
    const bool clipboard = type == TExportType::xClipboard;
    m_file->setEnabled(!clipboard);
    m_view->setEnabled(TExportXComponent::ViewerAvailable(type) && m_file->isEnabled());
    m_htmlBox->setVisible(type == TExportType::xHTML);
    const bool csv = type == TExportType::xText_Comma_Delimited;
    m_sepLabel->setVisible(csv);
    m_sepEdit->setVisible(csv);
    m_sepEdit->setText(DefaultSeparator());
    if (m_view->isEnabled() || clipboard) {
        m_view->setChecked(true);
        m_choice.ViewOnly = true;
        const QIcon icon = ExportTypeIcon(type);
        m_image->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
    } else {
        m_file->setChecked(true);
        m_choice.ViewOnly = false;
        m_image->clear();
    }
    adjustSize();
}

void TExportChoiceForm::OKBtnClick()
{
    const QString separator = m_sepEdit->text().isEmpty() ? DefaultSeparator() : m_sepEdit->text();
    m_component.SeparatorChar = separator.front();
    const TExportType type = ExportTypeOfName(m_typeList->currentText());
    try {
        SettingsIni().WriteInteger(kSection, kKey, int(type));
    } catch (const std::exception &error) {
        // The export runs all the same; only the next dialog starts on another type.
        qCWarning(lcConvert) << "export type not kept:" << error.what();
    }
    if (type == TExportType::xHTML) {
        m_component.HTML_Template = THTML_Template(m_template->currentIndex());
        THTML_Options html = THTMLOption::htAutoLink | THTMLOption::htDisplayTitle | THTMLOption::htHorzRules;
        html.setFlag(THTMLOption::htColHeadersBold, m_headersBold->isChecked());
        html.setFlag(THTMLOption::htShowGridLines, m_gridLines->isChecked());
        html.setFlag(THTMLOption::htOddRowColoring, m_oddRows->isChecked());
        m_component.HTML_Options = html;
    }
    TExportOptions options =
        TExportOption::ShowClipboardMsg | TExportOption::ShowProgress | TExportOption::Time24HourFormat;
    options.setFlag(TExportOption::NumberRows, m_lineNr->isChecked());
    options.setFlag(TExportOption::DetailedMode, m_detail->isChecked());
    options.setFlag(TExportOption::SelectedRowsOnly, m_selected->isChecked());
    options.setFlag(TExportOption::ShowColHeaders, m_header->isChecked());
    m_component.SetOptions(options);
    m_choice.Type = type;
    m_choice.ViewOnly = m_view->isChecked();
    accept();
}
