#pragma once

// The print entry of a statistic report: the print dialog, then the detail table (a row of status
// characters per key) or the total table on the chosen printer.

class QWidget;
class TStatReportList;
struct TPrintPreset;

// The dialog starts with the preset's page style (the chosen preset of GetPrintStyleDM when none is
// given) and the operator's choice of paper and orientation there wins; the text is printed in the
// window's font colour, the cells in the colours of their status when the statistic view properties
// say so (UseColor). False when the dialog was cancelled or the printer could not start.
bool PrintStatReportList(const TStatReportList &list, bool totals, QWidget *window,
                         const TPrintPreset *preset = nullptr);
