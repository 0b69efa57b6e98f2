#include "core/base/exceptions.h"
#include "core/records/record_buffer.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A table in memory with the states the buffer looks at.
class MemoryDataSet : public TRecordBufferDataSet {
public:
    explicit MemoryDataSet(int fields) : fields(fields) {}
    int FieldCount() const override { return fields; }
    bool IsEmpty() const override { return rows.empty(); }
    bool IsEditing() const override { return editing; }
    QVariant FieldValue(int field) const override { return rows.at(current).at(size_t(field)); }
    void SetFieldValue(int field, const QVariant &value) override
    {
        rows.at(current).at(size_t(field)) = value;
    }
    void Insert() override
    {
        rows.emplace_back(size_t(fields), QVariant());
        rows.back().at(0) = QStringLiteral("new"); // a default of the new record
        current = rows.size() - 1;
        editing = true;
    }
    void Cancel() override
    {
        rows.pop_back();
        current = rows.empty() ? 0 : rows.size() - 1;
        editing = false;
    }

    int fields;
    std::vector<std::vector<QVariant>> rows;
    size_t current = 0;
    bool editing = false;
};

QString thrown(TRecordBuffer &buffer)
{
    try {
        buffer.InsertFromBuffer();
    } catch (const TNKException &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(RecordBuffer, CopiesValuesAndLeavesNullFieldsAtTheirDefault)
{
    MemoryDataSet ds(5);
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 30));
    ds.rows.push_back({QStringLiteral("DL1ABC"), 14025.5, when, QVariant(), 599});
    ds.rows.push_back({QVariant(), 7010.0, when, QStringLiteral("memo"), 579});
    ds.current = 0;
    TRecordBuffer buffer;
    buffer.SetDataSet(&ds);
    ds.rows[0][1] = 1.0; // later changes of the source do not reach the copy

    buffer.InsertFromBuffer();
    ASSERT_EQ(ds.rows.size(), 3u);
    const auto &added = ds.rows.back();
    EXPECT_EQ(added[0], QVariant(QStringLiteral("DL1ABC")));
    EXPECT_EQ(added[1], QVariant(14025.5));
    EXPECT_EQ(added[2], QVariant(when));
    EXPECT_TRUE(added[3].isNull()); // the null memo stays empty
    EXPECT_EQ(added[4], QVariant(599));

    // a null field keeps the new record's own value
    ds.editing = false;
    ds.current = 1;
    buffer.SetDataSet(&ds);
    buffer.InsertFromBuffer();
    EXPECT_EQ(ds.rows.back()[0], QVariant(QStringLiteral("new")));
    EXPECT_EQ(ds.rows.back()[3], QVariant(QStringLiteral("memo")));
}

TEST(RecordBuffer, Refusals)
{
    TRecordBuffer buffer;
    EXPECT_EQ(thrown(buffer), "Keine Tabelle im Zugriff");

    MemoryDataSet empty(3);
    buffer.SetDataSet(&empty);
    EXPECT_FALSE(buffer.HasData());
    EXPECT_EQ(thrown(buffer), "Keine Daten im Buffer");
    EXPECT_TRUE(empty.rows.empty());

    MemoryDataSet ds(2);
    ds.rows.push_back({1, 2});
    buffer.SetDataSet(&ds);
    ds.editing = true;
    EXPECT_EQ(thrown(buffer), QString::fromUtf8("Tabelle darf weder im Editier- noch Einfügenmodus sein"));
    ds.editing = false;

    // the data set gained a field since the copy
    ds.fields = 3;
    for (auto &row : ds.rows)
        row.resize(3);
    EXPECT_EQ(thrown(buffer), QString::fromUtf8("Buffer ist unvollständig"));
    EXPECT_FALSE(ds.editing);
    EXPECT_EQ(ds.rows.size(), 1u);
}
