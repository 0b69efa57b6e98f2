#pragma once

// A grid model over the six QSOs of SixGridQSOs in a fresh database, shared by the grid's tests.

#include "grid_fixture.h"
#include "platform/grid/grid_model.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tnk::test {

class SixQSOGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGridLog(db, dir.filePath("g.mdb"), SixGridQSOs());
        OpenGridLog(ds, db);
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
    }

    QTemporaryDir dir;
    jet::Connection db;
    dataset::TDataSet ds;
    grid::TGridModel model;
};

} // namespace tnk::test
