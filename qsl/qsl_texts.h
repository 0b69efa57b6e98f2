#pragma once

// The marks and text line printed on QSL cards and labels (table QSLTEXT): row 0 for a QSO whose card
// has not come yet, row 1 for one whose card was received. Rows are never created or deleted here.

#include <QString>

class TZDQ_ADOConnection;

struct TQSLTextRow {
    bool Exists = false;
    QString PseMark; // at most 10 characters
    QString Text;    // at most 40
    QString TnxMark; // at most 10
};

class TQSLTexts {
public:
    TQSLTextRow Rows[2];
    void Load(TZDQ_ADOConnection &log);
    // Writes both rows back, each only when it exists.
    void Store(TZDQ_ADOConnection &log);
};
