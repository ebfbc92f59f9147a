// The framework's base query: bound to the database object, one guarded way of running a text
// (bracket parameters through the search form, the statement log, triage of engine errors), and
// its rows as text lines, CSV files, ID lists and plans; the SQL test of the self-test.
#pragma once

#include "platform/dataset/EngineQuery.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class TStringList;

// What the search form gives back for a text with bracket placeholders.
struct TvqSearchFormResult
{
    bool Cancelled = false;
    // The text with the user's values in place: as quoted literals, or as :Name parameters whose
    // values are in Params.
    QString SQLStr;
    TEngineParams Params;
    QStringList LatestParamsNames;
    QStringList LatestParamsValues;
};
// The search form of the forms layer (the data layer's seam, DataSeam().SearchForm).
using TvqSearchFormHook = std::function<TvqSearchFormResult(const QString &aSQLStr, const QString &aTitle)>;

// Test values in place of bracket parameters (the database object's generated scripts).
QString ReplaceParamsInSQLStr(const QString &aSQLStr);

// Fills the Format placeholders of stored SQL with the arguments, in order, while arguments
// remain; "%%" gives "%". Any other "%" stays as written, as does a placeholder inside a string
// literal that runs straight on into a letter or digit (a LIKE pattern such as '%smith%'). A
// value placed in a string literal is quoted for the session's mode; comments stay as written.
QString FormatSQL(const QString &aSQLStr, const QVariantList &Args);
// A quoted SQL string literal of the text.
QString QuotedSQLString(const QString &aText);

class TvqQuery : public TEngineQuery
{
    Q_OBJECT
  public:
    explicit TvqQuery(QObject *aOwner = nullptr);
    ~TvqQuery() override;

    virtual QString GetFieldsList();
    virtual void SetFieldsList(const QString &aFieldsList);
    QString FieldsList() { return GetFieldsList(); }

    QString DatabaseName() const { return FDatabaseName; }
    QString SessionName() const { return FSessionName; }
    // Runs on a session of its own (another server's, by that name) in place of the database
    // object's; none: on the database object's again. While set, nothing falls back to the
    // database object's session, even when the session is gone.
    void SetSession(TEngineConnection *aSession, const QString &aSessionName);
    bool HasOwnSession() const { return FOwnSessionSet; }
    // Cleared by the database object when it disconnects.
    void ClearDatabaseNames();
    bool RequestSensitive() const { return FRequestSensitive; }
    void SetRequestSensitive(bool aOn);
    bool DataPresent() const { return Active() && !IsEmpty(); }

    void CloseUnprepare();
    void RefreshData(const QString &aSQLStr);
    void RefreshData(const QString &aSQLStr, const QVariantList &Args);
    void RefreshDataRemovingBO(const QString &aSQLStr, const QString &aTableName, int aID);
    void RefreshFromResource(const QString &aResourceName);
    void RefreshFromResource(const QString &aResourceName, const QVariantList &Args);
    void RefreshParamsReplacedSQLStr();
    static QString ReplaceBOText(const QString &aSQLStr, int aID, const QString &aTableName);
    // The text with the bracket parameters filled; none when the user cancelled the search form.
    std::optional<QString> ReplaceParams(const QString &aSQLStr);

    void DataToStringList(TStringList &aList, bool aWithFieldNames, bool aWithQuotes);
    QString DataToString(bool aWithFieldNames, QChar aSeparator);
    bool SaveToCSVFile(const QString &aFullFileName, bool aWithColumnHeaders);
    bool FieldExists(const QString &aFieldName);
    QString IDsAsCommaList();
    QString ParamsDescription() const;
    QString ShowPlan(const QString &aSQLStr);
    bool TestSQL(const QString &aSQLStr, bool aShowSQL);
    bool TestSQL(const QString &aSQLStr, const QVariantList &Args);
    bool TestFrameworkSQL(int aSendingID, const QString &aName, const QString &aTableName,
                          const QString &aScriptType, const QString &aSQLStatement);

    void ExecSQL() override;
    void Prepare() override;

    QString ReplaceParamsSQLStr;
    QString StoredSQLStr;
    QStringList LatestParamsNames;
    QStringList LatestParamsValues;

  protected:
    void DoBeforeOpen() override;
    // Runs on the database object's current session.
    void BindToDatabase();

  private:
    QStringList RowTexts(bool aWithFieldNames, bool aWithQuotes);
    bool PrepareOnly(const QString &aSQLStr, bool aShowSQL, bool aIsDDL);

    QString FFieldsList;
    QString FDatabaseName;
    QString FSessionName;
    QPointer<TEngineConnection> FOwnSession;
    bool FOwnSessionSet = false;
    bool FRequestSensitive = false;
};

class TvqSensitiveQuery : public TvqQuery
{
    Q_OBJECT
  public:
    explicit TvqSensitiveQuery(QObject *aOwner = nullptr);
};
