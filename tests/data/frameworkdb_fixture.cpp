/*
 * Connects the database object to a test database and, on the shared server, first creates the
 * framework objects it lacks, once per database name in a process.
 */
#include "frameworkdb_fixture.h"

#include "data/uDB.h"
#include "data/uNewDatabase.h"
#include "tests/support/ServerFixture.h"

#include <QSet>

void ConnectDBObjectToTestServer(const QString &aDatabase, const QString &aUserName,
                                 const QString &aSignature)
{
    const TTestServer s = TestServer();
    static QSet<QString> prepared;
    if (s.Shared() && !prepared.contains(aDatabase)) {
        const auto c = TestConnection();
        // Held over both check and creation, so two test programs cannot both find objects missing
        // and create them.
        const TSharedServerLock lock;
        TvqNewDatabase creator(*c, aDatabase, SystemDBName);
        if (!creator.MissingObjects().isEmpty())
            creator.Create();
        prepared.insert(aDatabase);
    }
    DBObject()->Connect(s.Host, aDatabase, aDatabase, s.Password, s.Folder, s.Port, aUserName, aSignature);
}

QString SystemTestDatabase()
{
    static const QString name = CreateTestDatabase(QStringLiteral("sys"));
    return name;
}
