/*
 * Provides the wizard page where QSOs are picked by band, mode, own station, QSL action, QSL flags
 * and date range, and a function that runs a wizard starting with it. The criteria travel as text
 * under fixed keys in the controller's store: FormActivate loads them through ReadStore, and
 * FormCloseQuery writes them back through WriteStore. The constructor fills the lists, and
 * ReadStore can only check entries that are already there. DateText and DateOf follow the same
 * short date format, so a stored date must be read under the day, month and year order it was
 * written with.
 */
#include "stats/ui/qso_selection_page.h"

#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/dataset/widgets/date_typing.h"
#include "qso/qso_entry_services.h"

#include <functional>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QDate kNoDate(1899, 12, 30); // the date edits show it as blank

// Puts a caption in row 0 and its list in row 1 of the given column. Several rows can be
// highlighted, but Checked looks at the check boxes alone, so highlighting is no criterion.
QListWidget *CheckList(QWidget *parent, QGridLayout *grid, int column, const char *caption, const char *name)
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(list);
    grid->addWidget(label, 0, column);
    grid->addWidget(list, 1, column);
    return list;
}

// The constructor with a list argument appends the item and gives it to the list. The id goes into
// UserRole; entries that have none pass 0.
void AddItem(QListWidget *list, const QString &text, qint32 id)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so the unchecked state must be
    // set explicitly.
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, id);
}

QList<QListWidgetItem *> Checked(QListWidget *list)
{
    QList<QListWidgetItem *> items;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            items.append(list->item(i));
    return items;
}

// Only adds check marks and never removes one, so the caller has to clear the list first. Every
// matching entry is checked.
void Check(QListWidget *list, const std::function<bool(QListWidgetItem *)> &match)
{
    for (int i = 0; i < list->count(); ++i)
        if (match(list->item(i)))
            list->item(i)->setCheckState(Qt::Checked);
}

QDateEdit *DateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumDate(kNoDate);
    edit->setDisplayFormat(ShortDateFormat(ProgramValues()));
    // The typing helper is attached here, where the edit is made; ReadStore later fetches it with
    // Of() to set the date. Clear lets the edit start without a date.
    tnk::dataset::TDateTimeTyping::Attach(edit)->Clear();
    return edit;
}

// The order of day, month and year and the separator of the short date format.
QString DateOrder(QChar *separator)
{
    // The program's own format comes first; the system's short format is used only when that is
    // empty.
    QString format = ProgramValues().ShortDateFormatCopy;
    if (format.isEmpty())
        format = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString order;
    *separator = u'.';
    bool separatorSeen = false;
    for (const QChar c : format.toLower()) {
        // Keeps the first occurrence of each letter and the first character that is not a letter.
        // MM/dd/yyyy gives the order mdy and the separator /; the repeated letters fall through
        // both branches.
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order.append(c);
        else if (!separatorSeen && !c.isLetter()) {
            *separator = c;
            separatorSeen = true;
        }
    }
    // A format lacking day, month or year cannot place three numbers, so the order falls back to
    // dmy. The separator found above is kept.
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

} // namespace

// Writes day and month with two digits and the year with four, in the order of the short format: 5
// March 2024 becomes 03/05/2024 under MM/dd/yyyy. The date must be valid; WriteStore checks that
// before calling.
QString TWIZQSLPrt1Form::DateText(const QDate &date)
{
    QChar separator;
    const QString order = DateOrder(&separator);
    QStringList parts;
    for (const QChar c : order)
        parts << (c == u'd'   ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                  : c == u'm' ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                              : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    return parts.join(separator);
}

// Reads the digit groups by position and ignores what separates them, so 5.3.24 and 5/3/24 are the
// same date. With the order dmy both give 5 March 2024.
QDate TWIZQSLPrt1Form::DateOf(const QString &text)
{
    QChar separator;
    const QString order = DateOrder(&separator);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> numbers;
    for (auto m = digits.globalMatch(text); m.hasNext();)
        numbers << m.next().captured().toInt();
    // Empty text ends here too: it has no numbers and yields an invalid date, meaning no date.
    if (numbers.size() != 3)
        return {};
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i)
        (order[i] == u'd' ? d : order[i] == u'm' ? m : y) = numbers[i];
    // Years 0 to 49 become 2000 to 2049 and 50 to 99 become 1950 to 1999; larger ones are taken as
    // typed. An impossible day or month makes the QDate invalid.
    return QDate(y < 100 ? (y < 50 ? 2000 + y : 1900 + y) : y, m, d);
}

TWIZQSLPrt1Form::TWIZQSLPrt1Form(QWidget *parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("WIZQSLPrt1Form"));
    SetHelpKeyword(tnk::help::At(tnk::help::PrintQSLCards, "PrintQSLCardsWizard"));
    auto *layout = new QVBoxLayout(Content());
    m_info = new QLabel(Content());
    m_info->setObjectName(QStringLiteral("InfoLabel"));
    m_info->setWordWrap(true);
    layout->addWidget(m_info);
    auto *grid = new QGridLayout;
    m_bands = CheckList(Content(), grid, 0, "Band:", "BandList");
    m_modes = CheckList(Content(), grid, 1, "Mode:", "ModeList");
    m_qths = CheckList(Content(), grid, 2, "Eigenes QTH:", "QTHList");
    m_actions = CheckList(Content(), grid, 3, "QSL Aktion:", "ActionList");
    layout->addLayout(grid, 1);
    auto *bottom = new QHBoxLayout;
    const auto pair = [&](const char *caption, const char *name, QCheckBox **boxes) {
        auto *box = new QGroupBox(QString::fromUtf8(caption), Content());
        auto *row = new QHBoxLayout(box);
        // Index 0 is yes and index 1 is no. ReadStore and WriteStore rely on this order.
        const char *const texts[] = {"Ja", "Nein"};
        const char *const suffix[] = {"Yes", "No"};
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new QCheckBox(QString::fromLatin1(texts[i]), box);
            boxes[i]->setObjectName(QString::fromLatin1(name) + QString::fromLatin1(suffix[i]));
            row->addWidget(boxes[i]);
        }
        bottom->addWidget(box);
    };
    pair("QSL erhalten:", "QSLRecvd", m_recvd);
    pair("QSL geschickt:", "QSLSend", m_send);
    m_from = DateEdit(Content(), "FromDate");
    m_to = DateEdit(Content(), "ToDate");
    bottom->addWidget(new QLabel(QStringLiteral("Datum von:"), Content()));
    bottom->addWidget(m_from);
    bottom->addWidget(new QLabel(QStringLiteral("bis:"), Content()));
    bottom->addWidget(m_to);
    layout->addLayout(bottom);

    TTKBand &bands = GetBandList();
    for (int i = 0; i < bands.Bands.Count(); ++i)
        AddItem(m_bands, bands.Bands[i], bands.BandIDOfName(bands.Bands[i]));
    TTKMode &modes = GetModeList();
    for (int i = 0; i < modes.Modes.Count(); ++i)
        AddItem(m_modes, modes.Modes[i], modes.IDOfName(modes.Modes[i]));
    std::vector<std::pair<QString, qint32>> stations;
    DBForm().GetStationList(&stations);
    for (const auto &[name, id] : stations)
        AddItem(m_qths, name, id);
    // Actions have no id here, so they get 0 and are stored and found by their text.
    for (const QString &action : QsoEntryServices().QSLActionNames())
        AddItem(m_actions, action, 0);
    // Sorting after filling is possible because each id moves with its item, and ReadStore finds
    // entries by text or id, not by row.
    for (QListWidget *list : {m_bands, m_modes, m_qths, m_actions})
        list->sortItems();
    resize(640, 420);
}

// Caption and info text from the controller are shown as given; the QSL printing texts stand in
// when they are empty or there is no controller. The store is read again on each activation.
void TWIZQSLPrt1Form::FormActivate()
{
    const QString title = Controller ? Controller->PageCaption.GetText() : QString();
    const QString info = Controller ? Controller->PageInfo.GetText() : QString();
    setWindowTitle(!title.isEmpty()
                       ? title
                       : TranslateText(QStringLiteral("Assistent für das Drucken von QSL-Karten")) +
                             QStringLiteral(": ") + TranslateText(QStringLiteral("Auswahl der QSO's")));
    m_info->setText(!info.isEmpty()
                        ? info
                        : QStringLiteral("Bitte geben Sie die Auswahlkriterien ein mit welchen die QSO's "
                                         "zum Drucken der QSL- Karten / Labels ausgewählt werden sollen."));
    ReadStore();
}

// Replaces the whole state of the page with the store's values. Without a controller the page
// keeps what it shows.
void TWIZQSLPrt1Form::ReadStore()
{
    if (!Controller)
        return;
    const auto value = [this](const char *key) { return Controller->GetValue(QString::fromLatin1(key)); };
    // Old marks must go first, because a store value that is empty or unknown sets nothing below.
    for (QCheckBox *box : {m_recvd[0], m_recvd[1], m_send[0], m_send[1]})
        box->setChecked(false);
    const QString recvd = value("QSLRecvd"), send = value("QSLSend");
    // Only 1 and 0 check a box; any other value leaves both open, as no restriction was stored.
    m_recvd[0]->setChecked(recvd == u'1');
    m_recvd[1]->setChecked(recvd == u'0');
    m_send[0]->setChecked(send == u'1');
    m_send[1]->setChecked(send == u'0');
    // A missing or unreadable date arrives here as an invalid QDate and is passed on that way.
    const QDate from = DateOf(value("FromDate")), to = DateOf(value("ToDate"));
    tnk::dataset::TDateTimeTyping::Of(m_from)->SetDate(from);
    tnk::dataset::TDateTimeTyping::Of(m_to)->SetDate(to);
    for (QListWidget *list : {m_bands, m_modes, m_qths, m_actions})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    // Splits a comma list into numbers and skips parts that are none: "3, x,7" gives 3 and 7.
    const auto ids = [&](const char *key) {
        QList<qint32> numbers;
        for (const QString &part : value(key).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint32 id = part.trimmed().toInt(&ok);
            if (ok)
                numbers << id;
        }
        return numbers;
    };
    // Bands and modes by name: an id whose band is gone marks nothing.
    for (const qint32 id : ids("BandList")) {
        const QString name = GetBandList().NameOfID(id);
        if (!name.isEmpty())
            Check(m_bands, [&](QListWidgetItem *item) { return item->text() == name; });
    }
    for (const qint32 id : ids("ModeList")) {
        const QString name = GetModeList().NameOfID(id);
        if (!name.isEmpty())
            Check(m_modes, [&](QListWidgetItem *item) { return item->text() == name; });
    }
    // Stations are matched by the id itself, so a changed station name still finds its entry.
    for (const qint32 id : ids("QTHList"))
        Check(m_qths, [&](QListWidgetItem *item) { return item->data(Qt::UserRole).toInt() == id; });
    for (const QString &part : value("ActionList").split(u',', Qt::SkipEmptyParts)) {
        // Removes the quotes that WriteStore puts around each action name.
        const QString name = QString(part).remove(u'"').trimmed();
        Check(m_actions, [&](QListWidgetItem *item) { return item->text() == name; });
    }
}

// Writes the page in the form ReadStore expects. Keys with nothing chosen are set to an empty
// string, so an earlier choice does not linger in the store.
void TWIZQSLPrt1Form::WriteStore()
{
    if (!Controller)
        return;
    const auto set = [this](const char *key, const QString &value) {
        Controller->SetValue(QString::fromLatin1(key), value.left(255));
    };
    // Entries with an id of 0 or less are left out, since the number is the only thing stored for
    // them.
    const auto ids = [](QListWidget *list) {
        QStringList numbers;
        for (QListWidgetItem *item : Checked(list))
            if (item->data(Qt::UserRole).toInt() > 0)
                numbers << QString::number(item->data(Qt::UserRole).toInt());
        return numbers.join(u',');
    };
    set("BandList", ids(m_bands));
    set("ModeList", ids(m_modes));
    set("QTHList", ids(m_qths));
    QStringList actions;
    for (QListWidgetItem *item : Checked(m_actions))
        if (!item->text().isEmpty())
            actions << u'"' + item->text() + u'"';
    set("ActionList", actions.join(u','));
    // Both boxes checked means the same as none: the value is empty, and ReadStore then shows both
    // unchecked. Only yes gives 1, only no gives 0.
    const auto flag = [](QCheckBox *const *boxes) {
        return boxes[0]->isChecked() == boxes[1]->isChecked() ? QString()
               : boxes[0]->isChecked()                        ? QStringLiteral("1")
                                                              : QStringLiteral("0");
    };
    set("QSLRecvd", flag(m_recvd));
    set("QSLSend", flag(m_send));
    const auto dateText = [](const QDateEdit *edit) {
        // An edit without a date is stored as empty text, which DateOf turns back into an invalid
        // date.
        const QDate date = tnk::dataset::ShownDate(edit);
        return date.isValid() ? DateText(date) : QString();
    };
    set("FromDate", dateText(m_from));
    set("ToDate", dateText(m_to));
    set("FromPRT1", QStringLiteral("Y"));
}

// The input reaches the store only for wrOK and wrRetry; with other results, such as wrCancel, the
// store keeps its former values. Closing is never refused.
bool TWIZQSLPrt1Form::FormCloseQuery(int result)
{
    if (result == wrOK || result == wrRetry)
        WriteStore();
    return true;
}

void TSelQSOWizardController::CreatePage(int index)
{
    TAbstractWizardCtrl::CreatePage(index);
    // Page is set after the base call, and only for index 0, the index RunQSOSelectionWizard
    // starts with.
    if (index == 0)
        Page = new TWIZQSLPrt1Form;
}

// Runs the wizard on a copy of the caller's values. They are replaced unless the result is
// wrCancel, so after cancelling the caller still has the old selection.
int RunQSOSelectionWizard(QStringList &values, const QString &title, const QString &info)
{
    TSelQSOWizardController wizard;
    wizard.Store = values;
    wizard.PageCaption.SetText(title);
    wizard.PageInfo.SetText(info);
    wizard.Run(0);
    if (wizard.PageResult != wrCancel)
        values = wizard.Store;
    return wizard.PageResult;
}
