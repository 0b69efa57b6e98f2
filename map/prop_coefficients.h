#pragma once

// The ionospheric coefficients of the propagation prediction, shipped as one text (the tables as a
// stream of numbers, then the noise grade map and noise level table), and their parse.

#include <QString>
#include <QStringList>

#include <array>

// Indices run from 1 as the text counts them; index 0 of every dimension is unused.
struct TPropTables {
    // critical-frequency table, packed: A[local hour][season][activity level][geomagnetic band]
    int A[25][5][3][5] = {};
    // polar table, packed: P[season][level]
    int P[5][3] = {};
    // latitude scaling table, packed: C3[month][10-degree band][level]
    int C3[13][11][3] = {};
    // M-factor hour table (times 100): D4[local hour][level][anchor]
    int D4[25][3][3] = {};
    // M-factor latitude correction: E5[latitude band][anchor]
    int E5[11][3] = {};
    // decile ratio table: F6[time block][ratio kind][season group]
    int F6[5][4][4] = {};
    // signal deviation, dB: G7[ratio step][column: 1 = 10 %, 2 = 90 %]
    int G7[27][3] = {};
    // ratio breakpoints (ten times frequency/MUF)
    int B8[27] = {};
    // read but not used by the computation
    double T9a[5] = {};
    double T9b[5] = {};
    // mid-month solar declination, tenths of a degree
    int Decl[13] = {};
};

// The noise data: grade map [block 1..3][latitude row 1..18][longitude column 1..24] and
// level table [block][grade 1..11][frequency 1..12] in dB.
struct TNoiseTables {
    int Grade[4][19][25] = {};
    int Level[4][12][13] = {};
};

// The coefficient text as shipped (its first 155 lines are the coefficient stream, the rest the noise).
QStringList PropCoefficientLines();

// Reads the tables from the coefficient lines in stream order: numbers separated by blanks, a table
// may begin in the middle of a line, empty lines are passed over. A word that is no number gives 0.
// Returns the index of the line holding the last number read.
int ParsePropCoefficients(const QStringList &lines, TPropTables &tables);
// Reads the noise map and table from the lines after the coefficient stream (from line 155).
void ParseNoiseTables(const QStringList &lines, TNoiseTables &noise);

// A packed pair: the northern hemisphere's byte (high) and the southern's (low).
int UnpackHigh(int packed);
int UnpackLow(int packed);
