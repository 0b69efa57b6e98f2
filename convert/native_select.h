#pragma once

#include "core/db/data_module.h"
#include "platform/jet/connection.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <sqlite3.h>

// A SELECT of our own on the log's SQLite handle, prepared once and kept for the run: the import's
// reads per record skip the column description the Jet layer builds for every query it opens. The
// texts are SQLite's; text columns compare without case through their declared collation.
class TNativeSelect {
public:
    explicit TNativeSelect(const QString &sql) : m_sql(sql.toUtf8()) {}
    ~TNativeSelect() { Reset(); }
    TNativeSelect(const TNativeSelect &) = delete;
    TNativeSelect &operator=(const TNativeSelect &) = delete;

    void Reset()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db = nullptr;
    }
    // Binds the values in order (null, double, text, else an integer) and calls row() for each row
    // until it returns false.
    void Run(std::initializer_list<QVariant> values, const std::function<bool(sqlite3_stmt *)> &row)
    {
        sqlite3 *db = MainConnection().Jet().handle();
        if (db != m_db) {
            Reset();
            if (sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK)
                Fail(db);
            m_db = db;
        }
        sqlite3_reset(m_stmt); // a row callback that threw left it on a row
        int index = 0;
        for (const QVariant &v : values) {
            ++index;
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            }
            if (rc != SQLITE_OK)
                Fail(db);
        }
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            if (!row(m_stmt)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (rc != SQLITE_DONE)
            Fail(db);
    }
    static QVariant Value(sqlite3_stmt *stmt, int column)
    {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                  sqlite3_column_bytes(stmt, column)));
        default:
            return QVariant();
        }
    }
    // The current row's columns in their order.
    template <size_t N> void ReadRow(std::array<QVariant, N> &values) const
    {
        const int count = std::min(int(N), sqlite3_column_count(m_stmt));
        for (int c = 0; c < count; ++c)
            values[size_t(c)] = Value(m_stmt, c);
    }

private:
    [[noreturn]] void Fail(sqlite3 *db) const
    {
        throw tnk::jet::DbError(QString::fromUtf8(sqlite3_errmsg(db)), QString::fromUtf8(m_sql),
                                sqlite3_extended_errcode(db));
    }

    QByteArray m_sql;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
