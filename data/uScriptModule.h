// The script module: hosts one JavaScript script with the dataset it works on, the module itself,
// a few routines and a small dialogs object, compiles it (reporting the line of an error) and runs
// it in the user-interface thread. Scripts reach everything through the meta-object system.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

class QJSEngine;
class QWidget;
class TDataSet;
class TField;
class TDM;
class TvqScriptDataSet;

// A field of the script's dataset; it finds its field by name at each use, so it stays valid
// when the dataset is closed and opened again.
class TvqScriptField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName CONSTANT)
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(int AsInteger READ AsInteger WRITE SetAsInteger)
    Q_PROPERTY(double AsFloat READ AsFloat WRITE SetAsFloat)
    Q_PROPERTY(bool AsBoolean READ AsBoolean WRITE SetAsBoolean)
    Q_PROPERTY(QDateTime AsDateTime READ AsDateTime WRITE SetAsDateTime)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(bool IsNull READ IsNull)
  public:
    TvqScriptField(TvqScriptDataSet *aOwner, const QString &aFieldName);

    QString FieldName() const { return FFieldName; }
    QString AsString() const;
    void SetAsString(const QString &aValue);
    int AsInteger() const;
    void SetAsInteger(int aValue);
    double AsFloat() const;
    void SetAsFloat(double aValue);
    bool AsBoolean() const;
    void SetAsBoolean(bool aValue);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &aValue);
    QVariant Value() const;
    void SetValue(const QVariant &aValue);
    bool IsNull() const;
    Q_INVOKABLE void Clear();

  private:
    TField *Field() const;

    TvqScriptDataSet *FOwner;
    QString FFieldName;
};

// The dataset as a script sees it ("Q").
class TvqScriptDataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(int RecordCount READ RecordCount)
    Q_PROPERTY(int RecNo READ RecNo)
    Q_PROPERTY(bool Eof READ Eof)
    Q_PROPERTY(bool Bof READ Bof)
    Q_PROPERTY(bool Modified READ Modified)
  public:
    TvqScriptDataSet(QObject *aOwner, TDataSet *aDataSet);

    TDataSet *DataSet() const;
    bool Active() const;
    void SetActive(bool aActive);
    int State() const;
    int RecordCount() const;
    int RecNo() const;
    bool Eof() const;
    bool Bof() const;
    bool Modified() const;

    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void First();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Prior();
    Q_INVOKABLE void Last();
    Q_INVOKABLE bool IsEmpty();
    Q_INVOKABLE void Edit();
    Q_INVOKABLE void Insert();
    Q_INVOKABLE void Append();
    Q_INVOKABLE void Post();
    Q_INVOKABLE void Cancel();
    Q_INVOKABLE void Delete();
    Q_INVOKABLE void Refresh();
    // aKeyFields separated by ';'; aKeyValues one value or an array; aOptions a number or an
    // array of loCaseInsensitive / loPartialKey.
    Q_INVOKABLE bool Locate(const QString &aKeyFields, const QJSValue &aKeyValues,
                            const QJSValue &aOptions = QJSValue());
    // Raises the dataset's "not found" error for a missing name.
    Q_INVOKABLE QObject *FieldByName(const QString &aFieldName);
    // null for a missing name.
    Q_INVOKABLE QObject *FindField(const QString &aFieldName);

  private:
    friend class TvqScriptField;
    TDataSet &Checked() const;
    TvqScriptField *Wrapper(const QString &aFieldName);

    QPointer<TDataSet> FDataSet;
    QHash<QString, TvqScriptField *> FFields;
};

// The standard dialogs for scripts, through the dialog service.
class TvqScriptDialogs : public QObject
{
    Q_OBJECT
  public:
    explicit TvqScriptDialogs(QObject *aOwner);

    Q_INVOKABLE void ShowMessage(const QString &aMessage);
    Q_INVOKABLE void ShowTimedMessage(const QString &aMessage, int aSeconds = 0);
    Q_INVOKABLE bool Confirm(const QString &aMessage);
    // The typed text, or aDefault when the window was cancelled.
    Q_INVOKABLE QString InputBox(const QString &aCaption, const QString &aPrompt,
                                 const QString &aDefault = QString());
    // '' when cancelled.
    Q_INVOKABLE QString SaveFileName(const QString &aDefaultExt, const QString &aFileName,
                                     const QString &aFilter);
    Q_INVOKABLE QString OpenFileName(const QString &aFileType = QString());
};

// The routines every script may call by name; bound to one module.
class TvqScriptRoutines : public QObject
{
    Q_OBJECT
  public:
    explicit TvqScriptRoutines(TDM *aModule);

    Q_INVOKABLE void RunSQL(const QString &sSQL);
    Q_INVOKABLE void RunScript(const QString &sSQL);
    Q_INVOKABLE void First();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Refresh();
    Q_INVOKABLE bool Confirm(const QString &sMessage);

  private:
    TDM *FModule;
};

// What every module's script sees besides its own module and dataset: the registrations of the
// last module's user (the target form of a script action with its named children). Creating a
// module clears it.
class TvqScriptGlobalUnit
{
  public:
    void Clear();
    // The object under its name (a later one of the same name replaces it).
    void AddObject(const QString &aName, QObject *aObject);
    // A form under its object name and each of its named children under theirs.
    void AddForm(QObject *aForm);
    bool Contains(const QString &aName) const;
    QList<QPair<QString, QPointer<QObject>>> Entries() const { return FEntries; }

  private:
    QList<QPair<QString, QPointer<QObject>>> FEntries;
};
TvqScriptGlobalUnit &ScriptGlobalUnit();

class TDM : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int ID READ ID)
    Q_PROPERTY(int RecordCount READ RecordCount)
    Q_PROPERTY(QString ScriptContent READ ScriptContent WRITE SetScriptContent)
  public:
    static inline const QString CompiledOK = QStringLiteral("Compiled OK, tests complete");

    explicit TDM(QObject *aOwner = nullptr);
    ~TDM() override;

    // Clears the global unit of the registrations made for earlier modules.
    void DataModuleCreate();

    TDataSet *Q() const;
    void SetQ(TDataSet *aQ);
    QString ScriptContent() const { return FScriptContent; }
    void SetScriptContent(const QString &aScriptContent) { FScriptContent = aScriptContent; }
    // The ID field of Q; -1 without Q or without an ID field.
    int ID() const;
    int RecordCount() const;
    bool Running() const { return FRunning; }

    // Compiles without running: CompiledOK, or the error with its line (also shown).
    QString TestScript();
    // Compiles and runs; errors raised while the script runs reach the caller.
    void Execute();
    // Runs the script as one transaction it cannot end: every statement is kept, or none when any
    // fails, also one whose error the script caught. Inside a transaction already begun, that one
    // keeps or loses the script's statements with its own.
    void ExecuteAsOneTransaction();
    // The dataset's line (RecNo) at the first failure of the last run; 0 when none failed.
    int FailedLine() const { return FFailedLine; }
    // Runs a statement; a failure never reaches the script but goes to the message log, unless the
    // module stops at the first failure: then it ends the run with the server's error.
    void RunSQL(const QString &aSQL);
    bool StopAtFailure() const { return FStopAtFailure; }
    void SetStopAtFailure(bool aOn) { FStopAtFailure = aOn; }
    // Runs the text as one engine script; errors reach the script.
    void RunSQLScript(const QString &aSQL);

    // A named child of the module, or null.
    Q_INVOKABLE QObject *FindComponent(const QString &aName) const;

    // The line (1-based) and column of the last compile error; 0 when none.
    int ErrorLine() const { return FErrorLine; }
    int ErrorColumn() const { return FErrorColumn; }

    // The script editor, when one is attached: it gets the focus at a compile error, and the
    // caret goes to the error's position through OnErrorPosition.
    QPointer<QWidget> SynEdit;
    std::function<void(int aLine, int aColumn)> OnErrorPosition;

  private:
    friend class TvqScriptRoutines;
    std::unique_ptr<QJSEngine> NewEngine();
    // CompiledOK and the script as a function, or the error text.
    QString Compile(QJSEngine &aEngine, QJSValue &aFunction);
    void ReportCompileError(const QString &aError);
    void Expose(QJSEngine &aEngine, const QString &aName, QObject *aObject);

    QPointer<TDataSet> FQ;
    TvqScriptDataSet *FQWrapper = nullptr;
    TvqScriptRoutines *FRoutines = nullptr;
    TvqScriptDialogs *FDialogs = nullptr;
    QString FScriptContent;
    bool FRunning = false;
    bool FStopAtFailure = false;
    int FErrorLine = 0;
    int FErrorColumn = 0;
    int FFailedLine = 0;
    // A fault raised into the script that the script caught, of the last run.
    std::exception_ptr FCaughtFault;
};
