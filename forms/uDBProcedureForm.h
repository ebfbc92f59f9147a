// The dialog that asks a procedure's input values before it runs: one typed input per input
// parameter, read back on "&OK"; for a stored procedure also the record it acts on and, for a
// developer, the way to the procedure's "[Properties]".
#pragma once

#include "data/uDB.h"
#include "data/uSchemaProperties.h"
#include "forms/uHolderForms.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <memory>

class QLabel;
class TvqStoredProc;
class TvqToolButton;

// One parameter of the dialog.
struct TvqParam
{
    QString Name;
    TEngineParamMode Mode = TEngineParamMode::In;
    TFieldType DataType = ftUnknown;
    QVariant Value;
};
using TvqParams = QList<TvqParam>;

// The field type of a parameter as the server declares it ("int(11)", "varchar(50)", ...).
TFieldType ParamFieldType(const QString &aDeclaredType);

class TvqParamsForm : public TvqLayoutForm
{
    Q_OBJECT
  public:
    explicit TvqParamsForm(QWidget *aOwner);

    // The one window: true when the user confirmed with "&OK"; the parameters then hold the values.
    static bool Execute(TvqParams &aParams, const QString &aTitle, const QString &aMessage);

    TvqParams *Params() const { return FParams; }
    // Builds the inputs.
    void SetParams(TvqParams *aParams);
    // "<name> = <value>" and a carriage return per parameter.
    QString ParamsAsString() const;
    // Values the caller has set already stay editable.
    void SetControlsReadOnly();
    // "&OK".
    void tbCloseClick(QObject *Sender) override;

  protected:
    TvqParamsForm(QWidget *aOwner, const QString &aIniName);
    // Caption and the starting state of one showing.
    void Begin(const QString &aTitle);
    bool ShowAndAnswer(const QString &aMessage);

  private:
    TvqParams *FParams = nullptr;
};

class TvqDBProcedureForm : public TvqParamsForm
{
    Q_OBJECT
  public:
    explicit TvqDBProcedureForm(QWidget *aOwner);

    // The one window for a stored procedure's IN values; the record of aTableName the procedure's
    // "ID" names is shown above them.
    static bool Execute(TvqStoredProc &aProc, const QString &aTitle, const QString &aTableName,
                        bool aSomeParamsAlreadySet, const QString &aMessage);

    TvqStoredProc *StoredProc() const { return FStoredProc; }
    // Takes the procedure's parameters and builds the inputs.
    void SetStoredProc(TvqStoredProc *aProc);
    QString ProcedureName() const { return FProcedureName; }
    void SetProcedureName(const QString &aName);
    void EditPropertiesClick(QObject *Sender);

    TvqToolButton *tbEditProcedure = nullptr;
    QLabel *lblRecord = nullptr;
    TvqDBProperties *Properties();

  private:
    QPointer<TvqStoredProc> FStoredProc;
    QString FProcedureName;
    TvqParams FProcParams;
    std::unique_ptr<TvqDBProperties> FProperties;
};

// The table of the business object whose procedure action this is (its record is the one the
// procedure's "ID" holds); '' for any other procedure.
QString ProcedureActionTable(const TvqStoredProc &aProc);
// Fills DataSeam().ProcedureParamsForm: a business object's procedure shows its record.
bool AskStoredProcParams(TvqStoredProc &aProc, const QString &aTitle, const QString &aUserMessage);
