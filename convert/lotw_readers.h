#pragma once

// The two LoTW readers and the LoTW export. A downloaded report is read record by record and each
// record's QSO is found and marked accepted or confirmed; an uploaded work file is read back and each
// of its QSO numbers is marked as uploaded. Only the fields the service sends are taken; every other tag
// is passed over without asking the operator.

#include "convert/adif_reader.h"
#include "core/seams/convert_seam.h"

#include <QSet>

class TZDQ_ADOConnection;

class TLOTWImport : public TConvADIF {
public:
    TLOTWImport(TZDQ_ADOConnection &log, const TConvertSeam::TLotwReaderHooks &hooks,
                bool sendStatus = false);
    // Reads InputFile; false when it cannot be read or has no header.
    bool Convert() override;

protected:
    void EndRecord() override;

private:
    void ReadIotaReferences();
    void Take(int code, const QString &value);
    void ReadRecords(TTagScanner &scanner, TTagScanner::Tag &tag, bool &inRecord);

    TZDQ_ADOConnection &m_log;
    TConvertSeam::TLotwReaderHooks m_hooks;
    bool m_sendStatus;
    QSet<QString> m_iotaReferences;
    class TConfirmationMatcher *m_matcher = nullptr;
    // A record's MODE and SUBMODE: together they name the log's mode.
    QString m_mode, m_submode;
};

// What the synchronisation finds in the conversion subsystem: the seam's LoTW functions, the ADIF
// writer's LoTW hooks and the export's stop flag.
void RegisterLotwConversion();
