-- Checks that write: run them only on a throw-away database. Data changes are rolled
-- back; the two schema changes (an over-long comment that must be refused, and an FK
-- description that is changed and put back) leave the schema as it was. Run with the
-- data database as the default database. Same result form as checks.sql.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

-- An insert that omits ID, sends 0 or sends NULL each gets the next UID, and UID
-- advances by one per row (a session holding no reserved block, inside a transaction).
BEGIN NOT ATOMIC
  DECLARE vStart INT;
  DECLARE vOk INT;
  DECLARE vNext INT;
  START TRANSACTION;
  DELETE FROM {SYSTEMDB}."UIDBlocks" WHERE "Session" = "UIDSession"();
  SELECT "UID" INTO vStart FROM {SYSTEMDB}."UIDGenerator" ORDER BY "ID" DESC LIMIT 1;
  INSERT INTO "Comments" ("LinkTable", "LinkID", "Name") VALUES ('CheckUID', 1, 'omitted');
  INSERT INTO "Comments" ("ID", "LinkTable", "LinkID", "Name") VALUES (0, 'CheckUID', 1, 'zero');
  INSERT INTO "Comments" ("ID", "LinkTable", "LinkID", "Name") VALUES (NULL, 'CheckUID', 1, 'null');
  SET vOk = (SELECT COUNT(*) FROM "Comments" WHERE "LinkTable" = 'CheckUID'
               AND (("Name" = 'omitted' AND "ID" = vStart) OR ("Name" = 'zero' AND "ID" = vStart + 1)
                    OR ("Name" = 'null' AND "ID" = vStart + 2))) = 3
            AND (SELECT "UID" FROM {SYSTEMDB}."UIDGenerator" ORDER BY "ID" DESC LIMIT 1) = vStart + 3;
  SET vNext = "UID"();
  SET vOk = vOk AND vNext = vStart + 3;
  ROLLBACK;
  SELECT 'UID path: omitted, 0 and NULL IDs' AS "what", vOk AS "ok", CONCAT('start ', vStart) AS "detail";
END
$$

-- A range that runs out raises the error instead of handing out a value twice.
BEGIN NOT ATOMIC
  DECLARE vFirst INT DEFAULT NULL;
  DECLARE vFew INT DEFAULT NULL;
  DECLARE vError TEXT DEFAULT NULL;
  START TRANSACTION;
  DELETE FROM {SYSTEMDB}."UIDBlocks" WHERE "Session" = "UIDSession"();
  INSERT INTO {SYSTEMDB}."UIDGenerator" ("UID", "NextMaxUID") VALUES (7000000, 7000001);
  SET vFirst = "UID"();
  SET vFew = (SELECT "FewRecordsRemain" FROM {SYSTEMDB}."UIDGenerator" ORDER BY "ID" DESC LIMIT 1);
  BEGIN
    DECLARE EXIT HANDLER FOR SQLSTATE '45000'
      BEGIN
        GET DIAGNOSTICS CONDITION 1 vError = MESSAGE_TEXT;
      END;
    INSERT INTO "Comments" ("LinkTable", "LinkID") VALUES ('CheckUID', 1);
  END;
  ROLLBACK;
  SELECT 'UID path: an exhausted range raises the error' AS "what",
         vFirst = 7000000 AND vFew = 1 AND vError LIKE 'UID range exhausted%' AS "ok", vError AS "detail";
END
$$

BEGIN NOT ATOMIC
  DECLARE vFirst, vSecond, vExplicit INT;
  DECLARE vName VARCHAR(220);
  START TRANSACTION;
  INSERT INTO "CIS" ("LinkTable", "LinkID", "Name") VALUES ('CheckOID', 1, 'first');
  INSERT INTO "CIS" ("LinkTable", "LinkID", "Name", "FMID") VALUES ('CheckOID', 1, 'second', NULL);
  INSERT INTO "CIS" ("LinkTable", "LinkID", "Name", "FMID") VALUES ('CheckOID', 1, 'explicit', 900000);
  SELECT "FMID", "FullName" INTO vFirst, vName FROM "CIS" WHERE "LinkTable" = 'CheckOID' AND "Name" = 'first';
  SELECT "FMID" INTO vSecond FROM "CIS" WHERE "LinkTable" = 'CheckOID' AND "Name" = 'second';
  SELECT "FMID" INTO vExplicit FROM "CIS" WHERE "LinkTable" = 'CheckOID' AND "Name" = 'explicit';
  ROLLBACK;
  SELECT 'CI numbers come from OID(''CIS.FMID'')' AS "what",
         vFirst > 0 AND vSecond = vFirst + 1 AND vExplicit = 900000 AND vName = CONCAT('CI ', vFirst, ' first') AS "ok",
         CONCAT(vFirst, ', ', vSecond, ', ', vName) AS "detail";
END
$$

BEGIN NOT ATOMIC
  DECLARE vIns, vUpd INT;
  START TRANSACTION;
  INSERT INTO "Resources" ("Name", "LinkTable") VALUES ('CheckEmptyLinkTable', '');
  SET vIns = (SELECT COUNT(*) FROM "Resources" WHERE "Name" = 'CheckEmptyLinkTable' AND "LinkTable" IS NULL);
  UPDATE "Resources" SET "LinkTable" = 'People' WHERE "Name" = 'CheckEmptyLinkTable';
  UPDATE "Resources" SET "LinkTable" = '' WHERE "Name" = 'CheckEmptyLinkTable';
  SET vUpd = (SELECT COUNT(*) FROM "Resources" WHERE "Name" = 'CheckEmptyLinkTable' AND "LinkTable" IS NULL);
  ROLLBACK;
  SELECT 'an empty Resources.LinkTable is stored as NULL' AS "what", vIns = 1 AND vUpd = 1 AS "ok", NULL AS "detail";
END
$$

BEGIN NOT ATOMIC
  DECLARE vPlain, vCoded VARCHAR(80);
  START TRANSACTION;
  INSERT INTO "Organisations" ("Name") VALUES ('Check Plain Ltd');
  INSERT INTO "Organisations" ("Name", "OrgCode") VALUES ('Check Coded Ltd', 'CC1');
  SELECT "FullName" INTO vPlain FROM "Organisations" WHERE "Name" = 'Check Plain Ltd';
  SELECT "FullName" INTO vCoded FROM "Organisations" WHERE "Name" = 'Check Coded Ltd';
  ROLLBACK;
  SELECT 'Organisations.FullName with and without OrgCode' AS "what",
         vPlain = 'Check Plain Ltd' AND vCoded = 'Check Coded Ltd (CC1)' AS "ok", NULL AS "detail";
END
$$

-- Deleting a person removes the rows linked to that person only; deleting an
-- organisation also removes its links both ways.
BEGIN NOT ATOMIC
  DECLARE vPerson, vOrg INT;
  DECLARE vLeftPerson, vKept, vLeftOrg INT;
  START TRANSACTION;
  INSERT INTO "People" ("FirstName", "LastName") VALUES ('Check', 'Cascade');
  SET vPerson = (SELECT MAX("ID") FROM "People" WHERE "FirstName" = 'Check' AND "LastName" = 'Cascade');
  INSERT INTO "Images" ("LinkTable", "LinkID", "Name") VALUES ('People', vPerson, 'check');
  INSERT INTO "Comments" ("LinkTable", "LinkID", "Name") VALUES ('People', vPerson, 'check');
  INSERT INTO "FileNotes" ("LinkTable", "LinkID", "FileName") VALUES ('People', vPerson, 'check.txt');
  INSERT INTO "Addresses" ("LinkTable", "LinkID", "TownCity") VALUES ('People', vPerson, 'check');
  INSERT INTO "EmailAddresses" ("LinkTable", "LinkID", "Email") VALUES ('People', vPerson, 'check@example.com');
  INSERT INTO "Phones" ("LinkTable", "LinkID", "PhoneNumber") VALUES ('People', vPerson, '0');
  -- Same LinkID, other tables: these must stay.
  INSERT INTO "Comments" ("LinkTable", "LinkID", "Name") VALUES ('Organisations', vPerson, 'keep');
  INSERT INTO "Phones" ("LinkTable", "LinkID", "PhoneNumber") VALUES ('Events', vPerson, 'keep');
  INSERT INTO "Links" ("StartTable", "StartID", "EndTable", "EndID") VALUES ('People', vPerson, 'Events', vPerson);
  DELETE FROM "People" WHERE "ID" = vPerson;
  SET vLeftPerson = (SELECT COUNT(*) FROM "Images" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson)
                  + (SELECT COUNT(*) FROM "Comments" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson)
                  + (SELECT COUNT(*) FROM "FileNotes" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson)
                  + (SELECT COUNT(*) FROM "Addresses" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson)
                  + (SELECT COUNT(*) FROM "EmailAddresses" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson)
                  + (SELECT COUNT(*) FROM "Phones" WHERE "LinkTable" = 'People' AND "LinkID" = vPerson);
  SET vKept = (SELECT COUNT(*) FROM "Comments" WHERE "LinkTable" = 'Organisations' AND "LinkID" = vPerson)
            + (SELECT COUNT(*) FROM "Phones" WHERE "LinkTable" = 'Events' AND "LinkID" = vPerson)
            + (SELECT COUNT(*) FROM "Links" WHERE "StartID" = vPerson);
  INSERT INTO "Organisations" ("Name") VALUES ('Check Cascade Ltd');
  SET vOrg = (SELECT MAX("ID") FROM "Organisations" WHERE "Name" = 'Check Cascade Ltd');
  INSERT INTO "Phones" ("LinkTable", "LinkID", "PhoneNumber") VALUES ('Organisations', vOrg, '0');
  INSERT INTO "Links" ("StartTable", "StartID", "EndTable", "EndID") VALUES ('Organisations', vOrg, 'Events', 1);
  INSERT INTO "Links" ("StartTable", "StartID", "EndTable", "EndID") VALUES ('Events', 1, 'Organisations', vOrg);
  DELETE FROM "Organisations" WHERE "ID" = vOrg;
  SET vLeftOrg = (SELECT COUNT(*) FROM "Phones" WHERE "LinkTable" = 'Organisations' AND "LinkID" = vOrg)
               + (SELECT COUNT(*) FROM "Links" WHERE ("StartTable" = 'Organisations' AND "StartID" = vOrg)
                                                  OR ("EndTable" = 'Organisations' AND "EndID" = vOrg));
  ROLLBACK;
  SELECT 'cascade deletes of People and Organisations' AS "what",
         vLeftPerson = 0 AND vKept = 3 AND vLeftOrg = 0 AS "ok",
         CONCAT('left ', vLeftPerson, ', kept ', vKept, ', organisation left ', vLeftOrg) AS "detail";
END
$$

-- The store looks keys up with a plain = under the case-insensitive collation.
BEGIN NOT ATOMIC
  DECLARE vUpdated, vOther INT;
  START TRANSACTION;
  INSERT INTO {SYSTEMDB}."ConfigurationSettings" ("SectionName", "ElementName", "Value", "StaffID")
    VALUES ('CheckGrid', 'Width', '10', 0), ('CheckGrid', 'Width', '10', 5);
  UPDATE {SYSTEMDB}."ConfigurationSettings" SET "Value" = '20', "DateEdited" = CURRENT_TIMESTAMP
    WHERE "SectionName" = 'CHECKGRID' AND "ElementName" = 'WIDTH' AND "StaffID" = 0;
  SET vUpdated = ROW_COUNT();
  SET vOther = (SELECT COUNT(*) FROM {SYSTEMDB}."ConfigurationSettings"
                WHERE "SectionName" = 'CheckGrid' AND "StaffID" = 5 AND "Value" = '10');
  ROLLBACK;
  SELECT 'settings: Width and WIDTH are one row per owner' AS "what", vUpdated = 1 AND vOther = 1 AS "ok", NULL AS "detail";
END
$$

-- Over-long descriptions are refused, never truncated.
BEGIN NOT ATOMIC
  DECLARE vTable, vColumn, vIndex INT DEFAULT 0;
  BEGIN
    DECLARE CONTINUE HANDLER FOR 1628 SET vTable = 1;
    EXECUTE IMMEDIATE CONCAT('ALTER TABLE "Comments" COMMENT ''', REPEAT('x', 2049), '''');
  END;
  BEGIN
    DECLARE CONTINUE HANDLER FOR 1629 SET vColumn = 1;
    EXECUTE IMMEDIATE CONCAT('ALTER TABLE "Comments" MODIFY "Name" VARCHAR(100) NULL COMMENT ''', REPEAT('x', 1025), '''');
  END;
  BEGIN
    DECLARE CONTINUE HANDLER FOR 1688 SET vIndex = 1;
    EXECUTE IMMEDIATE CONCAT('ALTER TABLE "Comments" DROP INDEX "StatusID", ADD INDEX "StatusID" ("StatusID") COMMENT ''',
                             REPEAT('x', 1025), '''');
  END;
  SELECT 'over-long table, column and index comments are refused' AS "what",
         vTable = 1 AND vColumn = 1 AND vIndex = 1
         AND (SELECT "TABLE_COMMENT" FROM information_schema."TABLES"
              WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'Comments') = ''
         AND (SELECT "COLUMN_COMMENT" FROM information_schema."COLUMNS"
              WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'Comments' AND "COLUMN_NAME" = 'Name') = ''
         AND (SELECT "INDEX_COMMENT" FROM information_schema."STATISTICS"
              WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'Comments' AND "INDEX_NAME" = 'StatusID') = 'Default' AS "ok",
         CONCAT(vTable, vColumn, vIndex) AS "detail";
END
$$

-- Changing an FK description rebuilds only its index; the constraint stays enforced.
-- ResetConstraintsRemovingParent then strips the word again.
BEGIN NOT ATOMIC
  DECLARE vRefused INT DEFAULT 0;
  DECLARE vParent, vReset VARCHAR(1024);
  ALTER TABLE "People" DROP INDEX "OrganisationsID", ADD INDEX "OrganisationsID" ("OrganisationsID") COMMENT 'Parent Default';
  SET vParent = (SELECT "INDEX_COMMENT" FROM information_schema."STATISTICS"
                 WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'People' AND "INDEX_NAME" = 'OrganisationsID');
  BEGIN
    DECLARE CONTINUE HANDLER FOR 1452 SET vRefused = 1;
    INSERT INTO "People" ("FirstName", "OrganisationsID") VALUES ('Check', -5);
  END;
  CALL "ResetConstraintsRemovingParent"('People');
  SET vReset = (SELECT "INDEX_COMMENT" FROM information_schema."STATISTICS"
                WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'People' AND "INDEX_NAME" = 'OrganisationsID');
  ALTER TABLE "People" DROP INDEX "OrganisationsID", ADD INDEX "OrganisationsID" ("OrganisationsID") COMMENT 'Default';
  SELECT 'an FK description change keeps the constraint enforced' AS "what",
         vParent = 'Parent Default' AND vRefused = 1 AND vReset = 'Default'
         AND (SELECT COUNT(*) FROM information_schema."REFERENTIAL_CONSTRAINTS"
              WHERE "CONSTRAINT_SCHEMA" = DATABASE() AND "CONSTRAINT_NAME" = 'FK_People_OrganisationsID') = 1 AS "ok",
         CONCAT(vParent, ' / ', vRefused, ' / ', vReset) AS "detail";
END
$$

BEGIN NOT ATOMIC
  DECLARE vRow INT DEFAULT 0;
  START TRANSACTION;
  CALL "Updates_Execute"(1);
  SET vRow = (SELECT COUNT(*) FROM "EditHistory" WHERE "ChangeType" = 'EXEC' AND "LinkTable" = 'People' AND "LinkID" = 1);
  CALL "Updates_LogUpdatesWaiting"();
  CALL "Updates_LogUpdatesSaved"();
  ROLLBACK;
  SELECT 'update procedures run' AS "what", vRow >= 1 AS "ok", NULL AS "detail";
END
$$
