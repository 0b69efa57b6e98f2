#pragma once

// The QSO entry's QSL page: the proposer of the QSL action, the lists of actions and of the LoTW and
// eQSL states, and the grid of the station's QSL state.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

class TQSLActionProposer;
class TZDQ_ADOConnection;

class TQSOEntryQSLPage {
public:
    explicit TQSOEntryQSLPage(TZDQ_ADOConnection &log);
    ~TQSOEntryQSLPage();
    TQSOEntryQSLPage(const TQSOEntryQSLPage &) = delete;
    TQSOEntryQSLPage &operator=(const TQSOEntryQSLPage &) = delete;

    // Made on first use.
    TQSLActionProposer &Proposer();
    // One own-station table's row: the row of that id, else the first row; false when the table is
    // empty. Column names in upper case.
    bool OwnRow(const QString &table, const QString &idField, qint32 id, QVariantMap &row);

    QString GridHeader;
    QList<QStringList> GridRows;
    bool RulesChanged = false;
    // Set while the proposal writes L_QSL_ACTION: the rules learn only from the operator's actions.
    bool Proposing = false;
    QStringList ActionList;
    QStringList LoTWStatusList;
    QStringList eQSLStatusList;

private:
    TZDQ_ADOConnection &m_log;
    std::unique_ptr<TQSLActionProposer> m_proposer;
};
