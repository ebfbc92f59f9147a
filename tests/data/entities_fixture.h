// The business-object fixture: a database with test tables of every kind (a master with two
// extensions and a child, plain, hidden, link-table and linked tables, a master above the user's
// level), their BusinessObjects rows, and a logged-on user. The registry is emptied after each test.
#pragma once

#include "db_fixture.h"

#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TvqBusinessObject;

class TEntitiesTest : public TDBTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A normal business object of the table (its row read from BusinessObjects).
    static TvqBusinessObject *Load(const QString &aName);
    // Every business object the user may see, linked as at start-up.
    static void LoadAll();
    static int CountOf(const QString &aSQL, const TEngineParams &aParams = {});

    QStringList Timed() const { return Told(TvqDialogKind::TimedMessage); }
    QStringList Messages() const { return Told(TvqDialogKind::Message); }
    QStringList Checks() const { return Told(TvqDialogKind::Check); }

    // Statements that take away the rows a test added; run on a side session after the test's
    // objects and session are gone, so a repeated run starts as the first did.
    QStringList Cleanup;

  private:
    // True when the tables were made by this call.
    static bool EnsureSchema();
};
