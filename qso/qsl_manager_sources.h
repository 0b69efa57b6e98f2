#pragma once

// QSL-manager sources: the abstract source that answers "who is the QSL manager of this call", the
// entries it delivers, the process-wide controller that owns the configured sources, and the progress
// display of a long index build. The QSL subsystem adds its own sources through the state's factory;
// the RACB CD source lives here beside the callbooks.

#include "qso/callbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One manager entry; all texts as the source gives them.
struct TQSLMGRData {
    QString SourceName;
    QString Call;
    QString Manager;
    QString Info;
    QString Date;
};

using TQSLMGRList = std::vector<std::unique_ptr<TQSLMGRData>>;

// A manager's postal address, as the QSL subsystem prints it.
struct TQSLMAddress {
    TShortText<20> Call;
    TShortText<50> AddressLine1;
    TShortText<50> AddressLine2;
    TShortText<50> AddressLine3;
    TShortText<50> AddressLine4;
    TShortText<50> AddressLine5;
};

class TQSLMBase {
public:
    TQSLMBase() = default;
    virtual ~TQSLMBase() = default;
    TQSLMBase(const TQSLMBase &) = delete;
    TQSLMBase &operator=(const TQSLMBase &) = delete;

    // Searches the base call of the call unless it was the last one searched; a search that finds
    // nothing leaves one entry whose manager is the "not found" text and forgets the call, so that
    // the next search runs again.
    virtual void Search(const QString &call);
    virtual void LookUp(const QString &call, TQSLMGRList &result);
    virtual bool FindKey(qint32 &recordNr, const QString &key);
    virtual std::unique_ptr<TQSLMGRData> ReadRecord(qint32 recordNr);
    virtual std::unique_ptr<TQSLMGRData> ReadNextRecord();
    virtual bool FindNextKey(qint32 &recordNr, QString &key);
    virtual bool IsSource(const QString &name) const;
    virtual bool Open();
    virtual void GetAddress(const QString &call, TQSLMAddress &address);

    TQSLMGRList Results;
    TShortText<20> LastKey;

protected:
    // Looks the key up unless it was the last one; with notFoundEntry, a search that finds nothing
    // leaves the "not found" entry and forgets the key.
    void SearchKey(const QString &key, bool notFoundEntry);
};

// The five address lines of a callbook look-up of the call.
void CallBookAddress(const QString &call, TQSLMAddress &address);

// The progress of an index build as the operator sees it; the windows library makes the real one.
class TQSLMIndexProgress {
public:
    virtual ~TQSLMIndexProgress() = default;
    virtual void Start(int totalRecords) = 0;
    // The call being indexed, its record number and the gauge position.
    virtual void Show(const QString &call, int recordNr) = 0;
    // Lets the window messages through; true once the operator pressed Cancel.
    virtual bool Cancelled() = 0;
};

// Owns the sources named in [QSL_Manager] QSLMGRType, each at most once.
class TQSLMBaseController : public TQSLMBase {
public:
    // Creates and opens the configured sources that are missing. A source whose opening failed stays
    // and finds nothing. True when at least one source exists.
    bool LoadSources(TTNKINI &settings, const TProgramValues &values);
    virtual void FreeSources();

    std::vector<std::unique_ptr<TQSLMBase>> Sources;
};

struct TQSLManagerState {
    // Only while a window needs manager look-ups; none otherwise.
    std::unique_ptr<TQSLMBaseController> Controller;
    // The sources of the QSL subsystem ("MGRLS", "GOLIST", "INTERNET"), by their word in QSLMGRType.
    std::function<std::unique_ptr<TQSLMBase>(const QString &word)> MakeSource;
    // The progress window of an index build; without it the build runs unseen and cannot be cancelled.
    std::function<std::unique_ptr<TQSLMIndexProgress>()> MakeIndexProgress;
};
TQSLManagerState &QSLManagerState();
void ResetQSLManagerState();
TQSLMBaseController *QSLManagerController();
