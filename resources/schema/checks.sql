-- Read-only checks of a newly created database. Run with the data database as the
-- default database, after the creation files. Every check returns one row with the
-- columns "what" and "ok" (1 = passed); "detail" says what is wrong when it fails.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

-- Table names are compared as written: the catalog must give "BusinessObjects".
SELECT 'framework tables exist, names as written' AS "what",
       COUNT(t."TABLE_NAME") = 24 AS "ok",
       GROUP_CONCAT(CASE WHEN t."TABLE_NAME" IS NULL THEN e."Name" END SEPARATOR ', ') AS "detail"
FROM (SELECT 'Addresses' AS "Name" UNION ALL SELECT 'BusinessObjects' UNION ALL SELECT 'ChangeLog'
      UNION ALL SELECT 'CIS' UNION ALL SELECT 'Comments' UNION ALL SELECT 'Communications'
      UNION ALL SELECT 'Countries' UNION ALL SELECT 'EditHistory' UNION ALL SELECT 'EmailAddresses'
      UNION ALL SELECT 'Events' UNION ALL SELECT 'FileNotes' UNION ALL SELECT 'Forecasts'
      UNION ALL SELECT 'HelpItems' UNION ALL SELECT 'Images' UNION ALL SELECT 'Links'
      UNION ALL SELECT 'OIDCounters' UNION ALL SELECT 'Organisations' UNION ALL SELECT 'People'
      UNION ALL SELECT 'Phones' UNION ALL SELECT 'Regions' UNION ALL SELECT 'Resources'
      UNION ALL SELECT 'Searches' UNION ALL SELECT 'Status' UNION ALL SELECT 'Types') e
LEFT JOIN information_schema."TABLES" t
  ON t."TABLE_SCHEMA" = DATABASE() AND BINARY t."TABLE_NAME" = BINARY e."Name" AND t."TABLE_TYPE" = 'BASE TABLE'
$$

SELECT 'system tables and sessions view exist' AS "what",
       (SELECT COUNT(*) FROM {SYSTEMDB}."UIDGenerator") >= 1
       AND (SELECT COUNT(*) FROM {SYSTEMDB}."ConfigurationSettings") >= 0
       AND (SELECT COUNT(*) FROM {SYSTEMDB}."ApplicationActivities") >= 0
       AND (SELECT COUNT(*) FROM {SYSTEMDB}."Stores") >= 0
       AND (SELECT COUNT(*) FROM {SYSTEMDB}."Statistics_UserSummary" WHERE "SessionID" = CONNECTION_ID() AND "MemoryUse" > 0) = 1 AS "ok",
       NULL AS "detail"
$$

SELECT 'every framework table is InnoDB, utf8mb4_unicode_ci' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT("TABLE_NAME" SEPARATOR ', ') AS "detail"
FROM information_schema."TABLES"
WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_TYPE" = 'BASE TABLE'
  AND ("ENGINE" <> 'InnoDB' OR "TABLE_COLLATION" <> 'utf8mb4_unicode_ci')
$$

SELECT 'no AUTO_INCREMENT in the data database' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT("TABLE_NAME" SEPARATOR ', ') AS "detail"
FROM information_schema."COLUMNS"
WHERE "TABLE_SCHEMA" = DATABASE() AND "EXTRA" LIKE '%auto_increment%'
$$

-- Every table with an "ID" primary key draws it from the generator, except the
-- application's extension tables, whose "ID" is their master's (FK_<Table>_ID).
SELECT 'every ID column: INT NOT NULL DEFAULT 0 with its _UID trigger' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT(c."TABLE_NAME" SEPARATOR ', ') AS "detail"
FROM information_schema."COLUMNS" c
JOIN information_schema."TABLES" t
  ON t."TABLE_SCHEMA" = c."TABLE_SCHEMA" AND t."TABLE_NAME" = c."TABLE_NAME" AND t."TABLE_TYPE" = 'BASE TABLE'
WHERE c."TABLE_SCHEMA" = DATABASE() AND c."COLUMN_NAME" = 'ID'
  AND (c."COLUMN_TYPE" <> 'int(11)' OR c."IS_NULLABLE" <> 'NO' OR c."COLUMN_DEFAULT" <> '0'
       OR NOT EXISTS (SELECT 1 FROM information_schema."TRIGGERS" g
                      WHERE g."TRIGGER_SCHEMA" = c."TABLE_SCHEMA" AND g."EVENT_OBJECT_TABLE" = c."TABLE_NAME"
                        AND g."TRIGGER_NAME" = CONCAT(c."TABLE_NAME", '_UID')
                        AND g."ACTION_TIMING" = 'BEFORE' AND g."EVENT_MANIPULATION" = 'INSERT'))
  AND NOT EXISTS (SELECT 1 FROM information_schema."REFERENTIAL_CONSTRAINTS" x
                  WHERE x."CONSTRAINT_SCHEMA" = c."TABLE_SCHEMA" AND x."TABLE_NAME" = c."TABLE_NAME"
                    AND BINARY x."CONSTRAINT_NAME" = BINARY CONCAT('FK_', c."TABLE_NAME", '_ID'))
$$

SELECT 'active UID range is usable and above every fixed ID' AS "what",
       g."UID" < g."NextMaxUID" AND g."UID" > 2469671 AS "ok",
       CONCAT('UID ', g."UID", ', NextMaxUID ', g."NextMaxUID") AS "detail"
FROM {SYSTEMDB}."UIDGenerator" g
WHERE g."ID" = (SELECT MAX("ID") FROM {SYSTEMDB}."UIDGenerator")
$$

-- A table of the foreign keys: each named FK_<Table>_<Column>, supported by an index
-- named like the column, NO ACTION both ways. Only the framework's own constraints are
-- counted: the application adds tables of its own and a category to CIS.
SELECT 'foreign keys: names, supporting indexes, actions' AS "what",
       COUNT(*) = 23 AND SUM(ok1) = 23
       AND (SELECT COUNT(*) FROM information_schema."REFERENTIAL_CONSTRAINTS" r
            WHERE r."CONSTRAINT_SCHEMA" = DATABASE() AND BINARY r."CONSTRAINT_NAME" <> 'FK_CIS_CategoryID'
              AND BINARY r."TABLE_NAME" IN ('Addresses', 'BusinessObjects', 'ChangeLog', 'CIS', 'Comments',
                'Communications', 'Countries', 'EditHistory', 'EmailAddresses', 'Events', 'FileNotes', 'Forecasts',
                'HelpItems', 'Images', 'Links', 'OIDCounters', 'Organisations', 'People', 'Phones', 'Regions',
                'Resources', 'Searches', 'Status', 'Types')) = 23 AS "ok",
       GROUP_CONCAT(CASE WHEN ok1 = 0 THEN CONCAT(e."T", '.', e."C") END SEPARATOR ', ') AS "detail"
FROM (
  SELECT e."T", e."C",
         EXISTS (SELECT 1 FROM information_schema."KEY_COLUMN_USAGE" k
                 JOIN information_schema."REFERENTIAL_CONSTRAINTS" r
                   ON r."CONSTRAINT_SCHEMA" = k."CONSTRAINT_SCHEMA" AND r."CONSTRAINT_NAME" = k."CONSTRAINT_NAME"
                 WHERE k."TABLE_SCHEMA" = DATABASE() AND BINARY k."TABLE_NAME" = BINARY e."T"
                   AND k."COLUMN_NAME" = e."C" AND BINARY k."REFERENCED_TABLE_NAME" = BINARY e."R"
                   AND k."REFERENCED_COLUMN_NAME" = 'ID'
                   AND BINARY k."CONSTRAINT_NAME" = BINARY CONCAT('FK_', e."T", '_', e."C")
                   AND r."UPDATE_RULE" = 'NO ACTION' AND r."DELETE_RULE" = 'NO ACTION')
         AND EXISTS (SELECT 1 FROM information_schema."STATISTICS" s
                     WHERE s."TABLE_SCHEMA" = DATABASE() AND BINARY s."TABLE_NAME" = BINARY e."T"
                       AND BINARY s."INDEX_NAME" = BINARY e."C" AND s."COLUMN_NAME" = e."C" AND s."SEQ_IN_INDEX" = 1) AS ok1
  FROM (SELECT 'Addresses' AS "T", 'AddressesTypeID' AS "C", 'Types' AS "R"
        UNION ALL SELECT 'Addresses', 'CountriesID', 'Countries'
        UNION ALL SELECT 'CIS', 'StatusID', 'Status'
        UNION ALL SELECT 'Comments', 'StatusID', 'Status'
        UNION ALL SELECT 'Communications', 'OrganisationsID', 'Organisations'
        UNION ALL SELECT 'Communications', 'StatusID', 'Status'
        UNION ALL SELECT 'Events', 'EventsTypeID', 'Types'
        UNION ALL SELECT 'FileNotes', 'StatusID', 'Status'
        UNION ALL SELECT 'Forecasts', 'PeriodTypeID', 'Types'
        UNION ALL SELECT 'Images', 'StatusID', 'Status'
        UNION ALL SELECT 'Links', 'LinksTypeID', 'Types'
        UNION ALL SELECT 'Links', 'StrengthID', 'Types'
        UNION ALL SELECT 'Organisations', 'OrganisationsTypeID', 'Types'
        UNION ALL SELECT 'Organisations', 'MainContactID', 'People'
        UNION ALL SELECT 'Organisations', 'RegionsID', 'Regions'
        UNION ALL SELECT 'Organisations', 'StatusID', 'Status'
        UNION ALL SELECT 'Organisations', 'CountriesID', 'Countries'
        UNION ALL SELECT 'People', 'OrganisationsID', 'Organisations'
        UNION ALL SELECT 'People', 'PersonTypeID', 'Types'
        UNION ALL SELECT 'People', 'GenderID', 'Types'
        UNION ALL SELECT 'Phones', 'PhonesTypeID', 'Types'
        UNION ALL SELECT 'Resources', 'LocationID', 'Types'
        UNION ALL SELECT 'Resources', 'ComponentID', 'Types') e
) e
$$

-- The catalog reports an FK's description from its supporting index's comment.
SELECT 'FK description lives in the supporting index comment' AS "what",
       COUNT(*) = 1 AS "ok", NULL AS "detail"
FROM information_schema."STATISTICS"
WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'People' AND "INDEX_NAME" = 'OrganisationsID'
  AND "INDEX_COMMENT" = 'Default'
$$

SELECT 'generated name columns are computed (PERSISTENT)' AS "what",
       COUNT(*) = 7 AS "ok", GROUP_CONCAT(CONCAT("TABLE_NAME", '.', "COLUMN_NAME") SEPARATOR ', ') AS "detail"
FROM information_schema."COLUMNS"
WHERE "TABLE_SCHEMA" = DATABASE() AND "IS_GENERATED" = 'ALWAYS' AND "EXTRA" LIKE '%STORED GENERATED%'
  AND CONCAT("TABLE_NAME", '.', "COLUMN_NAME") IN ('People.FullName', 'Organisations.FullName', 'Status.FullName',
      'CIS.FullName', 'HelpItems.FullName', 'Communications.FullName', 'EmailAddresses.ShortEmail')
$$

-- Booleans are TINYINT(1) and floats DOUBLE, so the catalog can report 'Boolean' and 'Float'.
SELECT 'booleans are TINYINT(1), floats are DOUBLE' AS "what",
       SUM(CASE WHEN "DATA_TYPE" = 'float' OR ("DATA_TYPE" = 'tinyint' AND "COLUMN_TYPE" <> 'tinyint(1)') THEN 1 ELSE 0 END) = 0
       AND SUM(CASE WHEN CONCAT("TABLE_NAME", '.', "COLUMN_NAME") IN ('Addresses.Current', 'BusinessObjects.LinkToImages',
             'CIS.Complete', 'Communications.Outgoing', 'Images.Preferred', 'Searches.Current')
             AND "COLUMN_TYPE" = 'tinyint(1)' THEN 1 ELSE 0 END) = 6
       AND SUM(CASE WHEN CONCAT("TABLE_NAME", '.', "COLUMN_NAME") IN ('Addresses.Latitude', 'Addresses.Longitude',
             'Forecasts.Value', 'Forecasts.Quantity') AND "DATA_TYPE" = 'double' THEN 1 ELSE 0 END) = 4 AS "ok",
       GROUP_CONCAT(CASE WHEN "DATA_TYPE" = 'float' OR ("DATA_TYPE" = 'tinyint' AND "COLUMN_TYPE" <> 'tinyint(1)')
                    THEN CONCAT("TABLE_NAME", '.', "COLUMN_NAME") END SEPARATOR ', ') AS "detail"
FROM information_schema."COLUMNS"
WHERE "TABLE_SCHEMA" = DATABASE()
$$

SELECT 'BusObjType is case-sensitive' AS "what",
       COUNT(*) = 1 AS "ok", NULL AS "detail"
FROM information_schema."COLUMNS"
WHERE "TABLE_SCHEMA" = DATABASE() AND "TABLE_NAME" = 'BusinessObjects' AND "COLUMN_NAME" = 'BusObjType'
  AND "COLLATION_NAME" = 'utf8mb4_bin'
$$

SELECT 'column [Properties] texts with CR LF line breaks' AS "what",
       COUNT(*) = 3 AS "ok", NULL AS "detail"
FROM information_schema."COLUMNS"
WHERE "TABLE_SCHEMA" = DATABASE()
  AND ((BINARY "TABLE_NAME" = 'Organisations' AND "COLUMN_NAME" = 'WebsiteAddress'
        AND BINARY "COLUMN_COMMENT" = CONCAT('[Properties]', CHAR(13), CHAR(10), 'URL=1'))
    OR (BINARY "TABLE_NAME" = 'People' AND "COLUMN_NAME" = 'Password'
        AND BINARY "COLUMN_COMMENT" = CONCAT('[Properties]', CHAR(13), CHAR(10), 'SecurityLevelVisible=100', CHAR(13), CHAR(10), 'SecurityLevelEdit=200'))
    OR (BINARY "TABLE_NAME" = 'People' AND "COLUMN_NAME" = 'SecurityLevelID'
        AND BINARY "COLUMN_COMMENT" = CONCAT('[Properties]', CHAR(13), CHAR(10), 'SecurityLevelVisible=50', CHAR(13), CHAR(10), 'SecurityLevelEdit=100')))
$$

SELECT 'cascade, FMID and empty-LinkTable triggers exist' AS "what",
       COUNT(*) = 5 AS "ok", GROUP_CONCAT("TRIGGER_NAME" SEPARATOR ', ') AS "detail"
FROM information_schema."TRIGGERS"
WHERE "TRIGGER_SCHEMA" = DATABASE()
  AND ((BINARY "TRIGGER_NAME" = 'People_CascadeLinkTableDeletes' AND "EVENT_OBJECT_TABLE" = 'People'
        AND "ACTION_TIMING" = 'BEFORE' AND "EVENT_MANIPULATION" = 'DELETE')
    OR (BINARY "TRIGGER_NAME" = 'Organisations_CascadeLinkTableDeletes' AND "EVENT_OBJECT_TABLE" = 'Organisations'
        AND "ACTION_TIMING" = 'BEFORE' AND "EVENT_MANIPULATION" = 'DELETE')
    OR (BINARY "TRIGGER_NAME" = 'CIS_FMID' AND "ACTION_TIMING" = 'BEFORE' AND "EVENT_MANIPULATION" = 'INSERT')
    OR (BINARY "TRIGGER_NAME" = 'Resources_NullLinkTableIns' AND "EVENT_MANIPULATION" = 'INSERT')
    OR (BINARY "TRIGGER_NAME" = 'Resources_NullLinkTableUpd' AND "EVENT_MANIPULATION" = 'UPDATE'))
$$

SELECT 'routines exist' AS "what",
       COUNT(*) = 12 AS "ok", GROUP_CONCAT(CONCAT("ROUTINE_TYPE", ' ', "ROUTINE_NAME") SEPARATOR ', ') AS "detail"
FROM information_schema."ROUTINES"
WHERE "ROUTINE_SCHEMA" = DATABASE()
  AND ((BINARY "ROUTINE_NAME" IN ('UID', 'OID', 'TypeID', 'StatusID', 'YearMonth', 'YearWeek') AND "ROUTINE_TYPE" = 'FUNCTION')
    OR (BINARY "ROUTINE_NAME" IN ('UID', 'Updates_Execute', 'Updates_LogUpdatesWaiting', 'Updates_LogUpdatesSaved',
                                 'Updates_LatestTiming', 'ResetConstraintsRemovingParent') AND "ROUTINE_TYPE" = 'PROCEDURE'))
$$

-- Routines and triggers keep the SQL mode they were created with.
SELECT 'routines and triggers run with ANSI quotes and strict mode' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT("N" SEPARATOR ', ') AS "detail"
FROM (SELECT "ROUTINE_NAME" AS "N", "SQL_MODE" AS "M" FROM information_schema."ROUTINES" WHERE "ROUTINE_SCHEMA" = DATABASE()
      UNION ALL
      SELECT "TRIGGER_NAME", "SQL_MODE" FROM information_schema."TRIGGERS" WHERE "TRIGGER_SCHEMA" = DATABASE()) x
WHERE FIND_IN_SET('ANSI_QUOTES', "M") = 0 OR FIND_IN_SET('PIPES_AS_CONCAT', "M") = 0
   OR FIND_IN_SET('STRICT_TRANS_TABLES', "M") = 0
$$

-- A routine reads a backslash in a text as the program does only when it was made in that mode,
-- in every database the program reaches (the catalog's helper databases too).
SELECT 'every routine and trigger keeps NO_BACKSLASH_ESCAPES' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT(CONCAT("S", '.', "N") SEPARATOR ', ') AS "detail"
FROM (SELECT "ROUTINE_SCHEMA" AS "S", "ROUTINE_NAME" AS "N", "SQL_MODE" AS "M" FROM information_schema."ROUTINES"
      UNION ALL
      SELECT "TRIGGER_SCHEMA", "TRIGGER_NAME", "SQL_MODE" FROM information_schema."TRIGGERS"
      UNION ALL
      SELECT "EVENT_SCHEMA", "EVENT_NAME", "SQL_MODE" FROM information_schema."EVENTS") x
WHERE "S" IN (DATABASE(), {SYSTEMDB_NAME}, 'Information', 'Configuration')
  AND FIND_IN_SET('NO_BACKSLASH_ESCAPES', "M") = 0
$$

SELECT 'update summary views can be read' AS "what",
       (SELECT COUNT(*) FROM "UpdatesWaitingSummary") >= 0 AND (SELECT COUNT(*) FROM "UpdatesSavedSummary") = 0 AS "ok",
       NULL AS "detail"
$$

SELECT 'lookup functions' AS "what",
       "TypeID"('Grid') = 1011 AND "TypeID"('grid') IS NULL AND "TypeID"('No Such Type') IS NULL
       AND "StatusID"('Email Viewed') = 1103 AND "StatusID"('Ready To Send') = 1102 AND "StatusID"('') IS NULL
       AND "YearMonth"('2024-03-31') = 202403 AS "ok",
       NULL AS "detail"
$$

-- Every business object the framework reaches by name, with usable scripts.
SELECT 'seed business objects with view, display and list scripts' AS "what",
       COUNT(b."Name") = 24 AND SUM(CASE WHEN
           (LENGTH(b."ViewScript") - LENGTH(REPLACE(b."ViewScript", '%s', ''))) = 2
           AND LOCATE('SELECT', CONCAT(' ', b."ViewScript")) > 0
           AND TRIM(b."DisplayScript") LIKE '%WHERE ID = \%d'
           AND (UPPER(b."ListScript") LIKE '%ORDER BY NAME%' OR UPPER(b."ListScript") LIKE '%ORDER BY FULLNAME%'
                OR UPPER(b."ListScript") LIKE '%ORDER BY TITLE%')
           AND BINARY b."BusObjType" IN ('M', 'N', 'E', 'C', 'H')
         THEN 1 ELSE 0 END) = 24 AS "ok",
       GROUP_CONCAT(CASE WHEN b."Name" IS NULL THEN e."Name" END SEPARATOR ', ') AS "detail"
FROM (SELECT 'Comments' AS "Name" UNION ALL SELECT 'FileNotes' UNION ALL SELECT 'EditHistory'
      UNION ALL SELECT 'Links' UNION ALL SELECT 'Status' UNION ALL SELECT 'Types' UNION ALL SELECT 'Searches'
      UNION ALL SELECT 'Resources' UNION ALL SELECT 'EmailAddresses' UNION ALL SELECT 'Addresses'
      UNION ALL SELECT 'Phones' UNION ALL SELECT 'BusinessObjects' UNION ALL SELECT 'SystemDB.ConfigurationSettings'
      UNION ALL SELECT 'HelpItems' UNION ALL SELECT 'Images' UNION ALL SELECT 'People'
      UNION ALL SELECT 'Organisations' UNION ALL SELECT 'Communications' UNION ALL SELECT 'Events'
      UNION ALL SELECT 'CIS' UNION ALL SELECT 'Forecasts' UNION ALL SELECT 'Regions'
      UNION ALL SELECT 'Countries' UNION ALL SELECT 'ChangeLog') e
LEFT JOIN "BusinessObjects" b ON BINARY b."Name" = BINARY e."Name"
$$

SELECT 'the base and hidden objects are loaded as hidden' AS "what",
       COUNT(*) = 15 AS "ok", NULL AS "detail"
FROM "BusinessObjects"
WHERE BINARY "BusObjType" = 'H'
  AND "Name" IN ('Comments', 'FileNotes', 'EditHistory', 'Links', 'Status', 'Types', 'Searches', 'Resources',
                 'EmailAddresses', 'Addresses', 'Phones', 'BusinessObjects', 'SystemDB.ConfigurationSettings',
                 'HelpItems', 'Images')
$$

-- The cascade trigger deletes what the link flags promise.
SELECT 'People and Organisations link flags match their cascades' AS "what",
       COUNT(*) = 2 AS "ok", NULL AS "detail"
FROM "BusinessObjects"
WHERE ("Name" = 'People' AND "LinkToImages" AND "LinkToComments" AND "LinkToAddresses" AND "LinkToPhones"
       AND "LinkToEmailAddresses" AND NOT "AcceptsLinks" AND NOT "CreatesLinks")
   OR ("Name" = 'Organisations' AND "LinkToImages" AND "LinkToComments" AND "LinkToAddresses" AND "LinkToPhones"
       AND "LinkToEmailAddresses" AND "AcceptsLinks" AND "CreatesLinks")
$$

SELECT 'every business object has an All Records search' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT(b."Name" SEPARATOR ', ') AS "detail"
FROM "BusinessObjects" b
WHERE NOT EXISTS (SELECT 1 FROM "Searches" s
                  WHERE s."LinkTable" = b."Name" AND s."Name" = 'All Records' AND COALESCE(s."SQLStr", '') = ''
                    AND s."Current" = 1)
$$

SELECT 'resource locations and components, names unique across Types' AS "what",
       (SELECT COUNT(*) FROM "Types" WHERE "LinkTable" = 'Resources' AND "LinkField" = 'LocationID'
          AND BINARY "Name" IN ('Record', 'Entity', 'System', 'Scheduler', 'Treeview', 'Program Resource')) = 6
       AND (SELECT COUNT(*) FROM "Types" WHERE "LinkTable" = 'Resources' AND "LinkField" = 'ComponentID'
          AND BINARY "Name" IN ('Grid', 'Cube', 'Chart', 'Report', 'Save PDF', 'Email PDF', 'Save CSV', 'Email CSV',
                                'Save Excel', 'Tree', 'Kanban Board', 'Dataviewer', 'WorkSurface',
                                'Calendar WorkSurface', 'WorkSurface Item', 'Rapid Entry Grid',
                                'Pascal Script Action', 'Custom Resource')) = 18
       AND (SELECT COUNT(*) FROM "Types" t1 JOIN "Types" t2 ON t2."Name" = t1."Name" AND t2."ID" <> t1."ID"
            WHERE t1."LinkTable" = 'Resources') = 0
       AND (SELECT COUNT(*) FROM "Types" WHERE "LinkTable" = 'Forecasts' AND "LinkField" = 'PeriodTypeID'
          AND "Name" IN ('Weekly', 'Monthly', 'Annual')) = 3 AS "ok",
       NULL AS "detail"
$$

SELECT 'mail, CI and In Process states' AS "what",
       (SELECT COUNT(*) FROM "Status" WHERE "LinkTable" = 'Communications'
          AND (("Name" = 'New Communication' AND "LogicalOrder" = 1) OR ("Name" = 'Email Ready To Send' AND "LogicalOrder" = 2)
            OR ("Name" = 'Email Viewed' AND "LogicalOrder" = 3) OR ("Name" = 'Letter Printed' AND "LogicalOrder" = 4)
            OR ("Name" = 'Email Sent' AND "LogicalOrder" IS NULL) OR "Name" = 'New Email')) = 6
       AND (SELECT COUNT(*) FROM "Status" WHERE "LinkTable" = 'Communications' AND "ID" IN (37, 38, 40, 10040)) = 4
       AND (SELECT COUNT(*) FROM "Status" WHERE "LinkTable" = 'CIS' AND "Name" IN ('Investigate', 'CI Complete')) = 2
       AND (SELECT COUNT(*) FROM "Status" WHERE "Name" = 'In Process' AND "LinkTable" IS NULL) = 1 AS "ok",
       NULL AS "detail"
$$

SELECT 'application fixed IDs are seeded' AS "what",
       (SELECT COUNT(*) FROM "EmailAddresses" WHERE "ID" = 642623) = 1
       AND (SELECT COUNT(*) FROM "Organisations" WHERE "ID" IN (11004, 1500, 629386)) = 3
       AND (SELECT COUNT(*) FROM "Status" WHERE "ID" BETWEEN 10779 AND 10789
              OR "ID" IN (10421, 10451, 10503, 1038065, 1902545, 10909, 10910, 933088, 38)) = 20
       AND (SELECT COUNT(*) FROM "Types" WHERE "ID" IN (1052067, 1052070, 112, 463629, 81, 83, 2275269, 2257273, 1043785,
              1467246, 725064, 1466409, 1463355, 1463357)) = 14 AS "ok",
       NULL AS "detail"
$$

SELECT 'required resources by exact name' AS "what",
       COUNT(*) = 7 AS "ok", GROUP_CONCAT("Name" SEPARATOR ', ') AS "detail"
FROM "Resources"
WHERE "LinkTable" IS NULL
  AND (BINARY "Name" IN ('StaffEmails', 'CommentsFileNotesViewer', 'EmailReplyTemplate', 'EmailForwardTemplate')
    OR (BINARY "Name" IN ('EmailOfficialContentTemplate', 'EmailPersonalContentTemplate')
        AND LENGTH("SQLStr") - LENGTH(REPLACE("SQLStr", '%s', '')) = 4)
    OR (BINARY "Name" = 'FindOrganisationIDFromEmailBasic'
        AND LENGTH("SQLStr") - LENGTH(REPLACE("SQLStr", '%s', '')) = 2))
$$

SELECT 'developer row without a password, general help page' AS "what",
       (SELECT COUNT(*) FROM "People" WHERE "FirstName" = 'Default' AND "LastName" = 'Developer'
          AND "JobDescription" = 'System Developer' AND "SecurityLevelID" = 100 AND "Current" = 1
          AND "Password" IS NULL AND "FullName" = 'Default Developer') = 1
       AND (SELECT COUNT(*) FROM "HelpItems" WHERE "CodeClassName" = 'TvqFrameworkForm') = 1 AS "ok",
       NULL AS "detail"
$$

-- Runs every seeded script once, as the self-test does: %s empty, %d a missing ID.
BEGIN NOT ATOMIC
  DECLARE vDone INT DEFAULT 0;
  DECLARE vBad TEXT DEFAULT '';
  DECLARE vName VARCHAR(60);
  DECLARE vView, vDisplay, vList LONGTEXT;
  DECLARE cScripts CURSOR FOR SELECT "Name", "ViewScript", "DisplayScript", "ListScript" FROM "BusinessObjects";
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET vDone = 1;
  OPEN cScripts;
  scripts: LOOP
    FETCH cScripts INTO vName, vView, vDisplay, vList;
    IF vDone = 1 THEN
      LEAVE scripts;
    END IF;
    BEGIN
      DECLARE EXIT HANDLER FOR SQLEXCEPTION SET vBad = CONCAT(vBad, vName, ' ');
      EXECUTE IMMEDIATE CONCAT('SELECT COUNT(*) INTO @CheckCount FROM (', REPLACE(vView, '%s', ''), ') q');
      EXECUTE IMMEDIATE CONCAT('SELECT COUNT(*) INTO @CheckCount FROM (', REPLACE(vDisplay, '%d', '0'), ') q');
      EXECUTE IMMEDIATE CONCAT('SELECT COUNT(*) INTO @CheckCount FROM (', vList, ') q');
    END;
  END LOOP;
  CLOSE cScripts;
  SELECT 'seeded scripts run' AS "what", vBad = '' AS "ok", NULLIF(vBad, '') AS "detail";
END
$$
