-- Triggers of the framework tables, the foreign key that closes the
-- Organisations/People cycle, and the views of the data database.
-- Trigger names carry the table name because they are unique per database.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'
$$

-- IDs come from the UID generator, never from AUTO_INCREMENT: an insert that omits
-- "ID" or sends 0 or NULL gets the next UID.

CREATE TRIGGER IF NOT EXISTS {DATA}."Types_UID" BEFORE INSERT ON {DATA}."Types" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Status_UID" BEFORE INSERT ON {DATA}."Status" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Countries_UID" BEFORE INSERT ON {DATA}."Countries" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Regions_UID" BEFORE INSERT ON {DATA}."Regions" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Organisations_UID" BEFORE INSERT ON {DATA}."Organisations" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."People_UID" BEFORE INSERT ON {DATA}."People" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Addresses_UID" BEFORE INSERT ON {DATA}."Addresses" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."BusinessObjects_UID" BEFORE INSERT ON {DATA}."BusinessObjects" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."ChangeLog_UID" BEFORE INSERT ON {DATA}."ChangeLog" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."CIS_UID" BEFORE INSERT ON {DATA}."CIS" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Comments_UID" BEFORE INSERT ON {DATA}."Comments" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Communications_UID" BEFORE INSERT ON {DATA}."Communications" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."EditHistory_UID" BEFORE INSERT ON {DATA}."EditHistory" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."EmailAddresses_UID" BEFORE INSERT ON {DATA}."EmailAddresses" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Events_UID" BEFORE INSERT ON {DATA}."Events" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."FileNotes_UID" BEFORE INSERT ON {DATA}."FileNotes" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Forecasts_UID" BEFORE INSERT ON {DATA}."Forecasts" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."HelpItems_UID" BEFORE INSERT ON {DATA}."HelpItems" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Images_UID" BEFORE INSERT ON {DATA}."Images" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Links_UID" BEFORE INSERT ON {DATA}."Links" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Phones_UID" BEFORE INSERT ON {DATA}."Phones" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Resources_UID" BEFORE INSERT ON {DATA}."Resources" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Searches_UID" BEFORE INSERT ON {DATA}."Searches" FOR EACH ROW
BEGIN
  IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN
    SET NEW."ID" = "UID"();
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."CIS_FMID" BEFORE INSERT ON {DATA}."CIS" FOR EACH ROW
  FOLLOWS "CIS_UID"
BEGIN
  IF NEW."FMID" IS NULL OR NEW."FMID" = 0 THEN
    SET NEW."FMID" = "OID"('CIS.FMID');
  END IF;
END
$$

-- An empty "LinkTable" would hide the row from everyone; NULL makes it global.
CREATE TRIGGER IF NOT EXISTS {DATA}."Resources_NullLinkTableIns" BEFORE INSERT ON {DATA}."Resources" FOR EACH ROW
  FOLLOWS "Resources_UID"
BEGIN
  IF NEW."LinkTable" = '' THEN
    SET NEW."LinkTable" = NULL;
  END IF;
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Resources_NullLinkTableUpd" BEFORE UPDATE ON {DATA}."Resources" FOR EACH ROW
BEGIN
  IF NEW."LinkTable" = '' THEN
    SET NEW."LinkTable" = NULL;
  END IF;
END
$$

-- File notes go with the comments so that a deleted record leaves no orphans behind.
CREATE TRIGGER IF NOT EXISTS {DATA}."People_CascadeLinkTableDeletes" BEFORE DELETE ON {DATA}."People" FOR EACH ROW
BEGIN
  DELETE FROM "Images" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
  DELETE FROM "Comments" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
  DELETE FROM "FileNotes" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
  DELETE FROM "Addresses" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
  DELETE FROM "EmailAddresses" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
  DELETE FROM "Phones" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'People';
END
$$

CREATE TRIGGER IF NOT EXISTS {DATA}."Organisations_CascadeLinkTableDeletes" BEFORE DELETE ON {DATA}."Organisations" FOR EACH ROW
BEGIN
  DELETE FROM "Images" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "Comments" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "FileNotes" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "Addresses" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "EmailAddresses" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "Phones" WHERE "LinkID" = OLD."ID" AND "LinkTable" = 'Organisations';
  DELETE FROM "Links" WHERE "EndID" = OLD."ID" AND "EndTable" = 'Organisations';
  DELETE FROM "Links" WHERE "StartID" = OLD."ID" AND "StartTable" = 'Organisations';
END
$$

-- Added last: Organisations is created before People.
ALTER TABLE {DATA}."Organisations"
  ADD CONSTRAINT "FK_Organisations_MainContactID" FOREIGN KEY IF NOT EXISTS ("MainContactID")
    REFERENCES {DATA}."People" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
$$

-- Changes recorded on this server since the last update run.
-- "IDs" lists the changed records, so a row can open them.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."UpdatesWaitingSummary" AS
  SELECT EH."LinkTable" AS "TableName", EH."ChangeType" AS "ChangeType",
         COUNT(DISTINCT EH."LinkID") AS "Records", COUNT(*) AS "Changes",
         GROUP_CONCAT(DISTINCT EH."LinkID" ORDER BY EH."LinkID" SEPARATOR ', ') AS "IDs",
         MIN(EH."DateCreated") AS "FirstChange", MAX(EH."DateCreated") AS "LastChange"
  FROM {DATA}."EditHistory" EH
  WHERE EH."ChangeType" IN ('Ins', 'Edt', 'Del')
    AND EH."ID" > COALESCE((SELECT MAX(X."ID") FROM {DATA}."EditHistory" X WHERE X."ChangeType" = 'EXEC'), 0)
  GROUP BY EH."LinkTable", EH."ChangeType"
$$

-- No update files are kept in this system's stores, so nothing is ever pending.
CREATE SQL SECURITY INVOKER VIEW IF NOT EXISTS {DATA}."UpdatesSavedSummary" AS
  SELECT CAST(NULL AS CHAR(60)) AS "StoreName", CAST(NULL AS CHAR(255)) AS "FileName",
         CAST(NULL AS SIGNED) AS "FileSize", CAST(NULL AS DATETIME) AS "DateCreated"
  FROM DUAL WHERE 1 = 0
$$
