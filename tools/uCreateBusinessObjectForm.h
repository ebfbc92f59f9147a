// The new business object window: the developer ticks standard fields and types lists of names, and
// gets one script that creates the table with its keys and indexes and registers it as a business
// object (its row, default searches and holder rows). The window itself runs no change.
#pragma once

#include "controls/uBaseInputForm.h"

#include <QString>
#include <QStringList>
#include <QValidator>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TvqSyntaxEdit;

// What the window's controls say, for the script writer.
struct TBusinessObjectScriptOptions
{
    // The texts first and the switches after: the options are set by name, never by position.
    QString Name;
    QString DatabaseName;            // the data database, for the publish note
    QString Date;                    // today in the short date format
    QString MasterTable, MasterType; // MasterType: the master's BusObjType, empty when not read
    QString ParentTable, ParentField;
    QString TickBoxes;
    QString Dates;
    QString TypeIDs;
    QString IDList, Distinct, OtherLinkedTables;
    QString Decimal, Float;
    bool UID = true, Extension = false, Child = false;
    bool AuthorID = false, StaffID = false, StaffNotifyingID = false, StaffResponsibleID = false;
    bool StaffIDCurrentUser = false, StaffNotifyingIDCurrentUser = false,
         StaffResponsibleIDCurrentUser = false;
    bool Current = false, Complete = false;
    bool DateCreated = true, DateDone = false, DateStart = false, DateEnd = false;
    bool FieldName = false, Description = false, Status = false, Types = false;
    bool OID = false, Memo = false, LinkID = false, Comment = false;
    bool Value = false, Quantity = false;
    bool DiaryScript = false; // the user asked for the default diary script
};

// The entries of a comma list, split at commas only; an entry in double quotes may hold commas;
// blank entries dropped.
QStringList CommaEntries(const QString &aText);
// Why the database cannot take aName as a name (a control character, a character outside the
// basic plane, more than 64 characters, a blank at the end); empty when it can.
QString NameFault(const QString &aName);
// The first name of the options the database cannot take, as a message; empty when none.
QString ScriptNameFault(const TBusinessObjectScriptOptions &aOptions);

// Refuses, as it is typed, a name (or with aList a comma list of names) that NameFault refuses.
class TNameValidator : public QValidator
{
    Q_OBJECT
  public:
    TNameValidator(bool aList, QObject *aParent);
    State validate(QString &aInput, int &aPos) const override;

  private:
    bool FList;
};
// The script for the options; empty for a blank name or a name the database cannot take.
QString BusinessObjectScript(const TBusinessObjectScriptOptions &aOptions);

class TCreateBusinessObjectForm : public TvqBaseInputForm
{
    Q_OBJECT
  public:
    explicit TCreateBusinessObjectForm(QWidget *aOwner = nullptr);

    QString ObjectName() const;
    QString GeneratedScript();
    QString ResultScript();
    TBusinessObjectScriptOptions Options() const;

    void ShowScriptClick();

    QLineEdit *edtName = nullptr;
    QPushButton *btnCreateObject = nullptr, *btnShowScript = nullptr;
    QTabWidget *Pages = nullptr;
    QGroupBox *gbParenting = nullptr, *gbLinksToPeople = nullptr, *gbTickBox = nullptr,
              *cxGroupBox1 = nullptr, *gbOther = nullptr, *cxGroupBox2 = nullptr;
    QCheckBox *cbUID = nullptr, *cbExtension = nullptr, *cbChild = nullptr;
    QComboBox *cmMasterTable = nullptr, *cmParentTable = nullptr;
    QLabel *lblMaster = nullptr, *lblParent = nullptr, *lblParentField = nullptr, *lblTypeID = nullptr;
    QLineEdit *edtParentField = nullptr;
    QCheckBox *cbAuthorID = nullptr, *cbStaffID = nullptr, *cbStaffNotifyingID = nullptr,
              *cbStaffResponsibleID = nullptr;
    QCheckBox *cbStaffIDCurrentUser = nullptr, *cbStaffNotifyingIDCurrentUser = nullptr,
              *cbStaffResponsibleIDCurrentUser = nullptr;
    QCheckBox *cbCurrent = nullptr, *cbComplete = nullptr;
    QLineEdit *edtTickBoxes = nullptr;
    QCheckBox *cbDateCreated = nullptr, *cbDateDone = nullptr, *cbDateStart = nullptr, *cbDateEnd = nullptr;
    QLineEdit *edtDates = nullptr;
    QCheckBox *cbName = nullptr, *cbDescription = nullptr, *cbStatus = nullptr, *cbTypes = nullptr;
    QLineEdit *edtTypeID = nullptr;
    QCheckBox *cbOID = nullptr, *cbMemo = nullptr, *cbLinkID = nullptr, *cbComment = nullptr;
    QLineEdit *edtIDList = nullptr, *edtDistinct = nullptr, *edtOtherLinkedTables = nullptr;
    QCheckBox *cbValue = nullptr, *cbQuantity = nullptr;
    QLineEdit *edtDecimal = nullptr, *edtFloat = nullptr;
    TvqSyntaxEdit *SyntaxMemo = nullptr;
    bool SyntaxMemoModified = false;

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    void NameChanged();
    void ExtensionRule();
    void ChildClick();
    void ParentExit();
    void TypesClick();
};
