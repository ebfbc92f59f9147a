-- The routine the firm's code calls. Bodies name the data database's own tables
-- unqualified: a routine runs with its own database as the default.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'
$$

-- The distributor's order file: one row per line with a quantity, for the orders of the
-- comma list. It writes no file (the server may run elsewhere); the program writes the
-- rows under the name it gets back. The list is read as data, never pasted into SQL:
-- anything but digits separated by commas counts as an empty list.
CREATE PROCEDURE IF NOT EXISTS {DATA}."DrennickExport"(IN "aUserIDs" TEXT, OUT "aFileName" VARCHAR(255))
  MODIFIES SQL DATA
  COMMENT 'Rows of the distributor order file for a comma list of order IDs'
BEGIN
  DECLARE vList TEXT DEFAULT REPLACE(REPLACE(REPLACE(REPLACE(COALESCE("aUserIDs", ''), ' ', ''), CHAR(9), ''), CHAR(13), ''), CHAR(10), '');
  IF vList NOT REGEXP '^[0-9]{1,9}(,[0-9]{1,9})*$' THEN
    SET vList = '';
  END IF;
  DROP TEMPORARY TABLE IF EXISTS "DrennickExportIDs";
  CREATE TEMPORARY TABLE "DrennickExportIDs" ("ID" INT NOT NULL PRIMARY KEY) ENGINE=MEMORY;
  IF vList <> '' THEN
    INSERT IGNORE INTO "DrennickExportIDs" ("ID")
      SELECT j."ID" FROM JSON_TABLE(CONCAT('[', vList, ']'), '$[*]' COLUMNS ("ID" INT PATH '$')) j;
  END IF;
  SELECT S."OID" AS "OrderRef",
         DATE_FORMAT(S."DateCreated", '%Y-%m-%d') AS "OrderDate",
         DATE_FORMAT(S."DateWanted", '%Y-%m-%d') AS "DateWanted",
         O."Name" AS "CustomerName",
         COALESCE(A."StreetDetails", OA."StreetDetails") AS "DeliveryStreet",
         COALESCE(A."TownCity", OA."TownCity") AS "DeliveryTown",
         COALESCE(A."PostCode", OA."PostCode") AS "DeliveryPostCode",
         C."Name" AS "DeliveryCountry",
         S."SourceRef" AS "CustomerEmail",
         P."ProdCode" AS "ProductCode",
         P."Name" AS "ProductName",
         TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(I."QtyOrdered" AS CHAR))) AS "Quantity",
         CR."Name" AS "Carrier",
         T."Name" AS "ServiceType",
         S."DespatchRef" AS "DespatchRef"
  FROM "DrennickExportIDs" X
  JOIN "SalesInvoices" S ON S."ID" = X."ID"
  JOIN "SalesInvoiceItems" I ON I."SalesInvoicesID" = S."ID" AND I."QtyOrdered" <> 0
  LEFT JOIN "Products" P ON P."ID" = I."ProductsID"
  LEFT JOIN "Organisations" O ON O."ID" = S."CustomersID"
  LEFT JOIN "Addresses" A ON A."ID" = (SELECT MIN(A1."ID") FROM "Addresses" A1
                                       WHERE A1."LinkTable" = 'SalesInvoices' AND A1."LinkID" = S."ID" AND A1."Current" = 1)
  LEFT JOIN "Addresses" OA ON A."ID" IS NULL
                          AND OA."ID" = (SELECT MIN(A2."ID") FROM "Addresses" A2
                                         WHERE A2."LinkTable" = 'Organisations' AND A2."LinkID" = S."CustomersID" AND A2."Current" = 1)
  LEFT JOIN "Countries" C ON C."ID" = COALESCE(A."CountriesID", OA."CountriesID")
  LEFT JOIN "Organisations" CR ON CR."ID" = S."CarriersID"
  LEFT JOIN "Types" T ON T."ID" = S."ServiceTypeID"
  ORDER BY S."OID", I."ID";
  IF EXISTS (SELECT 1 FROM "DrennickExportIDs" X
             JOIN "SalesInvoiceItems" I ON I."SalesInvoicesID" = X."ID" AND I."QtyOrdered" <> 0) THEN
    SET "aFileName" = CONCAT('Orders_', DATE_FORMAT(NOW(), '%Y%m%d_%H%i%s'), '.csv');
  ELSE
    SET "aFileName" = '';
  END IF;
  DROP TEMPORARY TABLE IF EXISTS "DrennickExportIDs";
END
$$
