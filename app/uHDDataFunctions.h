// The firm's data functions: date checks on fields, the double-booking check of diary events,
// picking an organisation's e-mail recipients, a record's report saved as PDF with its file note,
// and automated e-mails queued as outgoing Communications rows (the e-mail engine sends them).
#pragma once

#include "data/uDataFunctions.h"
#include "forms/uListForms.h"
#include "views/uDataviewers.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class TDataSet;
class TField;

class THDDataFunctions : public TvqDataFunctions
{
    Q_OBJECT
  public:
    explicit THDDataFunctions(QObject *aOwner = nullptr);
    ~THDDataFunctions() override;

    // Field handlers: they warn only, the value stays as entered.
    void DateInRange(TField &aField);
    void CheckForDoubleBooking(int aStaffID, const QDateTime &aStartDate, const QDateTime &aEndDate);

    // The saved file's path, or '' when none was made (the user has been told).
    QString SavePDF(const QString &aTableName, const QString &aReportName, const QString &aReportFileName,
                    int aID);
    // Each answers the queued row's ID, 0 when nothing was queued.
    int CreateAutomatedEmail(int aOrganisationsID, int aRecordID, const QString &aTableName,
                             const QString &aReportName, const QString &aResourceName, int aOID);
    int CreateAutomatedEmail(int aOrganisationsID, const QString &aToAddresses, const QString &aCCList,
                             const QString &aTitle, const QString &aEmailContent, const QString &aTableName,
                             const QString &aFileNames, int aID);
    int CreateAutomatedEmailWithFileName(int aOrganisationsID, const QString &aTitle,
                                         const QString &aFileName, const QString &aTableName, int aID,
                                         const QString &aEmailContent);
    int CreateInternalEmail(const QString &aTitle, const QString &aEmailContent, const QString &aFileName,
                            const QString &aToList, const QString &aLinkTable, int aID);

    QString ServerEmailAddress();
    // The sender of an automated e-mail: the firm's sales address for one linked to a record, the
    // address row 642623 for the others, else the user's own address of the e-mail settings; empty
    // when none of them holds an address.
    QString SenderAddress(bool aLinked);
    void RemoveProblematicComma(TDataSet &aDataset, const QString &aFieldName);
    void PickEmailsForOrganisation(int aOrganisationsID, QString &aTo, QString &aCC);
    // After "No email address has been entered on the system for ...": offers the organisation's
    // record, where its addresses are added.
    void OfferToAddEmailAddress(int aOrganisationsID);

    // A setting of the section "HDEmails" of the shared settings store.
    static QString EmailSetting(const QString &aKey);

    TvqSearchableCheckListForm *PickEmailsForm() const { return FPickEmailsForm; }

  private:
    QPointer<TvqSearchableCheckListForm> FPickEmailsForm;
    QPointer<TvqDataviewerForm> FItemsListForm;
    QString FCheckDoubleBooking;
    QString FServerEmailAddress;
    // The organisation the last pick found no address for; -1 when it found some.
    int FNoAddressesFor = -1;
};

// The one data-functions object of the firm, created on first use with the application as owner.
THDDataFunctions *HDDataFunctions();
