#pragma once

// The keys a statistic knows (countries, zones, islands, ...) with a readable description and a
// deleted mark, in the order of their source, so that a report can show descriptions beside its keys
// and list the keys never worked as needed.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TZDQ_ADOConnection;

// The key comparison of statistic reports: integer key columns numerically, others as text ignoring
// case; -1, 0 or 1.
int CompareStatKeys(const QString &a, const QString &b, bool integerKeys);

class TStatDescList {
public:
    struct Entry {
        QString key;
        QString text; // description, "@D" appended for a deleted key
    };
    virtual ~TStatDescList() = default;

    // A country list when the key column names DXCC, else the statistic's description table.
    static std::unique_ptr<TStatDescList> MakeStatDescList(const QString &keyColumn);

    // Fills the list from the log (countries from the country database); never reports errors (a
    // missing table leaves it empty or partly filled).
    virtual void LoadList(TZDQ_ADOConnection & /*db*/, const QString & /*descTable*/,
                          const QString & /*keyColumn*/, const QString & /*textColumn*/)
    {
    }

    int Count() const { return int(m_entries.size()); }
    const Entry &At(int index) const { return m_entries.at(size_t(index)); }
    void Add(const QString &key, const QString &description, const QVariant &deletedValue);

    int Cursor = 0;
    bool IntegerKeys = false;
    QString Key() const;
    QString Description() const;
    bool IsDeleted() const;
    int CompareStrings(const QString &a, const QString &b) const
    {
        return CompareStatKeys(a, b, IntegerKeys);
    }

    // "D", "J" or "Y" at the start of the value, in either case.
    static bool DeletedValue(const QVariant &value);

protected:
    std::vector<Entry> m_entries;
};

class TStatDXCCDescList : public TStatDescList {
public:
    void LoadList(TZDQ_ADOConnection &db, const QString &descTable, const QString &keyColumn,
                  const QString &textColumn) override;
};

class TStatDBDescList : public TStatDescList {
public:
    void LoadList(TZDQ_ADOConnection &db, const QString &descTable, const QString &keyColumn,
                  const QString &textColumn) override;
};
