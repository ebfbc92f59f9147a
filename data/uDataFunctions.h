// Small data services of the whole program: field validators for dates and e-mail texts, and the
// e-mail addresses of an organisation with its people and the staff. The application derives its
// own class from it.
#pragma once

#include "data/uQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class TDataSet;
class TField;

class TvqDataFunctions : public QObject
{
    Q_OBJECT
  public:
    explicit TvqDataFunctions(QObject *aOwner = nullptr);
    ~TvqDataFunctions() override;

    // Field handlers: they warn only, the value stays as entered.
    void DateInSensibleRange(TField &aField);
    void DateInRangeAndWorkingDay(TField &aField);
    void DateNotInFuture(TField &aField);

    // The organisation's and its current people's addresses plus the staff addresses; none (the
    // user told why) when it has none. An ID of 0 or less lets the user pick the organisation.
    std::optional<QStringList> EmailsForOrganisation(int &aOrganisationsID);
    // The staff addresses (the resource "StaffEmails"); each read while blank says it is missing.
    QString StaffEmails();
    void RemoveProblematicCommaAtStopChars(TDataSet &aDataset, const QString &aFieldName);

    TvqQuery *Q = nullptr;

  private:
    QString FStaffEmails;
};

// The process-wide data functions, created on first use; a full disconnection frees them.
TvqDataFunctions *DataFunctions();
