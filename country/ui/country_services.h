#pragma once

#include <QString>

// The filled country database the program delivers into its folder.
inline const QString DeliveredCountryDBName = QStringLiteral("VORAVI.VOZ");

// Registers what the core's start-up and windows call in country resolution (opening the country
// database, its language, band and mode lists). Called once by the program before it starts.
void RegisterCountryServices();
