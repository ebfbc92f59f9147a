// The database object's texts of several statements, its stored procedures by name and the IDs it
// hands out. Statements of a multi-part text are separated by "!" outside literals and comments.
#include "data/uDB.h"

#include "data/uActivityLog.h"
#include "data/uDataHooks.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"

#include <QDateTime>
#include <optional>

namespace {

// The text starts with the upper-case word "SCRIPT".
bool BeginsWithScript(const QString &aText)
{
    // The match is case-sensitive and at the very first character, so a text with a leading blank
    // or a lower-case "script" is treated as plain statements.
    return aText.startsWith(QLatin1String("SCRIPT"));
}

// Stored texts end their lines with CR alone, which the server does not take as the end of a line
// comment, and head sections with "--BANNER" lines: the statements are read that way and sent in
// the server's form.
TSqlLexOptions StoredTextOptions()
{
    // Splitting and line-end conversion share these options, so both agree on where a comment ends
    // and which "!" is a separator.
    TSqlLexOptions options;
    options.CarriageReturnEndsLine = true;
    options.BannerComments = true;
    options.Separator = u'!';
    return options;
}

// The statements of a multi-part text, split at "!" outside literals, names and comments ("!=" is
// the not-equal operator).
QStringList MultipartParts(const QString &aText)
{
    return SqlSplit(aText, StoredTextOptions());
}

// The text as the server reads it: its line comments end where its lines do, and a banner's "--"
// has the blank after it that the server needs.
QString ServerLineEnds(const QString &aText)
{
    return SqlServerLineEnds(aText, StoredTextOptions());
}

// The 30 specifiers and their marker forms, plain ones first.
const QList<std::pair<QString, QString>> &SpecifierMarkers()
{
    // Built once, on the first call: five prefixes times six letters give the 30 pairs, such as
    // "%d" with "##d".
    static const QList<std::pair<QString, QString>> pairs = [] {
        QList<std::pair<QString, QString>> list;
        const QStringList prefixes{QString(), QStringLiteral(":0"), QStringLiteral(":1"),
                                   QStringLiteral(":2"), QStringLiteral(":3")};
        for (const QString &prefix : prefixes)
            for (QChar letter : QStringLiteral("sdfeix"))
                list.append({u'%' + prefix + letter, QStringLiteral("##") + prefix + letter});
        return list;
    }();
    return pairs;
}

// Without the forms layer's window the rows are told as text.
void ShowRowsAsText(const QString &aTitle, const TEngineResult &aResult)
{
    // The lines are the title, the column names and then one line for each row, with tabs between
    // cells. Byte arrays have no readable text form, so a placeholder stands in their cell.
    QStringList lines{aTitle};
    QStringList names;
    for (const TEngineColumn &c : aResult.Columns)
        names << c.Name;
    lines << names.join(u'\t');
    for (const auto &row : aResult.Rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.typeId() == QMetaType::QByteArray ? QStringLiteral("(BLOB)") : v.toString());
        lines << cells.join(u'\t');
    }
    ShowMessageOrTrace(lines.join(u'\r'));
}

} // namespace

// The text takes one of three ways: a script block goes to ExecScript, a text of at most one part
// goes to ExecData whole, and a longer one goes to ExecData part by part. The returned text
// collects the results in that order, followed by what RestoreSessionTold reports.
QString TvqDBObject::ExecuteMultipartSQLStatementOrScript(const QString &aSQLStatementOrScript)
{
    // A stored text's USE lines, SET NAMES or open transaction choose the state of its own
    // statements; the program's session is put back as it was afterwards.
    std::optional<TEngineSessionScope> scope;
    if (TEngineConnection *c = Connected() ? Connection() : nullptr)
        scope.emplace(*c);
    QString result;
    if (BeginsWithScript(aSQLStatementOrScript)) {
        // A script goes on whole and unconverted, so an "!" inside it does not split it.
        result = QStringLiteral("Running Script.\r ") + ExecScript(aSQLStatementOrScript);
    } else if (const QStringList parts = MultipartParts(aSQLStatementOrScript); parts.size() <= 1) {
        result = QStringLiteral("Running simple SQL Statement.\r ") +
                 ExecData(ServerLineEnds(aSQLStatementOrScript));
    } else {
        // Parts run in text order within one session, so a USE in the first part holds for those
        // after it. Nothing is caught here: an exception from ExecData ends the run and the
        // remaining parts are not sent.
        result = QStringLiteral("Running multipart SQL Statement.");
        for (const QString &part : parts)
            result += QStringLiteral("\r ") + ExecData(ServerLineEnds(part));
    }
    return result + RestoreSessionTold(scope);
}

// Prepares each part without executing it and returns one report line for each, plus the error
// text where a part fails. The result is empty when the user declines or no dialogs are installed.
QString TvqDBObject::TestPrepareMultipartSQLStatement(const QString &Value)
{
    // The split comes before the question because the question shows the number of parts.
    const QStringList parts = MultipartParts(Value);
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs ||
        !dialogs->SimpleCheck(Format(QStringLiteral("Prepare %d statements"), {int(parts.size())})))
        return QString();
    QString result = QStringLiteral("Testing multipart SQL Statement");
    AutoOpen();
    std::optional<TEngineSessionScope> scope;
    if (TEngineConnection *c = Connected() ? Connection() : nullptr)
        scope.emplace(*c);
    for (int i = 0; i < parts.size(); ++i) {
        // The try block sits inside the loop, so a part that fails is reported and the next one is
        // still tested. A missing query object is thrown here too, and so appears in the report
        // like any other error.
        try {
            if (!FLocalQ)
                throw Exception(QStringLiteral("The database is not connected"));
            // FLocalQ is shared with the lookups further down, so whatever it still holds is
            // released before it gets new SQL.
            FLocalQ->CloseUnprepare();
            FLocalQ->SetSQL(ServerLineEnds(parts[i]));
            FLocalQ->Prepare();
            // Parts are counted from 0: a text of three parts reports Part 0, Part 1 and Part 2.
            result += u'\r' + Format(QStringLiteral("Part %d, prepared OK."), {i});
        } catch (const std::exception &e) {
            result +=
                u'\r' + Format(QStringLiteral("Part %d, RAISED ERROR."), {i}) + u'\r' + ExceptionMessage(e);
        }
    }
    if (FLocalQ)
        FLocalQ->CloseUnprepare();
    return result + RestoreSessionTold(scope);
}

// Returns the script text and also leaves it in the shared script object, whose earlier content is
// closed and replaced.
QString TvqDBObject::ConvertSQLToScript(const QString &aSQLStatement)
{
    if (AppExiting)
        return QString();
    TvqScript *script = Script();
    script->Close();
    script->UnPrepare();
    script->SQL = aSQLStatement;
    // A statement becomes the body of a script block; a trailing separator is not part of it.
    QString body = aSQLStatement.trimmed();
    // Both separators may follow each other: "SELECT 1;!" loses the "!" and then the ";", leaving
    // "SELECT 1". The block below adds its own ";".
    while (body.endsWith(u';') || body.endsWith(u'!'))
        body.chop(1);
    // The result begins with "SCRIPT", so ExecuteMultipartSQLStatementOrScript sends it to
    // ExecScript.
    script->SQL = QStringLiteral("SCRIPT\rBEGIN\r  ") + body.trimmed() + QStringLiteral(";\rEND");
    return script->SQL;
}

// Reverses FormatSpecifiersToMarkers: "##d" becomes "%d" again. Both walk the same list of pairs,
// so a new specifier needs adding there once.
QString TvqDBObject::MarkersToFormatSpecifiers(const QString &aText)
{
    QString text = aText;
    for (const auto &[specifier, marker] : SpecifierMarkers())
        text.replace(marker, specifier);
    return text;
}

// Hides format specifiers while a text is built into a larger one: "%d" becomes "##d", which no
// longer contains a percent sign.
QString TvqDBObject::FormatSpecifiersToMarkers(const QString &aText)
{
    QString text = aText;
    for (const auto &[specifier, marker] : SpecifierMarkers())
        text.replace(specifier, marker);
    return text;
}

// Fills aProc.Params from the installed form or, without one, by one question for each parameter.
// False means that the user cancelled or that there was nobody to ask, and the procedure must then
// not run.
bool AskProcedureParams(TvqStoredProc &aProc, const QString &aTitle, const QString &aUserMessage)
{
    if (const TvqProcedureParamsForm &form = DataSeam().ProcedureParamsForm)
        return form(aProc, aTitle, aUserMessage);
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return false;
    for (const TEngineProcParam &p : aProc.ParamDefs()) {
        if (p.Mode == TEngineParamMode::Out)
            continue;
        // The current value is offered as the default. An empty optional means cancel, while an
        // empty text is an answer and is stored.
        const std::optional<QString> value = dialogs->GetStringInputOrCancel(
            aProc.Params.value(p.Name).toString(), Format(QStringLiteral("%s: %s"), {aTitle, p.Name}));
        if (!value)
            return false;
        aProc.Params.insert(p.Name, *value);
    }
    return true;
}

// Runs one procedure from preparation to display. The order matters: prepare, confirm, ask for
// parameters, execute, report, show rows. An empty return value can mean a cancelled run or one
// without a "Result" or "UserMessage" parameter.
QString RunProcByName(TvqStoredProc &aProc, const QString &aProcName, const QString &aShownName,
                      const QString &aTitle, bool aConfirmFirst, const QString &aUserMessage,
                      const std::function<void(const QString &aTitle)> &aShowRows)
{
    const QString title =
        aTitle.trimmed().isEmpty() ? QStringLiteral("Running Procedure: ") + aShownName : aTitle;
    // The procedure object is reused between runs, so the old statement and the old parameter
    // values must go before the new name is prepared.
    aProc.CloseUnprepare();
    aProc.StoredProcName = aProcName;
    aProc.Params.clear();
    aProc.Prepare();
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    // When confirmation is required, missing dialogs count as a refusal.
    if (aConfirmFirst && !(dialogs && dialogs->SimpleCheck(Format(
                                          QStringLiteral("Execute Procedure: \"%s\"?"), {aShownName})))) {
        aProc.CloseUnprepare();
        return QString();
    }
    if (!aProc.ParamDefs().isEmpty() && !AskProcedureParams(aProc, title, aUserMessage)) {
        ShowTimedMessage(QStringLiteral("Procedure cancelled"));
        aProc.CloseUnprepare();
        return QString();
    }
    QDateTime started, ended;
    {
        // The block ends the busy cursor before the completion message opens.
        TvqBusyCursor cursor;
        started = QDateTime::currentDateTime();
        aProc.ExecProc();
        ended = QDateTime::currentDateTime();
    }
    QString result;
    // Each of the two parameters gives its upper-case name and its value on separate lines: a
    // "Result" of 5 becomes "RESULT", then "5".
    for (const TEngineProcParam &p : aProc.ParamDefs())
        if (p.Name == QLatin1String("Result") || p.Name == QLatin1String("UserMessage"))
            result += p.Name.toUpper() + u'\r' + aProc.Params.value(p.Name).toString() + u'\r';
    ShowMessageOrTrace(Format(
        QStringLiteral("Procedure \"%s\" Completed: %s.\r%s"),
        {aShownName, TvqFrameworkFunctions::SQLDurationIntervalMessage(started, ended, false), result}));
    // With rows to show, the procedure stays open and aShowRows must close it when it is done;
    // otherwise it is closed here.
    if (!aProc.Results.isEmpty() && !aProc.Results.first().Rows.isEmpty())
        aShowRows(title);
    else
        aProc.CloseUnprepare();
    return result;
}

QString TvqDBObject::ExecuteProcByName(const QString &aStoredProcName, const QString &aTitle,
                                       bool aConfirmFirst, const QString &aUserMessage)
{
    return RunProcByName(*StoredProc(), aStoredProcName, aStoredProcName, aTitle, aConfirmFirst, aUserMessage,
                         [this](const QString &aShownTitle) { ShowProcDataGrid(aShownTitle); });
}

void TvqDBObject::ShowProcDataGrid(const QString &aTitle)
{
    TvqStoredProc *proc = FStoredProc;
    // The rows are read from the procedure object itself, so this works only between its execution
    // and its closing.
    if (!proc || !proc->Prepared() || proc->Results.isEmpty() || proc->Results.first().Rows.isEmpty()) {
        ShowMessageOrTrace(QStringLiteral(
            "Procedure returned no record, or procedure is not active, cannot show data-grid"));
        if (proc)
            proc->CloseUnprepare();
        return;
    }
    if (!DataSeam().ProcDataGrid) {
        // The text holds a copy of everything shown, so the procedure can be closed at once.
        ShowRowsAsText(aTitle, proc->Results.first());
        proc->CloseUnprepare();
        return;
    }
    // The grid calls back when it no longer needs the rows, perhaps after the procedure object has
    // been destroyed. The QPointer is null by then, and the callback does nothing.
    QPointer<TvqStoredProc> guarded(proc);
    DataSeam().ProcDataGrid(aTitle, proc->Results.first(), [guarded] {
        if (guarded)
            guarded->CloseUnprepare();
    });
}

int TvqDBObject::UID()
{
    TvqStoredProc &proc = *StoredProc();
    proc.CloseUnprepare();
    proc.StoredProcName = QStringLiteral("UID");
    proc.Params.clear();
    proc.ExecProc();
    // The new ID is read from the first parameter, whatever its name, before UnPrepare; a
    // procedure without parameters gives 0.
    const int id = proc.ParamDefs().isEmpty() ? 0 : proc.Params.value(proc.ParamDefs().first().Name).toInt();
    proc.UnPrepare();
    return id;
}

// IDs above the generator's lowest "UID" are left out. With a lowest "UID" of 1001 and table IDs
// of 5, 900 and 5000, the answer is 900.
int TvqDBObject::MaxID(const QString &aTableName)
{
    return FirstInteger(
        QStringLiteral(
            "SELECT MAX(\"ID\") FROM %1 WHERE \"ID\" <= (SELECT MIN(\"UID\") FROM %2.\"UIDGenerator\")")
            .arg(QuotedTableIdentifier(aTableName), TEngineConnection::QuoteIdentifier(SystemDBName)));
}

// One below the generator's lowest "UID": 1001 there gives 1000.
int TvqDBObject::CurrentUID()
{
    return FirstInteger(QStringLiteral("SELECT MIN(\"UID\") - 1 FROM %1.\"UIDGenerator\"")
                            .arg(TEngineConnection::QuoteIdentifier(SystemDBName)));
}

// Returns the first field of the first row. No connection, no row and a failed query all give 0,
// so callers cannot tell these from a stored 0.
int TvqDBObject::FirstInteger(const QString &aSQL)
{
    AutoOpen();
    if (!FLocalQ || !Connected())
        return 0;
    int value = 0;
    try {
        FLocalQ->CloseUnprepare();
        FLocalQ->SetSQL(aSQL);
        FLocalQ->Open();
        if (!FLocalQ->IsEmpty())
            value = FLocalQ->Fields()[0]->AsInteger();
    } catch (const std::exception &e) {
        MessageLogSQLError(FLocalQ->SQL(), ExceptionMessage(e));
    }
    FLocalQ->CloseUnprepare();
    return value;
}

// A failed query or a missing connection also answers false, so false alone does not prove that
// the ID is free.
bool TvqDBObject::RecordExists(const QString &aTableName, int aID)
{
    AutoOpen();
    if (!FLocalQ || !Connected())
        return false;
    try {
        FLocalQ->CloseUnprepare();
        FLocalQ->SetSQL(QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"ID\" = :ID")
                            .arg(QuotedTableIdentifier(aTableName)));
        FLocalQ->ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
        FLocalQ->Open();
        return !FLocalQ->IsEmpty();
    } catch (const std::exception &e) {
        MessageLogSQLError(FLocalQ->SQL(), ExceptionMessage(e));
        return false;
    }
}
