/*
 * Runs SQL through a dataset tied to the program's database session and reports failures to the
 * user. RefreshData is the main path: it closes the old result, makes sure of a connection, has
 * bracketed parameters filled in, remembers the finished text and opens it. That remembered text
 * lets a query run again without asking. Other methods walk the open rows to export them, or test
 * a statement without letting it change data. A query given a session of its own stays on it; the
 * others are bound to the database object's connection again before they run.
 */
#include "data/uQuery.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/rtl/SqlLexer.h"
#include "platform/rtl/StringList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

namespace {

// Walks the rows with the controls quiet and puts the current row back afterwards.
class TRowWalk
{
  public:
    explicit TRowWalk(TDataSet &aDataSet) : FDataSet(aDataSet)
    {
        // Goes before the first move, so that attached controls don't follow the walk.
        FDataSet.DisableControls();
        FBookmark = FDataSet.GetBookmark();
    }
    ~TRowWalk()
    {
        try {
            // The dataset may have been closed or changed during the walk, which leaves the
            // bookmark without a row.
            if (FDataSet.Active() && !FBookmark.IsNull() && FDataSet.BookmarkValid(FBookmark))
                FDataSet.GotoBookmark(FBookmark);
        } catch (...) {
            // The walk's own error, if any, is the one that matters.
        }
        // Stands outside the try so that it still runs after a failed jump; a missed call would
        // leave the controls switched off.
        FDataSet.EnableControls();
    }
    TRowWalk(const TRowWalk &) = delete;
    TRowWalk &operator=(const TRowWalk &) = delete;

  private:
    TDataSet &FDataSet;
    TBookmark FBookmark;
};

const QString BusyMessage =
    QStringLiteral("Cannot lock the database session: The database is busy, please wait and "
                   "retry in a minute. \rIf you are in the middle of a slow process please wait");

bool IsFormatType(QChar c)
{
    switch (c.toLower().unicode()) {
    case 's':
    case 'd':
    case 'u':
    case 'x':
    case 'f':
    case 'e':
    case 'g':
    case 'n':
    case 'm':
    case 'p':
        return true;
    default:
        return false;
    }
}

// A Format directive starting at aText[aStart] == '%'.
struct TDirective
{
    int End = -1;   // one past the type letter; -1 when there is no directive here
    int Index = -1; // the "n:" argument index, -1 when none
    int Stars = 0;  // "*" widths and precisions, each taking an argument
    QString Spec;   // the directive without its index
};

// Reads "%", an optional "n:" index, "-", a width, "." with a precision, and the type letter.
// "%1:-8.2f" gives Index 1, Spec "%-8.2f" and an End eight characters after the start. The index
// is taken out of Spec because FormatSQL picks the argument itself.
TDirective ParseDirective(const QString &aText, int aStart)
{
    TDirective d;
    const int n = int(aText.size());
    int j = aStart + 1;
    // Digits are an index only if a colon follows. Otherwise j has not moved and they're read
    // again as the width, as in "%10d".
    int k = j;
    while (k < n && aText[k].isDigit())
        ++k;
    if (k > j && k < n && aText[k] == u':') {
        d.Index = aText.mid(j, k - j).toInt();
        j = k + 1;
    }
    const int specStart = j;
    if (j < n && aText[j] == u'-')
        ++j;
    if (j < n && aText[j] == u'*') {
        ++d.Stars;
        ++j;
    } else {
        while (j < n && aText[j].isDigit())
            ++j;
    }
    if (j < n && aText[j] == u'.') {
        ++j;
        if (j < n && aText[j] == u'*') {
            ++d.Stars;
            ++j;
        } else {
            const int p = j;
            while (j < n && aText[j].isDigit())
                ++j;
            // A point must be followed by digits or a star, so "%5.d" is not a directive.
            if (j == p)
                return {};
        }
    }
    if (j >= n || !IsFormatType(aText[j]))
        return {};
    d.End = j + 1;
    d.Spec = u'%' + aText.mid(specStart, d.End - specStart);
    return d;
}

// Whether the program's session reads backslashes in strings as escapes.
bool ProgramSessionEscapes()
{
    // Without a connection the answer is false, and backslashes are then treated as ordinary
    // characters.
    TvqDBObject *db = DBObject();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    return c && SessionBackslashEscapes(*c);
}

// Makes a value fit inside quotes that the SQL text already has. Single quotes follow the
// session's backslash rule; for other quote characters, doubling is enough.
QString EscapeInQuotes(const QString &aValue, QChar aQuote)
{
    if (aQuote == u'\'')
        return SqlStringBody(aValue, ProgramSessionEscapes());
    QString out = aValue;
    return out.replace(aQuote, QString(2, aQuote));
}

// Wraps the cell whatever it holds: a"b becomes "a""b".
QString QuoteAll(const QString &aCell)
{
    QString out = aCell;
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Seams and helpers

QString ReplaceParamsInSQLStr(const QString &aSQLStr)
{
    return TvqDBObject::ReplaceParamsInSQLStr(aSQLStr);
}

QString QuotedSQLString(const QString &aText)
{
    return u'\'' + SqlStringBody(aText, ProgramSessionEscapes()) + u'\'';
}

// Fills Format directives in SQL text, taking account of where each one stands: comments are
// copied untouched, and values placed inside quotes are escaped for those quotes. A directive that
// can't be filled stays as written and raises no error. With the arguments a, b, c the text "%1:s
// %s" gives "b c", because counting goes on after the indexed argument.
QString FormatSQL(const QString &aSQLStr, const QVariantList &Args)
{
    const int n = int(aSQLStr.size());
    QString out;
    out.reserve(n + 16);
    int next = 0; // the next argument
    const QList<TSqlToken> tokens = SqlTokens(aSQLStr);
    qsizetype t = 0;
    for (int i = 0; i < n; ++i) {
        // Tokens come in text order, so t moves only forward. It stops at the last token, which
        // keeps the access below in range.
        while (t + 1 < tokens.size() && tokens[t].End() <= i)
            ++t;
        const TSqlToken &token = tokens[t];
        if (token.IsComment()) {
            // The server never reads a comment: a directive there is text, and a value put there
            // could end the comment.
            out += QStringView(aSQLStr).mid(i, token.End() - i);
            // The last character of the comment; the loop's own step then moves past it.
            i = int(token.End()) - 1;
            continue;
        }
        // The literal or quoted name we are in.
        const QChar quote = token.IsQuoted() && i > token.Start ? aSQLStr[token.Start] : QChar();
        const QChar c = aSQLStr[i];
        const QChar following = i + 1 < n ? aSQLStr[i + 1] : QChar();
        if (c != u'%') {
            out += c;
            continue;
        }
        // A doubled percent gives a single one, inside literals as well.
        if (following == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        const TDirective d = ParseDirective(aSQLStr, i);
        bool filled = false;
        if (d.End > 0) {
            // Inside quotes, a type letter followed directly by a letter or digit is taken for a
            // pattern: in LIKE '%street' the "%s" stays as text.
            const bool runsOn = !quote.isNull() && d.End < n && aSQLStr[d.End].isLetterOrNumber();
            // Stars use up arguments before the value. "%*d" with 5 and 42 has one star, so the
            // value is argument 1 and Format receives both 5 and 42.
            const int valueAt = d.Index >= 0 ? d.Index : next + d.Stars;
            if (!runsOn && next + d.Stars <= int(Args.size()) && valueAt < int(Args.size())) {
                QVariantList args = Args.mid(next, d.Stars);
                args.append(Args.at(valueAt));
                try {
                    const QString value = Format(d.Spec, args);
                    out += quote.isNull() ? value : EscapeInQuotes(value, quote);
                    next = valueAt + 1;
                    // The loop's step continues just after the type letter, so an inserted value
                    // is never searched for directives.
                    i = d.End - 1;
                    filled = true;
                } catch (const EConvertError &) {
                    // Not an argument for this directive: the text stays as written.
                }
            }
        }
        // Only the percent sign is copied; the characters after it go through the loop as ordinary
        // text.
        if (!filled)
            out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TvqQuery

TvqQuery::TvqQuery(QObject *aOwner) : TEngineQuery(aOwner)
{
    // Registers with the database object even while that is not connected; the connection is then
    // set later, by BindToDatabase.
    if (TvqDBObject *db = DBObject()) {
        if (db->Connected()) {
            FDatabaseName = db->DatabaseName();
            FSessionName = db->SessionName();
            SetConnection(db->Connection());
        }
        db->RegisterDataSet(this);
    }
    SetRequestSensitive(false);
}

TvqQuery::~TvqQuery()
{
    // A derived part is already destroyed at this point, so the class name logged is not that of a
    // derived class.
    DebugLog(QStringLiteral("TvqQ Destroy Instance: \"%1\" Class: \"%2\"")
                 .arg(objectName(), QString::fromLatin1(metaObject()->className())));
}

QString TvqQuery::GetFieldsList()
{
    // Filled at the first request and then kept. RefreshData empties it, so that the next request
    // reads the columns of the new result.
    if (FFieldsList.trimmed().isEmpty() && Active())
        FFieldsList = FieldNames().join(QStringLiteral(", "));
    return FFieldsList;
}

void TvqQuery::SetFieldsList(const QString &aFieldsList)
{
    FFieldsList = aFieldsList;
}

void TvqQuery::ClearDatabaseNames()
{
    FDatabaseName.clear();
    FSessionName.clear();
}

void TvqQuery::SetRequestSensitive(bool aOn)
{
    FRequestSensitive = aOn;
    // An insensitive result is a copy of the rows: it cannot be edited.
    SetReadOnly(!aOn);
}

// Ties the query to a session of its own, or back to the program's when aSession is null. The flag
// is kept apart from the pointer so that a session that has gone away isn't mistaken for one never
// given, which would send the statement to the program's connection.
void TvqQuery::SetSession(TEngineConnection *aSession, const QString &aSessionName)
{
    FOwnSessionSet = aSession != nullptr;
    FOwnSession = aSession;
    if (aSession) {
        FDatabaseName = aSession->Database();
        FSessionName = aSessionName;
        SetConnection(aSession);
        return;
    }
    TvqDBObject *db = DBObject();
    const bool connected = db && db->Connected();
    FDatabaseName = connected ? db->DatabaseName() : QString();
    FSessionName = connected ? db->SessionName() : QString();
    SetConnection(connected ? db->Connection() : nullptr);
}

// Called ahead of open, execute and prepare, because the program's connection may have been opened
// or replaced since this query was made.
void TvqQuery::BindToDatabase()
{
    if (FOwnSessionSet) {
        // None once that session is gone: the query then refuses to run.
        SetConnection(FOwnSession);
        return;
    }
    TvqDBObject *db = DBObject();
    if (db)
        db->AutoOpen();
    SetConnection(db ? db->Connection() : nullptr);
}

void TvqQuery::DoBeforeOpen()
{
    BindToDatabase();
    TEngineQuery::DoBeforeOpen();
}

void TvqQuery::ExecSQL()
{
    BindToDatabase();
    TEngineQuery::ExecSQL();
}

void TvqQuery::Prepare()
{
    BindToDatabase();
    TEngineQuery::Prepare();
}

void TvqQuery::CloseUnprepare()
{
    Close();
    Unprepare();
}

// Gives the text to run, or nullopt when nothing may run. Text without both "[" and "]" passes
// straight through. Otherwise the search form hook asks for the values, and the names and values
// it returns are kept for ParamsDescription.
std::optional<QString> TvqQuery::ReplaceParams(const QString &aSQLStr)
{
    // The text this query filled last is run as it stands: typed values in it are never read again.
    if ((!ReplaceParamsSQLStr.isEmpty() && aSQLStr == ReplaceParamsSQLStr) ||
        !(aSQLStr.contains(u'[') && aSQLStr.contains(u']')))
        return aSQLStr;
    TvqDBObject *db = DBObject();
    if (db && db->TestingUnderway) {
        // Tests must not stop at a form, so the parameters are replaced without asking and the
        // values of an earlier run are dropped.
        LatestParamsNames.clear();
        LatestParamsValues.clear();
        return ReplaceParamsInSQLStr(aSQLStr);
    }
    const TvqSearchFormHook &searchForm = DataSeam().SearchForm;
    if (!searchForm)
        return aSQLStr;
    const TvqSearchFormResult result = searchForm(aSQLStr, QString());
    if (result.Cancelled || result.SQLStr.trimmed().isEmpty())
        return std::nullopt;
    LatestParamsNames = result.LatestParamsNames;
    LatestParamsValues = result.LatestParamsValues;
    // No separate values means the form has returned a finished text.
    if (result.Params.isEmpty())
        return result.SQLStr;
    // The values become quoted literals, so the text can run again without asking.
    TEngineConnection *c = db ? db->Connection() : nullptr;
    // Only a connection can turn the values into literals, so without one the statement isn't run.
    if (!c)
        return std::nullopt;
    return c->BindParams(result.SQLStr, result.Params);
}

// Closes the old result first, so each early return leaves the query closed. Errors from opening
// are reported here and not passed on; callers find out by looking at Active().
void TvqQuery::RefreshData(const QString &aSQLStr)
{
    TvqBusyCursor cursor(false);
    CloseUnprepare();
    if (AppExiting) {
        DebugLog(QStringLiteral("ExecQ.RefreshData called after App Exit.\r") + aSQLStr);
        return;
    }
    TvqDBObject *db = DBObject();
    if (db)
        db->AutoOpen();
    if (aSQLStr.isEmpty() || !db)
        return;
    if (!db->Connected()) {
        // A session lost earlier is told at every statement until the program is connected again,
        // never answered with an empty result.
        if (DBConnected && db->DB)
            db->AppExceptionCatchDisconnected(
                this, EEngineError(2006, QStringLiteral("Not connected to the database server")));
        return;
    }
    // The cached list describes the previous statement's columns.
    SetFieldsList(QString());
    cursor.Show();
    const std::optional<QString> text = ReplaceParams(aSQLStr);
    if (!text)
        return; // the user cancelled the search form: nothing runs and nothing is reported
    // Stored before the open, so a statement that fails can still be repeated by
    // RefreshParamsReplacedSQLStr.
    ReplaceParamsSQLStr = *text;
    // A filter from the previous result could hide rows of the new one or name columns it doesn't
    // have.
    if (Filtered() || !Filter().isEmpty()) {
        SetFilter(QString());
        SetFiltered(false);
    }
    SetSQL(ReplaceParamsSQLStr);
    if (TvqDBObject *db = DBObject(); db->StatementLogging) {
        // The log is a page: the statement is its text.
        QString entry = HtmlEscape(ReplaceParamsSQLStr);
        // The tags go in after the escaping, or they would be escaped themselves.
        entry.replace(u'\r', QLatin1String("<br>"));
        TvqDBLog::SaveToStatementLog(QStringLiteral("<b>TvqQuery</b><br>") + entry + QStringLiteral("<br>"));
    }
    // The handlers go from special to general. An abort is silent, a locked row gives just the
    // busy message, a lost program session goes to the database object, and the rest is logged and
    // shown with the statement.
    try {
        Open();
    } catch (const EAbort &) {
    } catch (const EEngineError &e) {
        if (e.ErrorClass() == TEngineErrorClass::RowLocked) {
            ShowTimedMessage(BusyMessage);
        } else if (LostSessionKind(e) != TvqLostSession::None && !FOwnSessionSet) {
            // Only the database object's own session is the program's connection.
            db->AppExceptionCatchDisconnected(this, e);
        } else {
            db->LogExceptionToCloud(e);
            MessageLogSQLError(ReplaceParamsSQLStr, e.Message(), true, true);
        }
    } catch (const std::exception &e) {
        db->LogExceptionToCloud(e);
        MessageLogSQLError(ReplaceParamsSQLStr, ExceptionMessage(e), true, true);
    }
}

void TvqQuery::RefreshData(const QString &aSQLStr, const QVariantList &Args)
{
    // Arguments are filled in before RefreshData looks for bracketed parameters, so a value
    // holding brackets can bring up the search form.
    RefreshData(FormatSQL(aSQLStr, Args));
}

void TvqQuery::RefreshDataRemovingBO(const QString &aSQLStr, const QString &aTableName, int aID)
{
    RefreshData(ReplaceBOText(aSQLStr, aID, aTableName));
}

void TvqQuery::RefreshFromResource(const QString &aResourceName)
{
    RefreshFromResource(aResourceName, {});
}

void TvqQuery::RefreshFromResource(const QString &aResourceName, const QVariantList &Args)
{
    const QString sql = ResourceSQLByName(aResourceName);
    // Without arguments the text isn't formatted, so a "%%" in the resource stays doubled.
    RefreshData(Args.isEmpty() ? sql : FormatSQL(sql, Args));
}

void TvqQuery::RefreshParamsReplacedSQLStr()
{
    // This text equals the remembered one, so ReplaceParams returns it at once and no form
    // appears. Before the first run it is empty, and the call just closes the query.
    RefreshData(ReplaceParamsSQLStr);
}

// Puts an ID in place of "[BO ...]" markers: with 42, "ID = [BO Orders]" becomes "ID = 42". The ID
// is also the single argument for Format directives in the text. Given a table name, only that
// table's markers are replaced, in any case; without one, those of whatever table. An ID of zero
// or less leaves the text untouched, directives included.
QString TvqQuery::ReplaceBOText(const QString &aSQLStr, int aID, const QString &aTableName)
{
    if (aID <= 0)
        return aSQLStr;
    const QString id = QString::number(aID);
    QString text = FormatSQL(aSQLStr, {aID});
    if (!aTableName.isEmpty()) {
        text.replace(QStringLiteral("[BO ") + aTableName + u']', id, Qt::CaseInsensitive);
        return text;
    }
    // The search goes on behind the inserted digits. A marker without its closing bracket ends it,
    // and the rest stays as it is.
    for (qsizetype start = text.indexOf(QLatin1String("[BO ")); start >= 0;
         start = text.indexOf(QLatin1String("[BO "), start + id.size())) {
        const qsizetype end = text.indexOf(u']', start);
        if (end < 0)
            break;
        text.replace(start, end - start + 1, id);
    }
    return text;
}

QStringList TvqQuery::RowTexts(bool aWithFieldNames, bool aWithQuotes)
{
    QStringList lines;
    if (!Active())
        return lines;
    const auto line = [aWithQuotes](const QStringList &cells) {
        if (!aWithQuotes)
            return CsvLine(cells);
        QStringList quoted;
        for (const QString &cell : cells)
            quoted.append(QuoteAll(cell));
        return quoted.join(u',');
    };
    // Made before First(), as it has to remember the row the user was on.
    TRowWalk walk(*this);
    if (aWithFieldNames)
        lines.append(line(FieldNames()));
    // Counted once up front; the loop ends at this number or at the end of the data, whichever
    // comes first.
    const int count = RecordCount();
    First();
    for (int r = 0; r < count && !Eof(); ++r, Next()) {
        QStringList cells;
        for (int f = 0; f < FieldCount(); ++f)
            cells.append(Fields()[f]->AsString());
        lines.append(line(cells));
    }
    return lines;
}

void TvqQuery::DataToStringList(TStringList &aList, bool aWithFieldNames, bool aWithQuotes)
{
    // Adds to the list, so lines already in it stay.
    aList.AddStrings(RowTexts(aWithFieldNames, aWithQuotes));
}

// Gives one line per row. With field names and ";" as the separator, a row reads "ID: 5;Name:
// Box". A closed query gives an empty text.
QString TvqQuery::DataToString(bool aWithFieldNames, QChar aSeparator)
{
    TStringList lines;
    if (!Active())
        return QString();
    TRowWalk walk(*this);
    const int count = RecordCount();
    First();
    for (int r = 0; r < count && !Eof(); ++r, Next()) {
        QString line;
        for (int f = 0; f < FieldCount(); ++f) {
            const TField *field = Fields()[f];
            if (aWithFieldNames)
                line += field->FieldName() + QStringLiteral(": ");
            line += field->AsString() + aSeparator;
        }
        // Takes off the separator after the last field; a row without fields has none to take off.
        if (FieldCount() > 0)
            line.chop(1);
        lines.Add(line);
    }
    return lines.Text();
}

// Writes the rows to a file and stops at the first line that fails. A closed query still creates
// the file, without lines, and that counts as success.
bool TvqQuery::SaveToCSVFile(const QString &aFullFileName, bool aWithColumnHeaders)
{
    // The file is for a person to open in a spreadsheet.
    TCsvWriter writer(u',', TCsvFor::Spreadsheet);
    if (!writer.Open(aFullFileName))
        return false;
    bool ok = true;
    if (Active()) {
        TRowWalk walk(*this);
        if (aWithColumnHeaders)
            ok = writer.WriteLine(FieldNames());
        const int count = RecordCount();
        First();
        for (int r = 0; ok && r < count && !Eof(); ++r, Next()) {
            QStringList cells;
            for (int f = 0; f < FieldCount(); ++f)
                cells.append(Fields()[f]->AsString());
            ok = writer.WriteLine(cells);
        }
    }
    // Close stands first so that the "&&" can't skip it after a failed line; its own failure
    // counts too.
    ok = writer.Close() && ok;
    if (!ok)
        DebugLog(QStringLiteral("SaveToCSVFile failed: ") + writer.ErrorText());
    return ok && QFile::exists(aFullFileName);
}

bool TvqQuery::FieldExists(const QString &aFieldName)
{
    // Blanks in front and a comma behind let a name be matched whole: "ID, Name" becomes "  ID,
    // NAME,", where " NAME," is found and " NAM," is not. The second test finds names in double
    // quotes.
    const QString list = QStringLiteral("  ") + GetFieldsList().toUpper() + u',';
    const QString name = aFieldName.toUpper();
    return list.contains(u' ' + name + u',') || list.contains(u'"' + name + QStringLiteral("\","));
}

QString TvqQuery::IDsAsCommaList()
{
    if (!Active())
        return QString();
    // Looked up once; the same field object gives the value of whichever row is current.
    TField *id = FieldByName(QStringLiteral("ID"));
    QStringList ids;
    TRowWalk walk(*this);
    const int count = RecordCount();
    First();
    for (int r = 0; r < count && !Eof(); ++r, Next())
        ids.append(id->AsString());
    // A query without rows gives the same empty text as a closed one, so callers must allow for
    // that before they build an IN list.
    return ids.join(QStringLiteral(", "));
}

QString TvqQuery::ParamsDescription() const
{
    QString result;
    for (int i = 0; i < LatestParamsNames.size(); ++i) {
        const QString name = LatestParamsNames.at(i);
        // value() gives an empty text when there are fewer values than names.
        QString value = LatestParamsValues.value(i);
        // A date goes into the statement as its literal (" '2026-11-16' "); the caption shows the date.
        if (const QString t = value.trimmed(); t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
            value = t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // A parameter used several times in the statement with the same value is described once.
        if ((u' ' + result).contains(name + QStringLiteral(" = \"") + value + u'"'))
            continue;
        result += name + u' ';
        if (!value.isEmpty())
            result += QStringLiteral("= \"") + value + QStringLiteral("\" ");
    }
    return result;
}

QString TvqQuery::ShowPlan(const QString &aSQLStr)
{
    ShowTimedMessage(QStringLiteral("Running query to return optimization plan, may take some time"));
    CloseUnprepare();
    RefreshData(QStringLiteral("EXPLAIN FORMAT=JSON ") + ReplaceParamsInSQLStr(aSQLStr));
    // RefreshData has reported any error itself, so a failed EXPLAIN arrives here as a query
    // without data and gets the substitute text.
    QString plan = DataPresent() && FieldCount() > 0 ? Fields()[0]->AsString() : QString();
    if (plan.trimmed().isEmpty())
        plan = QStringLiteral(" - plan has not returned any details due to optimization, sorry - ");
    MessageLogSQLError(plan, QString(), true, true);
    CloseUnprepare();
    return plan;
}

// Has the server check a statement without running it. True means it was accepted; aIsDDL merely
// chooses between the two messages. The query is left closed and unprepared either way.
bool TvqQuery::PrepareOnly(const QString &aSQLStr, bool aShowSQL, bool aIsDDL)
{
    SetSQL(ReplaceParamsInSQLStr(aSQLStr));
    const QDateTime start = QDateTime::currentDateTime();
    try {
        Prepare();
    } catch (const std::exception &e) {
        ShowTimedMessage(QStringLiteral("ERROR ... "), 1000);
        MessageLogSQLError(aSQLStr, ExceptionMessage(e), true, true);
        CloseUnprepare();
        return false;
    }
    const QString duration =
        TvqFrameworkFunctions::SQLDurationIntervalMessage(start, QDateTime::currentDateTime(), true);
    if (aIsDDL) {
        ShowTimedMessage(QStringLiteral("EXEC SQL DDL Statement, CANNOT SAFELY EXECUT Prepared OK."), 1000);
        if (aShowSQL)
            MessageLogSQLError(aSQLStr, QString(), true, true);
        MessageLogEntry(QStringLiteral("Success"),
                        QStringLiteral("EXEC SQL DDL Statement, cannot safely execute. Prepared OK. ") +
                            duration);
    } else {
        ShowTimedMessage(QStringLiteral("SQL Keyword \"SELECT\" not found, cannot run framework test, check "
                                        "whether SQL is badly formed."));
        if (aShowSQL)
            MessageLogSQLError(aSQLStr, QStringLiteral("SQL Keyword \"SELECT\" not found. ") + duration, true,
                               true);
    }
    CloseUnprepare();
    return true;
}

namespace {

// Words that make a statement change data, schema, rights or files, or read files, wherever they
// stand in the code the server runs (executable comments included).
const QSet<QString> &ChangingKeywords()
{
    // Matched as whole words in upper case, wherever they stand, so a query ending in FOR UPDATE
    // counts as changing too.
    static const QSet<QString> words = {
        QStringLiteral("UPDATE"),   QStringLiteral("INSERT"),   QStringLiteral("DELETE"),
        QStringLiteral("ALTER"),    QStringLiteral("CREATE"),   QStringLiteral("DROP"),
        QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"),   QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),   QStringLiteral("DISABLE"),  QStringLiteral("ENABLE"),
        QStringLiteral("SET"),      QStringLiteral("COPY"),     QStringLiteral("CALL"),
        QStringLiteral("DO"),       QStringLiteral("LOAD"),     QStringLiteral("HANDLER"),
        QStringLiteral("LOCK"),     QStringLiteral("INTO"),     QStringLiteral("OUTFILE"),
        QStringLiteral("DUMPFILE"), QStringLiteral("LOAD_FILE")};
    return words;
}

// Runs the query's open inside a read-only transaction, so a function that writes fails too.
class TReadOnlyRun
{
  public:
    explicit TReadOnlyRun(TEngineConnection *aConnection)
    {
        // Starting a transaction inside another would commit the open one, so in that case none is
        // started here.
        if (aConnection && aConnection->IsConnected() && !aConnection->InTransaction()) {
            aConnection->Exec(QStringLiteral("START TRANSACTION READ ONLY"));
            // Set only after the start succeeded, so the destructor can't roll back a transaction
            // that belongs to someone else.
            FConnection = aConnection;
        }
    }
    ~TReadOnlyRun()
    {
        try {
            if (FConnection && FConnection->IsConnected())
                FConnection->Rollback();
        } catch (...) {
            // The test's own result is the one to report.
        }
    }
    TReadOnlyRun(const TReadOnlyRun &) = delete;
    TReadOnlyRun &operator=(const TReadOnlyRun &) = delete;

  private:
    TEngineConnection *FConnection = nullptr;
};

} // namespace

// Sorts the statement by its words before touching data. One with a changing word is only prepared
// and gives false even if the server accepts it; one without SELECT gives the result of the
// preparation; the remaining ones are opened if they begin with SELECT or WITH. The result is
// discarded afterwards.
bool TvqQuery::TestSQL(const QString &aSQLStr, bool aShowSQL)
{
    const QStringList words = SqlCodeWords(aSQLStr);
    for (const QString &word : words)
        if (ChangingKeywords().contains(word)) {
            // A changing statement is only prepared, never run.
            PrepareOnly(aSQLStr, aShowSQL, true);
            return false;
        }
    CloseUnprepare();
    // Without "SELECT" the text is not run either, but the server must at least accept it.
    if (!words.contains(QLatin1String("SELECT")))
        return PrepareOnly(aSQLStr, aShowSQL, false);
    // Only a query is opened.
    if (const QString first = words.value(0);
        first != QLatin1String("SELECT") && first != QLatin1String("WITH")) {
        // Reached by texts that contain SELECT but start with another word, such as EXPLAIN
        // SELECT.
        PrepareOnly(aSQLStr, aShowSQL, true);
        return false;
    }

    SetSQL(ReplaceParamsInSQLStr(aSQLStr));
    const QDateTime start = QDateTime::currentDateTime();
    bool result = false;
    try {
        // Binding comes first so that the read-only transaction starts on the connection that
        // Prepare and Open will use.
        BindToDatabase();
        TReadOnlyRun readOnly(Connection());
        Prepare();
        Open();
        // Read while the guard still lives. The transaction is rolled back at the end of this
        // block or, after an error, before the handler shows its messages.
        result = Active();
    } catch (const std::exception &e) {
        ShowTimedMessage(QStringLiteral("ERROR ... "), 1000);
        MessageLogSQLError(aSQLStr, ExceptionMessage(e), true, true);
        CloseUnprepare();
        return false;
    }
    if (result) {
        const QString duration =
            TvqFrameworkFunctions::SQLDurationIntervalMessage(start, QDateTime::currentDateTime(), true);
        ShowTimedMessage(QStringLiteral("Tested OK."), 1000);
        MessageLogEntry(QStringLiteral("Success"), QStringLiteral("Tested OK: ") + duration);
        if (aShowSQL)
            MessageLogSQLError(aSQLStr, QString(), true, true);
    }
    CloseUnprepare();
    return result;
}

bool TvqQuery::TestSQL(const QString &aSQLStr, const QVariantList &Args)
{
    return TestSQL(FormatSQL(aSQLStr, Args), false);
}

bool TvqQuery::TestFrameworkSQL(int aSendingID, const QString &aName, const QString &aTableName,
                                const QString &aScriptType, const QString &aSQLStatement)
{
    // Lets the window handle waiting events while many statements are tested in a row; other
    // handlers can therefore run at this point.
    QCoreApplication::processEvents();
    // A blank statement has nothing to test and counts as passed, without a log entry.
    if (aSQLStatement.trimmed().isEmpty())
        return true;
    // TestSQL gives false for changing statements, so these are logged as errors below even when
    // the server accepts them.
    const bool passed = TestSQL(aSQLStatement, false);
    // The link has the form "Orders,42" and is left empty for tables that have no business object.
    const QString link = BusinessObjectExists(aTableName)
                             ? Format(QStringLiteral("%s,%d"), {aTableName, aSendingID})
                             : QString();
    if (passed)
        MessageLogEntry(
            QString(),
            Format(QStringLiteral("%s Tested OK. \"%s\""), {HtmlEscape(aScriptType), HtmlEscape(aName)}),
            link, HtmlEscapeLines(aSQLStatement));
    else
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("Error in %s: \"%s\""), {HtmlEscape(aScriptType), HtmlEscape(aName)}), link,
            HtmlEscapeLines(aSQLStatement));
    return passed;
}

// ---------------------------------------------------------------------------------------------

TvqSensitiveQuery::TvqSensitiveQuery(QObject *aOwner) : TvqQuery(aOwner)
{
    // The base constructor has just made the query read-only; this call lifts that, so it has to
    // come afterwards.
    SetRequestSensitive(true);
}
