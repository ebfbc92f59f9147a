// Tests of the firm's classes: the forms fixture's settings, responder and modal drivers, the
// database object connected to a database that holds the firm's tables, the firm's classes
// registered and its business objects loaded, reports written under the test's folder, and the
// documents the datasets print caught instead of previewed.
#pragma once

#include "tests/forms/forms_fixture.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TAppDBTest : public TFormsTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    static QString TestDatabase();
    TEngineConnection &Side();
    QVariant Value(const QString &aSQL, const TEngineParams &aParams = {});
    // A new order of a customer (none for 0) behind the program's back; its ID.
    int NewOrder(int aCustomersID, int aStatusID = 10779);
    // Removes and inserts an organisation with its customer row.
    void PutCustomer(int aID, const QString &aName, const QVariantMap &aCustomer = {});
    void PutEmail(int aID, int aOrganisationsID, const QString &aEmail);
    // The documents printed (report name, ID), in order.
    QStringList Printed;
};
