#pragma once

// The QSO entry's callbook panel: the window's look-up record, whether the running fill may overwrite
// fields that hold a value, what the last fill wrote (so that the next one takes it back first), and
// the DXCC choice of the call-book row.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class TCDCallBook;
class TCDCallData;

// The fields a callbook fill wrote.
enum TCallbookFill : qint32 {
    FilledOpName = 8,
    FilledQTH = 16,
    FilledRegion = 32,
    FilledSubRegion = 64,
    FilledTimeDiff = 128,
    FilledPosition = 256,
    FilledOperator = 512
};

class TQSOEntryCallbook {
public:
    TQSOEntryCallbook();
    ~TQSOEntryCallbook();
    TQSOEntryCallbook(const TQSOEntryCallbook &) = delete;
    TQSOEntryCallbook &operator=(const TQSOEntryCallbook &) = delete;

    // Makes the interactive look-up record once; its results and status lines go to the handlers.
    void MakeLookUpRecord(std::function<void(TCDCallData *)> fieldsArrived,
                          std::function<void(TCDCallBook *)> status);
    // Forgets the last result and what it wrote.
    void Clear();
    // A found result that may be taken over for the entry's base call: one of another call only when
    // the fill overwrites.
    bool ResultFits(const QString &baseCall) const;

    // The window's look-up record, made by the deferred start.
    std::unique_ptr<TCDCallData> CallData;
    // The running fill may overwrite fields that already hold a value.
    bool Overwrite = false;
    // What the last fill wrote (TCallbookFill bits), so that the next fill takes it back first.
    qint32 FilledFields = 0;
    // The DXCC choice of the call-book row.
    QStringList DXCCList;
    int DXCCIndex = -1;
};
