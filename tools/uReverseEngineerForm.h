// The "Reverse Engineer Database" dialog: the developer ticks which parts of the connected
// application database go into one script of "!"-ended statements that recreates them elsewhere.
// The dialog only reads the catalog; the utility puts the script in its editor.
#pragma once

#include "forms/uForms.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TEngineConnection;

class TfrmReverseEngineer : public TvqForm
{
    Q_OBJECT
  public:
    explicit TfrmReverseEngineer(QWidget *aOwner);

    // The script of the ticked parts; '' after telling the user why when a number box holds no
    // whole number.
    QString CreationScript();

    // The fixed text of the minimal tables: Organisations and People as a new database gets them,
    // with their triggers, and the developer (the password hash or none).
    static QString MinimalTablesText(const QString &aPasswordHash);
    // The catalog statements of the schema objects of aDatabase that aCondition selects, "$$" after
    // each; tables with their triggers after them and their foreign keys once the part's tables exist.
    static QString PartText(TEngineConnection &aConnection, const QString &aDatabase,
                            const QString &aCondition);

    bool IncludeSystemDBCreate() const;
    void SetIncludeSystemDBCreate(bool aValue);
    bool IncludeUIDStartValue() const;
    void SetIncludeUIDStartValue(bool aValue);
    bool IncludeFuncProcs() const;
    void SetIncludeFuncProcs(bool aValue);
    bool IncludeFrameworkTables() const;
    void SetIncludeFrameworkTables(bool aValue);
    bool IncludeMinimalTables() const;
    void SetIncludeMinimalTables(bool aValue);
    bool IncludeAllOtherTables() const;
    void SetIncludeAllOtherTables(bool aValue);
    bool IncludeViews() const;
    void SetIncludeViews(bool aValue);
    bool IncludeStoresJobs() const;
    void SetIncludeStoresJobs(bool aValue);
    bool IncludeServerReplicationStores() const;
    void SetIncludeServerReplicationStores(bool aValue);
    bool IncludeFTRows() const;
    void SetIncludeFTRows(bool aValue);

    bool ExecuteClicked = false;

    QCheckBox *cbSystemDBCreate = nullptr, *cbUID = nullptr, *cbIF = nullptr, *cbIFT = nullptr,
              *cbMBO = nullptr, *cbBOT = nullptr, *cbV = nullptr, *cbSJ = nullptr, *chSRS = nullptr,
              *cbFTR = nullptr;
    QLineEdit *edtUIDValue = nullptr, *edtReplicationStores = nullptr;
    QPushButton *btnCancel = nullptr, *btnExecute = nullptr;

  private:
    QString HeaderBlock(int aUIDStart) const;
};
