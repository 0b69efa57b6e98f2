/*
 * Defines the logging category for the messages of the statistics code.
 */
#include "stats/logging.h"

Q_LOGGING_CATEGORY(lcStats, "tnk.stats")
