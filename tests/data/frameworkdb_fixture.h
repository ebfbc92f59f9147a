// The data layer's database object connected to a database on the tests' server. A local connection
// gives a database its framework tables by itself; on the shared server the fixture gives them before
// the first connection, as the program does once the user agreed. The system database and the catalog
// views there are shared by every test program of the run; programs that connect the database object
// take turns when they use its rows (see halden_tests).
#pragma once

#include <QString>

// Connects the database object to aDatabase on the tests' server: remotely to the shared server, or
// locally to the private one. Tables the database already holds are kept.
void ConnectDBObjectToTestServer(const QString &aDatabase, const QString &aUserName,
                                 const QString &aSignature = QString());

// The database the system-database tests' object is connected to.
QString SystemTestDatabase();
