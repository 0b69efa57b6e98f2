#pragma once

// What the log knows of a station's QSL state: whether a call was worked on a band, in a mode on that
// band, or at all (per own QTH when the QSL rules say so), and the small band x mode grid of cards
// sent and confirmations received that the QSO entry shows for the call.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TZDQ_ADOConnection;

// The grid as rows of cells: row 0 is the header (mode names, cell 0 empty), column 0 the band names.
// A cleared grid is one row of one empty cell.
struct TQSLGrid {
    QList<QStringList> Cells{QStringList{QString()}};
    int RowCount() const { return int(Cells.size()); }
    int ColumnCount() const { return Cells.isEmpty() ? 0 : int(Cells.first().size()); }
};

class TQSLINFO {
public:
    // Looks the call's QSOs up unless the five arguments are those of the last look-up.
    void CheckWorked(TZDQ_ADOConnection &log, qint32 callId, qint32 bandId, qint32 modeId, qint32 myQthId,
                     qint32 partnerQthId);
    bool FirstQSO() const { return m_firstQSO; }
    bool IsNewBand() const { return m_bandCount == 0; }
    bool IsNewBandMode() const { return m_bandModeCount == 0; }
    // The next look-up queries again.
    void ClearCache();
    // How many look-ups reached the log (tests and diagnostics).
    int QueryCount() const { return m_queries; }

    // Per band worked (band-id order) and mode worked: "S" card sent, "R" confirmed by card, LoTW or
    // eQSL, "S/R" both. A non-empty DXCC restricts the QSOs to partner QTHs of that DXCC.
    TQSLGrid FillQSLGrid(TZDQ_ADOConnection &log, qint32 callId, const QString &partnerDxcc);

private:
    qint32 m_key[5] = {0, 0, 0, 0, 0};
    bool m_firstQSO = false;
    int m_bandCount = 0;
    int m_bandModeCount = 0;
    int m_queries = 0;
};

// The one object of the program, created on first use.
TQSLINFO &QSLInfo();
// Creates it at start so that the first QSO does not wait for it.
void CreateQSLInfo();
// Destroys it (tests).
void ResetQSLInfo();
