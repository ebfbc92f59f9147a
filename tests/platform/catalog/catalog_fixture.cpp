/*
 * Builds the schema the catalog tests share and turns query results into text they can compare.
 * SetUpTestSuite installs the catalog views and creates one database per suite, keeping its name
 * in the static Db; SetUp then gives each test a connection to it. Rows changed by one test
 * therefore stay visible to the next one in the suite. Rows and Text flatten a result to one
 * string per row.
 */
#include "catalog_fixture.h"

#include "platform/catalog/CatalogViews.h"

namespace {

// Order matters: "Status" precedes the foreign key that refers to it. Tests quote these names,
// defaults and comments literally, so an edit here changes their expected values.
const char *const FixtureSchema = R"(
CREATE FUNCTION "Twice"(x INT) RETURNS INT DETERMINISTIC COMMENT 'Doubles' RETURN x * 2;
CREATE TABLE "Status" (
  "ID" INT NOT NULL DEFAULT 0,
  "Name" VARCHAR(100) NULL COMMENT 'Status name',
  PRIMARY KEY ("ID")
) COMMENT 'Statuses';
CREATE TABLE "Orders" (
  "ID" INT NOT NULL AUTO_INCREMENT,
  "Title" VARCHAR(80) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT 'It''s new' COMMENT 'Order title',
  "Amount" DECIMAL(19,4) NOT NULL DEFAULT 0,
  "Rate" DOUBLE NULL CHECK ("Rate" >= 0),
  "Done" TINYINT(1) NOT NULL DEFAULT 0,
  "Memo" LONGTEXT,
  "StatusID" INT NULL,
  "DateCreated" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  "FullName" VARCHAR(120) AS (CONCAT('Order ', "Title")) PERSISTENT,
  PRIMARY KEY ("ID"),
  KEY "StatusID" ("StatusID") COMMENT 'Parent',
  KEY "siDateCreated" ("DateCreated"),
  UNIQUE KEY "UniqueTitle" ("Title"),
  CONSTRAINT "FK_Orders_StatusID" FOREIGN KEY ("StatusID") REFERENCES "Status" ("ID")
    ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "PositiveAmount" CHECK ("Amount" >= 0)
) COMMENT '[Properties]\r\nAddDataExport=1';
CREATE VIEW "OrderTitles" AS SELECT "ID", "Title", Twice("ID") AS "Doubled" FROM "Orders";
CREATE PROCEDURE "CountOrders"(IN aStatus INT, OUT aCount INT, INOUT aLabel VARCHAR(20))
  COMMENT 'Type=System'
BEGIN
  SELECT COUNT(*) INTO aCount FROM "Orders" WHERE "StatusID" = aStatus;
  SET aLabel = CONCAT(aLabel, '!');
END;
CREATE TRIGGER "Orders_Stamp" BEFORE INSERT ON "Orders" FOR EACH ROW
BEGIN
  IF NEW."Rate" IS NULL THEN SET NEW."Rate" = Twice(1); END IF;
END;
CREATE EVENT "Nightly" ON SCHEDULE EVERY 1 DAY STARTS '2026-01-01 03:00:00' DISABLE COMMENT 'nightly clean-up'
  DO DELETE FROM "Orders" WHERE 1 = 0;
INSERT INTO "Status" ("ID", "Name") VALUES (1, 'Open'), (2, 'Closed');
)";

QString Text(const QVariant &v)
{
    // Tested first, because a null QVariant converts to an empty text and would look like an empty
    // string.
    if (v.isNull())
        return QStringLiteral("NULL");
    // QVariant would write a boolean as "true" or "false".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

} // namespace

void CatalogFixture::SetUpTestSuite()
{
    const auto c = TestConnection();
    ASSERT_ENGINE(InstallCatalogViews(*c));
    ASSERT_ENGINE(Db = CreateFixtureDatabase());
}

void CatalogFixture::SetUp()
{
    ASSERT_ENGINE(C = TestConnection(Db));
}

QString CatalogFixture::CreateFixtureDatabase()
{
    // The raw string keeps \r\n as four characters; the server turns them into a line break while
    // reading the script.
    const QString db = CreateTestDatabase(QStringLiteral("cat"));
    // The fixture is written with backslash escapes ("\r\n" in its comments).
    TestConnection(db)->ExecuteScript(
        QStringLiteral("SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION';") +
        QString::fromUtf8(FixtureSchema));
    return db;
}

QStringList CatalogFixture::Rows(TEngineConnection &connection, const QString &sql)
{
    QStringList out;
    for (const auto &row : connection.Query(sql).Rows) {
        QStringList values;
        for (const QVariant &v : row)
            values.append(Text(v));
        // Values are not escaped, so a "|" inside one looks like a column border.
        out.append(values.join(u'|'));
    }
    return out;
}
