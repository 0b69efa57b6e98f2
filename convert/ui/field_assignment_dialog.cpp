#include "convert/ui/field_assignment_dialog.h"

#include "convert/conv_data.h"
#include "convert/conv_util.h"
#include "convert/table_converter.h"
#include "convert/text_converter.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/tk_lists.h"
#include "core/base/translate.h"
#include "core/seams/country_seam.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/jet/text_driver.h"
#include "qsl/qsl_action.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kAssignHelpTopic = tnk::help::At(tnk::help::ImportQSOs, "FieldAssignmentDialog");

const char *const kMemoKeys[] = {"ASSGNFldMEMO", "ASSGNFLDFORMATMEMO", "ASSGNBandMEMO", "ASSGNModeMEMO",
                                 "ASSGNQSLMEMO"};

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QTableWidget *Grid(const QString &name, int columns, QWidget *parent)
{
    auto *grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

QListWidget *ChoiceList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setDefaultDropAction(Qt::CopyAction);
    list->setProperty("tnkTextsByCode", true); // names of fields, bands and modes, never translated
    return list;
}

QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// The name carried by a drag out of a choice list.
QString DraggedName(const QMimeData *mime)
{
    const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    if (!mime || !mime->hasFormat(format))
        return {};
    QByteArray bytes = mime->data(format);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    int row = 0, column = 0;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    return stream.status() == QDataStream::Ok ? roles.value(Qt::DisplayRole).toString() : QString();
}

// A name dragged from the choice list onto the second column of a grid row goes into that cell, as the
// insert button puts the selected name there. The list's item is copied, never moved out of the list.
class TChoiceDrop : public QObject {
public:
    explicit TChoiceDrop(QTableWidget *grid) : QObject(grid), m_grid(grid)
    {
        grid->viewport()->setAcceptDrops(true);
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (TargetRow(drag->position().toPoint()) >= 0 && !DraggedName(drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const int row = TargetRow(drop->position().toPoint());
            const QString name = DraggedName(drop->mimeData());
            if (row < 0 || name.isEmpty()) {
                drop->ignore();
                return true;
            }
            SetCell(m_grid, row, 1, name);
            m_grid->setCurrentCell(row, 1);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    int TargetRow(const QPoint &position) const
    {
        const QModelIndex index = m_grid->indexAt(position);
        return index.isValid() && index.column() == 1 ? index.row() : -1;
    }
    QTableWidget *m_grid;
};

// The row the operator chose; -1 when none is: a button that acts on a row then does nothing, never
// on the first row in its place.
int CurrentRow(const QTableWidget *grid)
{
    return grid->currentRow() < grid->rowCount() ? grid->currentRow() : -1;
}

// The assignment pages of bands and modes share one layout: the grid, the choice list and four buttons.
QWidget *ListPage(QTableWidget *grid, QListWidget *box, std::initializer_list<QPushButton *> buttons)
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    grid->setParent(page);
    box->setParent(page);
    layout->addWidget(grid, 0, 0, 2, 1);
    layout->addWidget(box, 0, 1);
    auto *row = new QVBoxLayout;
    for (QPushButton *button : buttons) {
        button->setParent(page);
        row->addWidget(button);
    }
    layout->addLayout(row, 1, 1);
    return page;
}

} // namespace

TAssgnFields::TAssgnFields(int startPage, QWidget *parent)
    : QDialog(parent), OvcNotebook1(new QTabWidget(this)), MemoFld(new QPlainTextEdit(this)),
      m_startPage(startPage)
{
    setObjectName(QStringLiteral("AssgnFields"));
    setWindowTitle(QStringLiteral("Import-Felder den TARNWICK-Feldern zuweisen"));
    SetWindowHelpKeyword(this, kAssignHelpTopic);
    OvcNotebook1->setObjectName(QStringLiteral("OvcNotebook1"));
    MemoFld->setObjectName(QStringLiteral("MemoFld"));
    MemoFld->setReadOnly(true);
    MemoFld->setMaximumHeight(80);

    OKBut = Button(QStringLiteral("OKBut"), QStringLiteral("OK"), this);
    OKBut->setDefault(true);
    cancelbtn = Button(QStringLiteral("cancelbtn"), QStringLiteral("Abbrechen"), this);
    HelpBtn = Button(QStringLiteral("HelpBtn"), QStringLiteral("Hilfe"), this);
    LoadBtn = Button(QStringLiteral("LoadBtn"), QStringLiteral("Laden"), this);
    LoadBtn->setToolTip(QStringLiteral("Laden einer existierenen Feld-Zuordnungs-Datei"));
    SaveBtn = Button(QStringLiteral("SaveBtn"), QStringLiteral("Speichern"), this);
    SaveBtn->setToolTip(QStringLiteral("Feld-Zuordnungs-Datei speichern"));

    // fields
    FldsGrid = Grid(QStringLiteral("FldsGrid"), 2, this);
    FldsBox = ChoiceList(QStringLiteral("FldsBox"), this);
    EinfBtn = Button(QStringLiteral("EinfBtn"), QStringLiteral("Einfügen"), this);
    DelBtn = Button(QStringLiteral("DelBtn"), QStringLiteral("löschen"), this);
    AddFldBtn = Button(QStringLiteral("AddFldBtn"), QStringLiteral("neues Feld"), this);
    FldDelBtn = Button(QStringLiteral("FldDelBtn"), QStringLiteral("Feld löschen"), this);
    QWidget *fieldPage = ListPage(FldsGrid, FldsBox, {EinfBtn, DelBtn, AddFldBtn, FldDelBtn});
    // A text file's first lines, so that the operator sees what the numbered fields hold.
    PreviewPanel = new QWidget(fieldPage);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto *previewLayout = new QVBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    HeaderCheck =
        new QCheckBox(TranslateText(QStringLiteral("Erste Zeile ist Kopfzeile (Feldnamen)")), PreviewPanel);
    HeaderCheck->setObjectName(QStringLiteral("HeaderCheck"));
    PreviewMemo = new QPlainTextEdit(PreviewPanel);
    PreviewMemo->setObjectName(QStringLiteral("PreviewMemo"));
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    PreviewMemo->setMaximumHeight(110);
    previewLayout->addWidget(new QLabel(TranslateText(QStringLiteral("Vorschau der Datei")), PreviewPanel));
    previewLayout->addWidget(PreviewMemo);
    previewLayout->addWidget(HeaderCheck);
    static_cast<QGridLayout *>(fieldPage->layout())->addWidget(PreviewPanel, 2, 0, 1, 2);
    OvcNotebook1->addTab(fieldPage, QStringLiteral("&Feldzuweisungen"));

    // formats
    auto *formats = new QWidget;
    auto *formatLayout = new QGridLayout(formats);
    TimeEdt = new QLineEdit(formats);
    TimeEdt->setObjectName(QStringLiteral("TimeEdt"));
    TimeEdt->setToolTip(QStringLiteral("Maske, welche das Zeitformat beschreibt (Beispiel HH:MM:SS)"));
    DateEdt = new QLineEdit(formats);
    DateEdt->setObjectName(QStringLiteral("DateEdt"));
    DateEdt->setToolTip(QStringLiteral("Maske, welche das Datumsformat beschreibt (Beispiel YYY/MM/DD)"));
    formatLayout->addWidget(new QLabel(QStringLiteral("Zeitformat:"), formats), 0, 0);
    formatLayout->addWidget(TimeEdt, 0, 1);
    formatLayout->addWidget(new QLabel(QStringLiteral("Datumsformat:"), formats), 1, 0);
    formatLayout->addWidget(DateEdt, 1, 1);
    TextPanel = new QGroupBox(QStringLiteral("Textformat"), formats);
    TextPanel->setObjectName(QStringLiteral("TextPanel"));
    auto *textLayout = new QGridLayout(TextPanel);
    DelRadio = new QRadioButton(QStringLiteral("delimitiert"), TextPanel);
    DelRadio->setObjectName(QStringLiteral("DelRadio"));
    RadioFix = new QRadioButton(QStringLiteral("feste Einteilung"), TextPanel);
    RadioFix->setObjectName(QStringLiteral("RadioFix"));
    DelEdit = new QLineEdit(TextPanel);
    DelEdit->setObjectName(QStringLiteral("DelEdit"));
    DelEdit->setMaxLength(1);
    QuoteEdit = new QLineEdit(TextPanel);
    QuoteEdit->setObjectName(QStringLiteral("QuoteEdit"));
    QuoteEdit->setMaxLength(1);
    textLayout->addWidget(DelRadio, 0, 0);
    textLayout->addWidget(RadioFix, 1, 0);
    textLayout->addWidget(new QLabel(QStringLiteral("Trennzeichen:"), TextPanel), 0, 1);
    textLayout->addWidget(DelEdit, 0, 2);
    textLayout->addWidget(new QLabel(QStringLiteral("Anführungszeichen:"), TextPanel), 1, 1);
    textLayout->addWidget(QuoteEdit, 1, 2);
    formatLayout->addWidget(TextPanel, 2, 0, 1, 2);
    formatLayout->setRowStretch(3, 1);
    OvcNotebook1->addTab(formats, QStringLiteral("&Formatangaben"));

    // bands and modes
    BandGrid = Grid(QStringLiteral("BandGrid"), 2, this);
    BandBox = ChoiceList(QStringLiteral("BandBox"), this);
    BandInsertBtn = Button(QStringLiteral("BandInsertBtn"), QStringLiteral("einfügen"), this);
    BandDelBtn = Button(QStringLiteral("BandDelBtn"), QStringLiteral("löschen"), this);
    NewBandBtn = Button(QStringLiteral("NewBandBtn"), QStringLiteral("neues Band"), this);
    RemBandBtn = Button(QStringLiteral("RemBandBtn"), QStringLiteral("Band löschen"), this);
    AddTNKBandBtn = Button(QStringLiteral("AddTNKBandBtn"), QStringLiteral("TNK-Band addieren"), this);
    OvcNotebook1->addTab(
        ListPage(BandGrid, BandBox, {BandInsertBtn, BandDelBtn, NewBandBtn, RemBandBtn, AddTNKBandBtn}),
        QStringLiteral("&Bandzuweisungen"));
    ModeGrid = Grid(QStringLiteral("ModeGrid"), 2, this);
    ModeBox = ChoiceList(QStringLiteral("ModeBox"), this);
    ModeInsertBtn = Button(QStringLiteral("ModeInsertBtn"), QStringLiteral("einfügen"), this);
    ModeDelBtn = Button(QStringLiteral("ModeDelBtn"), QStringLiteral("löschen"), this);
    NewModeBtn = Button(QStringLiteral("NewModeBtn"), QStringLiteral("neue Mode"), this);
    RemModeBtn = Button(QStringLiteral("RemModeBtn"), QStringLiteral("Mode löschen"), this);
    BitBtn1 = Button(QStringLiteral("BitBtn1"), QStringLiteral("TNK-Mode addieren"), this);
    OvcNotebook1->addTab(
        ListPage(ModeGrid, ModeBox, {ModeInsertBtn, ModeDelBtn, NewModeBtn, RemModeBtn, BitBtn1}),
        QStringLiteral("&Modezuweisungen"));

    // QSL
    auto *qsl = new QWidget;
    auto *qslLayout = new QGridLayout(qsl);
    QSLGrid = Grid(QStringLiteral("QSLGrid"), 5, qsl);
    QSLGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QSLGrid->horizontalHeader()->setStretchLastSection(false);
    QSLGrid->setColumnWidth(4, 3);
    QSLImpEdit = new QLineEdit(qsl);
    QSLImpEdit->setObjectName(QStringLiteral("QSLImpEdit"));
    QSLIndYes = new QRadioButton(QStringLiteral("Ja"), qsl);
    QSLIndYes->setObjectName(QStringLiteral("QSLIndYes"));
    QSLINdYesNo = new QRadioButton(QStringLiteral("beide = Ja"), qsl);
    QSLINdYesNo->setObjectName(QStringLiteral("QSLINdYesNo"));
    QSLIndno = new QRadioButton(QStringLiteral("Nein"), qsl);
    QSLIndno->setObjectName(QStringLiteral("QSLIndno"));
    m_qslIndicators = new QButtonGroup(qsl);
    m_qslIndicators->addButton(QSLIndYes);
    m_qslIndicators->addButton(QSLINdYesNo);
    m_qslIndicators->addButton(QSLIndno);
    QSLActionBox = new QComboBox(qsl);
    QSLActionBox->setObjectName(QStringLiteral("QSLActionBox"));
    QSLActionBox->setEditable(true);
    auto *base = new QGroupBox(QStringLiteral("QSL-Aktion basiert auf:"), qsl);
    auto *baseLayout = new QVBoxLayout(base);
    QSLBaseRec = new QRadioButton(QStringLiteral("QSL-erhalten"), base);
    QSLBaseRec->setObjectName(QStringLiteral("QSLBaseRec"));
    QSLBaseSend = new QRadioButton(QStringLiteral("QSL-geschickt"), base);
    QSLBaseSend->setObjectName(QStringLiteral("QSLBaseSend"));
    baseLayout->addWidget(QSLBaseRec);
    baseLayout->addWidget(QSLBaseSend);
    QSLRuleCheck = new QCheckBox(QStringLiteral("QSL Regeln anwenden"), qsl);
    QSLRuleCheck->setObjectName(QStringLiteral("QSLRuleCheck"));
    QSLRuleCheck->setToolTip(QStringLiteral("QSL Rules do overwrite the QSL settings"));
    QSLInsertBtn = Button(QStringLiteral("QSLInsertBtn"), QStringLiteral("einfügen"), qsl);
    QSLDeletBtn = Button(QStringLiteral("QSLDeletBtn"), QStringLiteral("löschen"), qsl);
    qslLayout->addWidget(QSLGrid, 0, 0, 6, 1);
    qslLayout->addWidget(QSLImpEdit, 0, 1);
    auto *indicatorRow = new QHBoxLayout;
    indicatorRow->addWidget(QSLIndYes);
    indicatorRow->addWidget(QSLINdYesNo);
    indicatorRow->addWidget(QSLIndno);
    qslLayout->addLayout(indicatorRow, 1, 1);
    qslLayout->addWidget(QSLActionBox, 2, 1);
    qslLayout->addWidget(base, 3, 1);
    qslLayout->addWidget(QSLRuleCheck, 4, 1);
    auto *qslButtons = new QHBoxLayout;
    qslButtons->addWidget(QSLInsertBtn);
    qslButtons->addWidget(QSLDeletBtn);
    qslLayout->addLayout(qslButtons, 5, 1);
    OvcNotebook1->addTab(qsl, QStringLiteral("&QSL-Konversion"));

    // Every page's title stays readable: the dialog is never narrower than the row of tabs.
    OvcNotebook1->setElideMode(Qt::ElideNone);
    OvcNotebook1->setUsesScrollButtons(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(OvcNotebook1, 1);
    layout->addWidget(MemoFld);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {LoadBtn, SaveBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton *button : {OKBut, cancelbtn, HelpBtn})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    resize(640, 480);

    for (QTableWidget *grid : {FldsGrid, BandGrid, ModeGrid})
        new TChoiceDrop(grid);
    connect(HeaderCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_updating)
            ProposeFromHeaderLine();
    });
    connect(OvcNotebook1, &QTabWidget::currentChanged, this, &TAssgnFields::PageChanged);
    connect(OKBut, &QPushButton::clicked, this, &TAssgnFields::OKButClick);
    connect(cancelbtn, &QPushButton::clicked, this, &TAssgnFields::cancelbtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpTopic(kAssignHelpTopic); });
    connect(LoadBtn, &QPushButton::clicked, this, &TAssgnFields::LoadBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TAssgnFields::SaveBtnClick);
    connect(EinfBtn, &QPushButton::clicked, this, &TAssgnFields::EinfBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TAssgnFields::DelBtnClick);
    connect(AddFldBtn, &QPushButton::clicked, this, &TAssgnFields::AddFldBtnClick);
    connect(FldDelBtn, &QPushButton::clicked, this, &TAssgnFields::FldDelBtnClick);
    connect(BandInsertBtn, &QPushButton::clicked, this, &TAssgnFields::BandInsertBtnClick);
    connect(BandDelBtn, &QPushButton::clicked, this, &TAssgnFields::BandDelBtnClick);
    connect(NewBandBtn, &QPushButton::clicked, this, &TAssgnFields::NewBandBtnClick);
    connect(RemBandBtn, &QPushButton::clicked, this, &TAssgnFields::RemBandBtnClick);
    connect(ModeInsertBtn, &QPushButton::clicked, this, &TAssgnFields::ModeInsertBtnClick);
    connect(ModeDelBtn, &QPushButton::clicked, this, &TAssgnFields::ModeDelBtnClick);
    connect(NewModeBtn, &QPushButton::clicked, this, &TAssgnFields::NewModeBtnClick);
    connect(RemModeBtn, &QPushButton::clicked, this, &TAssgnFields::RemModeBtnClick);
    connect(AddTNKBandBtn, &QPushButton::clicked, this, [this] {
        if (CountrySeam().ShowBandEditor)
            CountrySeam().ShowBandEditor();
        FillChoiceLists();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (CountrySeam().ShowModeEditor)
            CountrySeam().ShowModeEditor();
        FillChoiceLists();
    });
    connect(QSLInsertBtn, &QPushButton::clicked, this, &TAssgnFields::QSLInsertBtnClick);
    connect(QSLDeletBtn, &QPushButton::clicked, this, &TAssgnFields::QSLDeletBtnClick);
    connect(QSLGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (m_updating || row < 0 || row == m_qslRow)
            return;
        StoreQSLRow();
        m_qslRow = row;
        ShowQSLRow(row);
    });
    connect(QSLImpEdit, &QLineEdit::editingFinished, this, &TAssgnFields::StoreQSLRow);
    for (QRadioButton *button : {QSLIndYes, QSLINdYesNo, QSLIndno})
        connect(button, &QRadioButton::clicked, this, &TAssgnFields::StoreQSLRow);
    connect(QSLActionBox, &QComboBox::currentTextChanged, this, [this] { StoreQSLRow(); });
}

TConvData *TAssgnFields::Converter() const
{
    return GetConvUtil().Converter();
}

void TAssgnFields::showEvent(QShowEvent *event)
{
    // In the operator's language, as every window of the program.
    TranslateWindow(this);
    QDialog::showEvent(event);
    if (!m_activated)
        FormActivate();
}

void TAssgnFields::FormActivate()
{
    m_activated = true;
    OvcNotebook1->setCurrentIndex(std::clamp(m_startPage, 0, 4));
    PageChanged(OvcNotebook1->currentIndex());
    FillChoiceLists();
    LoadAll();
}

void TAssgnFields::PageChanged(int page)
{
    if (page >= 0 && page < 5)
        MemoFld->setPlainText(TranslateText(QString::fromLatin1(kMemoKeys[page])));
}

void TAssgnFields::FillChoiceLists()
{
    FldsBox->clear();
    QStringList fields = GetConvUtil().FieldNames;
    fields.sort(Qt::CaseInsensitive);
    FldsBox->addItems(fields);
    BandBox->clear();
    const TTKStringlist &bands = GetBandList().Bands;
    for (int i = 0; i < bands.Count(); ++i)
        BandBox->addItem(bands[i]);
    ModeBox->clear();
    const TTKStringlist &modes = GetModeList().Modes;
    for (int i = 0; i < modes.Count(); ++i)
        ModeBox->addItem(modes[i]);
    m_updating = true;
    QSLActionBox->clear();
    QSLActionBox->addItems(GetQSLAction().Actions);
    m_updating = false;
}

void TAssgnFields::LoadAll()
{
    LoadFieldPage();
    LoadListPage(BandGrid, GetConvUtil().Bands, "VBAND", "NEWBAND");
    LoadListPage(ModeGrid, GetConvUtil().Modes, "VMODE", "NEWMODE");
    LoadQSLPage();
}

void TAssgnFields::StoreAll()
{
    TTNKConvUtil &util = GetConvUtil();
    StoreFieldPage();
    util.Bands = StoredList(BandGrid);
    util.Modes = StoredList(ModeGrid);
    StoreQSLPage();
    ++util.AssignmentStamp;
}

void TAssgnFields::OKButClick()
{
    StoreAll();
    // An action typed into a rule joins the program's actions once the rules are confirmed, not
    // with every key.
    for (int row = 0; row < QSLGrid->rowCount(); ++row) {
        const QString action = CellText(QSLGrid, row, 2).trimmed();
        if (!action.isEmpty() && !GetQSLAction().Actions.contains(action.left(10), Qt::CaseInsensitive))
            GetQSLAction().AddAction(action);
    }
    accept();
}

void TAssgnFields::cancelbtnClick()
{
    GetConvUtil().Cancel = true;
    reject();
}

void TAssgnFields::LoadBtnClick()
{
    const QString file = ChooseFileName(this, GetConvUtil().AssignmentFileName(),
                                        QStringLiteral("Feld-Zuordnungs-Datei (*.Fld *.FLD)"), false,
                                        QString(), QString(), QStringLiteral("Fld"));
    if (file.isEmpty())
        return;
    GetConvUtil().LoadAssignment(file);
    LoadAll();
}

void TAssgnFields::SaveBtnClick()
{
    const QString file = ChooseFileName(this, GetConvUtil().AssignmentFileName(),
                                        QStringLiteral("Feld-Zuordnungs-Datei (*.Fld *.FLD)"), true,
                                        QString(), QString(), QStringLiteral("Fld"));
    if (file.isEmpty())
        return;
    StoreAll();
    GetConvUtil().SaveAssignment(file);
}

// ---- fields -----------------------------------------------------------------------------------------

void TAssgnFields::LoadFieldPage()
{
    TTNKConvUtil &util = GetConvUtil();
    TConvData *converter = Converter();
    if (converter) {
        if (converter->QuoteChar.isEmpty())
            converter->QuoteChar = QStringLiteral("\"");
        if (converter->DelChar.isEmpty())
            converter->DelChar = QStringLiteral(",");
        QuoteEdit->setText(converter->QuoteChar);
        DelEdit->setText(converter->DelChar);
        RadioFix->setChecked(converter->FixFormat);
        DelRadio->setChecked(!converter->FixFormat);
        QSLBaseSend->setChecked(converter->QSLActionSend);
        QSLBaseRec->setChecked(!converter->QSLActionSend);
        m_textFormat = converter->TextFormat;
        m_fixFormat = converter->FixFormat;
        m_oldVersion = converter->OldVersion;
    }
    const char *inputTitle = m_oldVersion   ? "VFLD"
                             : m_textFormat ? (m_fixFormat ? "FLDPOS" : "FLDNUM")
                                            : "ADDFLDPROMPT";
    FldsGrid->setHorizontalHeaderLabels(
        {TranslateText(QString::fromLatin1(inputTitle)), TranslateText(QStringLiteral("NEWFLD"))});
    // The fields of a text are numbered in their order; other sources are easier to find sorted.
    if (!m_textFormat)
        util.Fields.sort(Qt::CaseInsensitive);
    FldsGrid->setRowCount(int(util.Fields.size()) + 1);
    int current = -1;
    for (int row = 0; row < util.Fields.size(); ++row) {
        const QString &entry = util.Fields.at(row);
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) {
            SetCell(FldsGrid, row, 0, entry.trimmed());
            SetCell(FldsGrid, row, 1, QStringLiteral("$"));
            continue;
        }
        QString value = entry.mid(eq + 1).trimmed();
        if (value == QLatin1String("@")) {
            value = QStringLiteral("$");
            current = row;
        }
        SetCell(FldsGrid, row, 0, entry.left(eq).trimmed());
        SetCell(FldsGrid, row, 1, value);
    }
    SetCell(FldsGrid, int(util.Fields.size()), 0, QString());
    SetCell(FldsGrid, int(util.Fields.size()), 1, QString());
    if (current >= 0)
        FldsGrid->setCurrentCell(current, 1);
    TimeEdt->setText(util.TimeFormat);
    DateEdt->setText(util.DateFormat);
    TextPanel->setVisible(m_textFormat);
    LoadPreview();
}

void TAssgnFields::LoadPreview()
{
    auto *text = dynamic_cast<TConvASCI *>(Converter());
    m_previewLines.clear();
    if (text && m_textFormat && !text->InputFile.isEmpty()) {
        QFile file(text->InputFile);
        if (file.open(QIODevice::ReadOnly)) {
            while (m_previewLines.size() < kPreviewLines && !file.atEnd()) {
                QByteArray bytes = file.readLine(4096);
                while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                    bytes.chop(1);
                m_previewLines.append(tnk::jet::decodeTextBytes(bytes, QStringLiteral("ANSI")));
            }
        }
    }
    PreviewPanel->setVisible(!m_previewLines.isEmpty());
    PreviewMemo->setPlainText(m_previewLines.join(u'\n'));
    m_updating = true;
    HeaderCheck->setChecked(text && text->HeaderLine);
    HeaderCheck->setEnabled(!m_fixFormat);
    m_updating = false;
    if (m_previewLines.isEmpty() || m_fixFormat)
        return;
    // A file met for the first time: its header line proposes the assignments, or else its fields
    // are listed by number for the operator to assign.
    const TTNKConvUtil &util = GetConvUtil();
    const bool assigned = std::any_of(util.Fields.cbegin(), util.Fields.cend(), [](const QString &entry) {
        const QString value = entry.section(u'=', 1).trimmed();
        return !value.isEmpty() && value != QLatin1String("@");
    });
    if (assigned)
        return;
    if (!ProposeFromHeaderLine()) {
        const QChar delimiter = DelEdit->text().isEmpty() ? QChar(u',') : DelEdit->text().at(0);
        const QChar quote = QuoteEdit->text().isEmpty() ? QChar() : QuoteEdit->text().at(0);
        const qsizetype count = SplitDelimitedLine(m_previewLines.first(), delimiter, quote).size();
        if (util.Fields.isEmpty() && count > 1) {
            FldsGrid->setRowCount(int(count) + 1);
            for (int row = 0; row < count; ++row) {
                SetCell(FldsGrid, row, 0, QString::number(row + 1));
                SetCell(FldsGrid, row, 1, QString());
            }
            SetCell(FldsGrid, int(count), 0, QString());
            SetCell(FldsGrid, int(count), 1, QString());
        }
    }
}

bool TAssgnFields::ProposeFromHeaderLine()
{
    if (m_previewLines.isEmpty())
        return false;
    const QChar delimiter = DelEdit->text().isEmpty() ? QChar(u',') : DelEdit->text().at(0);
    const QChar quote = QuoteEdit->text().isEmpty() ? QChar() : QuoteEdit->text().at(0);
    const QStringList proposed = ProposeFromHeader(m_previewLines.first(), delimiter, quote);
    if (proposed.isEmpty())
        return false;
    const QStringList names = SplitDelimitedLine(m_previewLines.first(), delimiter, quote);
    FldsGrid->setRowCount(int(proposed.size()) + 1);
    for (int row = 0; row < proposed.size(); ++row) {
        SetCell(FldsGrid, row, 0, proposed.at(row).section(u'=', 0, 0));
        SetCell(FldsGrid, row, 1, proposed.at(row).section(u'=', 1));
        // The header's name of the field beside its number.
        FldsGrid->item(row, 0)->setToolTip(names.value(row));
    }
    SetCell(FldsGrid, int(proposed.size()), 0, QString());
    SetCell(FldsGrid, int(proposed.size()), 1, QString());
    m_updating = true;
    HeaderCheck->setChecked(true);
    m_updating = false;
    return true;
}

void TAssgnFields::StoreFieldPage()
{
    TTNKConvUtil &util = GetConvUtil();
    if (auto *text = dynamic_cast<TConvASCI *>(Converter()); text && m_textFormat)
        text->HeaderLine = HeaderCheck->isChecked() && !RadioFix->isChecked();
    util.Fields.clear();
    for (int row = 0; row < FldsGrid->rowCount(); ++row) {
        const QString input = CellText(FldsGrid, row, 0).trimmed();
        const QString base = CellText(FldsGrid, row, 1).trimmed();
        if (!input.isEmpty() && !base.isEmpty())
            util.Fields.append(input + QLatin1Char('=') + base);
    }
    if (TConvData *converter = Converter()) {
        if (!QuoteEdit->text().isEmpty())
            converter->QuoteChar = QuoteEdit->text().left(1);
        if (!DelEdit->text().isEmpty())
            converter->DelChar = DelEdit->text().left(1);
        converter->FixFormat = RadioFix->isChecked();
        converter->QSLActionSend = QSLBaseSend->isChecked();
    }
    util.SetTimeFormat(TimeEdt->text());
    util.SetDateFormat(DateEdt->text());
}

void TAssgnFields::InsertChoice(QTableWidget *grid, QListWidget *box)
{
    const QListWidgetItem *item = box->currentItem();
    if (item && CurrentRow(grid) >= 0)
        SetCell(grid, CurrentRow(grid), 1, item->text());
}

void TAssgnFields::EinfBtnClick()
{
    InsertChoice(FldsGrid, FldsBox);
}

void TAssgnFields::DelBtnClick()
{
    if (CurrentRow(FldsGrid) >= 0)
        SetCell(FldsGrid, CurrentRow(FldsGrid), 1, QString());
}

QString TAssgnFields::AskName(const QString &title, const QString &prompt)
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AskNameDialog"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.textValue().trimmed().left(80);
}

void TAssgnFields::AddFldBtnClick()
{
    TTNKConvUtil &util = GetConvUtil();
    const int row = CurrentRow(FldsGrid);
    StoreFieldPage();
    const QString name =
        AskName(TranslateText(QStringLiteral("ADDFLDTIT")), TranslateText(QStringLiteral("ADDFLDPROMPT")));
    if (name.isEmpty())
        return;
    // In a text the place of a field is its number: the new one goes in at the current row.
    if (m_textFormat && row >= 0 && util.Fields.size() >= row + 1)
        util.Fields.insert(row, name);
    else
        util.Fields.append(name);
    LoadFieldPage();
}

void TAssgnFields::FldDelBtnClick()
{
    TTNKConvUtil &util = GetConvUtil();
    const int row = CurrentRow(FldsGrid);
    const QString entry =
        (CellText(FldsGrid, row, 0).trimmed() + QLatin1Char('=') + CellText(FldsGrid, row, 1).trimmed())
            .left(100);
    StoreFieldPage();
    util.Fields.removeOne(entry);
    LoadFieldPage();
}

// ---- bands and modes --------------------------------------------------------------------------------

void TAssgnFields::LoadListPage(QTableWidget *grid, const QStringList &list, const char *inputTitle,
                                const char *newTitle)
{
    grid->setHorizontalHeaderLabels(
        {TranslateText(QString::fromLatin1(inputTitle)), TranslateText(QString::fromLatin1(newTitle))});
    grid->setRowCount(int(list.size()) + 1);
    int asked = -1;
    for (int row = 0; row < list.size(); ++row) {
        const QString &entry = list.at(row);
        const qsizetype eq = entry.indexOf(u'=');
        const QString value = eq < 0 ? QStringLiteral("$") : entry.mid(eq + 1).trimmed();
        SetCell(grid, row, 0, eq < 0 ? entry.trimmed() : entry.left(eq).trimmed());
        SetCell(grid, row, 1, value);
        if (value == QLatin1String("@"))
            asked = row;
    }
    SetCell(grid, int(list.size()), 0, QString());
    SetCell(grid, int(list.size()), 1, QString());
    // The value the conversion asks about is the one a chosen name goes to.
    if (asked >= 0)
        grid->setCurrentCell(asked, 1);
}

QStringList TAssgnFields::StoredList(QTableWidget *grid)
{
    QStringList list;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString input = CellText(grid, row, 0).trimmed();
        const QString target = CellText(grid, row, 1).trimmed();
        if (!input.isEmpty() && !target.isEmpty())
            list.append(input + QLatin1Char('=') + target);
    }
    return list;
}

void TAssgnFields::NewListEntry(QStringList &list, QTableWidget *grid, const char *title, const char *prompt)
{
    const int row = CurrentRow(grid);
    list = StoredList(grid);
    const QString name =
        AskName(TranslateText(QString::fromLatin1(title)), TranslateText(QString::fromLatin1(prompt)));
    if (name.isEmpty())
        return;
    if (row < 0 || list.size() < row + 1)
        list.append(name);
    else
        list.insert(row, name);
}

void TAssgnFields::BandInsertBtnClick()
{
    InsertChoice(BandGrid, BandBox);
}

void TAssgnFields::BandDelBtnClick()
{
    if (CurrentRow(BandGrid) >= 0)
        SetCell(BandGrid, CurrentRow(BandGrid), 1, QString());
}

void TAssgnFields::NewBandBtnClick()
{
    NewListEntry(GetConvUtil().Bands, BandGrid, "ADDBANDTIT", "ADDBANDPROMPT");
    LoadListPage(BandGrid, GetConvUtil().Bands, "VBAND", "NEWBAND");
}

void TAssgnFields::RemBandBtnClick()
{
    const int row = CurrentRow(BandGrid);
    QStringList &bands = GetConvUtil().Bands;
    bands = StoredList(BandGrid);
    bands.removeOne(CellText(BandGrid, row, 0).trimmed() + QLatin1Char('=') +
                    CellText(BandGrid, row, 1).trimmed());
    LoadListPage(BandGrid, bands, "VBAND", "NEWBAND");
}

void TAssgnFields::ModeInsertBtnClick()
{
    InsertChoice(ModeGrid, ModeBox);
}

void TAssgnFields::ModeDelBtnClick()
{
    if (CurrentRow(ModeGrid) >= 0)
        SetCell(ModeGrid, CurrentRow(ModeGrid), 1, QString());
}

void TAssgnFields::NewModeBtnClick()
{
    NewListEntry(GetConvUtil().Modes, ModeGrid, "ADDMODETIT", "ADDMODEPROMPT");
    LoadListPage(ModeGrid, GetConvUtil().Modes, "VMODE", "NEWMODE");
}

void TAssgnFields::RemModeBtnClick()
{
    const int row = CurrentRow(ModeGrid);
    QStringList &modes = GetConvUtil().Modes;
    modes = StoredList(ModeGrid);
    modes.removeOne(CellText(ModeGrid, row, 0).trimmed() + QLatin1Char('=') +
                    CellText(ModeGrid, row, 1).trimmed());
    LoadListPage(ModeGrid, modes, "VMODE", "NEWMODE");
}

// ---- QSL --------------------------------------------------------------------------------------------

void TAssgnFields::LoadQSLPage()
{
    TTNKConvUtil &util = GetConvUtil();
    m_updating = true;
    QSLGrid->clearContents();
    QSLGrid->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("IQSL")), TranslateText(QStringLiteral("TNKQSL")),
         TranslateText(QStringLiteral("QSLACT")), TranslateText(QStringLiteral("Ziel-Feld")), QString()});
    QSLGrid->setRowCount(int(util.QSL.size()) + 1);
    for (int row = 0; row < util.QSL.size(); ++row) {
        const QString &entry = util.QSL.at(row);
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) {
            SetCell(QSLGrid, row, 0, entry.trimmed());
            continue;
        }
        const QString key = entry.left(eq).trimmed();
        const QString value = entry.mid(eq + 1);
        if (key.compare(QLatin1String("$QSLRule"), Qt::CaseInsensitive) == 0) {
            util.ApplyQSLRules = value.trimmed() == QLatin1String("1");
            QSLRuleCheck->setChecked(util.ApplyQSLRules);
            continue;
        }
        const QStringList parts = value.split(u',');
        SetCell(QSLGrid, row, 0, key);
        SetCell(QSLGrid, row, 1, parts.value(0).trimmed());
        SetCell(QSLGrid, row, 2, parts.value(1).trimmed());
        SetCell(QSLGrid, row, 3, TranslateText(parts.value(2).trimmed()));
        SetCell(QSLGrid, row, 4, parts.value(2).trimmed());
    }
    int current = int(util.QSL.size()) - 1;
    if (current < 0 || current >= QSLGrid->rowCount())
        current = 0;
    QSLGrid->setCurrentCell(current, 0);
    m_qslRow = current;
    m_updating = false;
    ShowQSLRow(current);
}

void TAssgnFields::ShowQSLRow(int row)
{
    if (row < 0)
        return;
    m_updating = true;
    QSLImpEdit->setText(CellText(QSLGrid, row, 0));
    QSLActionBox->setEditText(CellText(QSLGrid, row, 2));
    // An exclusive group refuses to uncheck its last checked button: a row without a status shows none.
    m_qslIndicators->setExclusive(false);
    for (QRadioButton *button : {QSLIndYes, QSLINdYesNo, QSLIndno})
        button->setChecked(false);
    m_qslIndicators->setExclusive(true);
    const QString status = CellText(QSLGrid, row, 1);
    if (status.startsWith(u'1'))
        QSLIndYes->setChecked(true);
    else if (status.startsWith(u'2'))
        QSLINdYesNo->setChecked(true);
    else if (status.startsWith(u'3'))
        QSLIndno->setChecked(true);
    m_updating = false;
}

void TAssgnFields::StoreQSLRow()
{
    if (m_updating || m_qslRow < 0 || m_qslRow >= QSLGrid->rowCount())
        return;
    const QString action = QSLActionBox->currentText().trimmed();
    SetCell(QSLGrid, m_qslRow, 0, QSLImpEdit->text());
    SetCell(QSLGrid, m_qslRow, 1,
            QSLINdYesNo->isChecked() ? QStringLiteral("2")
            : QSLIndYes->isChecked() ? QStringLiteral("1")
            : QSLIndno->isChecked()  ? QStringLiteral("3")
                                     : QStringLiteral("0"));
    SetCell(QSLGrid, m_qslRow, 2, action);
}

void TAssgnFields::StoreQSLPage()
{
    TTNKConvUtil &util = GetConvUtil();
    StoreQSLRow();
    util.QSL.clear();
    util.ApplyQSLRules = QSLRuleCheck->isChecked();
    util.QSL.append(QStringLiteral("$QSLRule=") +
                    (util.ApplyQSLRules ? QStringLiteral("1") : QStringLiteral("0")));
    for (int row = 0; row < QSLGrid->rowCount(); ++row) {
        const QString input = CellText(QSLGrid, row, 0).trimmed();
        if (input.isEmpty())
            continue;
        util.QSL.append(input + QLatin1Char('=') + CellText(QSLGrid, row, 1) + QLatin1Char(',') +
                        CellText(QSLGrid, row, 2) + QLatin1Char(',') + CellText(QSLGrid, row, 4));
    }
}

void TAssgnFields::QSLInsertBtnClick()
{
    StoreQSLPage();
    LoadQSLPage();
    const int last = QSLGrid->rowCount() - 1;
    StoreQSLRow();
    m_updating = true;
    QSLGrid->setCurrentCell(last, 0);
    m_updating = false;
    m_qslRow = last;
    ShowQSLRow(last);
}

void TAssgnFields::QSLDeletBtnClick()
{
    const int row = m_qslRow;
    StoreQSLPage();
    if (row >= 0) {
        const QString entry =
            (CellText(QSLGrid, row, 0).trimmed() + QLatin1Char('=') + CellText(QSLGrid, row, 1) +
             QLatin1Char(',') + CellText(QSLGrid, row, 2) + QLatin1Char(',') + CellText(QSLGrid, row, 4))
                .left(100);
        GetConvUtil().QSL.removeOne(entry);
    }
    LoadQSLPage();
}

// ---- installation -----------------------------------------------------------------------------------

namespace {

// Picks the table of a database to import from.
QString SelectTable(const QString &prompt, const QStringList &names)
{
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("SelectTabDlg"));
    dialog.setWindowTitle(QStringLiteral("Select Table"));
    dialog.setLabelText(prompt);
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    dialog.setComboBoxItems(sorted);
    dialog.setComboBoxEditable(false);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

} // namespace

void InstallFieldAssignmentDialog()
{
    FieldAssignmentHook() = [](TConvData &, int startPage) {
        TAssgnFields dialog(startPage);
        dialog.FormActivate();
        return ExecModalDialog(dialog) == QDialog::Accepted;
    };
    SelectTableHook() = SelectTable;
}
