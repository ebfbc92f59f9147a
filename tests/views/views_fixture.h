// Views tests against the real server: the editors' database with business objects of every kind
// a tile bar shows (a master with an extension and children, one without, a normal object with two
// children, one with one, a lone one, an object above the user's level), Resources rows made per test, and a
// user of the tests' own whose settings and activity rows are cleared before each test.
#pragma once

#include "tests/controls/editors_fixture.h"

#include <QString>
#include <QStringList>

class TViewsTest : public TEditorsTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A Resources row (location and component by their Types names); its ID.
    int AddResource(const QString &aName, const QString &aComponent, const QString &aLinkTable,
                    const QString &aSQLStr, const QString &aDescription = QString(),
                    const QString &aLocation = QStringLiteral("Entity"));
    // Every business object of the database loaded, as at start-up.
    static void LoadEntities();
    // Rows of this user's activity log as "type|table|record|name".
    QStringList Activities();
    // A settings value as stored (shared, or this user's).
    QString StoredSetting(const QString &aSection, const QString &aKey, bool aForUser);

    static constexpr int User = 3607;
    static constexpr int UserLevel = 50;

  private:
    QList<int> FResources;
};
