-- Triggers of the firm's tables: the UID triggers, the document numbers and the
-- cascades of the link tables. Trigger names carry the table name.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."IntraStat_UID" BEFORE INSERT ON {DATA}."IntraStat" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Products_UID" BEFORE INSERT ON {DATA}."Products" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."AllergenRisks_UID" BEFORE INSERT ON {DATA}."AllergenRisks" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."AllergenRiskItems_UID" BEFORE INSERT ON {DATA}."AllergenRiskItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."PhysicalParameters_UID" BEFORE INSERT ON {DATA}."PhysicalParameters" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."PhysicalParameterItems_UID" BEFORE INSERT ON {DATA}."PhysicalParameterItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."ProductInputs_UID" BEFORE INSERT ON {DATA}."ProductInputs" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."CustomerProducts_UID" BEFORE INSERT ON {DATA}."CustomerProducts" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."CustomerPromotions_UID" BEFORE INSERT ON {DATA}."CustomerPromotions" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockPurchases_UID" BEFORE INSERT ON {DATA}."StockPurchases" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockPurchaseItems_UID" BEFORE INSERT ON {DATA}."StockPurchaseItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."SalesInvoices_UID" BEFORE INSERT ON {DATA}."SalesInvoices" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."SalesInvoiceItems_UID" BEFORE INSERT ON {DATA}."SalesInvoiceItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockAdjustments_UID" BEFORE INSERT ON {DATA}."StockAdjustments" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockCounts_UID" BEFORE INSERT ON {DATA}."StockCounts" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockUsed_UID" BEFORE INSERT ON {DATA}."StockUsed" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Production_UID" BEFORE INSERT ON {DATA}."Production" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockProductionItems_UID" BEFORE INSERT ON {DATA}."StockProductionItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."QualityTests_UID" BEFORE INSERT ON {DATA}."QualityTests" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Assets_UID" BEFORE INSERT ON {DATA}."Assets" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Maintenance_UID" BEFORE INSERT ON {DATA}."Maintenance" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Ticks_UID" BEFORE INSERT ON {DATA}."Ticks" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

-- Document numbers: each has its own counter, so either can be set forward to carry on an
-- older numbering. A number sent with the insert is kept.
CREATE TRIGGER IF NOT EXISTS {DATA}."SalesInvoices_OID" BEFORE INSERT ON {DATA}."SalesInvoices" FOR EACH ROW
  FOLLOWS "SalesInvoices_UID"
BEGIN
  IF NEW."OID" IS NULL OR NEW."OID" = 0 THEN
    SET NEW."OID" = "OID"('SalesInvoices');
  END IF;
  IF NEW."FMID" IS NULL OR NEW."FMID" = 0 THEN
    SET NEW."FMID" = "OID"('SalesInvoices.FMID');
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockPurchases_OID" BEFORE INSERT ON {DATA}."StockPurchases" FOR EACH ROW
  FOLLOWS "StockPurchases_UID"
BEGIN
  IF NEW."OID" IS NULL OR NEW."OID" = 0 THEN
    SET NEW."OID" = "OID"('StockPurchases');
  END IF;
  IF NEW."FMID" IS NULL OR NEW."FMID" = 0 THEN
    SET NEW."FMID" = "OID"('StockPurchases.FMID');
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockAdjustments_OID" BEFORE INSERT ON {DATA}."StockAdjustments" FOR EACH ROW
  FOLLOWS "StockAdjustments_UID"
BEGIN
  IF NEW."OID" IS NULL OR NEW."OID" = 0 THEN
    SET NEW."OID" = "OID"('StockAdjustments');
  END IF;
END
$$

-- The link rows that the business objects' flags promise go with the record.
CREATE TRIGGER IF NOT EXISTS {DATA}."Products_CascadeLinkTableDeletes" BEFORE DELETE ON {DATA}."Products" FOR EACH ROW
BEGIN
  DELETE FROM "Comments" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Products';
  DELETE FROM "FileNotes" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Products';
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."SalesInvoices_CascadeLinkTableDeletes" BEFORE DELETE ON {DATA}."SalesInvoices" FOR EACH ROW
BEGIN
  DELETE FROM "Comments" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'SalesInvoices';
  DELETE FROM "FileNotes" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'SalesInvoices';
  DELETE FROM "Addresses" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'SalesInvoices';
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."StockPurchases_CascadeLinkTableDeletes" BEFORE DELETE ON {DATA}."StockPurchases" FOR EACH ROW
BEGIN
  DELETE FROM "Comments" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'StockPurchases';
  DELETE FROM "FileNotes" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'StockPurchases';
END
$$
