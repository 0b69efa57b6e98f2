/*
 * Defines the logging category that filters the data set messages.
 */
#include "platform/dataset/logging.h"

Q_LOGGING_CATEGORY(lcDataSet, "tnk.dataset")
