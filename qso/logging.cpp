/*
 * Defines the tnk.qso category, which Qt's logging rules can filter.
 */
#include "qso/logging.h"

Q_LOGGING_CATEGORY(lcQso, "tnk.qso")
