#pragma once

#include <QLoggingCategory>

// The logging category of the DX cluster and spots ("tnk.cluster").
Q_DECLARE_LOGGING_CATEGORY(lcCluster)
