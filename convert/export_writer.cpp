#include "convert/export_writer.h"

#include "convert/adif_writer.h"
#include "convert/export_biff.h"
#include "convert/export_html_rtf.h"
#include "convert/export_text_writers.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/shell/desktop_open.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Waits with the hourglass while it lives (only where there is a screen).
class BusyCursor {
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~BusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_set = false;
};

} // namespace

// ---- TCustomExport --------------------------------------------------------------------------------

TCustomExport::TCustomExport(TExportJob &component, TExportType type, const QString &fileName)
    : m_component(component), m_type(type), m_fileName(fileName), m_extension(ExportTypeExtension(type)),
      m_hasFileName(!fileName.trimmed().isEmpty())
{
    m_component.ExtraColumnWidth = 1;
    const auto &create = ExportEnvironment().CreateProgress;
    if (m_component.HasOption(TExportOption::ShowProgress) && create)
        m_progress =
            create(TranslateText(QStringLiteral("Exporting...")), QString(),
                   TranslateText(QStringLiteral("%d Items Exported in %.2f Seconds.")), m_component.RowCount);
}

TCustomExport::~TCustomExport() = default;

bool TCustomExport::Run()
{
    QCoreApplication::processEvents();
    if (m_cancelled || !m_component.CanExport())
        return false;
    TExportColumns columns;
    m_component.FillColumns(columns);
    if (m_component.HasOption(TExportOption::NumberRows))
        columns.insert(columns.begin(), TExportColumn{QStringLiteral("Item"), ExportColumnKind::Text});
    m_component.ColumnList = columns;

    BusyCursor busy;
    const auto &enable = ExportEnvironment().EnableWindow;
    const bool disableOwner =
        m_component.OwnerWindow && m_component.HasOption(TExportOption::ShowProgress) && enable;
    if (disableOwner)
        enable(m_component.OwnerWindow, false);
    bool ok = false;
    try {
        m_component.PrepareExport();
        TExportRow row;
        BeginExport(m_component.ColumnList);
        m_component.ResetCounters();
        const auto &lotwCancel = ExportEnvironment().LotwCancelRequested;
        while (m_component.HasMoreRows()) {
            m_component.WriteRow(row);
            WriteItem(row, m_component.RowsWritten);
            if (m_progress)
                m_progress->StepProgress(m_component.RowsWritten);
            if (m_component.LOTWMode && lotwCancel && lotwCancel()) {
                m_cancelled = true;
                break;
            }
        }
        EndExport();
        ok = !m_cancelled;
    } catch (const std::exception &error) {
        m_progress.reset();
        const auto *exportError = dynamic_cast<const TExportError *>(&error);
        ExportFailed(exportError ? exportError->Message() : QString::fromUtf8(error.what()));
        ok = false;
        m_failed = true;
    }
    m_component.FinishExport();
    if (disableOwner)
        enable(m_component.OwnerWindow, true);
    m_success = ok;
    return ok;
}

void TCustomExport::BeginExport(const TExportColumns &columns)
{
    if (m_progress)
        m_progress->ShowProgress();
    m_captions.clear();
    m_maxWidths.clear();
    for (const TExportColumn &c : columns) {
        m_captions << c.Caption;
        m_maxWidths.push_back(int(c.Caption.size()));
    }
}

void TCustomExport::WriteItem(const TExportRow &row, int rowNumber)
{
    m_rowNumber = rowNumber;
    for (size_t i = 0; i < row.size() && i < m_maxWidths.size(); ++i)
        m_maxWidths[i] = std::max(m_maxWidths[i], int(row[i].Text.size()));
}

void TCustomExport::EndExport()
{
    if (m_component.OnWriteFooter)
        m_component.OnWriteFooter(m_component, m_component.RowsWritten);
    const QString footer = FormatNumberPattern(m_component.Footer().join(QLatin1Char('\n')),
                                               {double(m_component.RowsWritten)}, m_locale);
    m_component.FooterLines = footer.isEmpty() ? QStringList() : footer.split(QLatin1Char('\n'));
}

void TCustomExport::ExportFailed(const QString &cause)
{
    qCWarning(lcConvert) << "export failed:" << cause;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.title = TranslateText(QStringLiteral("Export"));
    box.text = TranslateText(QStringLiteral("Export Failed.")) +
               (cause.isEmpty() ? QString() : QStringLiteral("\n\n") + cause);
    ShowMessageBox(m_component.OwnerWindow, box);
}

// ---- cells ----------------------------------------------------------------------------------------

ExportColumnKind TCustomExport::CellKind(int column, const QString &text) const
{
    if (m_rowNumber == 0 && m_component.HasOption(TExportOption::ShowColHeaders))
        return ExportColumnKind::Text;
    const TExportColumns &columns = m_component.ColumnList;
    if (column >= 0 && column < int(columns.size()) &&
        columns[size_t(column)].Kind != ExportColumnKind::Automatic)
        return columns[size_t(column)].Kind;
    if ((column == 0 && m_component.HasOption(TExportOption::NumberRows)) || IsNumericText(text))
        return ExportColumnKind::Number;
    return ExportColumnKind::Automatic;
}

QString TCustomExport::CellText(const TExportRow &row, int column) const
{
    if (column < 0 || column >= int(row.size()))
        return QString();
    const TExportCell &cell = row[size_t(column)];
    QString text = cell.HasInfo && cell.Info.HasDisplayText ? cell.Info.DisplayText : cell.Text;
    text.truncate(255);
    text.remove(QChar(26));
    return text;
}

QString TCustomExport::NumericCellText(const QString &text, const TExportCell &cell) const
{
    return cell.HasInfo ? PlainNumber(cell.Info.DisplayText, text) : text;
}

QString TCustomExport::PlainNumber(const QString &displayText, const QString &rawText) const
{
    const QString display = displayText.trimmed();
    if (display.isEmpty())
        return rawText;
    const QString decimal = m_locale.decimalPoint();
    const QString group = m_locale.groupSeparator();
    const QChar first = display.front();
    if (first != u'-' && !first.isDigit() && QString(first) != decimal)
        return rawText;
    for (qsizetype i = 1; i < display.size(); ++i) {
        const QString c(display[i]);
        if (!display[i].isDigit() && c != decimal && c != group)
            return rawText;
    }
    // Only a number as the locale writes it loses its separators: "14025.5" under a decimal comma
    // is no number with a thousand separator.
    bool ok = false;
    m_locale.toDouble(display, &ok);
    if (!ok)
        return rawText;
    QString plain = display;
    return plain.remove(group);
}

QString TCustomExport::DotDecimal(const QString &text) const
{
    const QString decimal = m_locale.decimalPoint();
    if (decimal == QLatin1String("."))
        return text;
    QString out = text;
    const qsizetype at = out.indexOf(decimal);
    if (at >= 0)
        out.replace(at, decimal.size(), QStringLiteral("."));
    return out;
}

bool TCustomExport::IsNumericText(const QString &text) const
{
    if (text.isEmpty() || (m_locale.decimalPoint() != QLatin1String(".") && text.contains(u'.')))
        return false;
    const QString dotted = DotDecimal(text);
    for (QChar c : dotted)
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return false;
    bool ok = false;
    QLocale::c().toDouble(dotted, &ok);
    return ok;
}

bool TCustomExport::CellNumber(const QString &text, const TExportCell &cell, double &number) const
{
    if (cell.HasInfo && cell.Info.Value.isValid() && !cell.Info.Value.isNull()) {
        const QVariant &v = cell.Info.Value;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            number = v.toDouble();
            return true;
        default:
            break;
        }
    }
    bool ok = false;
    number = m_locale.toDouble(NumericCellText(text, cell).trimmed(), &ok);
    if (!ok)
        number = QLocale::c().toDouble(DotDecimal(text.trimmed()), &ok);
    return ok;
}

bool TCustomExport::CellDateTime(const QString &text, const TExportCell &cell, QDateTime &value) const
{
    if (cell.HasInfo) {
        const QVariant &v = cell.Info.Value;
        if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
            value = v.toDateTime();
            return true;
        }
        if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
            value = QDateTime(v.toDate(), QTime(0, 0));
            return true;
        }
        if (v.typeId() == QMetaType::QTime && v.toTime().isValid()) {
            value = QDateTime(QDate(1899, 12, 30), v.toTime());
            return true;
        }
    }
    value = TextToDateTime(text);
    return value.isValid();
}

ExportColumnKind TCustomExport::DateKindOfValue(ExportColumnKind kind, const QDateTime &value)
{
    if (kind != ExportColumnKind::DateTime)
        return kind;
    if (value.date() == QDate(1899, 12, 30))
        return ExportColumnKind::Time;
    if (value.time() == QTime(0, 0))
        return ExportColumnKind::Date;
    return kind;
}

// ---- layout ---------------------------------------------------------------------------------------

int TCustomExport::ColumnWidth(int column) const
{
    int index = column;
    if (m_component.HasOption(TExportOption::NumberRows)) {
        if (column == 0)
            return std::max(4,
                            m_component.RowCount > 0 ? int(QString::number(m_component.RowCount).size()) : 0);
        index = column - 1;
    }
    const QStringList widths = m_component.ColWidths();
    if (index >= 0 && index < widths.size() && !widths[index].trimmed().isEmpty())
        return widths[index].trimmed().toInt();
    return m_component.GetColumnWidth(index);
}

QString TCustomExport::FitText(const QString &text, int width, bool rightAlign) const
{
    if (width <= 0)
        return QString();
    const QString clean = CleanText(text);
    if (clean.size() > width) {
        const QString symbol = m_component.TruncateSymbol();
        if (symbol.size() < width)
            return clean.left(width - symbol.size()) + symbol;
        return clean.left(width);
    }
    if (rightAlign && IsNumericText(clean))
        return clean.rightJustified(width);
    return clean.leftJustified(width);
}

QString TCustomExport::ConvertControlChars(const QString &text, const QString &tabText,
                                           const QString &lineFeedText)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 32)
            out += c;
        else if (c == u'\t')
            out += tabText;
        else if (c == u'\n')
            out += lineFeedText;
    }
    return out;
}

QString TCustomExport::KeepChars(const QString &text, const QString &allowed)
{
    QString out;
    for (QChar c : text)
        if (allowed.contains(c))
            out += c;
    return out;
}

namespace {

// The first character of a date pattern that is no letter: the date separator.
QChar DateSeparatorOf(const QString &format)
{
    for (QChar c : format)
        if (!c.isLetter() && c != u' ' && c != u'\'')
            return c;
    return u'/';
}

} // namespace

QString TCustomExport::DateFormatPattern() const
{
    const QString format = ExportDateFormat(m_locale).toLower();
    const QChar separator = DateSeparatorOf(format);
    return KeepChars(format, QStringLiteral("mdy") + separator);
}

QString TCustomExport::TimeFormatPattern() const
{
    QString pattern = QStringLiteral("h:mm");
    if (m_component.HasOption(TExportOption::TimeDisplaySeconds))
        pattern += QStringLiteral(":ss");
    if (!m_component.HasOption(TExportOption::Time24HourFormat) && !m_locale.amText().trimmed().isEmpty() &&
        !m_locale.pmText().trimmed().isEmpty())
        pattern += QStringLiteral("\\ AM/PM");
    return pattern;
}

QString TCustomExport::DateTimeFormatPattern() const
{
    return DateFormatPattern() + u' ' + TimeFormatPattern();
}

QString TCustomExport::CurrencyFormatPattern() const
{
    const QString symbol = m_locale.currencySymbol(QLocale::CurrencySymbol);
    const QString positive = m_locale.toCurrencyString(1.0);
    const QString negative = m_locale.toCurrencyString(-1.0);
    int decimals = 0;
    const qsizetype point = positive.indexOf(m_locale.decimalPoint());
    for (qsizetype i = point < 0 ? positive.size() : point + 1; i < positive.size() && positive[i].isDigit();
         ++i)
        ++decimals;
    const QString number =
        decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, u'0') : QStringLiteral("#,##0");
    const auto spaced = [](const QString &text) {
        return text.contains(u' ') || text.contains(QChar(0x00A0)) || text.contains(QChar(0x202F));
    };
    const qsizetype symbolAt = positive.indexOf(symbol);
    const qsizetype digitAt = positive.indexOf(u'1');
    const bool symbolFirst = symbolAt >= 0 && symbolAt < digitAt;
    const QString quoted = QStringLiteral("\"%1\"");
    QString pos;
    if (symbolFirst)
        pos = quoted.arg(symbol + (spaced(positive) ? QStringLiteral(" ") : QString())) + number;
    else
        pos = number + quoted.arg((spaced(positive) ? QStringLiteral(" ") : QString()) + symbol);

    // The negative form: where the minus stands against symbol and number, or parentheses.
    QString neg;
    const bool space = spaced(negative);
    const QString sym = symbol;
    if (negative.startsWith(u'(')) {
        neg = symbolFirst ? QStringLiteral("\\(\"%1\"%2\\)")
                                .arg(sym + (space ? QStringLiteral(" ") : QString()), number)
                          : QStringLiteral("\\(%1\"%2\"\\)")
                                .arg(number, (space ? QStringLiteral(" ") : QString()) + sym);
    } else {
        const qsizetype m =
            negative.indexOf(u'-') >= 0 ? negative.indexOf(u'-') : negative.indexOf(QChar(0x2212));
        const qsizetype s = negative.indexOf(sym);
        const qsizetype n = negative.indexOf(u'1');
        const QString gap = space ? QStringLiteral(" ") : QString();
        if (m < s && s < n)
            neg = QStringLiteral("\"-%1\"%2").arg(sym + gap, number);
        else if (s < m && m < n)
            neg = QStringLiteral("\"%1-\"%2").arg(sym + gap, number);
        else if (s < n && n < m)
            neg = QStringLiteral("\"%1\"%2\\-").arg(sym + gap, number);
        else if (m < n && n < s)
            neg = QStringLiteral("\\-%1\"%2\"").arg(number, gap + sym);
        else if (n < m && m < s)
            neg = QStringLiteral("%1\"-%2\"").arg(number, gap + sym);
        else
            neg = QStringLiteral("%1\"%2-\"").arg(number, gap + sym);
    }
    return pos + QStringLiteral("_);[Red]") + neg;
}

QDateTime TCustomExport::TextToDate(const QString &text) const
{
    const QString format = ExportDateFormat(m_locale);
    const QString kept = KeepChars(text, QStringLiteral("0123456789 ") + DateSeparatorOf(format)).trimmed();
    for (const QString &f : {format, m_locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dd.MM.yyyy"),
                             QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = m_locale.toDate(kept, f);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return QDateTime();
}

QDateTime TCustomExport::TextToDateTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDateTime();
    const QString dateFormat = ExportDateFormat(m_locale);
    const QStringList dates = {dateFormat, QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd")};
    const QStringList times = {m_locale.timeFormat(QLocale::ShortFormat),
                               m_locale.timeFormat(QLocale::LongFormat), QStringLiteral("hh:mm:ss"),
                               QStringLiteral("hh:mm")};
    for (const QString &d : dates) {
        for (const QString &t : times) {
            const QDateTime value = m_locale.toDateTime(trimmed, d + u' ' + t);
            if (value.isValid())
                return value;
        }
    }
    const QDateTime date = TextToDate(trimmed);
    if (date.isValid())
        return date;
    for (const QString &t : times) {
        const QTime time = m_locale.toTime(trimmed, t);
        if (time.isValid())
            return QDateTime(QDate(1899, 12, 30), time);
    }
    return QDateTime();
}

QString TCustomExport::CreatedLine() const
{
    const QString created = TranslateText(QStringLiteral("Created:"));
    const QString now = m_locale.toString(CurrentDateTime(), QLocale::ShortFormat);
    return created.trimmed().isEmpty() ? now : created + u' ' + now;
}

QString TCustomExport::BuildTextHeader(const TExportColumns &columns)
{
    QString text;
    const QString title = m_component.Title();
    if (!title.trimmed().isEmpty())
        text += title + kLineEnd + QString(title.size(), u'-') + kLineEnd + kLineEnd;
    if (m_component.HasOption(TExportOption::TimeStamp))
        text += CreatedLine() + kLineEnd + kLineEnd;
    if (!IsBlankLines(m_component.Header()))
        text +=
            ConvertControlChars(BlockText(m_component.Header()), QStringLiteral("\t"), kLineEnd) + kLineEnd;
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        QStringList cells;
        for (int i = 0; i < int(columns.size()); ++i)
            cells << FitText(columns[size_t(i)].Caption, ColumnWidth(i), true);
        const QString line = cells.join(u' ');
        m_lineLength = int(line.size());
        text += line + kLineEnd + QString(line.size(), u'-') + kLineEnd;
    }
    return text;
}

QString TCustomExport::BuildTextRow(const TExportRow &row) const
{
    QStringList cells;
    for (int i = 0; i < int(row.size()); ++i)
        cells << FitText(CellText(row, i), ColumnWidth(i), true);
    return cells.join(u' ') + kLineEnd;
}

QString TCustomExport::BuildTextFooter() const
{
    if (IsBlankLines(m_component.FooterLines))
        return QString();
    QString text;
    if (m_component.HasOption(TExportOption::ShowColHeaders))
        text += QString(m_lineLength, u'-') + kLineEnd + kLineEnd;
    return text + ConvertControlChars(BlockText(m_component.FooterLines), QStringLiteral("\t"), kLineEnd) +
           kLineEnd;
}

int TCustomExport::MaxCaptionLength() const
{
    int longest = 0;
    for (const QString &caption : m_captions)
        longest = std::max(longest, int(caption.size()));
    return longest;
}

int TCustomExport::MaxWidth(int column) const
{
    return column >= 0 && column < int(m_maxWidths.size()) ? m_maxWidths[size_t(column)] : 0;
}

// ---- TCustomShellViewExport -----------------------------------------------------------------------

TCustomShellViewExport::TCustomShellViewExport(TExportJob &component, TExportType type,
                                               const QString &fileName)
    : TCustomExport(component, type, fileName)
{
    const QString name = ExportTypeDisplayName(type);
    m_viewerError =
        FormatPattern(TranslateText(QStringLiteral(
                          "Error occured while trying to view data exported to the %s format.\n\nIf "
                          "this problem persists, you may want to consider re-installing the %s "
                          "Viewer Application.")),
                      {name, name});
    if (m_hasFileName)
        m_target = fileName;
    else
        m_target = MakeExportTempFile(m_extension.compare(QLatin1String("adi"), Qt::CaseInsensitive) == 0
                                          ? QStringLiteral("Txt")
                                          : m_extension);
}

void TCustomShellViewExport::OpenOutput(const QString &failureText)
{
    // What a killed export of this file left beside it goes before the new one is written.
    tnk::files::RemoveUnfinishedFiles(m_target);
    m_output = std::make_unique<tnk::files::WholeFileWriter>(m_target);
    if (!m_output->Open())
        throw TExportError(failureText + QStringLiteral("\n\n") + m_output->ErrorString());
}

void TCustomShellViewExport::Output(const QByteArray &bytes)
{
    if (!m_output->Write(bytes))
        throw TExportError(m_output->ErrorString());
}

void TCustomShellViewExport::OutputAt(qint64 position, const QByteArray &bytes)
{
    if (!m_output->WriteAt(position, bytes))
        throw TExportError(m_output->ErrorString());
}

bool TCustomShellViewExport::FinishTarget()
{
    if (!m_output)
        return true;
    // A stopped export is incomplete: the target stays as it was.
    if (m_failed || m_cancelled) {
        m_output.reset();
        return false;
    }
    if (m_output->Commit())
        return true;
    ExportFailed(m_output->ErrorString());
    return false;
}

void TCustomShellViewExport::Close()
{
    if (!FinishTarget())
        m_success = false;
    else
        m_component.WrittenFile = m_target;
    if (m_hasFileName || !m_success)
        return;
    const auto &open = ExportEnvironment().OpenViewer;
    const bool opened = open ? open(m_target) : tnk::shell::openDocument(m_target);
    if (!opened)
        ShowErrorMessage(m_viewerError, m_component.OwnerWindow);
}

// ---- TCustomTextExport ----------------------------------------------------------------------------

TCustomTextExport::TCustomTextExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomShellViewExport(component, type, fileName)
{
    OpenOutput(TranslateText(QStringLiteral(
        "Export failed. Try again with a different file name. Please ensure that there is enough room on the "
        "destination drive and that the target drive is not write-protected.\n\nNetwork users: Please ensure "
        "that the network drive/folder you are trying to write to is connected and accessible.")));
}

void TCustomTextExport::ExportFailed(const QString &cause)
{
    qCWarning(lcConvert) << "export failed:" << cause;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.title = TranslateText(QStringLiteral("Export"));
    box.text =
        TranslateText(QStringLiteral(
            "Export failed. Try again with a different file name. Please ensure that there is enough "
            "room on the destination drive and that the target drive is not write-protected.\n\nNetwork "
            "users: Please ensure that the network drive/folder you are trying to write to is connected "
            "and accessible.")) +
        (cause.isEmpty() ? QString() : QStringLiteral("\n\n") + cause);
    ShowMessageBox(m_component.OwnerWindow, box);
}

void TCustomTextExport::Write(const QString &text)
{
    Output(Encode(text));
}

// ---- the writer of a type -------------------------------------------------------------------------

std::unique_ptr<TCustomExport> CreateExportWriter(TExportJob &component, TExportType type,
                                                  const QString &fileName)
{
    const bool detailed = component.HasOption(TExportOption::DetailedMode);
    switch (type) {
    case TExportType::xHTML:
        return std::make_unique<THTMLExport>(component, type, fileName);
    case TExportType::xMicrosoft_Word:
    case TExportType::xRichText:
        return std::make_unique<TRichTextExport>(component, type, fileName);
    case TExportType::xMicrosoft_Excel:
        return std::make_unique<TBIFFExport>(component, type, fileName);
    case TExportType::xText:
        if (detailed)
            return std::make_unique<TDetailedTextExport>(component, type, fileName);
        return std::make_unique<TTextExport>(component, type, fileName);
    case TExportType::xText_Comma_Delimited:
        return std::make_unique<TCSVExport>(component, type, fileName);
    case TExportType::xText_Tab_Delimited:
        return std::make_unique<TTabExport>(component, type, fileName);
    case TExportType::xDIF:
        return std::make_unique<TDIFExport>(component, type, fileName);
    case TExportType::xSYLK:
        return std::make_unique<TSYLKExport>(component, type, fileName);
    case TExportType::xClipboard:
        if (detailed)
            return std::make_unique<TDetailedClipboardExport>(component, type);
        return std::make_unique<TClipboardExport>(component, type);
    case TExportType::xADIF:
        return std::make_unique<TADIFExport>(component, type, fileName);
    case TExportType::xV3DOS:
        break;
    }
    throw TExportError(FormatPattern(
        TranslateText(QStringLiteral("%s: diese Funktion ist in dieser Ausgabe nicht verfügbar.")),
        {ExportTypeDisplayName(type)}));
}
