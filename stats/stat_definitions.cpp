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

namespace {

// Stands in the rewritten text for an own-QTH column until its condition is taken out.
const QString &OwnQthMark()
{
    static const QString mark(QChar(1));
    return mark;
}

bool IsAndOr(const QString &token)
{
    return token == QLatin1String("AND") || token == QLatin1String("OR");
}

// Parentheses opened minus closed, outside quoted texts.
int ParenBalance(const QString &text)
{
    int balance = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++balance;
        else if (!quoted && c == u')')
            --balance;
    }
    return balance;
}

// A WHERE condition as a tree: a leaf is one condition, a group the terms of a bracket (or of the
// whole WHERE) with the connectors between them.
struct CondNode {
    QString text; // leaf
    bool ownQth = false;
    std::vector<CondNode> terms;
    QStringList connectors; // connectors[i] stands between terms[i] and terms[i + 1]
    bool group = false;
};

struct CondItem {
    enum Kind { Open, Close, Leaf, Connector } kind;
    QString text;
    bool ownQth = false;
};

// The conditions split at their connectors, the brackets that group them taken apart; false when the
// brackets do not pair up.
bool ConditionItems(const QStringList &tokens, std::vector<CondItem> &items)
{
    std::vector<QStringList> chunks(1);
    QStringList connectors;
    bool between = false;
    for (const QString &token : tokens) {
        if (IsAndOr(token) && !(between && token == QLatin1String("AND"))) {
            chunks.emplace_back();
            connectors << token;
            continue;
        }
        if (token == QLatin1String("AND"))
            between = false;
        else if (token == QLatin1String("BETWEEN"))
            between = true;
        chunks.back() << token;
    }
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            items.push_back({CondItem::Connector, connectors.at(qsizetype(i - 1))});
        QString text = chunks[i].join(u' ').trimmed();
        const int balance = ParenBalance(text);
        for (int n = 0; n < balance; ++n) {
            if (!text.startsWith(u'('))
                return false;
            text = text.mid(1).trimmed();
            items.push_back({CondItem::Open, {}});
        }
        int closes = 0;
        for (; closes < -balance; ++closes) {
            if (!text.endsWith(u')'))
                return false;
            text = text.chopped(1).trimmed();
        }
        if (text.isEmpty())
            return false;
        items.push_back({CondItem::Leaf, text, text.contains(OwnQthMark())});
        for (int n = 0; n < closes; ++n)
            items.push_back({CondItem::Close, {}});
    }
    return true;
}

bool ParseConditions(const std::vector<CondItem> &items, size_t &at, CondNode &node);

bool ParseTerm(const std::vector<CondItem> &items, size_t &at, CondNode &term)
{
    if (at >= items.size())
        return false;
    const CondItem &item = items[at++];
    if (item.kind == CondItem::Leaf) {
        term.text = item.text;
        term.ownQth = item.ownQth;
        return true;
    }
    if (item.kind != CondItem::Open)
        return false;
    term.group = true;
    if (!ParseConditions(items, at, term) || at >= items.size() || items[at].kind != CondItem::Close)
        return false;
    ++at;
    return true;
}

bool ParseConditions(const std::vector<CondItem> &items, size_t &at, CondNode &node)
{
    CondNode first;
    if (!ParseTerm(items, at, first))
        return false;
    node.terms.push_back(std::move(first));
    while (at < items.size() && items[at].kind == CondItem::Connector) {
        node.connectors << items[at++].text;
        CondNode next;
        if (!ParseTerm(items, at, next))
            return false;
        node.terms.push_back(std::move(next));
    }
    return true;
}

// Takes the own-QTH conditions out; true when nothing is left of the node. A term goes with one of
// its connectors: the one in front when that is AND (its own conjunction drops it), else the one
// behind, so that "A AND Q OR B" and "A OR Q AND B" both keep "A OR B".
bool DropOwnQth(CondNode &node)
{
    if (node.terms.empty())
        return node.ownQth;
    for (size_t i = node.terms.size(); i-- > 0;) {
        if (!DropOwnQth(node.terms[i]))
            continue;
        node.terms.erase(node.terms.begin() + qsizetype(i));
        if (node.connectors.isEmpty())
            continue;
        const bool hasFront = i > 0;
        const bool hasBehind = i < size_t(node.connectors.size());
        const bool frontIsOr = hasFront && node.connectors.at(qsizetype(i - 1)) == QLatin1String("OR");
        if (hasFront && (!hasBehind || !frontIsOr))
            node.connectors.removeAt(qsizetype(i - 1));
        else
            node.connectors.removeAt(qsizetype(i));
    }
    return node.terms.empty();
}

QString ConditionText(const CondNode &node)
{
    if (node.terms.empty())
        return node.text;
    QString text;
    for (size_t i = 0; i < node.terms.size(); ++i) {
        if (i > 0)
            text += u' ' + node.connectors.at(qsizetype(i - 1)) + u' ';
        text += ConditionText(node.terms[i]);
    }
    return node.group && node.terms.size() > 1 ? u'(' + text + u')' : text;
}

// The conditions without their own-QTH parts; false when they cannot be read.
bool WithoutOwnQth(const QStringList &tokens, QString &conditions)
{
    std::vector<CondItem> items;
    if (!ConditionItems(tokens, items))
        return false;
    CondNode root;
    size_t at = 0;
    if (!ParseConditions(items, at, root) || at != items.size())
        return false;
    conditions = DropOwnQth(root) ? QString() : ConditionText(root);
    return true;
}

// The field of a field reference: without qualifier and "(", up to the first character that cannot
// be part of a name; rest is what follows it in the token.
QString FieldOfReference(const QString &token, qsizetype open, QString &rest)
{
    QString field = token.mid(open);
    const qsizetype dot = field.indexOf(u'.');
    if (dot >= 0)
        field = field.mid(dot + 1);
    field.remove(u'(');
    qsizetype end = 0;
    while (end < field.size() && (field.at(end).isLetterOrNumber() || field.at(end) == u'_'))
        ++end;
    rest = field.mid(end);
    return field.left(end);
}

} // namespace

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
    bool qthBetween = false; // the own-QTH condition is a BETWEEN whose AND is still to come
    bool hasOwnQth = false;
    qsizetype whereAt = -1;  // index of the WHERE in out
    qsizetype whereEnd = -1; // index of the first token after the conditions
    QString simpleField, operatorText;
    int operatorCode = 0;
    QStringList values;
    QStringList out; // rewritten tokens, each with its comma

    const auto put = [&out](const QString &token, bool comma) { out.append(comma ? token + u',' : token); };
    const auto kill = [&capture] {
        if (capture != Capture::Off)
            capture = Capture::Dead;
    };
    // One token of the condition as the SimpleCheck capture reads it.
    const auto feed = [&](const QString &t) {
        if (state != State::Where || capture == Capture::Off || capture == Capture::Dead)
            return;
        if (IsConnector(t)) {
            kill();
            return;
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
                whereAt = out.size() - 1;
                continue;
            }
            if (whereAt >= 0 && whereEnd < 0 &&
                (t == QLatin1String("ORDER") || t == QLatin1String("GROUP") ||
                 t == QLatin1String("HAVING"))) {
                // The conditions end here; what follows is no part of a SimpleCheck.
                whereEnd = out.size();
                state = State::Select;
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
            // The rest of the own-QTH condition: it goes with its column below; the connector that
            // ends it is no part of any SimpleCheck.
            put(token.quoted ? u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'' : t,
                token.commaAfter);
            if (!token.quoted && t == QLatin1String("BETWEEN"))
                qthBetween = true;
            else if (!token.quoted && IsAndOr(t)) {
                if (qthBetween && t == QLatin1String("AND"))
                    qthBetween = false;
                else
                    state = State::Where;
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
            QString rest;
            const QString field = FieldOfReference(t, open, rest);
            if (field.contains(QLatin1String("QTHID"))) {
                // The statistic's own-QTH choice decides an own-QTH condition: it leaves the check.
                if (state == State::Where && stripJoins) {
                    put(t.left(open) + OwnQthMark() + rest, token.commaAfter);
                    hasOwnQth = true;
                    qthBetween = false;
                    state = State::QthId;
                } else {
                    put(t.left(open) + QStringLiteral("STCHECK.L_CONDID") + rest, token.commaAfter);
                }
                continue;
            }
            if (!AcceptedCheckFields().contains(field))
                return {};
            put(t.left(open) + QStringLiteral("STCHECK.") + field + rest, token.commaAfter);
            if (state == State::Where) {
                // The checker holds no value of the date: a date condition runs on its row.
                if (capture == Capture::Field && field != QLatin1String("L_DATE")) {
                    simpleField = field;
                    capture = Capture::Operator;
                    if (!rest.isEmpty())
                        feed(rest);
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
        feed(t);
    }

    if (hasOwnQth) {
        if (out.at(whereAt) != QLatin1String("WHERE"))
            return {};
        const qsizetype end = whereEnd < 0 ? out.size() : whereEnd;
        QString conditions;
        if (!WithoutOwnQth(out.mid(whereAt + 1, end - whereAt - 1), conditions))
            return {};
        const QStringList tail = out.mid(end);
        out = out.mid(0, whereAt);
        if (!conditions.isEmpty())
            out << QStringLiteral("WHERE") << conditions;
        out << tail;
    }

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
