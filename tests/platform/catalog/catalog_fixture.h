// A small schema for the catalog tests: two tables joined by a foreign key (with comments, a
// generated column, checks, plain and unique indexes), a view, a procedure with IN/OUT/INOUT
// parameters, a function, a trigger, and the catalog views installed on the test server.
#pragma once

#include "tests/support/ServerFixture.h"

#include <QStringList>
#include <ostream>

// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class CatalogFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // A fresh database holding the fixture schema.
    static QString CreateFixtureDatabase();
    // The rows of a query, each row's values joined by "|" (NULL as "NULL", booleans as 0/1).
    static QStringList Rows(TEngineConnection &connection, const QString &sql);

    static inline QString Db;
    std::unique_ptr<TEngineConnection> C;
};
