/*
 * Defines the logging category lcMap, whose messages carry the name tnk.map.
 */
#include "map/map_logging.h"

Q_LOGGING_CATEGORY(lcMap, "tnk.map")
