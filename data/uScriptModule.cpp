/*
 * Runs a JavaScript text against a dataset, form controls and helper routines. Execute builds a
 * new engine, in which NewEngine publishes the registered objects, the module's named children, Q
 * and the routines, then compiles the text into a function and calls it. Guarded stores a C++
 * exception from a wrapped call and raises it as a script error, and Execute rethrows the stored
 * one if the script lets it through. The running engine and the last fault are process-wide, so
 * TEngineScope puts them aside for nested runs. ExecuteAsOneTransaction makes failed statements
 * raise and commits only after the run.
 */
#include "data/uScriptModule.h"

#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// The engine of the run in progress (runs may nest: a script's action can start another module).
QJSEngine *&CurrentEngine()
{
    static QJSEngine *engine = nullptr;
    return engine;
}

// The last error of the program that a routine turned into a script error; rethrown as it was
// when the script does not handle it, so callers see its own kind (an abort stays silent).
std::exception_ptr &ScriptFault()
{
    static std::exception_ptr fault;
    return fault;
}
QString &ScriptFaultText()
{
    static QString text;
    return text;
}

// Call it only from a catch block, since std::current_exception is null elsewhere. Without a
// running engine the error is just stored.
void Raise(const std::exception &E)
{
    ScriptFault() = std::current_exception();
    ScriptFaultText() = ExceptionMessage(E);
    if (QJSEngine *engine = CurrentEngine())
        engine->throwError(ScriptFaultText());
}

// Keeps C++ exceptions from unwinding through the engine's own frames. After an error the call
// returns a default such as 0, false or null, which the script does not see because the error
// thrown in the engine takes its place.
template <typename F> auto Guarded(F &&aBody) -> decltype(aBody())
{
    using R = decltype(aBody());
    try {
        return aBody();
    } catch (const std::exception &e) {
        Raise(e);
        if constexpr (!std::is_void_v<R>)
            return R();
    }
}

// Makes an engine current for one run and restores the outer run's engine, fault and text at the
// end, also when an exception leaves the run. The fault starts empty, so an outer run's error
// cannot be taken for one of this run.
class TEngineScope
{
  public:
    explicit TEngineScope(QJSEngine *aEngine)
        : FPrevious(CurrentEngine()), FFault(ScriptFault()), FText(ScriptFaultText())
    {
        CurrentEngine() = aEngine;
        ScriptFault() = nullptr;
        ScriptFaultText().clear();
    }
    ~TEngineScope()
    {
        CurrentEngine() = FPrevious;
        ScriptFault() = FFault;
        ScriptFaultText() = FText;
    }

  private:
    QJSEngine *FPrevious;
    std::exception_ptr FFault;
    QString FText;
};

// Result texts of the execution routines that mean the statement ran.
bool ExecResultOK(const QString &aResult)
{
    // Each line must have one of the known success forms, and an empty result passes. "SQL
    // Executed OK\rNo such table" fails on its second line.
    for (const QString &part : aResult.split(u'\r', Qt::SkipEmptyParts)) {
        const QString line = part.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("SQL Executed OK")) ||
            line.startsWith(QLatin1String("Script executed ok")) ||
            line == QLatin1String("Running multipart SQL Statement."))
            continue;
        return false;
    }
    return true;
}

bool ValidIdentifier(const QString &aName)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return re.match(aName).hasMatch();
}

// The lines a Function constructor's source puts before the body it is given.
constexpr int BodyLineOffset = 1;

struct TSyntaxError
{
    QString Message; // '' when the script parses
    int Line = 0;
};

// The script's syntax error with its line. The text is parsed in an empty engine of its own behind
// a first statement that throws: nothing of it runs, and no declaration of it reaches the engine
// the script will run in.
TSyntaxError SyntaxError(const QString &aScript)
{
    QJSEngine parser;
    // "throw 0" gives back the number 0, which is not an error object, so isError is true only
    // when the text does not parse. The newline before the closing brace ends a // comment on the
    // script's last line, and the prefix adds no line, so the line number needs no offset.
    const QJSValue result =
        parser.evaluate(QStringLiteral("throw 0; (function () {") + aScript + QStringLiteral("\n})"));
    if (!result.isError())
        return {};
    return {result.toString(), result.property(QStringLiteral("lineNumber")).toInt()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqScriptField

TvqScriptField::TvqScriptField(TvqScriptDataSet *aOwner, const QString &aFieldName)
    : QObject(aOwner), FOwner(aOwner), FFieldName(aFieldName)
{
}

// The field is looked up at each access, so no field pointer is kept between script calls. It
// raises for a missing dataset or field and is therefore called inside Guarded.
TField *TvqScriptField::Field() const
{
    return FOwner->Checked().FieldByName(FFieldName);
}

QString TvqScriptField::AsString() const
{
    return Guarded([&] { return Field()->AsString(); });
}

void TvqScriptField::SetAsString(const QString &aValue)
{
    Guarded([&] { Field()->SetAsString(aValue); });
}

int TvqScriptField::AsInteger() const
{
    return Guarded([&] { return Field()->AsInteger(); });
}

void TvqScriptField::SetAsInteger(int aValue)
{
    Guarded([&] { Field()->SetAsInteger(aValue); });
}

double TvqScriptField::AsFloat() const
{
    return Guarded([&] { return Field()->AsFloat(); });
}

void TvqScriptField::SetAsFloat(double aValue)
{
    Guarded([&] { Field()->SetAsFloat(aValue); });
}

bool TvqScriptField::AsBoolean() const
{
    return Guarded([&] { return Field()->AsBoolean(); });
}

void TvqScriptField::SetAsBoolean(bool aValue)
{
    Guarded([&] { Field()->SetAsBoolean(aValue); });
}

QDateTime TvqScriptField::AsDateTime() const
{
    return Guarded([&] { return Field()->AsDateTime(); });
}

void TvqScriptField::SetAsDateTime(const QDateTime &aValue)
{
    Guarded([&] { Field()->SetAsDateTime(aValue); });
}

QVariant TvqScriptField::Value() const
{
    return Guarded([&] { return Field()->Value(); });
}

void TvqScriptField::SetValue(const QVariant &aValue)
{
    // A JavaScript null or undefined arrives as an invalid or null variant: the field is cleared.
    Guarded([&] { Field()->SetValue(aValue.isValid() && !aValue.isNull() ? aValue : QVariant()); });
}

bool TvqScriptField::IsNull() const
{
    return Guarded([&] { return Field()->IsNull(); });
}

void TvqScriptField::Clear()
{
    Guarded([&] { Field()->Clear(); });
}

// ---------------------------------------------------------------------------------------------
// TvqScriptDataSet

TvqScriptDataSet::TvqScriptDataSet(QObject *aOwner, TDataSet *aDataSet) : QObject(aOwner), FDataSet(aDataSet)
{
}

TDataSet *TvqScriptDataSet::DataSet() const
{
    return FDataSet;
}

TDataSet &TvqScriptDataSet::Checked() const
{
    if (!FDataSet)
        throw Exception(QStringLiteral("The script's dataset no longer exists"));
    return *FDataSet;
}

// There is one wrapper per field name, without regard to case: "ID" and "id" give the same object.
TvqScriptField *TvqScriptDataSet::Wrapper(const QString &aFieldName)
{
    const QString key = aFieldName.toLower();
    TvqScriptField *&field = FFields[key];
    if (!field)
        field = new TvqScriptField(this, aFieldName);
    // C++ ownership stops the script's garbage collector from deleting a wrapper that FFields
    // still points to.
    QJSEngine::setObjectOwnership(field, QJSEngine::CppOwnership);
    return field;
}

bool TvqScriptDataSet::Active() const
{
    return FDataSet && FDataSet->Active();
}

void TvqScriptDataSet::SetActive(bool aActive)
{
    Guarded([&] { Checked().SetActive(aActive); });
}

int TvqScriptDataSet::State() const
{
    return FDataSet ? int(FDataSet->State()) : int(dsInactive);
}

int TvqScriptDataSet::RecordCount() const
{
    return Guarded([&] { return Checked().RecordCount(); });
}

int TvqScriptDataSet::RecNo() const
{
    return Guarded([&] { return Checked().RecNo(); });
}

// True without a dataset, so a loop that runs until Eof ends instead of going on forever.
bool TvqScriptDataSet::Eof() const
{
    return !FDataSet || FDataSet->Eof();
}

bool TvqScriptDataSet::Bof() const
{
    return !FDataSet || FDataSet->Bof();
}

bool TvqScriptDataSet::Modified() const
{
    return FDataSet && FDataSet->Modified();
}

void TvqScriptDataSet::Open()
{
    Guarded([&] { Checked().Open(); });
}

void TvqScriptDataSet::Close()
{
    Guarded([&] { Checked().Close(); });
}

void TvqScriptDataSet::First()
{
    Guarded([&] { Checked().First(); });
}

void TvqScriptDataSet::Next()
{
    Guarded([&] { Checked().Next(); });
}

void TvqScriptDataSet::Prior()
{
    Guarded([&] { Checked().Prior(); });
}

void TvqScriptDataSet::Last()
{
    Guarded([&] { Checked().Last(); });
}

bool TvqScriptDataSet::IsEmpty()
{
    return Guarded([&] { return Checked().IsEmpty(); });
}

void TvqScriptDataSet::Edit()
{
    Guarded([&] { Checked().Edit(); });
}

void TvqScriptDataSet::Insert()
{
    Guarded([&] { Checked().Insert(); });
}

void TvqScriptDataSet::Append()
{
    Guarded([&] { Checked().Append(); });
}

void TvqScriptDataSet::Post()
{
    Guarded([&] { Checked().Post(); });
}

void TvqScriptDataSet::Cancel()
{
    Guarded([&] { Checked().Cancel(); });
}

void TvqScriptDataSet::Delete()
{
    Guarded([&] { Checked().Delete(); });
}

void TvqScriptDataSet::Refresh()
{
    Guarded([&] { Checked().Refresh(); });
}

bool TvqScriptDataSet::Locate(const QString &aKeyFields, const QJSValue &aKeyValues, const QJSValue &aOptions)
{
    return Guarded([&] {
        // Options may be one value or an array, each a number or a name. ["loCaseInsensitive",
        // "loPartialKey"] sets both flags, as their numbers would; other texts are ignored.
        TLocateOptions options = 0;
        QList<QJSValue> list;
        if (aOptions.isArray()) {
            const int n = aOptions.property(QStringLiteral("length")).toInt();
            for (int i = 0; i < n; ++i)
                list.append(aOptions.property(quint32(i)));
        } else if (!aOptions.isUndefined() && !aOptions.isNull()) {
            list.append(aOptions);
        }
        for (const QJSValue &o : list) {
            if (o.isNumber())
                options |= o.toInt();
            else if (o.toString().compare(QLatin1String("loCaseInsensitive"), Qt::CaseInsensitive) == 0)
                options |= loCaseInsensitive;
            else if (o.toString().compare(QLatin1String("loPartialKey"), Qt::CaseInsensitive) == 0)
                options |= loPartialKey;
        }
        return Checked().Locate(aKeyFields, aKeyValues.toVariant(), options);
    });
}

QObject *TvqScriptDataSet::FieldByName(const QString &aFieldName)
{
    return Guarded([&]() -> QObject * {
        Checked().FieldByName(aFieldName); // raises for a missing name
        return Wrapper(aFieldName);
    });
}

QObject *TvqScriptDataSet::FindField(const QString &aFieldName)
{
    return Guarded(
        [&]() -> QObject * { return Checked().FindField(aFieldName) ? Wrapper(aFieldName) : nullptr; });
}

// ---------------------------------------------------------------------------------------------
// TvqScriptDialogs

TvqScriptDialogs::TvqScriptDialogs(QObject *aOwner) : QObject(aOwner)
{
    // The object name matters: NewEngine publishes the module's named children, which makes this
    // object the script's global Dialogs.
    setObjectName(QStringLiteral("Dialogs"));
}

void TvqScriptDialogs::ShowMessage(const QString &aMessage)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aMessage);
}

// The leading :: calls the free function; without it the method would call itself.
void TvqScriptDialogs::ShowTimedMessage(const QString &aMessage, int aSeconds)
{
    ::ShowTimedMessage(aMessage, aSeconds);
}

bool TvqScriptDialogs::Confirm(const QString &aMessage)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aMessage);
}

QString TvqScriptDialogs::InputBox(const QString &aCaption, const QString &aPrompt, const QString &aDefault)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return aDefault;
    // "Price" and "New value" give "Price: New value"; an empty part is dropped with its
    // separator.
    const QString caption = aPrompt.isEmpty()    ? aCaption
                            : aCaption.isEmpty() ? aPrompt
                                                 : aCaption + QStringLiteral(": ") + aPrompt;
    // Cancelling returns the default, so a script cannot tell it from an accepted default.
    return d->GetStringInputOrCancel(aDefault, caption).value_or(aDefault);
}

QString TvqScriptDialogs::SaveFileName(const QString &aDefaultExt, const QString &aFileName,
                                       const QString &aFilter)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d ? d->GetSaveFileName(aDefaultExt, aFileName, aFilter) : QString();
}

QString TvqScriptDialogs::OpenFileName(const QString &aFileType)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d ? d->GetFileName(aFileType) : QString();
}

// ---------------------------------------------------------------------------------------------
// TvqScriptRoutines

TvqScriptRoutines::TvqScriptRoutines(TDM *aModule) : QObject(aModule), FModule(aModule) {}

void TvqScriptRoutines::RunSQL(const QString &sSQL)
{
    // A failed result text becomes a script error only while the module's FStopAtFailure is set.
    Guarded([&] { FModule->RunSQL(sSQL); });
}

void TvqScriptRoutines::RunScript(const QString &sSQL)
{
    Guarded([&] { FModule->RunSQLScript(sSQL); });
}

void TvqScriptRoutines::First()
{
    Guarded([&] {
        if (!FModule->FQ)
            throw Exception(QStringLiteral("The script has no dataset"));
        FModule->FQ->First();
    });
}

void TvqScriptRoutines::Next()
{
    Guarded([&] {
        if (!FModule->FQ)
            throw Exception(QStringLiteral("The script has no dataset"));
        FModule->FQ->Next();
    });
}

void TvqScriptRoutines::Refresh()
{
    Guarded([&] {
        if (!FModule->FQ)
            throw Exception(QStringLiteral("The script has no dataset"));
        FModule->FQ->Refresh();
    });
}

bool TvqScriptRoutines::Confirm(const QString &sMessage)
{
    return Guarded([&] {
        TvqGlobalDialogs *d = GlobalDialogs();
        return d && d->SimpleCheck(sMessage);
    });
}

// ---------------------------------------------------------------------------------------------
// TvqScriptGlobalUnit

void TvqScriptGlobalUnit::Clear()
{
    FEntries.clear();
}

void TvqScriptGlobalUnit::AddObject(const QString &aName, QObject *aObject)
{
    if (aName.isEmpty() || !aObject)
        return;
    for (auto &entry : FEntries)
        if (entry.first == aName) {
            entry.second = aObject;
            return;
        }
    FEntries.append({aName, aObject});
}

// The form itself replaces an older entry of its name, but a descendant is added only if its name
// is free, so of two controls with one name the first found is kept. Names starting with "qt_" are
// Qt's internal ones.
void TvqScriptGlobalUnit::AddForm(QObject *aForm)
{
    if (!aForm)
        return;
    AddObject(aForm->objectName(), aForm);
    for (QObject *child : aForm->findChildren<QObject *>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")) &&
            !Contains(child->objectName()))
            AddObject(child->objectName(), child);
}

bool TvqScriptGlobalUnit::Contains(const QString &aName) const
{
    for (const auto &entry : FEntries)
        if (entry.first == aName)
            return true;
    return false;
}

TvqScriptGlobalUnit &ScriptGlobalUnit()
{
    static TvqScriptGlobalUnit unit;
    return unit;
}

// ---------------------------------------------------------------------------------------------
// TDM

TDM::TDM(QObject *aOwner) : QObject(aOwner)
{
    setObjectName(QStringLiteral("DM"));
    FRoutines = new TvqScriptRoutines(this);
    FDialogs = new TvqScriptDialogs(this);
    DataModuleCreate();
}

TDM::~TDM() = default;

void TDM::DataModuleCreate()
{
    // The list is shared by the whole process, so a new module drops what was registered before
    // it: create the module first, then register its form and objects.
    ScriptGlobalUnit().Clear();
}

TDataSet *TDM::Q() const
{
    return FQ;
}

// Set the dataset before running, because NewEngine publishes Q from the wrapper of that moment.
// Deleting the old wrapper also deletes its field wrappers, which are its children.
void TDM::SetQ(TDataSet *aQ)
{
    if (FQWrapper && FQWrapper->DataSet() == aQ)
        return;
    delete FQWrapper;
    FQWrapper = nullptr;
    FQ = aQ;
    if (aQ)
        FQWrapper = new TvqScriptDataSet(this, aQ);
}

int TDM::ID() const
{
    if (!FQ)
        return -1;
    const TField *f = FQ->FindField(QStringLiteral("ID"));
    return f ? f->AsInteger() : -1;
}

int TDM::RecordCount() const
{
    return FQ && FQ->Active() ? FQ->RecordCount() : 0;
}

QObject *TDM::FindComponent(const QString &aName) const
{
    return aName.isEmpty() ? nullptr : findChild<QObject *>(aName, Qt::FindDirectChildrenOnly);
}

// Names that are no identifier, such as "Edit 1", are skipped silently. Ownership is set before
// the object is handed over, because the engine could otherwise delete a parentless object when it
// collects garbage.
void TDM::Expose(QJSEngine &aEngine, const QString &aName, QObject *aObject)
{
    if (!aObject || !ValidIdentifier(aName))
        return;
    QJSEngine::setObjectOwnership(aObject, QJSEngine::CppOwnership);
    aEngine.globalObject().setProperty(aName, aEngine.newQObject(aObject));
}

// The order settles name clashes, as a later name replaces an earlier one: registered objects,
// then the module's children, DM and Q, and last the routines and constants. A control named
// "First" is thus hidden by the routine First.
std::unique_ptr<QJSEngine> TDM::NewEngine()
{
    auto engine = std::make_unique<QJSEngine>();
    QJSValue global = engine->globalObject();

    for (const auto &entry : ScriptGlobalUnit().Entries())
        Expose(*engine, entry.first, entry.second);
    for (QObject *child : children())
        if (!child->objectName().isEmpty())
            Expose(*engine, child->objectName(), child);
    Expose(*engine, QStringLiteral("DM"), this);
    if (FQWrapper)
        Expose(*engine, QStringLiteral("Q"), FQWrapper);

    QJSEngine::setObjectOwnership(FRoutines, QJSEngine::CppOwnership);
    const QJSValue routines = engine->newQObject(FRoutines);
    // Each routine is called as a method of its object: an error it raises then ends the script.
    const QJSValue bind = engine->evaluate(
        QStringLiteral("(function (o, n) { return function () { return o[n].apply(o, arguments); }; })"));
    for (const char *name : {"RunSQL", "RunScript", "First", "Next", "Refresh", "Confirm"})
        global.setProperty(QString::fromLatin1(name),
                           bind.call({routines, QJSValue(QString::fromLatin1(name))}));

    // These are plain numbers, so a script can compare a dataset state with dsEdit and combine
    // Locate options with |.
    const struct
    {
        const char *Name;
        int Value;
    } constants[] = {{"dsInactive", dsInactive},
                     {"dsBrowse", dsBrowse},
                     {"dsEdit", dsEdit},
                     {"dsInsert", dsInsert},
                     {"loCaseInsensitive", loCaseInsensitive},
                     {"loPartialKey", loPartialKey}};
    for (const auto &c : constants)
        global.setProperty(QString::fromLatin1(c.Name), c.Value);
    return engine;
}

// Gives CompiledOK and a callable aFunction, or an error text and an undefined aFunction. The
// error position is cleared first, so 0 means that no error was found.
QString TDM::Compile(QJSEngine &aEngine, QJSValue &aFunction)
{
    FErrorLine = 0;
    FErrorColumn = 0;
    // The script is the body given to the Function constructor, never a text of ours around it: a
    // script that closes such a wrapper could otherwise run outside it while being compiled.
    TSyntaxError error = SyntaxError(FScriptContent);
    if (error.Message.isEmpty()) {
        QJSValue constructor = aEngine.globalObject().property(QStringLiteral("Function"));
        aFunction = constructor.callAsConstructor({QJSValue(FScriptContent)});
        if (!aFunction.isError() && aFunction.isCallable())
            return CompiledOK;
        // Well formed only when wrapped: it closes the wrapper.
        error.Message =
            aFunction.isError() ? aFunction.toString() : QStringLiteral("The script cannot be compiled");
    }
    aFunction = QJSValue();
    FErrorLine = std::max(1, error.Line);
    FErrorColumn = 1;
    return Format(QStringLiteral("%s, line %d"), {error.Message, FErrorLine});
}

// Uses the position that Compile has just stored. The editor takes the focus before
// OnErrorPosition is called; without an editor only the message is shown.
void TDM::ReportCompileError(const QString &aError)
{
    if (aError.isEmpty())
        return;
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(QStringLiteral("SCRIPT DID NOT COMPILE\r") + aError);
    if (SynEdit) {
        SynEdit->setFocus();
        if (OnErrorPosition)
            OnErrorPosition(FErrorLine, FErrorColumn);
    }
}

QString TDM::TestScript()
{
    std::unique_ptr<QJSEngine> engine = NewEngine();
    TEngineScope scope(engine.get());
    QJSValue function;
    QString result = Compile(*engine, function);
    if (result != CompiledOK)
        ReportCompileError(result);
    return result;
}

// A compile error is reported to the user and returns normally, while an empty script or an error
// during the run leaves as an exception.
void TDM::Execute()
{
    if (FScriptContent.trimmed().isEmpty()) {
        FRunning = false;
        throw Exception(QStringLiteral("No Script Content set for the Scripting Module, cannot continue."));
    }
    if (FRunning) {
        // Re-entered from the running script's own action: the running script goes on.
        FRunning = false;
        return;
    }
    FRunning = true;
    try {
        // The engine is declared before the scope, so the scope ends first and CurrentEngine does
        // not keep pointing to a destroyed engine.
        std::unique_ptr<QJSEngine> engine = NewEngine();
        TEngineScope scope(engine.get());
        QJSValue function;
        const QString compiled = Compile(*engine, function);
        if (compiled != CompiledOK) {
            ReportCompileError(compiled);
            FRunning = false;
            return;
        }
        QCoreApplication::processEvents();
        FCaughtFault = nullptr;
        const QJSValue result = function.call();
        // A stored fault without a script error means that the script caught it with try. It is
        // kept for ExecuteAsOneTransaction, which still treats the run as failed.
        if (!result.isError())
            FCaughtFault = ScriptFault();
        if (result.isError()) {
            const QString message = result.property(QStringLiteral("message")).toString();
            // The texts are compared because the script may have caught the stored fault and then
            // failed on something else; only a matching text is taken to mean that the fault
            // itself ended the script.
            if (ScriptFault() && message == ScriptFaultText()) {
                // The local copy is needed: while the exception unwinds, TEngineScope writes the
                // outer run's fault back into ScriptFault().
                const std::exception_ptr fault = ScriptFault();
                std::rethrow_exception(fault);
            }
            throw Exception(Format(
                QStringLiteral("%s, line %d"),
                {result.toString(),
                 std::max(1, result.property(QStringLiteral("lineNumber")).toInt() - BodyLineOffset)}));
        }
    } catch (...) {
        // Without this reset the next Execute would take the failed run for one still in progress
        // and return at once.
        FRunning = false;
        throw;
    }
    FRunning = false;
}

void TDM::ExecuteAsOneTransaction()
{
    TvqDBObject *db = DBObject();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    // While the flag is set, a failed RunSQL raises instead of only logging. stopAgain puts the
    // former value back on every way out, exceptions included.
    const bool stopAtFailure = std::exchange(FStopAtFailure, true);
    struct TStopAgain
    {
        bool &Flag;
        bool Was;
        ~TStopAgain() { Flag = Was; }
    } stopAgain{FStopAtFailure, stopAtFailure};
    FFailedLine = 0;
    std::optional<TEngineSealedTransaction> transaction;
    // Inside a transaction that is already open none is started, and the commit is left to whoever
    // opened it.
    if (c && !c->InTransaction())
        transaction.emplace(*c);
    Execute();
    // A failure that the script caught still ends the run here, before Commit, so the statements
    // around it are not committed without it.
    if (FCaughtFault)
        std::rethrow_exception(FCaughtFault);
    if (transaction)
        transaction->Commit();
}

void TDM::RunSQL(const QString &aSQL)
{
    const QString result = ExecSQLText(aSQL);
    if (ExecResultOK(result))
        return;
    // Keeps the first failure only, until ExecuteAsOneTransaction clears it: at RecNo 3 of an
    // active dataset it stores 3, and without an active dataset 1.
    if (FFailedLine == 0)
        FFailedLine = FQ && FQ->Active() ? std::max(1, FQ->RecNo()) : 1;
    // The failure is logged in both modes; without the flag the script goes on with its next
    // statement.
    MessageLogSQLError(aSQL, result);
    if (FStopAtFailure)
        throw Exception(result);
}

// The text runs as the body of one script block: "X" becomes " SCRIPT BEGIN  \rX\r END ". The
// message appears once ExecScript returns; an exception from it skips the message.
void TDM::RunSQLScript(const QString &aSQL)
{
    TvqScript *script = DBObject()->Script();
    script->SQL = Format(QStringLiteral(" SCRIPT BEGIN  \r%s\r END "), {aSQL});
    script->ExecScript();
    ::ShowTimedMessage(QStringLiteral("Script run"));
}
