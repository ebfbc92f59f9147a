// The bracket-placeholder language: parsing once, filling in one pass, so a typed value that looks
// like a placeholder is never read as one.
#include "forms/uBracketParams.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/SqlLexer.h"

#include <QRegularExpression>
#include <QSet>

// A build order sets the sequence of the controls and also which placeholder wins a shared one.
// LU, EO and BO use one pool, so for [LU Products] and [BO Products] in the same text the panel
// builds the LU list. Bool is not listed, so the panel makes no input for it.
const QList<TvqBracketKind> PanelBuildOrder = {
    TvqBracketKind::MinDate, TvqBracketKind::MaxDate,  TvqBracketKind::Str,     TvqBracketKind::Num,
    TvqBracketKind::LUStr,   TvqBracketKind::LUStatus, TvqBracketKind::LUTypes, TvqBracketKind::LU,
    TvqBracketKind::EO,      TvqBracketKind::BO};
// Being listed is what gets a kind filled in; the position only sorts the Names and Values of the
// fill. Bool is absent, so a [BOOL] placeholder stays in the text as written.
const QList<TvqBracketKind> PanelReplaceOrder = {
    TvqBracketKind::MinDate,     TvqBracketKind::MaxDate, TvqBracketKind::Str,      TvqBracketKind::Num,
    TvqBracketKind::CurrentUser, TvqBracketKind::LUStr,   TvqBracketKind::LUStatus, TvqBracketKind::LUTypes,
    TvqBracketKind::LU,          TvqBracketKind::EO,      TvqBracketKind::BO};
// BO stands before EO and LU, so for [LU Products] and [BO Products] the form builds the BO list.
// CurrentUser is in neither build order, as it needs no control.
const QList<TvqBracketKind> FormBuildOrder = {
    TvqBracketKind::LUStatus, TvqBracketKind::LUTypes, TvqBracketKind::LUStr, TvqBracketKind::MinDate,
    TvqBracketKind::MaxDate,  TvqBracketKind::Str,     TvqBracketKind::Num,   TvqBracketKind::BO,
    TvqBracketKind::EO,       TvqBracketKind::LU,      TvqBracketKind::Bool};
// Holds every kind of the enum, so a fill with this order replaces each placeholder that was
// found.
const QList<TvqBracketKind> FormReplaceOrder = {
    TvqBracketKind::MinDate, TvqBracketKind::MaxDate, TvqBracketKind::LUStr, TvqBracketKind::LUStatus,
    TvqBracketKind::LUTypes, TvqBracketKind::Num,     TvqBracketKind::Str,   TvqBracketKind::CurrentUser,
    TvqBracketKind::Bool,    TvqBracketKind::EO,      TvqBracketKind::BO,    TvqBracketKind::LU};

const QString TypesFormatMessage =
    QStringLiteral("SQL not correctly formated for \"Types\" look-up list\rSQL should be in the format: "
                   "[LUTypes <linkfield>, <linktable>]");

namespace {

struct TKeyword
{
    // Includes the "[" and, for some keywords, a closing blank that must be present in the text.
    const char *Text;
    TvqBracketKind Kind;
    int FixedLength; // 0: up to the "]"
};

// Matching is by case-sensitive prefix, and the first hit wins. No entry is a prefix of another,
// so the sequence does not matter: the blank in "[LU " sets it apart from "[LUStatus ", the one in
// "[BO " from "[BOOL". A new keyword must keep to this or stand before the shorter one. "[MinDate"
// has 8 characters, and the fixed length of 9 adds the "]".
const TKeyword Keywords[] = {{"[MinDate", TvqBracketKind::MinDate, 9},
                             {"[MaxDate", TvqBracketKind::MaxDate, 9},
                             {"[CurrentUser]", TvqBracketKind::CurrentUser, 13},
                             {"[LUSTR", TvqBracketKind::LUStr, 0},
                             {"[LUStatus ", TvqBracketKind::LUStatus, 0},
                             {"[LUTypes ", TvqBracketKind::LUTypes, 0},
                             {"[LU ", TvqBracketKind::LU, 0},
                             {"[STR", TvqBracketKind::Str, 0},
                             {"[NUM", TvqBracketKind::Num, 0},
                             {"[EO ", TvqBracketKind::EO, 0},
                             {"[BO ", TvqBracketKind::BO, 0},
                             {"[BOOL", TvqBracketKind::Bool, 0}};

// The default gives unlabelled placeholders a common key: two [STR] in one text both become
// EnterText and share one edit.
QString Cleaned(const QString &aLabel, const QString &aDefault)
{
    const QString key = TvqFrameworkFunctions::RemoveSpacesCommasStops(aLabel).trimmed();
    return key.isEmpty() ? aDefault : key;
}

// Together with the pool, the key decides which placeholders share an input. Str and Num use the
// same pool, so [STR Qty] and [NUM Qty] are answered by one edit.
QString KeyOf(TvqBracketKind aKind, const QString &aArgument)
{
    switch (aKind) {
    case TvqBracketKind::MinDate:
        return QStringLiteral("MinDate");
    case TvqBracketKind::MaxDate:
        return QStringLiteral("MaxDate");
    case TvqBracketKind::CurrentUser:
        return QString();
    case TvqBracketKind::Str:
        return Cleaned(aArgument, QStringLiteral("EnterText"));
    case TvqBracketKind::Num:
        return Cleaned(aArgument, QStringLiteral("EnterNumber"));
    case TvqBracketKind::Bool:
        return Cleaned(aArgument, QStringLiteral("TrueOrFalse"));
    case TvqBracketKind::LUStr:
        return aArgument.isEmpty() ? QStringLiteral("PickValue") : aArgument;
    case TvqBracketKind::LUStatus:
        // The suffix keeps [LUStatus Orders], with the key OrdersStatus, apart from [LU Orders],
        // which lies in the same pool.
        return aArgument + QStringLiteral("Status");
    case TvqBracketKind::LUTypes: {
        // The key is the field alone, so two Types lists on one field share an input whatever
        // their tables are. The result of the split is not needed, because BracketInputs reports
        // malformed arguments.
        QString field, table;
        SplitTypesArgument(aArgument, field, table);
        return field;
    }
    case TvqBracketKind::LU:
    case TvqBracketKind::EO:
    case TvqBracketKind::BO:
        return aArgument;
    }
    return aArgument;
}

// The inside of a literal for typed text that can never read as a placeholder again: each "[" ends a
// piece of the literal, and the server joins adjacent literals back into one text.
QString TypedLiteralBody(const QString &aText)
{
    // Whether a backslash must be escaped depends on the session's mode; without a connection it
    // is taken as an ordinary character.
    TvqDBObject *db = DBObject();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    const bool escapes = c && SessionBackslashEscapes(*c);
    // The escaping comes first, or the quotes added for "[" would be escaped as well. Typed
    // a[STR]b becomes a[' 'STR]b, which inside its surrounding quotes is two adjacent literals.
    return SqlStringBody(aText, escapes).replace(u'[', QLatin1String("[' '"));
}

} // namespace

QString BracketKeyword(TvqBracketKind aKind)
{
    // Returns the spelling as it stands in the table, with the "[" and any closing blank, for
    // example "[LU ".
    for (const TKeyword &k : Keywords)
        if (k.Kind == aKind)
            return QString::fromLatin1(k.Text);
    return QString();
}

// Kinds in one pool can share a control, so they must take the same sort of value. LUStr has a
// pool of its own because its list yields text, while the other look-ups yield an ID.
TvqBracketPool BracketPool(TvqBracketKind aKind)
{
    switch (aKind) {
    case TvqBracketKind::MinDate:
    case TvqBracketKind::MaxDate:
        return TvqBracketPool::Date;
    case TvqBracketKind::Str:
    case TvqBracketKind::Num:
        return TvqBracketPool::TextEdit;
    case TvqBracketKind::LUStr:
        return TvqBracketPool::TextList;
    case TvqBracketKind::LUStatus:
    case TvqBracketKind::LUTypes:
    case TvqBracketKind::LU:
    case TvqBracketKind::EO:
    case TvqBracketKind::BO:
        return TvqBracketPool::IDList;
    case TvqBracketKind::Bool:
        return TvqBracketPool::TrueFalse;
    case TvqBracketKind::CurrentUser:
        return TvqBracketPool::None;
    }
    return TvqBracketPool::None;
}

bool SplitTypesArgument(const QString &aArgument, QString &aLinkField, QString &aLinkTable)
{
    // value() gives an empty string for a missing part, so an argument without a comma sets the
    // field, leaves the table empty and returns false. The outputs are written even then, and
    // KeyOf relies on that. Parts after the second are ignored.
    const QStringList parts = aArgument.split(u',');
    aLinkField = parts.value(0).trimmed();
    aLinkTable = parts.value(1).trimmed();
    return !aLinkField.isEmpty() && !aLinkTable.isEmpty();
}

// Lexes the text as SQL, so that brackets in comments are passed over and each placeholder is
// known to lie inside a string literal or not. The result is in ascending order without overlaps,
// which the splicing in FillBracketPlaceholders depends on.
QList<TvqBracketPlaceholder> FindBracketPlaceholders(const QString &aText)
{
    QList<TvqBracketPlaceholder> found;
    // A placeholder at aAt; its "]" lies before aLimit. Returns where the scan goes on.
    const auto match = [&](qsizetype aAt, qsizetype aLimit, bool aInLiteral) -> qsizetype {
        for (const TKeyword &k : Keywords) {
            // The view ends at aLimit, so a keyword that runs past the end of its literal does not
            // match.
            if (!QStringView(aText).mid(aAt, aLimit - aAt).startsWith(QLatin1String(k.Text)))
                continue;
            TvqBracketPlaceholder p;
            p.Kind = k.Kind;
            p.Start = aAt;
            p.InLiteral = aInLiteral;
            if (k.FixedLength > 0) {
                p.Length = k.FixedLength;
            } else {
                const qsizetype end = aText.indexOf(u']', aAt);
                // Without a "]" before the limit this is no placeholder, and the scan moves on by
                // one character.
                if (end < 0 || end >= aLimit)
                    return aAt + 1;
                p.Length = end - aAt + 1;
                const qsizetype kw = qsizetype(qstrlen(k.Text));
                // For [STR Customer] at position 0 the "]" is at 13, so Length is 14. The keyword
                // takes 4 characters, and the 9 left before the "]" are trimmed to "Customer".
                p.Argument = aText.mid(aAt + kw, end - aAt - kw).trimmed();
            }
            p.Key = KeyOf(p.Kind, p.Argument);
            found.append(p);
            return aAt + p.Length;
        }
        return aAt + 1;
    };
    // A placeholder in code runs to its "]" whatever its argument holds (the server never sees it), so
    // the text after it is read afresh.
    for (qsizetype base = 0, resume = -1; base < aText.size(); base = resume) {
        // Ends the outer loop after this pass, unless a placeholder in code is found and sets an
        // earlier point to resume from.
        resume = aText.size();
        for (const TSqlToken &local : SqlTokens(QStringView(aText).mid(base))) {
            // The lexer was given only the text from base on, so its positions are shifted back to
            // positions in aText.
            TSqlToken token = local;
            token.Start += base;
            if (token.IsComment() || token.Kind == TSqlTokenKind::ExecutableOpen ||
                token.Kind == TSqlTokenKind::ExecutableClose)
                continue; // the server never reads a comment, so neither does the search
            if (token.IsQuoted()) {
                // Inside one literal or quoted name: the placeholder is part of its text.
                const qsizetype end = token.End();
                // match returns either the next character or the end of the placeholder, so a "["
                // inside a placeholder that was found is not examined again.
                for (qsizetype i = aText.indexOf(u'[', token.Start); i >= 0 && i < end;
                     i = aText.indexOf(u'[', i))
                    i = match(i, end, token.Kind == TSqlTokenKind::String);
                continue;
            }
            if (aText[token.Start] != u'[')
                continue;
            const qsizetype next = match(token.Start, aText.size(), false);
            // Every placeholder is longer than one character, so a larger step means one was
            // found. The other tokens of this pass are dropped, because they were cut from the
            // placeholder's own text: the apostrophe in [STR Customer's name] would otherwise open
            // a literal that swallows the rest of the statement.
            if (next > token.Start + 1) {
                resume = next;
                break;
            }
        }
    }
    return found;
}

QList<TvqBracketInput> BracketInputs(const QString &aText, const QList<TvqBracketKind> &aBuildOrder)
{
    const QList<TvqBracketPlaceholder> all = FindBracketPlaceholders(aText);
    QList<TvqBracketInput> inputs;
    QSet<QString> seen;
    // The outer loop follows the build order and the inner one the text, so of several
    // placeholders with the same pool and key the first in build order supplies the kind and
    // argument of the control.
    for (TvqBracketKind kind : aBuildOrder) {
        for (const TvqBracketPlaceholder &p : all) {
            if (p.Kind != kind)
                continue;
            // A bare [LUSTR] names no resource to list, so it asks for no input of its own.
            if (kind == TvqBracketKind::LUStr && p.Argument.isEmpty())
                continue;
            TvqBracketInput in{kind, BracketPool(kind), p.Key, p.Argument, QString()};
            if (kind == TvqBracketKind::LUTypes) {
                QString field, table;
                if (!SplitTypesArgument(p.Argument, field, table)) {
                    in.Error = TypesFormatMessage;
                    // Reported once and not entered in seen. Well-formed Types lists before it are
                    // kept, those after it are dropped.
                    inputs.append(in);
                    break; // no further Types lists
                }
            }
            // Same form as InputId in the controls class, so no two entries without an error
            // compete for one place in its hash.
            const QString id = QString::number(int(in.Pool)) + u'|' + in.Key;
            if (seen.contains(id))
                continue;
            seen.insert(id);
            inputs.append(in);
        }
    }
    return inputs;
}

QString BracketDateText(const QDate &aDate, bool aInLiteral)
{
    const QString iso = aDate.toString(Qt::ISODate);
    // The blanks outside a literal keep the date from running into the words next to the
    // placeholder.
    return aInLiteral ? iso : QStringLiteral(" '") + iso + QStringLiteral("' ");
}

std::optional<QString> CheckedNumber(const QString &aText)
{
    // Accepts "12", "12.", ".5" and "-1e3"; refuses an empty text, "1,5" and exponents of more
    // than three digits. The number goes into the statement without quotes or binding, so this
    // pattern alone decides what may stand there.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d{1,3})?$"));
    const QString t = aText.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    // The text is returned as typed apart from the outer blanks: " +7 " gives "+7", not "7".
    return t;
}

// Works in three passes: the first finds a value for each placeholder, the second joins the values
// with the text between them, the third lists names and values for display. The arrays share the
// index of all, so the passes stay in step.
TvqBracketFill FillBracketPlaceholders(const QString &aText, const QList<TvqBracketKind> &aReplaceOrder,
                                       const TvqBracketValueLookup &aValue, int aCurrentUser)
{
    TvqBracketFill fill;
    const QList<TvqBracketPlaceholder> all = FindBracketPlaceholders(aText);
    QList<QString> inserted(all.size());
    QList<QString> literal(all.size()); // outside literals: the value as a quoted literal
    QList<QString> shown(all.size());
    QList<bool> replaced(all.size(), false);
    // Counts uses, not inputs: [STR Customer] twice outside literals gives BracketParam1 and
    // BracketParam2 with the same text.
    int paramNo = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TvqBracketPlaceholder &p = all[i];
        if (!aReplaceOrder.contains(p.Kind))
            continue;
        replaced[i] = true;
        const TvqBracketInput input{p.Kind, BracketPool(p.Kind), p.Key, p.Argument, QString()};
        // The current user needs no lookup, and an empty aValue function is treated like one that
        // has no answer.
        const std::optional<TvqBracketValue> v =
            p.Kind == TvqBracketKind::CurrentUser ? std::nullopt : (aValue ? aValue(input) : std::nullopt);
        switch (p.Kind) {
        case TvqBracketKind::MinDate:
        case TvqBracketKind::MaxDate: {
            // An empty picker sets no bound.
            QDate d = v ? v->Date : QDate();
            // The statement still needs a date in this place, so a missing one is replaced by a
            // bound far below or far above ordinary dates.
            if (!d.isValid())
                d = p.Kind == TvqBracketKind::MinDate ? QDate(1000, 1, 1) : QDate(9999, 12, 31);
            inserted[i] = BracketDateText(d, p.InLiteral);
            shown[i] = inserted[i];
            break;
        }
        case TvqBracketKind::Str:
        case TvqBracketKind::LUStr: {
            const QString text = v ? v->Text : QString();
            shown[i] = text;
            if (p.InLiteral) {
                // The quotes around the placeholder are already in the statement, so only the body
                // is inserted: '%[STR Name]%' with O'Brien becomes '%O''Brien%'.
                inserted[i] = TypedLiteralBody(text);
            } else {
                const QString name = QStringLiteral("BracketParam%1").arg(++paramNo);
                fill.Params.insert(name, text);
                inserted[i] = QStringLiteral(" :") + name + u' ';
                // The same value for callers that cannot pass parameters; it goes only into
                // SQLStrWithLiterals.
                literal[i] = QStringLiteral(" '") + TypedLiteralBody(text) + QStringLiteral("' ");
            }
            break;
        }
        case TvqBracketKind::Num: {
            const QString text = v ? v->Text : QString();
            shown[i] = text;
            if (const std::optional<QString> number = CheckedNumber(text)) {
                inserted[i] = *number;
            } else if (fill.Error.isEmpty()) {
                // Only the first bad number is reported. An empty edit counts as one too, since
                // CheckedNumber refuses it. The label is the argument as written, or the key for a
                // bare [NUM].
                fill.Error = QStringLiteral("Please enter a number for \"%1\": \"%2\" is not a number")
                                 .arg(p.Argument.isEmpty() ? p.Key : p.Argument, text);
            }
            break;
        }
        case TvqBracketKind::CurrentUser:
            inserted[i] = QString::number(aCurrentUser);
            break;
        case TvqBracketKind::LUStatus:
        case TvqBracketKind::LUTypes:
        case TvqBracketKind::LU:
        case TvqBracketKind::EO:
        case TvqBracketKind::BO:
            // A look-up without an answer still gives a complete statement, with -1 as the ID.
            inserted[i] = QString::number(v ? v->ID : -1);
            shown[i] = v ? v->Shown : QString();
            break;
        case TvqBracketKind::Bool:
            inserted[i] = (!v || v->Bool) ? QStringLiteral("true") : QStringLiteral("false");
            shown[i] = inserted[i];
            break;
        }
    }

    // The text in one pass, so no value is ever read as a placeholder.
    qsizetype at = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A placeholder that is not replaced does not move at, so it is copied along with the text
        // before the next one.
        if (!replaced[i])
            continue;
        const QStringView between = QStringView(aText).mid(at, all[i].Start - at);
        fill.SQLStr += between;
        fill.SQLStr += inserted[i];
        fill.SQLStrWithLiterals += between;
        fill.SQLStrWithLiterals += literal[i].isNull() ? inserted[i] : literal[i];
        // In "a = [NUM Qty] AND b" the placeholder starts at 4 and is 9 long, so at becomes 13;
        // with 5 typed the result is "a = 5 AND b".
        at = all[i].Start + all[i].Length;
    }
    fill.SQLStr += QStringView(aText).mid(at);
    fill.SQLStrWithLiterals += QStringView(aText).mid(at);

    bool userNamed = false;
    // Names and Values follow the replace order, and within a kind the text. They hold one entry
    // per placeholder, not per input, so a repeated [STR Customer] is listed twice.
    for (TvqBracketKind kind : aReplaceOrder) {
        for (qsizetype i = 0; i < all.size(); ++i) {
            const TvqBracketPlaceholder &p = all[i];
            if (p.Kind != kind)
                continue;
            QString name;
            switch (kind) {
            case TvqBracketKind::MinDate:
                name = QStringLiteral("MinDate");
                break;
            case TvqBracketKind::MaxDate:
                name = QStringLiteral("MaxDate");
                break;
            case TvqBracketKind::LUStr:
                name = QStringLiteral("Lookup String");
                break;
            case TvqBracketKind::LUStatus:
                name = QStringLiteral("Status Search");
                break;
            case TvqBracketKind::LUTypes:
                name = QStringLiteral("Types Search");
                break;
            case TvqBracketKind::Num:
                name = QStringLiteral("Number Search");
                break;
            case TvqBracketKind::Str:
                name = QStringLiteral("Text Search");
                break;
            case TvqBracketKind::CurrentUser:
                // However often the current user occurs, it is named once. The continue belongs to
                // the inner loop and skips both appends below, which keeps the two lists equally
                // long.
                if (userNamed)
                    continue;
                userNamed = true;
                name = QStringLiteral("for Current User");
                break;
            case TvqBracketKind::Bool:
                name = QStringLiteral("True / False");
                break;
            case TvqBracketKind::EO:
            case TvqBracketKind::BO:
                name = QStringLiteral("Pick ") + p.Argument;
                break;
            case TvqBracketKind::LU:
                name = QStringLiteral("Lookup ") + p.Argument;
                break;
            }
            fill.Names << name;
            // Empty for the current user, whose number is not put into shown.
            fill.Values << shown[i];
        }
    }
    return fill;
}
