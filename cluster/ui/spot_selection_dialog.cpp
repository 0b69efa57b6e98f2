#include "cluster/ui/spot_selection_dialog.h"

#include "country/band_list.h"
#include "country/mode_list.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxList = 255;
constexpr int kMaxName = 20;

} // namespace

TBandListDlg::TBandListDlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("TBandListDlg"));
    setWindowTitle(QStringLiteral("Band Auswahl"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_bandBox = CheckList(this, "BandBox");
    m_bandBox->setToolTip(QStringLiteral("Gewünschte Bänder markieren"));
    const TTKBand &bands = GetBandList();
    for (int i = 0; i < bands.Bands.Count(); ++i)
        m_bandBox->addItem(bands.Bands.Strings(i));
    row->addWidget(m_bandBox);
    m_extension = new QWidget(this);
    m_extension->setObjectName(QStringLiteral("Extension"));
    row->addWidget(m_extension);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QListWidget *TBandListDlg::CheckList(QWidget *parent, const char *name)
{
    auto *box = new QListWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSelectionMode(QAbstractItemView::MultiSelection);
    // a checked entry is also a selected one, as the operator sees it
    QObject::connect(box, &QListWidget::itemChanged, box,
                     [](QListWidgetItem *item) { item->setSelected(item->checkState() == Qt::Checked); });
    return box;
}

void TBandListDlg::CheckNames(QListWidget *box, const QString &list)
{
    QStringList names;
    for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << name.left(kMaxName).trimmed();
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem *item = box->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = list.isEmpty() || names.contains(item->text().trimmed(), Qt::CaseInsensitive);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TBandListDlg::TakeChecked(QListWidget *box, const std::function<qint32(const QString &)> &idOfName,
                               QString &names, QString &chars)
{
    names.clear();
    chars.clear();
    for (int i = 0; i < box->count(); ++i) {
        const QListWidgetItem *item = box->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const QString name = item->text().left(kMaxName);
        const qint32 id = idOfName(name);
        // an id must fit one character of the filter's id strings
        if (id <= 0 || id > 0xFFFF)
            continue;
        const QString next = names.isEmpty() ? name : names + QLatin1Char(',') + name;
        if (next.size() > kMaxList || chars.size() >= kMaxList)
            break;
        names = next;
        chars += QChar(char16_t(id));
    }
}

void TBandListDlg::showEvent(QShowEvent *event)
{
    FormShow();
    TTNKDialogForm::showEvent(event);
}

void TBandListDlg::FormShow()
{
    CheckNames(m_bandBox, BandList);
}

void TBandListDlg::OKBtnClick()
{
    TakeChecked(
        m_bandBox, [](const QString &name) { return GetBandList().BandIDOfName(name); }, BandList, BandChars);
}

TDXCMSGSelection::TDXCMSGSelection(QWidget *parent) : TBandListDlg(parent)
{
    setObjectName(QStringLiteral("TDXCMSGSelection"));
    setWindowTitle(QStringLiteral("DX Message Selection Criterias"));
    auto *layout = new QHBoxLayout(Extension());
    layout->setContentsMargins(0, 0, 0, 0);
    m_modeBox = CheckList(Extension(), "ModeBox");
    TTKMode &modes = GetModeList();
    for (int i = 0; i < modes.Modes.Count(); ++i)
        m_modeBox->addItem(modes.Modes.Strings(i));
    layout->addWidget(m_modeBox);

    auto *status = new QGroupBox(Extension());
    status->setObjectName(QStringLiteral("StatusGroup"));
    auto *radios = new QVBoxLayout(status);
    const auto radio = [&](const char *name, const char *caption) {
        auto *b = new QRadioButton(QString::fromUtf8(caption), status);
        b->setObjectName(QString::fromLatin1(name));
        radios->addWidget(b);
        return b;
    };
    m_new = radio("NewRadio", "New Only");
    m_needed = radio("NeededRadio", "Needed and New");
    m_worked = radio("WorkedRadio", "Needed, New and Worked");
    m_all = radio("AllRadio", "All");
    radios->addStretch();
    layout->addWidget(status);
}

void TDXCMSGSelection::FormShow()
{
    TBandListDlg::FormShow();
    // other values leave every button off
    QRadioButton *const buttons[] = {m_new, m_needed, m_worked, m_all};
    for (QRadioButton *b : buttons)
        b->setAutoExclusive(false);
    for (int i = 0; i < 4; ++i)
        buttons[i]->setChecked(NeededStatus == i + 1);
    for (QRadioButton *b : buttons)
        b->setAutoExclusive(true);
    CheckNames(m_modeBox, ModeList);
}

void TDXCMSGSelection::OKBtnClick()
{
    TBandListDlg::OKBtnClick();
    if (m_needed->isChecked())
        NeededStatus = 2;
    else if (m_worked->isChecked())
        NeededStatus = 3;
    else if (m_all->isChecked())
        NeededStatus = 4;
    else if (m_new->isChecked())
        NeededStatus = 1;
    TakeChecked(
        m_modeBox, [](const QString &name) { return GetModeList().IDOfName(name); }, ModeList, ModeChars);
}
