#include "stats/stat_definitions.h"

#include "stats/stat_conflicts.h"

#include "core/base/program_environment.h"
#include "core/db/data_module.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Fields a check SQL may name to be decided on a single QSO.
const QStringList &AcceptedCheckFields()
{
    static const QStringList names = [] {
        QStringList all =
            QStringLiteral("L_CALL,L_BANDID,L_DATE,L_QRG,L_MODEID,L_DISTANZ,L_AZIMUTH,L_MYQTHID,"
                           "P_REGION,P_CONTINENT,P_DXCC,P_WPX,P_WAE,P_WAZ,P_ITU,P_LATITUDE,"
                           "P_LONGITUDE,P_QTHLOCATOR,P_SUB_REGION,P_IOTA,L_SPEZ,L_SAT_MODE,L_SAT_NAME")
                .split(u',');
        for (int n = 1; n <= 15; ++n)
            all << QStringLiteral("P_DIPL_%1").arg(n) << QStringLiteral("C_SP%1").arg(n);
        return all;
    }();
    return names;
}

struct Operator {
    const char *text;
    int code;
};
// Tested in this order: the first one the operator token contains wins.
constexpr Operator kOperators[] = {{"IN", 1}, {"LIKE", 2}, {"<=", 3}, {">=", 4},
                                   {"<>", 5}, {"=", 6},    {"<", 7},  {">", 8}};

struct Token {
    QString text;
    bool quoted = false; // was a double-quoted part
    bool commaAfter = false;
};

std::vector<Token> Tokenize(const QString &text)
{
    std::vector<Token> tokens;
    Token current;
    bool inQuotes = false;
    const auto finish = [&](bool comma) {
        if (current.text.isEmpty() && !current.quoted) {
            // An empty token keeps its comma with the one before it.
            if (comma && !tokens.empty())
                tokens.back().commaAfter = true;
        } else {
            current.commaAfter = comma;
            tokens.push_back(current);
        }
        current = Token();
    };
    for (const QChar c : text) {
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            else
                current.text += c;
        } else if (c == u'"') {
            inQuotes = true;
            current.quoted = true;
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            // Line breaks separate words as blanks do: the editor stores multi-line texts.
            finish(false);
        } else if (c == u',') {
            finish(true);
        } else {
            current.text += c;
        }
    }
    finish(false);
    return tokens;
}

// A value of an operator token or of the token after it: leading blanks, quotes, commas and "(" are
// skipped, it ends at a quote, ")" or ",".
QString CaptureValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && QStringLiteral(" \"',(").contains(text.at(i)))
        ++i;
    qsizetype end = i;
    while (end < text.size() && !QStringLiteral("\"'),").contains(text.at(end)))
        ++end;
    return text.mid(i, end - i);
}

bool IsConnector(const QString &token)
{
    return token == QLatin1String("AND") || token == QLatin1String("OR") ||
           token.contains(QLatin1String(" AND ")) || token.contains(QLatin1String(" OR "));
}

} // namespace

const QStringList &STCheckFieldNames()
{
    static const QStringList names = [] {
        QStringList all =
            QStringLiteral("L_CALL,L_DATE,L_BANDID,L_QRG,L_MODEID,L_DISTANZ,L_AZIMUTH,L_CONDID,"
                           "P_REGION,P_CONTINENT,P_DXCC,P_WPX,P_WAE,P_WAZ,P_ITU,P_LATITUDE,"
                           "P_LONGITUDE,P_QTHLOCATOR,P_SUB_REGION,P_IOTA,L_SPEZ,L_SAT_MODE,L_SAT_NAME")
                .split(u',');
        for (int n = 1; n <= 15; ++n)
            all << QStringLiteral("P_DIPL_%1").arg(n) << QStringLiteral("C_SP%1").arg(n);
        return all;
    }();
    return names;
}

bool IsPlainSqlName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return plain.match(name).hasMatch();
}

TCheckSQLForms RewriteCheckSQL(const QString &checkSQL, bool stripJoins)
{
    const QString text = checkSQL.toUpper();
    const qsizetype select = text.indexOf(QLatin1String("SELECT "));
    if (select < 0)
        return {};

    enum class State { Select, From, Join, Where, QthId };
    enum class Capture { Off, Field, Operator, FirstValue, MoreValues, Done, Dead };
    State state = State::Select;
    Capture capture = Capture::Off;
    bool firstFromToken = false;
    // While an own-QTH condition is dropped: the connector taken from in front of it and the
    // parentheses its tokens opened (positive) or closed (negative).
    QString qthConnector;
    int qthDepth = 0;
    QString simpleField, operatorText;
    int operatorCode = 0;
    QStringList values;
    QStringList out; // rewritten tokens, each with its comma

    const auto put = [&out](const QString &token, bool comma) { out.append(comma ? token + u',' : token); };
    const auto kill = [&capture] {
        if (capture != Capture::Off)
            capture = Capture::Dead;
    };

    for (const Token &token : Tokenize(text.mid(select + 6))) {
        const QString &t = token.text;
        if (!token.quoted) {
            if (t.contains(QLatin1String("FROM"))) {
                state = State::From;
                firstFromToken = true;
                put(t, token.commaAfter);
                continue;
            }
            if (t.contains(QLatin1String("INNER")) || t.contains(QLatin1String("OUTER"))) {
                state = State::Join;
                if (!stripJoins)
                    put(t, token.commaAfter);
                continue;
            }
            if (t.contains(QLatin1String("WHERE"))) {
                state = State::Where;
                capture = Capture::Field;
                put(t, token.commaAfter);
                continue;
            }
        }
        switch (state) {
        case State::From:
            if (firstFromToken)
                put(QStringLiteral("STCHECK"), token.commaAfter);
            firstFromToken = false;
            continue;
        case State::Join:
            if (!stripJoins)
                put(t, token.commaAfter);
            continue;
        case State::QthId:
            if (!stripJoins) {
                put(t, token.commaAfter);
            } else {
                qthDepth += t.count(u'(') - t.count(u')');
            }
            if (t.contains(QLatin1String("AND")) || t.contains(QLatin1String("OR"))) {
                state = State::Where;
                // Conditions on both sides join again: by the connector in front when the dropped
                // condition sat inside their group, by the one behind when it closed the group.
                if (qthDepth < 0) {
                    for (; qthDepth < 0; ++qthDepth)
                        put(QStringLiteral(")"), false);
                    put(t.contains(QLatin1String("AND")) ? QStringLiteral("AND") : QStringLiteral("OR"),
                        false);
                } else if (!qthConnector.isEmpty()) {
                    put(qthConnector, false);
                }
                qthConnector.clear();
                for (; qthDepth > 0; --qthDepth)
                    put(QStringLiteral("("), false);
            }
            continue;
        case State::Select:
        case State::Where:
            break;
        }

        // A quoted text is a value, never a field.
        const bool isValue = token.quoted || t.startsWith(u'\'');
        if (!isValue && t.indexOf(u'_') >= 1) {
            qsizetype open = 0;
            while (open < t.size() && t.at(open) == u'(')
                ++open;
            QString field = t.mid(open);
            const qsizetype dot = field.indexOf(u'.');
            if (dot >= 0)
                field = field.mid(dot + 1);
            field.remove(u'(');
            if (field.contains(QLatin1String("QTHID"))) {
                // The own-QTH condition leaves the check with its connector: the statistic's own-QTH
                // choice decides it. A connector in front of it goes too when it ends the text.
                if (stripJoins) {
                    qthConnector.clear();
                    if (!out.isEmpty() &&
                        (out.last() == QLatin1String("AND") || out.last() == QLatin1String("OR")))
                        qthConnector = out.takeLast();
                    qthDepth = static_cast<int>(t.count(u'(') - t.count(u')'));
                } else {
                    put(t, token.commaAfter);
                }
                state = State::QthId;
                continue;
            }
            if (!AcceptedCheckFields().contains(field))
                return {};
            put(t.left(open) + QStringLiteral("STCHECK.") + field, token.commaAfter);
            if (state == State::Where) {
                if (capture == Capture::Field) {
                    simpleField = field;
                    capture = Capture::Operator;
                } else {
                    kill();
                }
            }
            continue;
        }

        if (token.quoted)
            put(u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'', token.commaAfter);
        else
            put(t, token.commaAfter);
        if (state != State::Where || capture == Capture::Off || capture == Capture::Dead)
            continue;
        if (IsConnector(t)) {
            kill();
            continue;
        }
        switch (capture) {
        case Capture::Operator: {
            const Operator *found = nullptr;
            qsizetype at = -1;
            for (const Operator &op : kOperators) {
                at = t.indexOf(QLatin1String(op.text));
                if (at >= 0) {
                    found = &op;
                    break;
                }
            }
            if (!found) {
                kill();
                break;
            }
            operatorText = QLatin1String(found->text);
            operatorCode = found->code;
            const QString value = CaptureValue(t.mid(at + operatorText.size()));
            if (value.isEmpty()) {
                capture = Capture::FirstValue;
            } else {
                values << value;
                capture = operatorCode == 1 ? Capture::MoreValues : Capture::Done;
            }
            break;
        }
        case Capture::FirstValue:
            values << CaptureValue(t);
            capture = operatorCode == 1 ? Capture::MoreValues : Capture::Done;
            break;
        case Capture::MoreValues:
            if (const QString value = CaptureValue(t); !value.isEmpty())
                values << value;
            break;
        default:
            break;
        }
    }

    for (; qthDepth < 0; ++qthDepth)
        put(QStringLiteral(")"), false);

    TCheckSQLForms forms;
    forms.STCheckSQL = QStringLiteral("SELECT");
    for (const QString &part : out)
        forms.STCheckSQL += u' ' + part;
    const bool captured = (capture == Capture::MoreValues || capture == Capture::Done) && !values.isEmpty();
    // The SimpleCheck separates its parts by ";": a value holding one cannot be told apart.
    bool clean = true;
    for (const QString &value : values)
        clean = clean && !value.contains(u';');
    if (captured && clean)
        forms.SimpleCheck = simpleField + u';' + operatorText + u';' + QString::number(operatorCode) + u';' +
                            values.join(u';') + u';';
    return forms;
}

// ---------------------------------------------------------------------------

TSTCheckStatList::TSTCheckStatList() = default;
TSTCheckStatList::~TSTCheckStatList() = default;

namespace {

// Every name a statement may be built from must be a plain name, and the key field a column of its
// table: definitions travel in exchange files.
bool NamesAreSafe(const TStatisticRecord &r, tnk::jet::Connection &db)
{
    for (const QString *name :
         {&r.FIELD, &r.DBTABLE, &r.STATTABLE, &r.DESCTABLE, &r.DESCKEY, &r.DESCFIELD, &r.DESCCALL})
        if (!name->isEmpty() && !IsPlainSqlName(*name))
            return false;
    if (r.STATTYPE == u'V')
        return IsPlainSqlName(r.STATTABLE);
    return db.tableOrViewExists(r.DBTABLE) && db.columnExists(r.DBTABLE, r.FIELD);
}

} // namespace

void TSTCheckStatList::Reload(TZDQ_ADOConnection &connection)
{
    static int loads = 0;
    m_generation = ++loads;
    m_records.clear();
    const QSet<qint32> inactive = ReadInactiveStatistics();
    for (const char *sql :
         {"Select * From STD_Stat   order by NAME", "Select * From Priv_Stat   order by NAME"}) {
        tnk::jet::Query query = connection.OpenQuery(QLatin1String(sql));
        while (query.next()) {
            auto r = std::make_unique<TStatisticRecord>();
            const auto text = [&query](const char *column) {
                return query.value(QLatin1String(column)).toString();
            };
            const auto number = [&query](const char *column) {
                return query.value(QLatin1String(column)).toInt();
            };
            r->NAME = text("Name");
            r->PROMPT = text("Prompt");
            r->DBTABLE = text("DBTable").trimmed();
            r->DESCDB = text("DescDB");
            r->DESCTABLE = text("DescTable").trimmed();
            r->DESCFIELD = text("DescField").trimmed();
            r->DESCKEY = text("DescKey").trimmed();
            r->FIELD = text("FIELD").trimmed();
            r->STATTABLE = text("STATTable").trimmed();
            r->Description = text("Description");
            r->DESCCALL = text("DESCCALL").trimmed();
            const QString type = text("STATType");
            r->STATTYPE = type.isEmpty() ? QChar(0) : type.at(0).toUpper();
            r->STATID = number("STATID");
            r->STATSTATUS = number("STATSTATUS");
            r->KEYSTART = number("KeyStart");
            r->KEYLENGTH = number("KeyLength");
            r->LoTW = number("LOTW") == 1;
            r->eQSL = number("eQSL") == 1;
            const TCheckSQLForms forms = RewriteCheckSQL(text("CheckSQL"), true);
            r->SimpleCheck = forms.SimpleCheck;
            r->CheckSQL = forms.STCheckSQL;
            r->Active = !inactive.contains(r->STATID);
            r->Refused = !NamesAreSafe(*r, connection.Jet());
            m_records.push_back(std::move(r));
        }
    }
}

int TSTCheckStatList::IndexOfID(qint32 statID) const
{
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->STATID == statID)
            return int(i);
    return -1;
}

int TSTCheckStatList::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->NAME.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

namespace {
std::unique_ptr<TSTCheckStatList> &ListHolder()
{
    static std::unique_ptr<TSTCheckStatList> list;
    return list;
}
} // namespace

TSTCheckStatList &GetSTCheckStatList(TZDQ_ADOConnection &db)
{
    std::unique_ptr<TSTCheckStatList> &list = ListHolder();
    if (!list) {
        auto fresh = std::make_unique<TSTCheckStatList>();
        fresh->Reload(db);
        list = std::move(fresh);
    }
    return *list;
}

bool STCheckStatListExists()
{
    return ListHolder() != nullptr;
}

void FreeSTCheckStatList()
{
    ListHolder().reset();
}

void ReloadSTCheckStatList(TZDQ_ADOConnection &db)
{
    if (STCheckStatListExists())
        ListHolder()->Reload(db);
    else
        GetSTCheckStatList(db);
}
