// The bracket placeholders of stored SQL ("[STR Customer]", "[MinDate]", "[LU Products]", ...):
// finding them, the inputs they ask for, and the statement with the user's values in place. One
// engine for the searches panel and the search form. Typed text never changes what a statement
// does: inside a quoted literal its quotes are doubled, anywhere else it becomes a bound parameter.
#pragma once

#include "platform/engine/Engine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class TvqBracketKind {
    MinDate,
    MaxDate,
    Str,
    Num,
    CurrentUser,
    LUStr,
    LUStatus,
    LUTypes,
    LU,
    EO,
    BO,
    Bool
};

// The input controls the placeholders share: one per pool and key.
enum class TvqBracketPool { None, Date, TextEdit, IDList, TextList, TrueFalse };

struct TvqBracketPlaceholder
{
    TvqBracketKind Kind = TvqBracketKind::Str;
    qsizetype Start = 0;  // of the "["
    qsizetype Length = 0; // what is replaced (9 or 13 characters for dates and the current user)
    QString Argument;     // between the keyword (and its blank) and the "]"
    QString Key;
    bool InLiteral = false; // inside a quoted string literal of the statement
};

// One input the placeholders of a text ask for, in the order a filler builds them.
struct TvqBracketInput
{
    TvqBracketKind Kind = TvqBracketKind::Str;
    TvqBracketPool Pool = TvqBracketPool::None;
    QString Key;
    QString Argument;
    // Set when the placeholder cannot have a control (a Types list without field and table).
    QString Error;
};

// What an input holds when the text is filled.
struct TvqBracketValue
{
    QString Text; // typed or picked text; for dates the ISO date
    int ID = -1;  // an ID list's pick
    QDate Date;   // a date picker
    bool Bool = true;
    QString Shown; // what the user saw in a list
};

struct TvqBracketFill
{
    QString SQLStr;
    TEngineParams Params; // the bound values of typed text outside literals
    // The same text with those values as quoted literals, for callers that take text only.
    QString SQLStrWithLiterals;
    QStringList Names, Values;
    // Set when the values are refused (a number that is not one); the text is then not usable.
    QString Error;
};

// The two fillers' orders of building and of replacing.
extern const QList<TvqBracketKind> PanelBuildOrder, PanelReplaceOrder, FormBuildOrder, FormReplaceOrder;

QString BracketKeyword(TvqBracketKind aKind);
TvqBracketPool BracketPool(TvqBracketKind aKind);
// The placeholders of the text, left to right; overlapping brackets are read once.
QList<TvqBracketPlaceholder> FindBracketPlaceholders(const QString &aText);
// The inputs in the builder order, one per pool and key; kinds not in the order are left out.
QList<TvqBracketInput> BracketInputs(const QString &aText, const QList<TvqBracketKind> &aBuildOrder);
// A Types argument "<link field>, <link table>": both, or an error text.
bool SplitTypesArgument(const QString &aArgument, QString &aLinkField, QString &aLinkTable);
extern const QString TypesFormatMessage;

// The placeholders of the kinds in aReplaceOrder replaced; others stay as written. aValue answers
// an input by its pool and key; none gives the empty value (an ID list -1).
using TvqBracketValueLookup = std::function<std::optional<TvqBracketValue>(const TvqBracketInput &aInput)>;
TvqBracketFill FillBracketPlaceholders(const QString &aText, const QList<TvqBracketKind> &aReplaceOrder,
                                       const TvqBracketValueLookup &aValue, int aCurrentUser);
// The date as it goes into a statement: " '2024-05-01' ", or without quotes inside a literal.
QString BracketDateText(const QDate &aDate, bool aInLiteral);
// A number typed by the user in canonical form, or none when it is not one.
std::optional<QString> CheckedNumber(const QString &aText);
