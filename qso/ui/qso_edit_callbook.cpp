// The QSO entry window's callbook page: the callbook's record of the station and the buttons that
// take it over.

#include "core/base/utf8_text.h"
#include "core/seams/qso_seam.h"
#include "qso/callbook.h"
#include "qso/ui/qso_edit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using tnk::S;

// One row of the page: the value label's object name, its caption and the function that turns a
// record into its text. Building and filling both walk the same table, so a new row is created and
// filled without further code. The name is the key by which the label is found again and must be
// unique on the page.
struct TCallbookLine {
    const char *name, *caption;
    QString (*value)(const TCDCallData &r);
};

// The order here is the order on the page, two entries to a grid row.
const TCallbookLine callbookLines[] = {
    {"GebdatTxt", "Geb. Datum:", [](const TCDCallData &r) { return r.BirthDate.str(); }},
    {"VorWahlTxt", "Vorwahl:", [](const TCDCallData &r) { return r.AreaCode.str(); }},
    {"StateTxt", "State:", [](const TCDCallData &r) { return r.State.str(); }},
    {"countytxt", "County:", [](const TCDCallData &r) { return r.County.str(); }},
    {"LongitudeTxt", "Länge:", [](const TCDCallData &r) { return QString::number(r.Longitude); }},
    {"Latitudetxt", "Breite:", [](const TCDCallData &r) { return QString::number(r.Latitude); }},
    {"TimeZoneTxt", "Zeitzone:", [](const TCDCallData &r) { return QString::number(r.TimeZone); }},
    {"DXCCtxt", "DXCC-Land:", [](const TCDCallData &r) { return r.Dxcc.str(); }},
    {"PostTxt", "Post-Land:", [](const TCDCallData &r) { return r.Country.str(); }},
    {"QTHLOC", "QTH-Lokator:", [](const TCDCallData &r) { return r.GetLocator(); }},
    {"LizClass", "Lizenzklasse:", [](const TCDCallData &r) { return r.LicenceClass.str(); }},
    {"LizDate", "Ausstelldatum:", [](const TCDCallData &r) { return r.LicenceDate.str(); }},
    {"CDZIP", "ZIP:", [](const TCDCallData &r) { return r.Zip.str(); }},
};

} // namespace

void TQSOEdit::BuildCallbookPage(QWidget *page)
{
    m_callbookPage = page;
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(S("QTH / Name:"), page), 0, 0);
    auto *address = new QPlainTextEdit(page);
    address->setObjectName(S("QTHName"));
    address->setReadOnly(true);
    address->setMaximumHeight(80);
    grid->addWidget(address, 0, 1, 1, 3);
    int at = 0;
    for (const TCallbookLine &line : callbookLines) {
        // Two caption and value pairs share a row below the address: entry 0 goes to row 1, column
        // 0, entry 1 to row 1, column 2, and entry 12 to row 7, column 0.
        const int row = 1 + at / 2, column = (at % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(line.caption), page), row, column);
        auto *value = new QLabel(page);
        value->setObjectName(S(line.name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, column + 1);
        ++at;
    }
    // This is past the last value row for an odd or even number of entries: 13 entries end in row
    // 7 and give row 8.
    const int buttonRow = 2 + at / 2;
    const struct {
        const char *name, *caption, *hint;
    } buttons[] = {{"CopyCDBtn", "Ergänzen", "Leere Felder mit Daten von CD füllen"},
                   {"FillCDBtn", "Übernehmen", "Felder mit Daten von CD überschreiben"},
                   {"StartCDBtn", "Start", "CD-Callbook Unterstützung starten"},
                   {"StopCDBtn", "Stop", "CD-Callbook Zugriff stoppen"}};
    // The indexes follow the order of the table above; the placing and the connections below rely
    // on it.
    QPushButton *made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(QString::fromUtf8(buttons[i].caption), page);
        made[i]->setObjectName(S(buttons[i].name));
        made[i]->setToolTip(QString::fromUtf8(buttons[i].hint));
    }
    // Start stands where Ergänzen stands: only one of them shows.
    grid->addWidget(made[0], buttonRow, 0);
    grid->addWidget(made[2], buttonRow, 0);
    grid->addWidget(made[1], buttonRow, 1);
    grid->addWidget(made[3], buttonRow, 2);
    auto *noCD = new QLabel(S("Call Book CD nicht im Laufwerk"), page);
    noCD->setObjectName(S("NoCDLab"));
    grid->addWidget(noCD, buttonRow, 1, 1, 2);
    auto *status = new QLabel(page);
    status->setObjectName(S("InetConLabel"));
    grid->addWidget(status, buttonRow, 3);
    grid->setRowStretch(buttonRow + 1, 1);

    connect(made[0], &QPushButton::clicked, this, [this] { m_entry->CompleteFromCallbook(); });
    connect(made[1], &QPushButton::clicked, this, [this] { m_entry->OverwriteFromCallbook(); });
    connect(made[2], &QPushButton::clicked, this, &TQSOEdit::StartCallbookAccess);
    connect(made[3], &QPushButton::clicked, this, [this] {
        m_entry->Options.AccessCD = false;
        CDCallBookPanelEnter();
    });
    // The record passed in is ignored, as the filling reads the one held by the entry's callbook
    // panel.
    m_entry->CallbookFieldsArrived = [this](TCDCallData *) { FillCDCallBookPanelFields(); };
    m_entry->ShowCallbookStatus = [status](const QString &text) { status->setText(text); };
}

// Switches the page between its two states, then looks up the current station if that is possible.
// BuildCallbookPage must have run before, since the widgets are found by name on its page.
void TQSOEdit::CDCallBookPanelEnter()
{
    QWidget *page = m_callbookPage;
    const auto show = [page](const char *name, bool on) {
        if (QWidget *w = page->findChild<QWidget *>(S(name)))
            w->setVisible(on);
    };
    TCDCallData *record = m_entry->CallbookPanel().CallData.get();
    // The record is part of the condition, so the code below may use it whenever canLookUp is
    // true.
    const bool canLookUp = CallBookController() && CallBookController()->CanLookUp() && record;
    show("NoCDLab", !canLookUp);
    show("StartCDBtn", !canLookUp);
    show("StopCDBtn", canLookUp);
    show("CopyCDBtn", canLookUp);
    show("FillCDBtn", canLookUp);
    show("InetConLabel", canLookUp);
    // Entering the page again for the same call does not repeat the lookup.
    if (canLookUp && record->LastCall.str() != m_entry->BaseCall) {
        record->LookUp(m_entry->BaseCall);
        FillCDCallBookPanelFields();
    }
}

void TQSOEdit::FillCDCallBookPanelFields()
{
    const TCDCallData *record = m_entry->CallbookPanel().CallData.get();
    // A lookup that found nothing leaves the shown texts as they are. A record with an empty
    // LastCall passes even when Found is false, and its fields are written.
    if (!record || !m_callbookPage || (!record->Found && !record->LastCall.isEmpty()))
        return;
    m_callbookPage->findChild<QPlainTextEdit *>(S("QTHName"))->setPlainText(record->Address.str());
    for (const TCallbookLine &line : callbookLines)
        m_callbookPage->findChild<QLabel *>(S(line.name))->setText(line.value(*record));
}

void TQSOEdit::StartCallbookAccess()
{
    EnsureCallBook(m_entry->Settings(), m_entry->Program(), false);
    // Without a controller the options are offered and a second attempt follows, unless they
    // return 2. If no options function is set, the second attempt is made at once.
    if (!CallBookController() && (!QsoSeam().ShowCallBookOptions || QsoSeam().ShowCallBookOptions() != 2))
        EnsureCallBook(m_entry->Settings(), m_entry->Program(), false);
    if (CallBookController())
        m_entry->Options.AccessCD = true;
    // Runs after a failure too: without a controller the page shows the notice and the Start
    // button.
    CDCallBookPanelEnter();
}
