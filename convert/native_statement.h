#pragma once

#include "platform/jet/connection.h"
#include "platform/jet/jet_functions.h"
#include "platform/jet/translator.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <sqlite3.h>
#include <vector>

// A statement of our own on the log's SQLite handle, prepared once and kept for the run: the import's
// reads and writes per record skip the Jet layer's statement cache (a look-up by the whole text), its
// QVariant binding and the column description it builds for every query it opens.
//
// A native text is SQLite's; text columns compare without case through their declared collation. A
// Jet text is translated once, when prepared: its "?" values keep the Jet conversion of the column
// they are written into (a text too long, a number that does not fit are refused as Jet refuses them).
// Its named values (":v1") written into typed columns are converted here as they are bound, the same
// way, without a call into the statement for each value.
class TNativeStatement {
public:
    enum TDialect { Native, Jet };
    // On the handle the connection has when the statement first runs (and again after a reopen).
    TNativeStatement(tnk::jet::Connection &jet, const QString &sql, TDialect dialect = Native)
        : m_jet(jet), m_text(sql), m_dialect(dialect)
    {
    }
    ~TNativeStatement() { Reset(); }
    TNativeStatement(const TNativeStatement &) = delete;
    TNativeStatement &operator=(const TNativeStatement &) = delete;

    void Reset()
    {
        m_started = false;
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db = nullptr;
    }

    // ---- binding by position (1-based), then Exec or Run -------------------------------------------
    void BindNull(int index)
    {
        sqlite3_stmt *stmt = Statement();
        const tnk::jet::ParameterTarget *target = Target(index);
        if (target && target->type == tnk::jet::JetType::YesNo)
            return BindConverted(index, QVariant(), *target);
        Check(sqlite3_bind_null(stmt, index));
    }
    void BindInt(int index, qint64 value)
    {
        sqlite3_stmt *stmt = Statement();
        if (const tnk::jet::ParameterTarget *target = Target(index); target && !IntStands(*target, value))
            return BindConverted(index, QVariant(qlonglong(value)), *target);
        Check(sqlite3_bind_int64(stmt, index, value));
    }
    void BindDouble(int index, double value)
    {
        sqlite3_stmt *stmt = Statement();
        if (const tnk::jet::ParameterTarget *target = Target(index); target && !DoubleStands(*target))
            return BindConverted(index, QVariant(value), *target);
        Check(sqlite3_bind_double(stmt, index, value));
    }
    // An empty text is bound as an empty text, as the Jet layer binds it. The buffers of one execution
    // serve the next: an ASCII text is copied into them without an allocation.
    void BindText(int index, const QString &value)
    {
        sqlite3_stmt *stmt = Statement();
        if (m_textCount == m_texts.size())
            m_texts.emplace_back();
        QByteArray &text = m_texts[m_textCount++];
        const qsizetype size = value.size();
        const char16_t *unit = reinterpret_cast<const char16_t *>(value.constData());
        qsizetype ascii = 0;
        while (ascii < size && unit[ascii] < 0x80)
            ++ascii;
        if (ascii == size) {
            text.resize(size);
            char *out = text.data();
            for (qsizetype i = 0; i < size; ++i)
                out[i] = char(unit[i]);
        } else {
            text = value.toUtf8();
        }
        if (const tnk::jet::ParameterTarget *target = Target(index);
            target && !TextStands(*target, text.size()))
            return BindConverted(index, QVariant(QString::fromUtf8(text)), *target);
        Check(sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_STATIC));
    }
    void BindTextOrNull(int index, const QString &value)
    {
        if (value.isEmpty())
            BindNull(index);
        else
            BindText(index, value);
    }
    void BindDateOrNull(int index, double date)
    {
        if (date > 0)
            BindDouble(index, date);
        else
            BindNull(index);
    }
    // Null, double, text, else an integer. The usual types are read in place, without a conversion.
    void Bind(int index, const QVariant &v)
    {
        if (v.isNull())
            return BindNull(index);
        switch (v.metaType().id()) {
        case QMetaType::Double:
            return BindDouble(index, *static_cast<const double *>(v.constData()));
        case QMetaType::QString:
            return BindText(index, *static_cast<const QString *>(v.constData()));
        case QMetaType::LongLong:
            return BindInt(index, *static_cast<const qlonglong *>(v.constData()));
        case QMetaType::Int:
            return BindInt(index, *static_cast<const int *>(v.constData()));
        default:
            BindInt(index, v.toLongLong());
        }
    }

    // Runs a statement that returns no rows with the values bound.
    void Exec()
    {
        sqlite3_stmt *stmt = Statement();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        Finish(rc);
    }

    // Binds the values in order and calls row() for each row until it returns false.
    void Run(std::initializer_list<QVariant> values, const std::function<bool(sqlite3_stmt *)> &row)
    {
        m_started = false; // a row callback that threw left it started
        sqlite3_stmt *stmt = Statement();
        sqlite3_reset(stmt); // a row callback that threw left it on a row
        int index = 0;
        for (const QVariant &v : values)
            Bind(++index, v);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!row(stmt)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        Finish(rc);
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
    // The current row's columns in their order, each text through `text` (which may give a copy it
    // shares with other rows).
    template <typename Values, typename Text> void ReadRow(Values &values, Text &&text) const
    {
        const int count = std::min(int(values.size()), sqlite3_column_count(m_stmt));
        for (int c = 0; c < count; ++c) {
            if (sqlite3_column_type(m_stmt, c) == SQLITE_TEXT)
                values.Set(c, QVariant(text(QString::fromUtf8(
                                  reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)),
                                  sqlite3_column_bytes(m_stmt, c)))));
            else
                values.Set(c, Value(m_stmt, c));
        }
    }

private:
    // The statement of this execution: the handle is asked for once, by its first binding.
    sqlite3_stmt *Statement()
    {
        if (!m_started) {
            Prepared();
            m_started = true;
            m_textCount = 0;
        }
        return m_stmt;
    }
    // The statement on the log's current handle, prepared when the handle is new.
    sqlite3_stmt *Prepared()
    {
        sqlite3 *db = m_jet.handle();
        if (db == m_db && m_stmt)
            return m_stmt;
        Reset();
        if (!db)
            throw tnk::jet::DbError(QStringLiteral("The log is not open"), m_text, SQLITE_MISUSE);
        // Translated again for every handle: another file may type its columns differently.
        m_targets.clear();
        tnk::jet::Translation translation;
        if (m_dialect == Jet) {
            translation = m_jet.translation(m_text);
            if (translation.kind != tnk::jet::StatementKind::Plain)
                translation.sql = m_jet.translate(m_text);
        }
        m_sql = (m_dialect == Jet ? translation.sql : m_text).toUtf8();
        if (sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            m_stmt = nullptr;
            Fail(db);
        }
        for (auto it = translation.parameterTargets.constBegin();
             it != translation.parameterTargets.constEnd(); ++it) {
            const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
            const int index = sqlite3_bind_parameter_index(m_stmt, name.constData());
            if (index <= 0)
                continue;
            if (size_t(index) >= m_targets.size())
                m_targets.resize(size_t(index) + 1);
            m_targets[size_t(index)] = it.value();
        }
        m_db = db;
        return m_stmt;
    }
    // A value for a typed column stands as it is where the column's conversion would keep it.
    const tnk::jet::ParameterTarget *Target(int index) const
    {
        return size_t(index) < m_targets.size() && m_targets[size_t(index)].type != tnk::jet::JetType::Unknown
                   ? &m_targets[size_t(index)]
                   : nullptr;
    }
    static bool IntStands(const tnk::jet::ParameterTarget &target, qint64 i)
    {
        using tnk::jet::JetType;
        switch (target.type) {
        case JetType::Text:
            return false;
        case JetType::Byte:
            return i >= 0 && i <= 255;
        case JetType::SmallInt:
            return i >= -32768 && i <= 32767;
        case JetType::Integer:
        case JetType::Counter:
            return i >= -2147483648LL && i <= 2147483647LL;
        case JetType::YesNo:
            return i == 0 || i == -1;
        default:
            return true;
        }
    }
    static bool DoubleStands(const tnk::jet::ParameterTarget &target)
    {
        using tnk::jet::JetType;
        switch (target.type) {
        case JetType::Text:
        case JetType::Byte:
        case JetType::SmallInt:
        case JetType::Integer:
        case JetType::Counter:
        case JetType::YesNo:
            return false;
        default:
            return true;
        }
    }
    static bool TextStands(const tnk::jet::ParameterTarget &target, qsizetype bytes)
    {
        using tnk::jet::JetType;
        switch (target.type) {
        case JetType::Text:
            return bytes <= target.length;
        case JetType::Byte:
        case JetType::SmallInt:
        case JetType::Integer:
        case JetType::Counter:
        case JetType::DateTime:
        case JetType::Single:
        case JetType::Double:
        case JetType::Numeric:
        case JetType::YesNo:
            return false;
        default:
            return true;
        }
    }
    // The value as the column's conversion gives it; a refusal reads as the statement's own error.
    void BindConverted(int index, const QVariant &given, const tnk::jet::ParameterTarget &target)
    {
        QVariant out;
        try {
            out = tnk::jet::jetStoreValue(given, target.type, target.length, target.column);
        } catch (const tnk::jet::DbError &e) {
            m_started = false;
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            throw tnk::jet::DbError(e.message(), m_text, SQLITE_ERROR);
        }
        int rc;
        switch (out.typeId()) {
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, index, out.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, out.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray text = out.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            rc = out.isNull() ? sqlite3_bind_null(m_stmt, index) : BindGiven(index, given);
        }
        Check(rc);
    }
    int BindGiven(int index, const QVariant &given)
    {
        switch (given.typeId()) {
        case QMetaType::LongLong:
            return sqlite3_bind_int64(m_stmt, index, given.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(m_stmt, index, given.toDouble());
        case QMetaType::QString: {
            const QByteArray text = given.toString().toUtf8();
            return sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        default:
            return sqlite3_bind_null(m_stmt, index);
        }
    }
    void Check(int rc)
    {
        if (rc != SQLITE_OK) {
            m_started = false;
            Fail(m_db);
        }
    }
    void Finish(int rc)
    {
        m_started = false;
        // The message is read before the reset, which may set another.
        const bool failed = rc != SQLITE_DONE;
        if (failed) {
            const tnk::jet::DbError error = Error(m_db);
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            throw error;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    tnk::jet::DbError Error(sqlite3 *db) const
    {
        return tnk::jet::DbError(QString::fromUtf8(sqlite3_errmsg(db)), m_text, sqlite3_extended_errcode(db));
    }
    [[noreturn]] void Fail(sqlite3 *db) const { throw Error(db); }

    tnk::jet::Connection &m_jet;
    QString m_text;
    TDialect m_dialect;
    QByteArray m_sql;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_started = false;
    std::vector<QByteArray> m_texts;                  // bound without a copy until the statement ran
    size_t m_textCount = 0;                           // of m_texts, those bound in this execution
    std::vector<tnk::jet::ParameterTarget> m_targets; // by index: the typed column a value is written into
};
