/*
 * Defines the log category that the country code writes its warnings to.
 */
#include "country/logging.h"

Q_LOGGING_CATEGORY(lcCountry, "tnk.country")
