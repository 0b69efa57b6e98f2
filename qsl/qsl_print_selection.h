#pragma once

// The QSL print selection (QSO group -3, table QSLTemp) made anew from a QSO selection: the stored
// selection values become bound parameters of one INSERT, never statement text.

#include "platform/jet/connection.h"

#include <QString>
#include <QStringList>

struct TProgramValues;
class TZDQ_ADOConnection;

// The names of an action list as stores hold it ("\"Buro\",\"it's\""); plain names are taken too.
QStringList ParseActionList(const QString &stored);

struct TSelectionStatement {
    QStringList Lines; // the statement, one piece a line
    tnk::jet::Params Params;
    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};

// Throws TNKInputError for a list entry that is no number or a date that is none.
TSelectionStatement BuildQSLPrintSelection(const TProgramValues &values, const QStringList &selection);

// Empties the print selection, writes the statement to "QSLGRP.TXT" in the program folder and runs it;
// the number of QSOs selected. Throws on a bad value or a database error (the selection stays empty).
int SelectQSLPrintQSOs(TZDQ_ADOConnection &log, const TProgramValues &values, const QStringList &selection);
