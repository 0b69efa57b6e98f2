#include "country/ui/info_fields_dialog.h"

#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/info_table.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPointer<TInfoFldsDlg> &fieldsDialogCell()
{
    static QPointer<TInfoFldsDlg> cell;
    return cell;
}

} // namespace

TInfoFldsDlg::TInfoFldsDlg(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TInfoFldsDlg"));
    setWindowTitle(QStringLiteral("Informations-Tabellen für Felder"));
    auto *ini = new TFormINI(this);
    ini->SetSection(QStringLiteral("InfoTables"));
    ini->ReadIni();
    SetFormINI(ini);

    const QStringList &fields = InfoFieldNames();
    m_grid = new QTableWidget(15, 2, this);
    m_grid->setObjectName(QStringLiteral("FldGrid"));
    m_grid->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("FIELDNAME")), TranslateText(QStringLiteral("TABLENAME"))});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < fields.size(); ++r) {
        if (r >= m_grid->rowCount())
            m_grid->setRowCount(r + 1);
        auto *name = new QTableWidgetItem(fields[r]);
        name->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, name);
        m_grid->setItem(r, 1, new QTableWidgetItem(ini->GetValue(fields[r])));
    }
    m_tables = new TCellChoiceBox(m_grid->viewport());
    m_tables->setObjectName(QStringLiteral("TableBox"));
    m_tables->setMaxVisibleItems(20);
    QStringList names;
    GetTableNames(MainConnection(), names, true);
    QStringList infos;
    for (const QString &n : names)
        if (n.left(4).compare(QLatin1String("INF_"), Qt::CaseInsensitive) == 0)
            infos.append(n.toUpper());
    infos.sort();
    m_tables->addItem(QString());
    m_tables->addItems(infos);
    m_tables->setCurrentIndex(0);
    m_tables->hide();
    m_tables->installEventFilter(this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(360, 520);
    ini->RestoreWindowPos(this);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (column == 1 && row >= 0)
            PlaceTableBox(row);
    });
    connect(m_tables, &TCellChoiceBox::Chosen, this, [this] {
        m_grid->setFocus();
        TableBoxLeft();
    });
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

TInfoFldsDlg::~TInfoFldsDlg()
{
    if (fieldsDialogCell() == this)
        fieldsDialogCell() = nullptr;
}

bool TInfoFldsDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tables && event->type() == QEvent::FocusOut && m_tables->isVisible() &&
        !m_tables->view()->isVisible())
        TableBoxLeft();
    return TTNKBaseForm::eventFilter(watched, event);
}

void TInfoFldsDlg::PlaceTableBox(int row)
{
    m_row = row;
    m_tables->setGeometry(m_grid->visualRect(m_grid->model()->index(row, 1)));
    const QString text = m_grid->item(row, 1) ? m_grid->item(row, 1)->text() : QString();
    m_tables->setCurrentIndex(text.isEmpty() ? -1 : m_tables->findText(text));
    m_tables->show();
    m_tables->setFocus();
}

void TInfoFldsDlg::TableBoxLeft()
{
    m_tables->hide();
    if (m_row < 0)
        return;
    m_grid->item(m_row, 1)->setText(m_tables->currentIndex() < 0 ? QString() : m_tables->currentText());
    m_row = -1;
}

void TInfoFldsDlg::CopyGridToSettings()
{
    TFormINI *ini = FormINI();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QString field = m_grid->item(r, 0)->text();
        const QString table = m_grid->item(r, 1)->text().trimmed();
        ini->SetValue(field, table); // an empty table removes the key
    }
}

void TInfoFldsDlg::closeEvent(QCloseEvent *event)
{
    if (m_tables->isVisible())
        TableBoxLeft();
    CopyGridToSettings();
    FormINI()->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

TInfoFldsDlg *ShowInfoFieldsDialog()
{
    if (TInfoFldsDlg *window = fieldsDialogCell()) {
        BringWindowToFront(window);
        return window;
    }
    auto *window = new TInfoFldsDlg;
    window->setAttribute(Qt::WA_DeleteOnClose);
    fieldsDialogCell() = window;
    ShowAsMdiChild(window);
    return window;
}
