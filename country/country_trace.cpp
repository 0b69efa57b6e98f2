/*
 * Resolves a call with the ordinary scanners while logging the steps in text tables. TTKCtryInfoT
 * creates tracing versions of the two scanners, which override TraceBegin, TraceCandidate and
 * TraceEnd. TraceBegin clears the grid and loads the names into a hash, TraceCandidate adds a row
 * for each target of a mask, and TraceEnd writes the outcome into the spare last row. A scanner
 * holds just a bare pointer to its grid, so the grid must outlive it or be unset with null.
 * CreateScanners has to run before the grids are set, or the setters do nothing.
 */
#include "country/country_trace.h"

#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"

QString TTraceTable::Cell(int column, int row) const
{
    // A position outside the table reads as an empty string, so callers need not check the bounds
    // first.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return QString();
    return m_rows[row][column];
}

void TTraceTable::SetCell(int column, int row, const QString &text)
{
    if (row >= 0 && row < m_rows.size() && column >= 0 && column < m_columns)
        m_rows[row][column] = text;
}

void TTraceTable::SetHeader(const QStringList &captions)
{
    // Short captions are padded to m_columns, because Cell indexes a row by m_columns and not by
    // the row's own length.
    QStringList header = captions;
    while (header.size() < m_columns)
        header << QString();
    // The first call also creates the empty last row that AddRow and the result rely on. A later
    // call swaps the captions and leaves the traced rows alone.
    if (m_rows.isEmpty())
        m_rows << header << QStringList(QList<QString>(m_columns));
    else
        m_rows[0] = header;
}

void TTraceTable::Clear()
{
    // The header is copied out before m_rows is replaced. A table that never had one gets blank
    // captions, so row 0 is still the header.
    const QStringList header = m_rows.isEmpty() ? QStringList(QList<QString>(m_columns)) : m_rows[0];
    m_rows = {header, QStringList(QList<QString>(m_columns))};
}

void TTraceTable::AddRow(const QStringList &cells)
{
    if (m_rows.isEmpty())
        Clear();
    QStringList row = cells;
    while (row.size() < m_columns)
        row << QString();
    // The spare row is overwritten and a new one appended: a cleared table has 2 rows, and after
    // one AddRow it has 3, with the cells in row 1.
    m_rows.last() = row;
    m_rows << QStringList(QList<QString>(m_columns));
}

QString TraceText(int n)
{
    return CsvGetField(n, TranslateText(QStringLiteral("MSG09")));
}

QChar MatchResultChar(int result)
{
    return result == 0 ? u'=' : result == 1 ? u'>' : u'<';
}

// ---------------------------------------------------------------------------

TDXPrefixScanT::TDXPrefixScanT(TTKCtryInfo *owner) : TDXPrefixScan(owner)
{
    Trace = true;
}

void TDXPrefixScanT::SetGrid(TTraceTable *grid)
{
    m_grid = grid;
    if (!grid)
        return;
    // "DXCC-", not "DXCC_": a heading must not read as a column name of the database
    grid->SetHeader({TraceText(1), TraceText(2), TraceText(3), QStringLiteral("DXCC"),
                     QStringLiteral("DXCC-") + TraceText(4), TraceText(5) + u' ' + TraceText(6),
                     TraceText(5) + u' ' + TraceText(7), QStringLiteral("Del."),
                     TraceText(8) + u'-' + TraceText(4)});
}

void TDXPrefixScanT::TraceBegin()
{
    if (m_grid)
        m_grid->Clear();
    // The names of every entity at once: a trace looks up thousands of candidates.
    m_names.clear();
    // The string table is joined twice, for the entity's name and for its country, both in the
    // current language. An entity lacking either text drops out of the join, and traceRow then
    // shows it as unknown.
    tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
        QStringLiteral("Select D.DXCC_Abbr, S.Str, S1.Str, D.deleted, D.DXCCID "
                       "from DXCC_Tab D, ctry_str_tab s, ctry_str_tab S1 "
                       "where D.Dxcc_name =S.strid and s.LanguageID = :L1 "
                       "and D.country_name = s1.Strid  and s1.LanguageID = :L2"),
        {{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}});
    while (q.next())
        m_names.insert(q.value(4).toInt(), {q.value(0).toString(), q.value(1).toString(),
                                            q.value(2).toString(), q.value(3).toString()});
}

void TDXPrefixScanT::traceRow(int32_t target)
{
    if (!m_grid)
        return;
    // A target of 0 and an id absent from m_names give the same "unknown" row. The mask, mark and
    // reach appear just on a candidate's first row, and only if its target is known.
    const auto found = m_names.constFind(target);
    QStringList row(QList<QString>(9));
    if (target == 0 || found == m_names.cend()) {
        row[0] = TraceText(12) + QStringLiteral(" ===>");
        row[4] = QStringLiteral("DXCC ") + TraceText(13);
    } else {
        if (m_firstRow) {
            row[0] = m_traceMask;
            row[1] = m_traceMark;
            row[2] = QString::number(m_traceReach);
            row[5] = m_fromDate;
            row[6] = m_toDate;
        }
        row[3] = found->abbr;
        row[4] = found->name;
        row[7] = found->deleted;
        row[8] = found->country;
    }
    m_grid->AddRow(row);
}

void TDXPrefixScanT::TraceCandidate()
{
    // The cross references are walked with m_bestID set to the candidate. The scan's real best is
    // kept here and put back at the end, so tracing does not change the result.
    const int32_t best = m_bestID;
    m_traceMask = m_mask;
    m_traceReach = m_reach;
    m_traceMark = MatchResultChar(m_result);
    m_bestID = m_currentID;
    FirstCrossRef();
    m_firstRow = true;
    // The first target is written even when it is 0, so a candidate without cross references still
    // gets a row. The loop below stops at 0 and adds nothing in that case.
    traceRow(NextCrossRefTarget());
    m_firstRow = false;
    m_traceMark = QChar();
    m_traceMask.clear();
    m_traceReach = 0;
    for (int32_t target = NextCrossRefTarget(); target != 0; target = NextCrossRefTarget())
        traceRow(target);
    m_bestID = best;
}

namespace {

// The last row of a trace: the best argument found, or that none matched. Both scanners end alike.
void writeTraceResult(TTraceTable *grid, int32_t bestID, int bestReach, const QString &bestMask)
{
    if (!grid)
        return;
    // AddRow leaves the last row empty, so the result goes there through SetCell and no further
    // row is added. A best id of 0 means that no mask matched.
    const int last = grid->RowCount() - 1;
    if (bestID != 0) {
        grid->SetCell(2, last, QString::number(bestReach));
        grid->SetCell(0, last, bestMask);
        grid->SetCell(3, last, QStringLiteral("==========>"));
        grid->SetCell(4, last, QStringLiteral("=====> ") + TraceText(10) + QStringLiteral(" <====== "));
    } else {
        grid->SetCell(2, last, QString());
        grid->SetCell(0, last, TraceText(12) + QStringLiteral(" ===>"));
        grid->SetCell(3, last, QString());
        grid->SetCell(4, last, TraceText(11));
    }
}

} // namespace

void TDXPrefixScanT::TraceEnd()
{
    writeTraceResult(m_grid, m_bestID, m_bestReach, m_bestMask);
}

// ---------------------------------------------------------------------------

TCtryPrefixScanT::TCtryPrefixScanT(TTKCtryInfo *owner) : TCtryPrefixScan(owner)
{
    Trace = true;
}

void TCtryPrefixScanT::SetGrid(TTraceTable *grid)
{
    m_grid = grid;
    if (grid)
        grid->SetHeader({TraceText(1), TraceText(2), TraceText(3), QStringLiteral("Region"),
                         TraceText(9) + u'-' + TraceText(4),
                         TraceText(9) + TranslateText(QStringLiteral("-Typ")), QStringLiteral("Reg.Nr")});
}

void TCtryPrefixScanT::TraceBegin()
{
    if (m_grid)
        m_grid->Clear();
    m_names.clear();
    tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
        QStringLiteral("select R.Region_abbr,R.Regionnr,N.Str,T.Str,R.RegionID "
                       "from Region_info_tab R,Ctry_str_tab N,Ctry_str_tab T "
                       "where R.Region_Name=N.STRID  and N.LanguageID = :L1 "
                       "and R.RegionType=T.StrID  and T.LanguageID = :L2"),
        {{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}});
    // The columns are not read in query order: Names takes abbreviation, name, type and number,
    // while the query puts the number second.
    while (q.next())
        m_names.insert(q.value(4).toInt(), {q.value(0).toString(), q.value(2).toString(),
                                            q.value(3).toString(), QString::number(q.value(1).toInt())});
}

void TCtryPrefixScanT::traceRow(int32_t target)
{
    if (!m_grid)
        return;
    // Regions differ from the entity trace in the first-row flag: it stays set for the whole
    // candidate, so every known region repeats mask and mark.
    const auto found = m_names.constFind(target);
    QStringList row(QList<QString>(7));
    if (target == 0 || found == m_names.cend()) {
        row[0] = TraceText(12);
        row[4] = QStringLiteral("Region ") + TraceText(13);
    } else {
        if (m_firstRow) {
            row[1] = m_traceMark;
            row[0] = m_traceMask;
            row[2] = QString::number(m_traceReach);
        }
        row[3] = found->abbr;
        row[4] = found->name;
        row[5] = found->type;
        row[6] = found->nr;
    }
    m_grid->AddRow(row);
}

void TCtryPrefixScanT::TraceCandidate()
{
    // As in the entity trace, m_bestID is lent to the candidate while its regions are walked and
    // restored afterwards.
    const int32_t best = m_bestID;
    m_traceMask = m_mask;
    m_traceReach = m_reach;
    m_traceMark = MatchResultChar(m_result);
    m_bestID = m_currentID;
    FirstCrossRef();
    m_firstRow = true;
    traceRow(NextCrossRefTarget());
    // Further regions repeat the mask and the mark, with reach 0.
    m_traceReach = 0;
    for (int32_t target = NextCrossRefTarget(); target != 0; target = NextCrossRefTarget())
        traceRow(target);
    m_bestID = best;
}

void TCtryPrefixScanT::TraceEnd()
{
    writeTraceResult(m_grid, m_bestID, m_bestReach, m_bestMask);
}

// ---------------------------------------------------------------------------

TTKCtryInfoT::TTKCtryInfoT(QObject *owner) : TTKCtryInfo(owner) {}

void TTKCtryInfoT::CreateScanners()
{
    // These exact types are what the static casts in the setters and in ScanDXCC depend on.
    // Creating another scanner class here would make those casts invalid.
    m_dxScan = new TDXPrefixScanT(this);
    m_regionScan = new TCtryPrefixScanT(this);
}

void TTKCtryInfoT::SetDXCCTraceGrid(TTraceTable *grid)
{
    if (m_dxScan)
        static_cast<TDXPrefixScanT *>(m_dxScan)->SetGrid(grid);
}

void TTKCtryInfoT::SetRegionTraceGrid(TTraceTable *grid)
{
    if (m_regionScan)
        static_cast<TCtryPrefixScanT *>(m_regionScan)->SetGrid(grid);
}

double TTKCtryInfoT::StoredTimeDiff()
{
    // When no country information is located, the answer is 0.0, the same as for a stored
    // difference of zero.
    return LocateCtryInfo() ? m_infoAt->timeDiff : 0.0;
}

void TTKCtryInfoT::ScanDXCC()
{
    // Both grids start afresh, also when the call reaches no region scan.
    if (m_dxScan)
        static_cast<TDXPrefixScanT *>(m_dxScan)->ClearGrid();
    if (m_regionScan)
        static_cast<TCtryPrefixScanT *>(m_regionScan)->ClearGrid();
    TTKCtryInfo::ScanDXCC();
}
