/*
 * Keeps the rows of the Resources table that the user's security level admits and runs them: as a
 * view, a saved file or a script. A lookup goes through the shared query, which is built at first
 * use and read again when the level changes; each row found becomes a cached object, and a missing
 * one is answered by a shared, emptied object instead of null. Running a resource checks the
 * level, picks a branch by its component text, fills record IDs and values into the SQL where the
 * kind needs it, and hands over to a view registered in the data seam.
 */
#include "data/uResources.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uScriptModule.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>

namespace {

QPointer<TvqResourcesQ> &Instance()
{
    // A QPointer reads as null once the query is gone, whoever deleted it, so callers test it
    // instead of keeping a flag. It is returned by reference because ResourcesQ() and
    // ReleaseResourcesQ() assign to it.
    static QPointer<TvqResourcesQ> instance;
    return instance;
}

// The name with the extension, unless it already ends with it.
QString WithExtension(const QString &aFileName, const QString &aExtension)
{
    // Only the same extension counts, in upper or lower case: for ".csv", "Jobs.CSV" stays as it
    // is and "Jobs.txt" becomes "Jobs.txt.csv".
    return aFileName.endsWith(aExtension, Qt::CaseInsensitive) ? aFileName : aFileName + aExtension;
}

// Kinds that run the resource's SQL before their view shows.
const QSet<QString> &SQLKinds()
{
    // The texts are compared with Component exactly, upper and lower case included. A kind that is
    // not in this set gets a run without SQL from Execute, so the user is not asked for a record
    // or a value.
    static const QSet<QString> kinds = {QStringLiteral("Grid"), QStringLiteral("Cube"),
                                        QStringLiteral("Chart"), QStringLiteral("Report"),
                                        QStringLiteral("Dataviewer")};
    return kinds;
}

// Kinds whose views come from later layers.
const QSet<QString> &ViewKinds()
{
    // "Grid", "Save PDF" and "Save Excel" are not listed because Execute deals with them in
    // branches of their own before it looks here.
    static const QSet<QString> kinds = {QStringLiteral("Cube"),
                                        QStringLiteral("Chart"),
                                        QStringLiteral("Report"),
                                        QStringLiteral("Kanban Board"),
                                        QStringLiteral("Dataviewer"),
                                        QStringLiteral("WorkSurface"),
                                        QStringLiteral("Calendar WorkSurface"),
                                        QStringLiteral("Rapid Entry Grid")};
    return kinds;
}

// ---- values typed for "%s" placeholders ------------------------------------------------------

QString ValueParamName(int aIndex)
{
    // The same name goes into the SQL after a colon and into Params as the key, so both must come
    // from here or the value would not be bound.
    return QStringLiteral("ResourceValue%1").arg(aIndex);
}

// A value that stands in the statement without quotes: a number as it is, a date or date and
// time as a quoted ISO literal; '' when it is neither.
QString CheckedBareValue(const QString &aValue)
{
    // Quotes typed around the value are taken off first, since the date branches add their own.
    // '2024/03/05' with or without quotes therefore ends as '2024-03-05' with exactly one pair.
    QString text = aValue.trimmed();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).trimmed();
    // The pattern is anchored at both ends, so "12.5", "-3" and ".5" pass while "1 OR 1" does not.
    // The text goes into the statement unquoted, which is why nothing but sign, digits and one
    // point may match.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (number.match(text).hasMatch())
        return text;
    // The fixed year-first formats are tried before the locale-dependent ones, so an ISO date
    // means the same on every machine.
    for (const char *format : {"yyyy-MM-dd", "yyyy/MM/dd"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return u'\'' + d.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    }
    // Seconds may be left out: "2024-03-05 14:30" becomes '2024-03-05 14:30:00'.
    for (const char *format :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return u'\'' + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
    }
    QDateTime t;
    // The user's own format goes first and the British one second, so a text that both can read,
    // such as 03/04/2024, is taken in the user's order of day and month.
    if (TryStrToDateTime(text, t) || TryStrToDateTime(text, t, FormatSettingsEnGB())) {
        // A time of midnight is taken as "no time given" and dropped, so a plain date gives a
        // plain date literal.
        if (t.time() == QTime(0, 0))
            return u'\'' + t.date().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
        return u'\'' + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
    }
    return QString();
}

// SQL and Params belong together: a ":ResourceValue" name written into SQL has its value in Params
// under the same name, and running the one without the other leaves it unbound.
struct TValueFill
{
    QString SQL;
    TEngineParams Params;
    QString Refused; // a value that cannot stand where its placeholder is
};

// A "%s" or "%n:s" placeholder at i: its end and value index (-1 for the next one); false when
// there is none.
bool ParsePlaceholder(const QString &aText, int i, int &aEnd, int &aIndex)
{
    const int n = int(aText.size());
    int j = i + 1;
    aIndex = -1;
    // Digits count as an index only when a colon follows. For "%1:s" at 0, k stops at 2 on the
    // colon, aIndex becomes 1 and aEnd 4. For "%12s" there is no colon, j stays on the "1" and the
    // answer is false.
    int k = j;
    while (k < n && aText[k].isDigit())
        ++k;
    if (k > j && k < n && aText[k] == u':') {
        aIndex = aText.mid(j, k - j).toInt();
        j = k + 1;
    }
    if (j < n && aText[j] == u's') {
        aEnd = j + 1;
        return true;
    }
    return false;
}

// Fills the string placeholders as the run-time library's Format would, but safely: inside a
// quoted literal a value becomes a parameter (the literal turned into CONCAT of its parts),
// elsewhere only a checked number or date may stand.
TValueFill FillValues(const QString &aSQLStr, const QStringList &aValues)
{
    TValueFill fill;
    const int n = int(aSQLStr.size());
    int next = 0;
    QString &out = fill.SQL;
    // Picks the value a placeholder stands for. An explicit index also moves the running position,
    // so in "%1:s %s" the first takes value 1 and the second value 2.
    const auto take = [&](int aIndex) {
        const int at = aIndex >= 0 ? aIndex : next;
        next = at + 1;
        return at;
    };
    // The text is split by the SQL lexer because a placeholder is treated differently in a
    // literal, in a name or comment, and in plain code; a search for "%s" alone could not tell
    // them apart.
    const QList<TSqlToken> tokens = SqlTokens(aSQLStr);
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const TSqlToken &token = tokens[t];
        if (token.IsComment() || token.Kind == TSqlTokenKind::QuotedName ||
            token.Kind == TSqlTokenKind::BackQuotedName) {
            // Comments and quoted names are copied unchanged, so a "%s" in them neither uses up a
            // value nor shifts the numbering of the later ones.
            out += QStringView(aSQLStr).mid(token.Start, token.Length);
            continue;
        }
        if (token.Kind == TSqlTokenKind::String) {
            // A whole literal: its parts between placeholders, each kept as written.
            QStringList parts;
            QString piece;
            bool hasValue = false;
            // last is the position of the closing quote, or the end of the token when the literal
            // is never closed. The loop stops before it, so the quote does not become part of a
            // piece.
            const int last = int(token.End()) - (token.Unterminated ? 0 : 1);
            for (int j = int(token.Start) + 1; j < last; ++j) {
                const QChar d = aSQLStr[j];
                const QChar after = j + 1 < last ? aSQLStr[j + 1] : QChar();
                // A doubled quote is an escaped one. Both characters are kept and stepped over
                // together, so the piece is still correctly escaped when it is quoted again below.
                if (d == u'\'' && after == u'\'') {
                    piece += QStringLiteral("''");
                    ++j;
                } else if (d == u'%' && after == u'%') {
                    piece += u'%';
                    ++j;
                } else if (int end = 0, index = 0; d == u'%' && ParsePlaceholder(aSQLStr, j, end, index) &&
                                                   end <= last &&
                                                   !(end < n && aSQLStr[end].isLetterOrNumber())) {
                    // A placeholder counts only if it ends inside the literal and no letter or
                    // digit follows it. That keeps a pattern such as '%sales' as text, although it
                    // begins with "%s".
                    const int at = take(index);
                    if (at < int(aValues.size())) {
                        // The text gathered so far is closed as a literal of its own before the
                        // parameter is added, which keeps the parts in reading order. An empty
                        // piece adds nothing.
                        if (!piece.isEmpty())
                            parts.append(u'\'' + piece + u'\'');
                        piece.clear();
                        parts.append(u':' + ValueParamName(at));
                        fill.Params.insert(ValueParamName(at), aValues.at(at));
                        hasValue = true;
                    } else {
                        // With no value left for it, the placeholder stays in the literal as
                        // written.
                        piece += aSQLStr.mid(j, end - j);
                    }
                    j = end - 1;
                } else {
                    piece += d;
                }
            }
            // A literal without values stays a single literal, but its "%%" has become "%" on the
            // way.
            if (!hasValue) {
                out += u'\'' + piece + (token.Unterminated ? QString() : QStringLiteral("'"));
            } else {
                if (!piece.isEmpty())
                    parts.append(u'\'' + piece + u'\'');
                // With the value X, 'A%s%%' gives the parts 'A', :ResourceValue0 and '%', joined
                // as CONCAT('A', :ResourceValue0, '%'). A literal that is nothing but '%s' becomes
                // the bare parameter without CONCAT.
                out += parts.size() == 1
                           ? parts.first()
                           : QStringLiteral("CONCAT(") + parts.join(QStringLiteral(", ")) + u')';
            }
            continue;
        }
        // Code: a placeholder may run over several tokens ("%0:s").
        const int tokenEnd = int(token.End());
        for (int i = int(token.Start); i < tokenEnd; ++i) {
            const QChar c = aSQLStr[i];
            const QChar following = i + 1 < n ? aSQLStr[i + 1] : QChar();
            if (c == u'%' && following == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            int end = 0, index = 0;
            if (c == u'%' && ParsePlaceholder(aSQLStr, i, end, index)) {
                const int at = take(index);
                if (at < int(aValues.size())) {
                    const QString bare = CheckedBareValue(aValues.at(at));
                    if (bare.isEmpty()) {
                        fill.Refused = aValues.at(at);
                        return fill;
                    }
                    // Here the checked text itself goes into the statement, not a parameter, so
                    // nothing that has not passed CheckedBareValue may be added at this point.
                    out += bare;
                    // Past the placeholder, which may end in a later token.
                    while (t + 1 < tokens.size() && tokens[t + 1].Start < end)
                        ++t;
                    i = end - 1;
                    // The placeholder ended inside a later token. The loop above has moved t to
                    // that token, so what follows the placeholder in it is copied here, and the
                    // outer loop goes on with the token after it.
                    if (end > tokenEnd) {
                        out += QStringView(aSQLStr).mid(end, tokens[t].End() - end);
                        break;
                    }
                    continue;
                }
            }
            out += c;
        }
    }
    return fill;
}

// Registered with qAddPostRoutine, so it runs as the application object goes down. If the query
// was released or deleted before, the pointer is null and the delete does nothing.
void UnitFinalization()
{
    delete Instance().data();
    DebugLog(QStringLiteral("uResources Finalization"));
}

void ReleaseResourcesQ()
{
    // The shared pointer is emptied before deleteLater, so a lookup made before the event loop
    // deletes the old query builds a new one instead of using the dying one.
    if (TvqResourcesQ *q = Instance()) {
        Instance() = nullptr;
        q->deleteLater();
    }
}

} // namespace

QString ResourceSQLByName(const QString &aResourceName)
{
    if (AppExiting || !DBConnected)
        return QString();
    // The first lookup may build the query, which throws without a connection. Here that ends in
    // the debug log and an empty text. An unknown name gives an empty text too, since its resource
    // is a cleared one.
    try {
        return ResourceByName(aResourceName)->SQLStr;
    } catch (const std::exception &e) {
        DebugLog(ExceptionMessage(e));
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------

TvqActionTarget ActionTargetOfLocation(const QString &aLocation)
{
    static const QHash<QString, TvqActionTarget> targets = {
        {QStringLiteral("Record"), atRecord},     {QStringLiteral("Entity"), atEntity},
        {QStringLiteral("System"), atSystem},     {QStringLiteral("Scheduler"), atScheduler},
        {QStringLiteral("Treeview"), atTreeview}, {QStringLiteral("Program Resource"), atProgramResource}};
    // The match is exact; an empty or unlisted location gives atUnknown.
    return targets.value(aLocation, atUnknown);
}

QString TvqResourceSQL::Text() const
{
    if (Params.isEmpty())
        return SQLStr;
    // Either the object or its connection may be absent. With a connection its own BindParams
    // writes the values in; without one they are put in as quoted strings.
    TvqDBObject *db = DBObject();
    if (TEngineConnection *c = db ? db->Connection() : nullptr)
        return c->BindParams(SQLStr, Params);
    QString text = SQLStr;
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        text.replace(u':' + it.key(), QuotedSQLString(it.value().toString()));
    return text;
}

// ---------------------------------------------------------------------------------------------
// TvqResource

TvqResource::TvqResource(QObject *aOwner) : QObject(aOwner) {}

TvqResource::~TvqResource()
{
    // Only windows handed to Own are deleted here. One that has been destroyed meanwhile reads as
    // null, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(FWindows))
        delete w.data();
}

void TvqResource::Own(QWidget *aWindow)
{
    // Entries of windows that no longer exist are dropped first, so the list does not grow with
    // each window opened and closed.
    FWindows.removeAll(QPointer<QWidget>());
    if (aWindow && !FWindows.contains(aWindow))
        FWindows.append(aWindow);
}

QString TvqResource::Caption() const
{
    return Format(QStringLiteral("%d, %s"), {ID, ResName});
}

void TvqResource::Clear()
{
    // An ID of -1 marks the resource as "not found": the update methods refuse to write it and
    // Unknown words its message differently. Windows and panels already open are left alone.
    ID = -1;
    AuthorID = 0;
    ComponentID = -1;
    SecurityLevel = 0;
    FVariableID = -1;
    ActionTarget = atUnknown;
    Populated = false;
    ResName.clear();
    LinkTable.clear();
    TargetTable.clear();
    Component.clear();
    Description.clear();
    Location.clear();
    MaxDate.clear();
    MinDate.clear();
    ObjectProperties.clear();
    SQLStr.clear();
}

// Reads the fields by name, so the SELECT in Reopen must keep these names, including the aliases
// Location and Component. MinDate, MaxDate and the variable ID are not columns and keep their
// values.
void TvqResource::FillFromRow(const TDataSet &aRow)
{
    const auto text = [&](const char *name) {
        return aRow.FieldByName(QString::fromLatin1(name))->AsString();
    };
    const auto number = [&](const char *name) {
        return aRow.FieldByName(QString::fromLatin1(name))->AsInteger();
    };
    ID = number("ID");
    ResName = text("Name");
    ObjectProperties = text("ObjectProperties");
    TargetTable = text("TargetTable");
    LinkTable = text("LinkTable");
    SecurityLevel = number("SecurityLevel");
    SQLStr = text("SQLStr");
    AuthorID = number("AuthorID");
    ComponentID = number("ComponentID");
    Component = text("Component");
    Description = text("Description");
    Location = text("Location");
    // Derived from the location text, so it has to follow the line that reads Location.
    ActionTarget = ActionTargetOfLocation(Location);
    Populated = true;
}

int TvqResource::ImageIndex() const
{
    static const QHash<QString, int> images = {{QStringLiteral("Grid"), 31},
                                               {QStringLiteral("Cube"), 42},
                                               {QStringLiteral("Chart"), 40},
                                               {QStringLiteral("Save PDF"), 143},
                                               {QStringLiteral("Email PDF"), 143},
                                               {QStringLiteral("Report"), 29},
                                               {QStringLiteral("Treeview"), 48},
                                               {QStringLiteral("Kanban Board"), 145},
                                               {QStringLiteral("Dataviewer"), 33},
                                               {QStringLiteral("WorkSurface"), 180},
                                               {QStringLiteral("Calendar WorkSurface"), 180},
                                               {QStringLiteral("Save CSV"), 184},
                                               {QStringLiteral("Save Excel"), 184},
                                               {QStringLiteral("Email CSV"), 184},
                                               {QStringLiteral("Rapid Entry Grid"), 186},
                                               {QStringLiteral("Pascal Script Action"), 159}};
    // Components without an entry share image 135.
    return images.value(Component, 135);
}

void TvqResource::SetVariableID(int aVariableID)
{
    // The ID is kept whether or not a work surface is open; SQLStrWithIDOrDates uses it instead of
    // asking for the target record when it is above 0.
    FVariableID = aVariableID;
    if (WorkSurfaceForm && DataSeam().WorkSurfaceRecord)
        DataSeam().WorkSurfaceRecord(*this, aVariableID);
}

QString TvqResource::Details() const
{
    return Location + u' ' + Component + QStringLiteral(" (") + LinkTable + u'/' + TargetTable +
           QStringLiteral(") \"") + ResName + u'"';
}

QString TvqResource::ReverseEngineerSQL() const
{
    // Location and component are written as TypeID(name) calls, so the statement looks up the type
    // IDs of the database it is run on instead of carrying over the ones from here.
    return Format(
        QStringLiteral(
            "INSERT INTO Resources (ID, \"Name\", LocationID, ComponentID, SQLStr, \"Description\", "
            "ObjectProperties, SecurityLevel, LinkTable, TargetTable) VALUES (%d, %s, TypeID(%s), "
            "TypeID(%s), %s, %s, %s, %d, %s, %s)!\r"),
        {ID, QuotedSQLString(ResName), QuotedSQLString(Location), QuotedSQLString(Component),
         QuotedSQLString(SQLStr), QuotedSQLString(Description), QuotedSQLString(ObjectProperties),
         SecurityLevel, QuotedSQLString(LinkTable), QuotedSQLString(TargetTable)});
}

namespace {

void UpdateColumn(int aID, const QString &aColumn, const QString &aText)
{
    TvqQuery *q = DBObject()->ExecQ();
    // The guard's destructor also runs when ExecSQL throws, so the query is not left prepared with
    // this statement.
    struct TCloseAfter
    {
        TvqQuery *Q;
        ~TCloseAfter() { Q->CloseUnprepare(); }
    } closeAfter{q};
    q->CloseUnprepare();
    // The column name goes into the text because a name cannot be a parameter; it must come from
    // code, as both callers do with a literal. The new content is passed as parameter OP and needs
    // no quoting.
    q->SetSQL(Format(QStringLiteral(" UPDATE Resources  SET %s = :OP  WHERE ID = %d "), {aColumn, aID}));
    q->ParamByName(QStringLiteral("OP"))->SetAsMemo(aText);
    q->ExecSQL();
}

} // namespace

void TvqResource::UpdateObjectProperties(const QString &aObjectProperties)
{
    // A cleared resource or a refused metadata write leaves both the object and the table as they
    // were.
    if (ID < 0 || !MetadataWriteAllowed(QStringLiteral("Resources")))
        return;
    ObjectProperties = aObjectProperties;
    UpdateColumn(ID, QStringLiteral("ObjectProperties"), aObjectProperties);
}

void TvqResource::UpdateSQLStr(const QString &aSQLStr)
{
    if (ID < 0 || !MetadataWriteAllowed(QStringLiteral("Resources")))
        return;
    SQLStr = aSQLStr;
    UpdateColumn(ID, QStringLiteral("SQLStr"), aSQLStr);
}

// Fills the stored SQL for one run and leaves SQLStr itself untouched, so the next run starts from
// the placeholders again. It may open dialogs. Callers must look at Cancelled before they use the
// text.
TvqResourceSQL TvqResource::SQLStrWithIDOrDates()
{
    TvqResourceSQL result;
    result.SQLStr = SQLStr;
    // Asks the business object layer for the current record of TargetTable. When no such hook is
    // installed the answer is a default-built record.
    const auto target = [this]() {
        const auto &record = BusinessObjectSeam().TargetRecord;
        return record ? record(TargetTable) : TvqTargetRecord();
    };

    // The record ID.
    if (SQLStr.contains(QLatin1String("%d")) || SQLStr.contains(QLatin1String("%0:d"))) {
        // An ID set through SetVariableID goes first, so no record is looked up or asked for.
        if (FVariableID > 0) {
            result = {FormatSQL(SQLStr, {FVariableID}), {}, false};
        } else if (!TargetTable.isEmpty()) {
            const TvqTargetRecord record = target();
            if (!record.ObjectsLoaded)
                return result;
            // Cancelling must be told apart from finding no record: it sets the flag that stops
            // the caller, while no record found leaves the text as it is.
            if (record.Cancelled) {
                result.Cancelled = true;
                return result;
            }
            if (record.Found)
                result = {FormatSQL(SQLStr, {record.ID}), {}, false};
        }
    }

    // The record as "[BO table]".
    if (SQLStr.contains(QLatin1String("[BO ")) && !TargetTable.isEmpty()) {
        int id = FVariableID;
        bool applies = true;
        if (id <= 0) {
            const TvqTargetRecord record = target();
            if (!record.ObjectsLoaded)
                return result;
            if (record.Cancelled) {
                result.Cancelled = true;
                return result;
            }
            applies = record.Found;
            id = record.ID;
        }
        if (applies) {
            QString text = SQLStr;
            // With TargetTable "Jobs" and ID 42, "[BO Jobs]" becomes 42. A marker that names
            // another table is not replaced.
            text.replace(QStringLiteral("[BO ") + TargetTable + u']', QString::number(id));
            result = {text, {}, false};
        }
    }

    // One or two values, given or typed.
    QStringList values;
    const bool one = SQLStr.contains(QLatin1String("%s")) ||
                     (SQLStr.contains(QLatin1String("%0:s")) && !SQLStr.contains(QLatin1String("%1:s")));
    // "%0:s" alone means one value, even when it is used several times; only together with "%1:s"
    // does the statement need two.
    const bool two = SQLStr.contains(QLatin1String("%0:s")) && SQLStr.contains(QLatin1String("%1:s"));
    // Returns no value both when the user cancels and when there is no dialog service, so a run
    // without a user interface ends as cancelled instead of going on with an empty value.
    const auto typed = [](const QString &aCaption) -> std::optional<QString> {
        TvqGlobalDialogs *d = GlobalDialogs();
        return d ? d->GetStringInputOrCancel(QString(), aCaption) : std::nullopt;
    };
    const auto fillWith = [&](const QStringList &aValues) {
        TValueFill fill = FillValues(SQLStr, aValues);
        if (!fill.Refused.isEmpty()) {
            ShowMessageOrTrace(Format(
                QStringLiteral("The value \"%s\" is neither a number nor a date, so it cannot be used in "
                               "\"%s\"."),
                {fill.Refused, ResName}));
            // The last member is Cancelled, so the caller stops just as if the user had cancelled,
            // and the message above has already told why.
            result = {SQLStr, {}, true};
            return false;
        }
        result = {fill.SQL, fill.Params, false};
        return true;
    };
    if (one) {
        // A MinDate set beforehand is used without a question; the dialog is only for a run that
        // came without one.
        QString value = MinDate;
        if (value.isEmpty()) {
            const std::optional<QString> answer =
                typed(QStringLiteral("Please enter a value, probably a date."));
            if (!answer) {
                result.Cancelled = true;
                return result;
            }
            value = *answer;
        }
        if (!fillWith({value}))
            return result;
    }
    if (two) {
        // Both limits must be given, otherwise both are asked for and a single one that was set is
        // ignored.
        if (!MinDate.isEmpty() && !MaxDate.isEmpty()) {
            values = {MinDate, MaxDate};
        } else {
            const std::optional<QString> first =
                typed(QStringLiteral("Please enter first value, probably a date."));
            // The second question is skipped once the first has been cancelled.
            const std::optional<QString> second =
                first ? typed(QStringLiteral("Please enter second value, probably a date.")) : std::nullopt;
            if (!first || !second) {
                result.Cancelled = true;
                return result;
            }
            values = {*first, *second};
        }
        if (!fillWith(values))
            return result;
    }
    return result;
}

// Returns the widget to show, or null when there is none: the level is too low, the user
// cancelled, or the kind saves a file or runs a script. The branches are tried in order, and a
// component that none of them takes ends in Unknown.
QWidget *TvqResource::Execute(QWidget *aParent)
{
    // The list it came from may have been read for someone else.
    if (CurrentSecurityLevel() < SecurityLevel) {
        ShowTimedMessage(Format(QStringLiteral("Sorry, \"%s\" needs SecurityLevel %d, yours is %d"),
                                {ResName, SecurityLevel, CurrentSecurityLevel()}));
        return nullptr;
    }
    TvqDBLog::LogEditHistory(QStringLiteral("Resources"), Component + u' ' + ResName, -1, ID);
    if (const auto &hint = FoundationSeam().ApplicationHint)
        hint(u'"' + ResName + QStringLiteral("\" ") + Component + QStringLiteral(" Resource run. ID=") +
             QString::number(ID));
    DebugLog(QStringLiteral("Resource.Execute ") + Component + QStringLiteral(" ID:") + QString::number(ID) +
             u' ' + u'"' + ResName + u'"');

    if (Component == QLatin1String("Grid"))
        return ShowGrid(aParent);
    if (Component == QLatin1String("Tree")) {
        ShowMessageOrTrace(QStringLiteral("\"Tree\" resources cannot be previewed, sorry"));
        return nullptr;
    }
    if (Component == QLatin1String("Save CSV")) {
        SaveCSV();
        return nullptr;
    }
    if (Component == QLatin1String("Pascal Script Action")) {
        RunScript();
        return nullptr;
    }
    if (Component == QLatin1String("Save PDF") || Component == QLatin1String("Save Excel")) {
        // Checked here because SaveReport calls the registered view without testing it.
        if (!DataSeam().ResourceViews.value(Component))
            return Unknown(aParent);
        SaveReport(Component == QLatin1String("Save Excel"));
        return nullptr;
    }
    if (ViewKinds().contains(Component) && DataSeam().ResourceViews.value(Component)) {
        if (Component == QLatin1String("Rapid Entry Grid")) {
            TvqBusyCursor cursor;
            ShowTimedMessage(QStringLiteral("Loading rapid entry grid ..."));
            return RunView(Component, aParent, false);
        }
        QWidget *view = RunView(Component, aParent, SQLKinds().contains(Component));
        // Every chart and cube panel has a name of its own, so several can live side by side.
        if (view && (Component == QLatin1String("Chart") || Component == QLatin1String("Cube"))) {
            const QString prefix = Component == QLatin1String("Chart") ? QStringLiteral("ChartPanel")
                                                                       : QStringLiteral("CubePanel");
            // Only a missing or plain default name is replaced; a view that has given itself
            // another name keeps it.
            if (view->objectName().isEmpty() || view->objectName() == prefix)
                view->setObjectName(prefix + TvqFrameworkFunctions::GetUniqueName());
            QPointer<QWidget> &panel = Component == QLatin1String("Chart") ? ChartPanel : CubePanel;
            // Remembers the first panel that is still alive. When it is destroyed the pointer
            // becomes null and the next panel opened takes its place.
            if (!panel)
                panel = view;
        }
        return view;
    }
    return Unknown(aParent);
}

QWidget *TvqResource::RunView(const QString &aKind, QWidget *aParent, bool aWithSQL)
{
    const TvqResourceView view = DataSeam().ResourceViews.value(aKind);
    if (!view)
        return Unknown(aParent);
    TvqResourceRun run;
    run.Parent = aParent;
    if (aWithSQL) {
        // Values are collected before the view is called, so a cancelled dialog leaves no
        // half-built view behind.
        run.SQL = SQLStrWithIDOrDates();
        if (run.SQL.Cancelled)
            return nullptr;
    }
    return view(*this, run);
}

QWidget *TvqResource::ShowGrid(QWidget *aParent)
{
    // RunView would test this too, but testing first keeps the busy cursor and the loading message
    // from appearing for a grid that cannot be shown.
    if (!DataSeam().ResourceViews.value(QStringLiteral("Grid")))
        return Unknown(aParent);
    TvqBusyCursor cursor;
    ShowTimedMessage(QStringLiteral("Loading grid ..."));
    return RunView(QStringLiteral("Grid"), aParent, true);
}

QWidget *TvqResource::Unknown(QWidget *aParent)
{
    const QString text =
        ID > 0 ? Format(QStringLiteral(
                            "Sorry, unable to process: \"%s\" Resource, ID: %d, it does not have a correctly "
                            "set \"ComponentID\"\rPlease ask your Developer to fix this."),
                        {ResName, ID})
               : QStringLiteral(
                     "Sorry, unable to process resource, it has probably just been added to the system. "
                     "\rPlease try exiting your App and restarting, this should reload the resources.");
    auto *panel = new QLabel(text, aParent);
    panel->setAlignment(Qt::AlignCenter);
    panel->setWordWrap(true);
    // A label with a parent is deleted by that parent. Without one, this resource takes it over
    // and deletes it in its destructor.
    if (!aParent)
        Own(panel);
    ShowMessageOrTrace(text);
    return panel;
}

void TvqResource::SaveCSV()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    QString fileName = d->GetSaveFileName(QStringLiteral(".csv"), QString(), QStringLiteral("CSV|*.csv"));
    if (fileName.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No file-name returned, cancelling"));
        return;
    }
    fileName = WithExtension(fileName, QStringLiteral(".csv"));
    // The file name is asked for first, then any record or values, so leaving the file dialog
    // spares the user the other questions.
    const TvqResourceSQL sql = SQLStrWithIDOrDates();
    if (sql.Cancelled)
        return;
    TvqQuery *q = DBObject()->ExecQ();
    bool saved = false;
    {
        // The inner block ends the query's use before the messages and the opening of the file
        // below, and the guard closes it on the early return and on an exception as well.
        struct TCloseAfter
        {
            TvqQuery *Q;
            ~TCloseAfter() { Q->CloseUnprepare(); }
        } closeAfter{q};
        // The statement is set before the values, because FindParam can only find parameters the
        // query already knows. A name it does not find is skipped.
        q->SetSQL(sql.SQLStr);
        for (auto it = sql.Params.cbegin(); it != sql.Params.cend(); ++it)
            if (TParam *p = q->Params().FindParam(it.key()))
                p->SetAsString(it.value().toString());
        q->RefreshData(sql.SQLStr);
        if (!q->Active())
            return; // the query layer has reported why
        saved = q->SaveToCSVFile(fileName, true);
    }
    if (!saved) {
        ShowMessageOrTrace(Format(QStringLiteral("Unable to save \"%s\""), {fileName}));
        return;
    }
    if (d->SimpleCheck(Format(QStringLiteral("Open \"%s\" Now?"), {fileName})))
        TvqFrameworkFunctions::OpenFile(fileName);
}

void TvqResource::SaveReport(bool aExcel)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    // A stored report design is recognised simply by the text "xml" somewhere in ObjectProperties.
    if (!ObjectProperties.contains(QLatin1String("xml"))) {
        ShowMessageOrTrace(QStringLiteral(
            "No Report has been designed to use generate a PDF.\rPlease ask your developer to design a "
            "report for this Brevan Resource."));
        if (DataSeam().ResourceViews.value(QStringLiteral("Report")))
            RunView(QStringLiteral("Report"), nullptr, true);
    }
    const QString extension = aExcel ? QStringLiteral(".xlsx") : QStringLiteral(".pdf");
    QString fileName =
        aExcel ? d->GetSaveFileName(QStringLiteral(".xlsx"), QString(), QStringLiteral("xlsx|*.xlsx"))
               : d->GetSaveFileName(QStringLiteral(".PDF"), QString(), QStringLiteral("PDF|*.pdf"));
    if (fileName.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No file-name returned, cancelling"));
        return;
    }
    fileName = WithExtension(fileName, extension);
    TvqResourceRun run;
    run.FileName = fileName;
    // Called directly and not through RunView, because the file name has to go in and Result has
    // to be read afterwards. The SQL in run stays empty here, and the view must be known to exist,
    // which Execute has checked.
    DataSeam().ResourceViews.value(Component)(*this, run);
    // These texts are compared with what the view puts into Result, so they must stay the same,
    // character for character, as the ones the views report.
    const QString failure = aExcel ? QStringLiteral("-some failure in Excel File generation-")
                                   : QStringLiteral("-some failure in PDF generation-");
    if (run.Result != failure && !run.Result.isEmpty()) {
        if (d->SimpleCheck(Format(QStringLiteral("Open \"%s\" Now?"), {run.Result})))
            TvqFrameworkFunctions::OpenFile(run.Result);
    } else {
        ShowTimedMessage(run.Result.isEmpty() ? failure : run.Result);
    }
}

TvqScriptTarget TvqResource::RegisterScriptTarget()
{
    const auto &scriptTarget = DataSeam().ScriptTarget;
    // Without a hook the target is empty: no form is added and the script gets whatever data set a
    // default target holds.
    TvqScriptTarget target = scriptTarget ? scriptTarget(*this) : TvqScriptTarget();
    if (target.Form)
        ScriptGlobalUnit().AddForm(target.Form);
    return target;
}

void TvqResource::RunScript()
{
    // The module is created before the target is registered: creating it clears the global unit.
    auto module = std::make_unique<TDM>(this);
    const TvqScriptTarget target = RegisterScriptTarget();
    // Data set and script text are both handed over before the run, so the script starts with its
    // target in place.
    module->SetQ(target.DataSet);
    module->SetScriptContent(ObjectProperties);
    // All the action's statements or none: a half-run action would be run again whole.
    module->ExecuteAsOneTransaction();
}

QString TvqResource::TestScriptClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Same order as in RunScript, module first and target second. The script then goes through
    // TestScript, not through the transaction, and the result is both shown and returned.
    auto module = std::make_unique<TDM>(this);
    const TvqScriptTarget target = RegisterScriptTarget();
    module->SetQ(target.DataSet);
    module->SetScriptContent(ObjectProperties);
    QString result = module->TestScript();
    ShowMessageOrTrace(result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// TvqResourcesQ

TvqResourcesQ::TvqResourcesQ(QObject *aOwner) : TvqQuery(aOwner)
{
    setObjectName(QStringLiteral("ResourcesQ"));
    // While the application exits the query stays closed and Resource stays unset, which is why
    // the lookups test Active() and create Resource when it is missing.
    if (AppExiting)
        return;
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected())
        throw Exception(QStringLiteral("Attempt to access ResourcesQ prior to database connection"));
    // Must exist before Reopen, since opening the rows scrolls to the first one and DoAfterScroll
    // copies it into this object.
    Resource = new TvqResource(this);

    // Only users above level 80 get the warning. Equal names matter because ResByName can reach
    // just one of them.
    if (db->FSecurityLevel > 80) {
        TvqQuery *q = db->ExecQ();
        q->RefreshData(QStringLiteral(
            " SELECT  Name, COUNT(*) as \"Count\",  GROUP_CONCAT(CAST(ID AS CHAR) SEPARATOR ', ') "
            "as IDs  FROM Resources  WHERE ComponentID = TypeID('Report')  GROUP BY Name  "
            "HAVING \"Count\" > 1"));
        if (q->DataPresent())
            ShowMessageOrTrace(
                QStringLiteral(
                    "WARNING: Report-Records found with duplicate Names the in \"Resources\" framework "
                    "table.\rPlease ask your administrator to rename these resources to remove "
                    "duplications:\r\r") +
                q->DataToString(false, u','));
        q->CloseUnprepare();
    }
    Reopen();
}

TvqResourcesQ::~TvqResourcesQ() = default;

void TvqResourcesQ::Reopen()
{
    TvqDBObject *db = DBObject();
    // Remembers the level the rows are read for; without a database object it is 0.
    FLevel = db ? db->FSecurityLevel : 0;
    // The cache is emptied before reading, or ResByID would go on answering with rows of the
    // former level.
    ClearList();
    // The rows of equal names come in ID order, so "the first of a name" is always the same row.
    RefreshData(Format(
        QStringLiteral(
            "SELECT R.ID, R.Name, R.SQLStr, R.ObjectProperties, R.LinkTable, R.TargetTable, R.Description, "
            "R.AuthorID, R.LocationID, T.Name as Location, T1.Name as Component, R.ComponentID, "
            "R.SecurityLevel FROM Resources R LEFT JOIN Types T ON T.ID = R.LocationID LEFT JOIN Types T1 "
            "ON T1.ID = R.ComponentID WHERE R.SecurityLevel <= %0:d AND ((R.LinkTable IN (SELECT Name FROM "
            "BusinessObjects WHERE SecurityLevel <= %0:d)) OR (R.LinkTable IS NULL)) ORDER BY R.Name, R.ID"),
        {FLevel}));
}

void TvqResourcesQ::DoAfterScroll()
{
    TvqQuery::DoAfterScroll();
    // Keeps Resource equal to the current row, so a pointer to it changes its content with every
    // scroll. FCopyRows switches this off while ResByID moves the cursor for its own search.
    if (FCopyRows && Resource && Active() && !IsEmpty())
        Resource->FillFromRow(*this);
}

// Each ID found gets an object of its own, and later calls return that same object until the list
// is cleared. The result is not null; a missing ID is recognised by ID -1 or an empty name.
TvqResource *TvqResourcesQ::ResByID(int aID)
{
    const QString key = QString::number(aID);
    if (TvqResource *cached = ResourceList.value(key))
        return cached;
    // Locate scrolls, and without this Resource would take on the row being looked up. The old
    // setting comes back on every way out of the method.
    const QScopedValueRollback copyOff(FCopyRows, false);
    if (!Active() || !Locate(QStringLiteral("ID"), aID)) {
        // One shared empty resource answers every missing ID, as for a missing name.
        if (!Resource)
            Resource = new TvqResource(this);
        // The same object goes to every caller that misses, so it must not be kept or filled as if
        // it were the caller's own.
        Resource->Clear();
        return Resource;
    }
    auto *resource = new TvqResource(this);
    resource->FillFromRow(*this);
    ResourceList.insert(key, resource);
    return resource;
}

TvqResource *TvqResourcesQ::ResByName(const QString &aName)
{
    // With rows 12 and 40 of the same name, Locate stops at 12, since the rows are sorted by name
    // and then ID. Going on through ResByID gives the cached object, the same one a lookup by ID
    // returns.
    if (Active() && Locate(QStringLiteral("Name"), aName))
        return ResByID(FieldByName(QStringLiteral("ID"))->AsInteger());
    if (!Resource)
        Resource = new TvqResource(this);
    Resource->Clear();
    return Resource;
}

bool TvqResourcesQ::ResExists(const QString &aName)
{
    // The test has a side effect: for an unknown name it clears the shared Resource.
    return !ResByName(aName)->ResName.isEmpty();
}

void TvqResourcesQ::ClearList()
{
    // Forgets the objects without deleting them. They are children of this query and live as long
    // as it does, so pointers already handed out stay usable but keep the old content.
    ResourceList.clear();
}

// ---------------------------------------------------------------------------------------------
// Unit routines

TvqResourcesQ *ResourcesQ()
{
    QPointer<TvqResourcesQ> &instance = Instance();
    TvqDBObject *db = DBObject();
    if (!instance) {
        // The query can be released and built again several times, but the exit routine must be
        // registered only once.
        static bool initialised = false;
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uResources Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        // If the constructor throws for lack of a connection, the pointer stays null and the next
        // call tries again.
        instance = new TvqResourcesQ(db);
        RegisterSharedObjectRelease(QStringLiteral("ResourcesQ"), ReleaseResourcesQ);
    } else if (db && db->Connected() && instance->OpenedForLevel() != db->FSecurityLevel) {
        // A log-on after the first lookup: the rows follow the new user's level.
        instance->Reopen();
    }
    return instance;
}

TvqResource *ResourceByID(int aID)
{
    // An unknown ID gives the shared cleared resource. The call can throw if it is the first use
    // and there is no database connection yet.
    return ResourcesQ()->ResByID(aID);
}

TvqResource *ResourceByName(const QString &aName)
{
    return ResourcesQ()->ResByName(aName);
}
