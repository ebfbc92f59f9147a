/*
 * Compiles a filter text into a tree and tests rows against it with SQL's three-valued logic.
 * Parse runs Tokenize, then TParser, a recursive descent parser that looks up field names through
 * the caller's resolver and builds TNode objects. Evaluate walks the tree for one row, reading
 * values by the column indexes found while parsing, so rows must keep the column order the
 * resolver described. Errors in the text raise EDatabaseError while parsing, and a row is accepted
 * only when the result is True.
 */
#include "platform/dataset/FilterExpression.h"

#include <QRegularExpression>

namespace {

// Unknown is the result of comparing with null. It has to stay apart from False inside the tree,
// because NOT would otherwise turn it into True.
enum class TTri { False, True, Unknown };

TTri Not(TTri v)
{
    return v == TTri::Unknown ? v : (v == TTri::True ? TTri::False : TTri::True);
}

// End closes every token list, which lets the parser look at the next token without a bounds
// check.
enum class TTokenKind { End, Name, String, Number, Op, LParen, RParen };

struct TToken
{
    TTokenKind Kind = TTokenKind::End;
    QString Text;
    // Zero-based offset in the text, or -1 - offset for a quoted name. The shift by one keeps the
    // sign usable at the very start: offset 0 becomes -1 and offset 4 becomes -5.
    int Pos = 0;
};

[[noreturn]] void Fail(const QString &what)
{
    throw EDatabaseError(QStringLiteral("Filter expression: %1").arg(what));
}

// A '-' after an operand is not a sign (there is no arithmetic, but keep the error clear).
bool FollowsOperand(const QList<TToken> &tokens)
{
    if (tokens.isEmpty())
        return false;
    const TToken &t = tokens.last();
    if (t.Kind == TTokenKind::String || t.Kind == TTokenKind::Number || t.Kind == TTokenKind::RParen)
        return true;
    if (t.Kind != TTokenKind::Name)
        return false;
    // A quoted name is an operand even when it is spelled like a keyword, as in [and].
    if (t.Pos < 0)
        return true;
    // After these words an operand starts, so a '-' there belongs to a number, as in "x BETWEEN -5
    // AND -1". After other names it does not: "x -5" ends in the error about an unexpected '-'.
    for (const char *keyword : {"AND", "OR", "NOT", "LIKE", "ESCAPE", "BETWEEN", "BINARY"})
        if (t.Text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// Splits the text in one pass. Every branch has to move i forward or fail, or the loop would not
// end. Keywords come out as plain names and are told apart later by the parser.
QList<TToken> Tokenize(const QString &text)
{
    QList<TToken> tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TToken t;
        t.Pos = i;
        if (c == QLatin1Char('\'')) {
            // Quotes inside a string are doubled, as in SQL.
            QString s;
            ++i;
            for (;;) {
                if (i >= n)
                    Fail(QStringLiteral("unterminated string at position %1").arg(t.Pos + 1));
                if (text[i] == QLatin1Char('\'')) {
                    // Two quotes in a row add one to the text and do not end it: 'it''s' gives
                    // it's.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
            t.Kind = TTokenKind::String;
            t.Text = s;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            // The first closing character ends the name; it cannot be doubled as in a string.
            // Anything else is allowed inside, which is how a name with spaces is written: [Order
            // Date].
            const int end = int(text.indexOf(close, i + 1));
            if (end < 0)
                Fail(QStringLiteral("unterminated field name at position %1").arg(t.Pos + 1));
            t.Kind = TTokenKind::Name;
            t.Text = text.mid(i + 1, end - i - 1);
            t.Pos = -1 - t.Pos; // quoted: never a keyword
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text[i + 1].isDigit()) ||
                   (c == QLatin1Char('-') && i + 1 < n &&
                    (text[i + 1].isDigit() || text[i + 1] == QLatin1Char('.')) && !FollowsOperand(tokens))) {
            int j = i + 1;
            // Points are not counted here. "1.2.3" becomes one number token, and ParseOperand then
            // refuses it as a bad number.
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
                    ++k;
                // The exponent is taken only when a digit follows. "2e+3" is one number, while
                // "2e" gives the number 2 and the name e.
                if (k < n && text[k].isDigit()) {
                    j = k;
                    while (j < n && text[j].isDigit())
                        ++j;
                }
            }
            t.Kind = TTokenKind::Number;
            t.Text = text.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            // A point is part of the name, so "Orders.Id" reaches the resolver as one text.
            while (j < n &&
                   (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('.')))
                ++j;
            t.Kind = TTokenKind::Name;
            t.Text = text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('(')) {
            t.Kind = TTokenKind::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.Kind = TTokenKind::RParen;
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') ||
                   c == QLatin1Char('!')) {
            QString op(c);
            if (i + 1 < n) {
                const QChar d = text[i + 1];
                // Joins the two-character operators <>, <=, >= and !=. Without this "<=" would
                // split into "<" and "=".
                if ((c == QLatin1Char('<') && (d == QLatin1Char('>') || d == QLatin1Char('='))) ||
                    ((c == QLatin1Char('>') || c == QLatin1Char('!')) && d == QLatin1Char('=')))
                    op += d;
            }
            if (op == QLatin1String("!"))
                Fail(QStringLiteral("unexpected '!' at position %1").arg(i + 1));
            i += int(op.size());
            t.Kind = TTokenKind::Op;
            // Both spellings of "not equal" become "<>", so Eval needs to know only one.
            t.Text = op == QLatin1String("!=") ? QStringLiteral("<>") : op;
        } else {
            Fail(QStringLiteral("unexpected '%1' at position %2").arg(c).arg(i + 1));
        }
        tokens.append(t);
    }
    // Its offset is the length of the text, so an error about something missing at the end points
    // just past the last character.
    tokens.append(TToken{TTokenKind::End, QString(), int(text.size())});
    return tokens;
}

bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftMemo;
}

// Bool counts as a number, so a boolean column can be compared with 1 or 0.
bool IsNumericVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// -1, 0, 1; both values are non-null.
int CompareValues(const QVariant &a, TFieldType ta, const QVariant &b, TFieldType tb, bool aCaseSensitive)
{
    // A BCD value is stored as text, so only its field type shows that it must compare as a
    // number: "10.0" equals "10" and is greater than "9".
    const bool aNum = IsNumericVariant(a) || ta == ftBCD;
    const bool bNum = IsNumericVariant(b) || tb == ftBCD;
    if (aNum && bNum) {
        const int ia = a.typeId(), ib = b.typeId();
        const bool aInt = ia == QMetaType::Int || ia == QMetaType::LongLong || ia == QMetaType::Bool;
        const bool bInt = ib == QMetaType::Int || ib == QMetaType::LongLong || ib == QMetaType::Bool;
        // Integers stay in qint64 because a double is exact only up to 2^53: 9007199254740993 and
        // 9007199254740992 would come out equal. Other mixes, BCD and unsigned values among them,
        // compare as doubles.
        if (aInt && bInt) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    // When a date meets a date and time, the date stands for the start of its day: 2024-05-01
    // equals 2024-05-01 00:00 and is less than 2024-05-01 08:00.
    if ((a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) &&
        (b.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDate)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // All other pairs compare by their text form, such as a text field with a number. The
    // comparison goes by character codes and not by the locale's sorting.
    const int c = QString::compare(VariantToFieldText(a, ta), VariantToFieldText(b, tb),
                                   aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// aEscape (when not null) makes the character after it stand for itself.
QRegularExpression LikeRegex(const QString &pattern, QChar aEscape, bool aCaseSensitive)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    // The anchors make the pattern cover the whole text, as LIKE requires. 'A_%' becomes
    // \A(?:A..*)\z, which matches "AB" but neither "A" nor "xAB".
    rx += QLatin1String("\\A(?:");
    // Literal runs are escaped whole, so a character outside the basic plane (an emoji) keeps both
    // of its halves together; "_" stands for one character, whatever its size.
    QString literal;
    const auto flush = [&] {
        rx += QRegularExpression::escape(literal);
        literal.clear();
    };
    bool escaped = false;
    for (const QChar c : pattern) {
        // The escaped state is tested before the wildcards, so with ESCAPE '!' the pattern '50!%'
        // matches the text "50%" alone, and '!!' stands for one '!'.
        if (escaped) {
            literal += c;
            escaped = c.isHighSurrogate(); // the low half follows
        } else if (!aEscape.isNull() && c == aEscape)
            escaped = true;
        else if (c == QLatin1Char('%')) {
            flush();
            rx += QLatin1String(".*");
        } else if (c == QLatin1Char('_')) {
            flush();
            rx += QLatin1Char('.');
        } else
            literal += c;
    }
    flush();
    rx += QLatin1String(")\\z");
    // Without this option '.' stops at a line break, and '%' would not span the lines of a memo.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (!aCaseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(rx, options);
}

} // namespace

// One node type serves the whole tree. Field, Literal, Upper and Cast are operands and give a
// value through OperandValue; the other kinds are conditions and give a truth value through Eval.
// Nodes with one child use Left.
struct TFilterExpression::TNode
{
    enum TKind { Or, And, NotOp, Compare, Like, IsNull, Truth, Field, Literal, Upper, Cast } Kind;
    std::unique_ptr<TNode> Left, Right;
    QString Op;
    bool Negated = false;
    int FieldIndex = -1;
    TFieldType Type = ftUnknown;
    QVariant Value;
    QRegularExpression Pattern; // a LIKE with a literal pattern, compiled once
    QChar Escape;               // a LIKE's ESCAPE character
    bool CaseSensitive = false; // BINARY on an operand, or a comparison holding one

    explicit TNode(TKind kind) : Kind(kind) {}

    QVariant OperandValue(const QVector<QVariant> &row) const
    {
        switch (Kind) {
        case Field:
            // A row shorter than the column index gives null instead of reading past its end.
            return FieldIndex < row.size() ? row[FieldIndex] : QVariant();
        case Upper: {
            QVariant v = Left->OperandValue(row);
            // Works on the text form, so a number or a date can be upper-cased as well.
            return v.isNull() ? v : QVariant(VariantToFieldText(v, Left->Type).toUpper());
        }
        case Cast: {
            QVariant v = Left->OperandValue(row);
            if (v.isNull())
                return v;
            try {
                return ConvertToFieldType(v, Type);
            } catch (const EConvertError &) {
                return QVariant(); // as the server, a value that is no date is NULL
            }
        }
        default:
            return Value;
        }
    }

    // Copies an operand with its subtree, because a node owns its children and BETWEEN needs its
    // left side in two comparisons. Op, Negated, Pattern and Escape are not copied, as operands do
    // not use them; a new operand kind that does must add them here.
    std::unique_ptr<TNode> CloneOperand() const
    {
        auto node = std::make_unique<TNode>(Kind);
        node->FieldIndex = FieldIndex;
        node->Type = Type;
        node->Value = Value;
        node->CaseSensitive = CaseSensitive;
        if (Left)
            node->Left = Left->CloneOperand();
        return node;
    }

    TTri Eval(const QVector<QVariant> &row) const
    {
        switch (Kind) {
        case Or: {
            const TTri a = Left->Eval(row);
            // One True decides an OR even when the other side is Unknown, and the right side is
            // then not evaluated.
            if (a == TTri::True)
                return a;
            const TTri b = Right->Eval(row);
            if (b == TTri::True)
                return b;
            return (a == TTri::Unknown || b == TTri::Unknown) ? TTri::Unknown : TTri::False;
        }
        case And: {
            const TTri a = Left->Eval(row);
            // One False decides an AND, even beside an Unknown. Otherwise an Unknown on either
            // side makes the result Unknown.
            if (a == TTri::False)
                return a;
            const TTri b = Right->Eval(row);
            if (b == TTri::False)
                return b;
            return (a == TTri::Unknown || b == TTri::Unknown) ? TTri::Unknown : TTri::True;
        }
        case NotOp:
            return ::Not(Left->Eval(row));
        case IsNull: {
            const bool isNull = Left->OperandValue(row).isNull();
            // The one test on null that always gives True or False. Negated stands for IS NOT
            // NULL.
            return (isNull != Negated) ? TTri::True : TTri::False;
        }
        case Truth: {
            const QVariant v = Left->OperandValue(row);
            if (v.isNull())
                return TTri::Unknown;
            return v.toBool() ? TTri::True : TTri::False;
        }
        case Compare: {
            const QVariant a = Left->OperandValue(row), b = Right->OperandValue(row);
            // A null on either side makes the comparison Unknown, so "x = NULL" accepts no row,
            // not even one where x is null. That takes IS NULL.
            if (a.isNull() || b.isNull())
                return TTri::Unknown;
            const int c = CompareValues(a, Left->Type, b, Right->Type, CaseSensitive);
            bool r = false;
            if (Op == QLatin1String("="))
                r = c == 0;
            else if (Op == QLatin1String("<>"))
                r = c != 0;
            else if (Op == QLatin1String("<"))
                r = c < 0;
            else if (Op == QLatin1String(">"))
                r = c > 0;
            else if (Op == QLatin1String("<="))
                r = c <= 0;
            else
                r = c >= 0;
            return r ? TTri::True : TTri::False;
        }
        case Like: {
            const QVariant a = Left->OperandValue(row), b = Right->OperandValue(row);
            if (a.isNull() || b.isNull())
                return TTri::Unknown;
            const QString text = VariantToFieldText(a, Left->Type);
            // A literal pattern was compiled while parsing. A pattern taken from a field can
            // differ from row to row, so its expression is built anew on each call, which costs
            // more on large datasets.
            const bool match = Right->Kind == Literal
                                   ? Pattern.match(text).hasMatch()
                                   : LikeRegex(VariantToFieldText(b, Right->Type), Escape, CaseSensitive)
                                         .match(text)
                                         .hasMatch();
            // Negated stands for NOT LIKE. A null has already returned Unknown above, so NOT LIKE
            // does not accept it either.
            return (match != Negated) ? TTri::True : TTri::False;
        }
        case Field:
        case Literal:
        case Upper:
        case Cast:
            break;
        }
        // A bare operand has no truth value of its own; ParsePredicate wraps it in a Truth node
        // first.
        return TTri::Unknown;
    }
};

namespace {

// Each grammar level has its method, from the loosest binding to the tightest: ParseOr, ParseAnd,
// ParseNot, ParsePredicate, ParseOperand. The tokens and the resolver are held by reference and
// must outlive the parser.
class TParser
{
  public:
    TParser(const QList<TToken> &tokens, const TFilterExpression::TFieldResolver &resolve)
        : m_tokens(tokens), m_resolve(resolve)
    {
    }

    using TNodePtr = std::unique_ptr<TFilterExpression::TNode>;
    using TNode = TFilterExpression::TNode;

    TNodePtr ParseAll()
    {
        TNodePtr node = ParseOr();
        // Anything after a complete condition is an error, as in "a = 1 b = 2", where AND or OR is
        // missing.
        if (Peek().Kind != TTokenKind::End)
            Fail(
                QStringLiteral("unexpected '%1' at position %2").arg(Describe(Peek())).arg(Position(Peek())));
        return node;
    }

  private:
    const TToken &Peek() const { return m_tokens[m_pos]; }
    // Steps past End too. ParseOperand can do that, but it raises at once, so no later Peek reads
    // beyond the list.
    const TToken &Take() { return m_tokens[m_pos++]; }
    // Undoes the mark of a quoted name and counts from 1 for messages: -5 gives offset 4, shown as
    // position 5.
    static int Position(const TToken &t) { return (t.Pos < 0 ? -1 - t.Pos : t.Pos) + 1; }
    static QString Describe(const TToken &t)
    {
        // Parentheses carry no text in their token, so it is supplied here.
        if (t.Kind == TTokenKind::LParen)
            return QStringLiteral("(");
        if (t.Kind == TTokenKind::RParen)
            return QStringLiteral(")");
        return t.Text;
    }

    bool IsKeyword(const TToken &t, const char *word) const
    {
        // A negative offset means the name was quoted, so a field called "Like" stays usable when
        // written in quotes or brackets.
        return t.Kind == TTokenKind::Name && t.Pos >= 0 &&
               t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool AcceptKeyword(const char *word)
    {
        if (!IsKeyword(Peek(), word))
            return false;
        ++m_pos;
        return true;
    }

    // The loop groups to the left: "a OR b OR c" becomes (a OR b) OR c. The sides are read by
    // ParseAnd, so "a OR b AND c" means a OR (b AND c).
    TNodePtr ParseOr()
    {
        TNodePtr left = ParseAnd();
        while (AcceptKeyword("OR")) {
            auto node = std::make_unique<TNode>(TNode::Or);
            node->Left = std::move(left);
            node->Right = ParseAnd();
            left = std::move(node);
        }
        return left;
    }

    TNodePtr ParseAnd()
    {
        TNodePtr left = ParseNot();
        while (AcceptKeyword("AND")) {
            auto node = std::make_unique<TNode>(TNode::And);
            node->Left = std::move(left);
            node->Right = ParseNot();
            left = std::move(node);
        }
        return left;
    }

    // NOT takes the next predicate only: "NOT a = 1 AND b = 2" means (NOT a = 1) AND b = 2. The
    // call to itself allows NOT NOT.
    TNodePtr ParseNot()
    {
        if (AcceptKeyword("NOT")) {
            auto node = std::make_unique<TNode>(TNode::NotOp);
            node->Left = ParseNot();
            return node;
        }
        return ParsePredicate();
    }

    TNodePtr ParsePredicate()
    {
        // A parenthesis here opens a whole condition, which starts again at the loosest level.
        if (Peek().Kind == TTokenKind::LParen) {
            ++m_pos;
            TNodePtr inner = ParseOr();
            if (Peek().Kind != TTokenKind::RParen)
                Fail(QStringLiteral("')' expected at position %1").arg(Position(Peek())));
            ++m_pos;
            return inner;
        }
        TNodePtr left = ParseOperand();
        if (Peek().Kind == TTokenKind::Op) {
            const QString op = Take().Text;
            return Comparison(std::move(left), op, ParseOperand());
        }
        bool negated = false;
        // Looks one token beyond NOT before taking it. That index is valid because NOT is a name,
        // so at least End follows it.
        if (IsKeyword(Peek(), "NOT") &&
            (IsKeyword(m_tokens[m_pos + 1], "LIKE") || IsKeyword(m_tokens[m_pos + 1], "BETWEEN"))) {
            ++m_pos;
            negated = true;
        }
        if (AcceptKeyword("BETWEEN")) {
            // x BETWEEN a AND b is x >= a AND x <= b.
            TNodePtr low = ParseOperand();
            // This AND belongs to BETWEEN and is consumed here, before ParseAnd could take it for
            // a connective: "x BETWEEN 1 AND 5 AND y = 2" has two conditions.
            if (!AcceptKeyword("AND"))
                Fail(QStringLiteral("AND expected at position %1").arg(Position(Peek())));
            TNodePtr high = ParseOperand();
            auto node = std::make_unique<TNode>(TNode::And);
            // The first comparison gets a copy and the second the original, so each can own its
            // operand and convert its literals separately.
            node->Left = Comparison(left->CloneOperand(), QStringLiteral(">="), std::move(low));
            node->Right = Comparison(std::move(left), QStringLiteral("<="), std::move(high));
            if (!negated)
                return node;
            // The negation wraps the whole pair, so a null operand still gives Unknown unless the
            // other bound already decides the result.
            auto notNode = std::make_unique<TNode>(TNode::NotOp);
            notNode->Left = std::move(node);
            return notNode;
        }
        if (AcceptKeyword("LIKE")) {
            TNodePtr right = ParseOperand();
            auto node = std::make_unique<TNode>(TNode::Like);
            node->Negated = negated;
            node->CaseSensitive = left->CaseSensitive || right->CaseSensitive;
            if (AcceptKeyword("ESCAPE")) {
                const TNodePtr escape = ParseOperand();
                // The escape must be a literal. Any other operand gives an empty text here and
                // fails the length check.
                const QString e = escape->Kind == TNode::Literal ? escape->Value.toString() : QString();
                if (e.size() != 1)
                    Fail(QStringLiteral("ESCAPE takes one character"));
                node->Escape = e[0];
            }
            // Compiled after ESCAPE was read, since the escape character and the case flag shape
            // the expression. A NULL pattern is left out: Eval returns Unknown before it would use
            // it.
            if (right->Kind == TNode::Literal && !right->Value.isNull())
                node->Pattern = LikeRegex(VariantToFieldText(right->Value, right->Type), node->Escape,
                                          node->CaseSensitive);
            node->Left = std::move(left);
            node->Right = std::move(right);
            return node;
        }
        if (AcceptKeyword("IS")) {
            auto node = std::make_unique<TNode>(TNode::IsNull);
            node->Negated = AcceptKeyword("NOT");
            if (!AcceptKeyword("NULL"))
                Fail(QStringLiteral("NULL expected at position %1").arg(Position(Peek())));
            node->Left = std::move(left);
            return node;
        }
        // A lone operand: a boolean field (or TRUE/FALSE) stands for itself.
        auto node = std::make_unique<TNode>(TNode::Truth);
        node->Left = std::move(left);
        return node;
    }

    TNodePtr Comparison(TNodePtr aLeft, const QString &aOp, TNodePtr aRight)
    {
        // Runs before the operands are moved into the node, because it converts the literal in
        // place through these references.
        Coerce(*aLeft, *aRight);
        auto node = std::make_unique<TNode>(TNode::Compare);
        node->Op = aOp;
        // BINARY on either side makes the whole comparison case-sensitive.
        node->CaseSensitive = aLeft->CaseSensitive || aRight->CaseSensitive;
        node->Left = std::move(aLeft);
        node->Right = std::move(aRight);
        return node;
    }

    void Expect(TTokenKind aKind, const char *aWhat)
    {
        if (Peek().Kind != aKind)
            Fail(QStringLiteral("'%1' expected at position %2")
                     .arg(QLatin1String(aWhat))
                     .arg(Position(Peek())));
        ++m_pos;
    }

    // UPPER(x), CAST(x AS DATE) and BINARY x, as the server writes them; over a literal they are
    // worked out once here.
    TNodePtr ParseFunction(const TToken &t)
    {
        // BINARY builds no node of its own. It sets a flag on its operand, which the LIKE or
        // comparison above picks up.
        if (t.Text.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0) {
            TNodePtr operand = ParseOperand();
            operand->CaseSensitive = true;
            return operand;
        }
        // Apart from BINARY only UPPER and CAST are sent here, so "not upper" below means CAST.
        const bool upper = t.Text.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0;
        Expect(TTokenKind::LParen, "(");
        TNodePtr inner = ParseOperand();
        if (!upper) {
            if (!AcceptKeyword("AS"))
                Fail(QStringLiteral("AS expected at position %1").arg(Position(Peek())));
            if (!AcceptKeyword("DATE"))
                Fail(QStringLiteral("DATE expected at position %1").arg(Position(Peek())));
        }
        Expect(TTokenKind::RParen, ")");
        if (inner->Kind == TNode::Literal) {
            // UPPER and CAST of NULL are NULL, so the literal can stand as it is.
            if (inner->Value.isNull())
                return inner;
            if (upper) {
                inner->Value = VariantToFieldText(inner->Value, inner->Type).toUpper();
                inner->Type = ftString;
                return inner;
            }
            // A literal that is no date is an error in the filter and is reported at once, whereas
            // a row's value that is no date becomes null in OperandValue.
            try {
                inner->Value = ConvertToFieldType(inner->Value, ftDate);
                inner->Type = ftDate;
            } catch (const EConvertError &) {
                Fail(QStringLiteral("'%1' is not a date").arg(inner->Value.toString()));
            }
            return inner;
        }
        auto node = std::make_unique<TNode>(upper ? TNode::Upper : TNode::Cast);
        node->Type = upper ? ftString : ftDate;
        // Carried up from the inner operand, so that UPPER(BINARY x) stays case-sensitive.
        node->CaseSensitive = inner->CaseSensitive;
        node->Left = std::move(inner);
        return node;
    }

    // Takes one token and turns it into an operand node, handing functions on to ParseFunction. Of
    // the names, the unquoted special words are tried first and the rest are looked up as fields.
    TNodePtr ParseOperand()
    {
        const TToken &t = Take();
        switch (t.Kind) {
        case TTokenKind::String: {
            auto node = std::make_unique<TNode>(TNode::Literal);
            node->Value = t.Text;
            node->Type = ftString;
            return node;
        }
        case TTokenKind::Number: {
            auto node = std::make_unique<TNode>(TNode::Literal);
            bool ok = false;
            // Integers are tried first to keep every digit. "1.5", "1e3" and numbers too large for
            // qint64 fall back to double.
            const qint64 i = t.Text.toLongLong(&ok);
            if (ok) {
                node->Value = i;
                node->Type = ftLargeint;
            } else {
                const double d = t.Text.toDouble(&ok);
                if (!ok)
                    Fail(QStringLiteral("bad number '%1'").arg(t.Text));
                node->Value = d;
                node->Type = ftFloat;
            }
            return node;
        }
        case TTokenKind::Name: {
            // Only unquoted names can be special words; "NULL" in double quotes is looked up as a
            // field.
            if (t.Pos >= 0) {
                if (t.Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                    // The node keeps its default empty value, which isNull reports as null.
                    auto node = std::make_unique<TNode>(TNode::Literal);
                    node->Type = ftUnknown;
                    return node;
                }
                if (t.Text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                    t.Text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                    auto node = std::make_unique<TNode>(TNode::Literal);
                    node->Value = t.Text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
                    node->Type = ftBoolean;
                    return node;
                }
                // UPPER and CAST are functions only when a parenthesis follows, so fields with
                // these names work unquoted. BINARY needs no parenthesis and is always taken as
                // the operator.
                const bool call = Peek().Kind == TTokenKind::LParen;
                if ((call && (t.Text.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0 ||
                              t.Text.compare(QLatin1String("CAST"), Qt::CaseInsensitive) == 0)) ||
                    t.Text.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
                    return ParseFunction(t);
            }
            auto node = std::make_unique<TNode>(TNode::Field);
            // The resolver fills in the column index and type and returns false for an unknown
            // name. Without a resolver, no field can be found.
            if (!m_resolve || !m_resolve(t.Text, node->FieldIndex, node->Type))
                Fail(QStringLiteral("field '%1' not found").arg(t.Text));
            return node;
        }
        case TTokenKind::End:
            Fail(QStringLiteral("unexpected end"));
        default:
            Fail(QStringLiteral("unexpected '%1' at position %2").arg(Describe(t)).arg(Position(t)));
        }
    }

    // A literal compared with a field takes the field's type, so '2024-05-01' compares as a date
    // and '12' as a number.
    static void Coerce(TNode &a, TNode &b)
    {
        const auto typed = [](const TNode &n) { return n.Kind == TNode::Field || n.Kind == TNode::Cast; };
        // Needs one typed side and one literal. Two fields or two literals stay as they are and
        // are matched up by CompareValues.
        TNode *field = typed(a) ? &a : (typed(b) ? &b : nullptr);
        TNode *literal = a.Kind == TNode::Literal ? &a : (b.Kind == TNode::Literal ? &b : nullptr);
        // For a text field the literal is left alone, because CompareValues then falls back to the
        // text form of both sides. A null literal has nothing to convert and gives Unknown later.
        if (!field || !literal || literal->Value.isNull() || IsTextType(field->Type) ||
            field->Type == ftBlob || field->Type == ftBytes)
            return;
        try {
            // The type is set together with the value, since CompareValues needs it: for a BCD
            // field the literal 12.5 becomes the text "12.5", which only the type marks as a
            // number.
            literal->Value = ConvertToFieldType(literal->Value, field->Type);
            literal->Type = field->Type;
        } catch (const EConvertError &) {
            Fail(QStringLiteral("'%1' is not a value for field of type %2")
                     .arg(literal->Value.toString(), FieldTypeName(field->Type)));
        }
    }

    const QList<TToken> &m_tokens;
    const TFilterExpression::TFieldResolver &m_resolve;
    int m_pos = 0;
};

} // namespace

// Defined here because TNode is complete only in this file, and destroying the tree needs its full
// type.
TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(const QString &text,
                                                            const TFieldResolver &resolve)
{
    const QList<TToken> tokens = Tokenize(text);
    std::unique_ptr<TFilterExpression> expr(new TFilterExpression);
    // Only the End token is present, so the text was empty or blank. The expression is returned
    // without a root.
    if (tokens.size() == 1)
        return expr; // an empty filter accepts every row
    TParser parser(tokens, resolve);
    expr->m_root = parser.ParseAll();
    return expr;
}

// Unknown rejects the row just as False does. Evaluation changes nothing in the tree, so one
// expression can be used for row after row.
bool TFilterExpression::Evaluate(const QVector<QVariant> &row) const
{
    return !m_root || m_root->Eval(row) == TTri::True;
}
