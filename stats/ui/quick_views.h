#pragma once

// The quick-view controller's work on the program-wide statistic check: it loads a spot, a logged QSO
// or a typed call into the check and hands the key of each open quick view (and the quick-information
// window) what the check now holds.

#include <QString>

// A spotted or typed call, with the spot's mode and band (0: none).
void CheckSpot(const QString &call, qint32 modeID, qint32 bandID);
// A logged QSO; nothing happens when there is no QSO of that number.
void LoadQSO(qint32 qsoNr);
// A field of the QSO being entered changed (the check already holds the new value).
void QSOFieldChanged(const QString &field);
// Every quick view, then the quick-information window.
void RefreshAll();
// Every quick view, not the quick-information window.
void RefreshStatQuickViews();
