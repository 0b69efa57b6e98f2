#pragma once

// The ADIF vocabulary in one place: the tag names the reader takes beyond the base field names, with
// the record field each fills, and the log columns the writer exports, with the tag and value form
// each gets. Kept side by side so that what the writer writes is what the reader reads back.

#include "convert/conv_data.h"

#include <QString>

#include <span>

struct TAdifReadTag {
    const char *Name;
    ConvFieldCode Code;
};

// The reader's tags in the order they are registered (a name registered twice keeps its first code).
std::span<const TAdifReadTag> AdifReadTags();
// The numbered families: DIPL_1..DIPL_15 (award fields) and SP1..SP15 (special fields).
ConvFieldCode AdifAwardCode(int number);
ConvFieldCode AdifSpecialCode(int number);

// How the writer forms a column's tag and value.
enum class TAdifValueForm : char {
    Plain = 0,
    CountyByDXCC = '1', // CNTY in the enumeration's form (in LoTW mode only for the US entities)
    Text = '2',
    StateByDXCC = '3', // STATE, or REGION for a WAE/CQ region (in LoTW mode STATE only for the US
                       // entities and Canada, else REGION)
    Time = '4',        // hhmm, or hhmmss where the time has seconds
    EndTime = '5',     // as Time
    Date = '6',        // yyyymmdd, a zero date not written
    YesNo = '7',       // Y when the value starts with 1
    Frequency = '8',   // kHz written as MHz
    Complete = '9',    // N when the value starts with 1
    LotwName = 'A',    // the LoTW name in LoTW mode; else a mode as the ADIF enumeration names it
    Call = 'B',        // "*" written as "/"
    SentState = 'C',   // a LoTW or eQSL status word as the format's sent state (Y, Q, I)
};

struct TAdifWriteTag {
    QString Tag; // empty: the column's own name
    TAdifValueForm Form = TAdifValueForm::Plain;
};

// The writer's entry for a log column (any case); false when the column is written under its own name.
bool AdifWriteTagOf(const QString &column, TAdifWriteTag &entry);
// The number of columns the writer maps.
int AdifWriteTagCount();
