/*
 * Defines the category object behind lcStation, which station code logs through.
 */
#include "station/logging.h"

Q_LOGGING_CATEGORY(lcStation, "tnk.station")
