// The dataset of the CIS table: continuous-improvement issues ("CI") hung on a record of any table.
// A CI is raised for a record (or an earlier one amended), needs an initial memo, moves
// Investigate -> In Process -> CI Complete, reminds the person made responsible by a queued
// e-mail, and can be kept as a PDF.
#pragma once

#include "data/uLiveQuery.h"

#include <QObject>
#include <QString>

class TBaseCISQ : public TvqLinkTableQ
{
    Q_OBJECT
  public:
    TBaseCISQ(QObject *aOwner, const QString &aTableName);
    ~TBaseCISQ() override;

    void OnAfterInsert() override;
    void OnAfterOpen() override;
    void OnAfterPost() override;
    void OnBeforePost() override;

    // Record actions (their names hold "_").
    Q_INVOKABLE virtual void Mark_Complete();
    Q_INVOKABLE virtual void Save_As_PDF();

    // Opens a new CI for the record, or amends one already linked to it, as the user picks.
    void AddCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo, int aOID);
    void AddCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo, int aRefID,
               int aOID);

    enum TPriorCIChoice { pcNew, pcAmend, pcExit };
    TPriorCIChoice AskAboutPriorCIs(const QString &aLinkTable, int aLinkID);
    void RemindStaffResponsible();
    void StaffResponsibleIDChange(TField &aField);
    void StatusIDChange(TField &aField);
    void CompleteChange(TField &aField);

    int CICompleteStatus();
    int InvestigateStatus();
    int InProcessStatus();

    int PriorCISID = 0;
    int CountPriorCISLinkedToSameRecord = 0;
    bool EmailToStaffResponsible = false;
    bool MarkingComplete = false;

  private:
    // Inserts a CI for the record, the current person notifying and responsible, logs it and shows
    // it; PriorCISID becomes its ID (left as it was when the row was not made).
    void NewCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo);
    // Shows the CI through the CIS business object, as a window of its own.
    void ShowUndocked(int aID);
    // Appends the dated amendment and the memo to the initial memo of the record shown.
    void AmendInitialMemo(TvqLiveQuery *aDataSet, const QString &aMemo);
    int PickPriorCI(const QString &aLinkTable, int aLinkID);

    int FCIComplete = 0;
    int FCIInvestigate = 0;
    int FInProcess = 0;
};
