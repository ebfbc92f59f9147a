-- The file stores' files, kept in the system database in pieces so that every client of
-- the server sees them; the catalog views of the stores; and the runner of update files.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

-- A file is listed once "Complete": a new content is written under a row of its own and
-- replaces the older row of that name only when all its pieces are in.
CREATE TABLE IF NOT EXISTS {SYSTEMDB}."StoreFiles" (
  "ID"          BIGINT       NOT NULL AUTO_INCREMENT,
  "StoreName"   VARCHAR(60)  NOT NULL,
  "Name"        VARCHAR(255) NOT NULL,
  "Size"        BIGINT       NOT NULL DEFAULT 0 COMMENT 'bytes',
  "CreatedOn"   DATETIME(3)  NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  "ModifiedOn"  DATETIME(3)  NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  "Complete"    TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY ("ID"),
  KEY "StoreNameName" ("StoreName", "Name"),
  CONSTRAINT "FK_StoreFiles_StoreName" FOREIGN KEY ("StoreName") REFERENCES {SYSTEMDB}."Stores" ("Name")
    ON UPDATE CASCADE ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {SYSTEMDB}."StoreFileParts" (
  "FileID"   BIGINT   NOT NULL,
  "Part"     INT      NOT NULL COMMENT 'from 0, in order',
  "Content"  LONGBLOB NOT NULL,
  PRIMARY KEY ("FileID", "Part"),
  CONSTRAINT "FK_StoreFileParts_FileID" FOREIGN KEY ("FileID") REFERENCES {SYSTEMDB}."StoreFiles" ("ID")
    ON UPDATE NO ACTION ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- Update files that have run, so that each runs once.
CREATE TABLE IF NOT EXISTS {SYSTEMDB}."UpdatesApplied" (
  "StoreName"  VARCHAR(60)  NOT NULL,
  "Name"       VARCHAR(255) NOT NULL,
  "AuthorID"   INT          NULL,
  "AppliedOn"  DATETIME(3)  NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  PRIMARY KEY ("StoreName", "Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE DATABASE IF NOT EXISTS "Configuration" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
$$

-- The session's current stores, chosen by "SET FILES STORE TO" and "SET UPDATES STORE TO".
CREATE OR REPLACE FUNCTION "Configuration"."FilesStore"() RETURNS VARCHAR(60)
  NOT DETERMINISTIC NO SQL
RETURN @halden_files_store
$$

CREATE OR REPLACE FUNCTION "Configuration"."UpdatesStore"() RETURNS VARCHAR(60)
  NOT DETERMINISTIC NO SQL
RETURN @halden_updates_store
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Stores" AS
SELECT s."Name" AS "Name",
       IF(s."Timeout" IS NULL, 'Local', 'Remote') AS "Type",
       s."LocalPath" AS "Path",
       s."RemoteAddress" AS "Address",
       s."Port" AS "Port",
       s."Timeout" AS "Timeout",
       s."CreateSQL" AS "CreateSQL"
FROM {SYSTEMDB}."Stores" s
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Files" AS
SELECT f."Name" AS "Name", f."Size" AS "Size", f."CreatedOn" AS "CreatedOn", f."ModifiedOn" AS "ModifiedOn"
FROM {SYSTEMDB}."StoreFiles" f
WHERE f."Complete" = 1 AND f."StoreName" = "Configuration"."FilesStore"()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Updates" AS
SELECT f."Name" AS "Name"
FROM {SYSTEMDB}."StoreFiles" f
WHERE f."Complete" = 1 AND f."StoreName" = "Configuration"."UpdatesStore"()
$$

-- Applies the waiting update files (names ending ".EDBUPD") of the download store
-- ("ServerDownloads" when the server has it, else "CloudDownloads") in name order, each
-- once. A file is a script of statements separated by "!" outside literals and comments;
-- a failing statement stops the run with its error, and the files before it stay applied.
CREATE OR REPLACE PROCEDURE {DATA}."Updates_Execute"(IN "aAuthorID" INT)
  MODIFIES SQL DATA
  COMMENT 'Applies waiting updates and records the run'
BEGIN
  DECLARE vStore VARCHAR(60);
  DECLARE vFileID BIGINT;
  DECLARE vName VARCHAR(255);
  DECLARE vPart INT;
  DECLARE vParts INT;
  DECLARE vBytes LONGBLOB;
  DECLARE vChunk LONGBLOB;
  DECLARE vText LONGTEXT;
  DECLARE vStatement LONGTEXT;
  DECLARE vLen INT;
  DECLARE i INT;
  DECLARE j INT;
  DECLARE k INT;
  DECLARE vStart INT;
  DECLARE vHas INT;
  DECLARE c VARCHAR(1);
  DECLARE vQuote VARCHAR(1);

  SET vStore = IF(EXISTS (SELECT 1 FROM {SYSTEMDB}."Stores" WHERE "Name" = 'ServerDownloads'),
                  'ServerDownloads', 'CloudDownloads');
  files: LOOP
    SET vFileID = (SELECT f."ID"
      FROM {SYSTEMDB}."StoreFiles" f
      WHERE f."StoreName" = vStore AND f."Complete" = 1 AND UPPER(f."Name") LIKE '%.EDBUPD'
        AND NOT EXISTS (SELECT 1 FROM {SYSTEMDB}."UpdatesApplied" a
                        WHERE a."StoreName" = vStore AND a."Name" = f."Name")
      ORDER BY f."Name" LIMIT 1);
    IF vFileID IS NULL THEN
      LEAVE files;
    END IF;
    SET vName = (SELECT "Name" FROM {SYSTEMDB}."StoreFiles" WHERE "ID" = vFileID);

    SET vBytes = '';
    SET vPart = 0;
    SET vParts = (SELECT COUNT(*) FROM {SYSTEMDB}."StoreFileParts" WHERE "FileID" = vFileID);
    WHILE vPart < vParts DO
      SET vChunk = (SELECT "Content" FROM {SYSTEMDB}."StoreFileParts" WHERE "FileID" = vFileID AND "Part" = vPart);
      SET vBytes = CONCAT(vBytes, vChunk);
      SET vPart = vPart + 1;
    END WHILE;
    SET vText = CONVERT(vBytes USING utf8mb4);

    SET vLen = CHAR_LENGTH(vText);
    SET vStatement = '';
    SET i = 1;
    SET vStart = 1;
    SET vHas = 0;
    SET vQuote = '';
    WHILE i <= vLen + 1 DO
      SET c = IF(i > vLen, '!', SUBSTRING(vText, i, 1));
      IF vQuote <> '' AND i <= vLen THEN
        IF c = vQuote THEN
          SET vQuote = '';
        END IF;
      ELSEIF i <= vLen AND (c = '''' OR c = '"') THEN
        SET vQuote = c;
        SET vHas = 1;
      ELSEIF i <= vLen AND c = '-' AND SUBSTRING(vText, i + 1, 1) = '-' THEN
        -- Comments are left out of the statement: a line may end in CR alone.
        SET vStatement = CONCAT(vStatement, SUBSTRING(vText, vStart, i - vStart));
        SET j = LOCATE(CHAR(10), vText, i);
        SET k = LOCATE(CHAR(13), vText, i);
        SET j = IF(j = 0, k, IF(k = 0, j, LEAST(j, k)));
        SET i = IF(j = 0, vLen, j - 1);
        SET vStart = i + 1;
      ELSEIF i <= vLen AND c = '/' AND SUBSTRING(vText, i + 1, 1) = '*' THEN
        SET vStatement = CONCAT(vStatement, SUBSTRING(vText, vStart, i - vStart), ' ');
        SET j = LOCATE('*/', vText, i + 2);
        SET i = IF(j = 0, vLen, j + 1);
        SET vStart = i + 1;
      ELSEIF c = '!' AND (i > vLen OR SUBSTRING(vText, i + 1, 1) <> '=') THEN
        IF vHas = 1 THEN
          SET vStatement = CONCAT(vStatement, SUBSTRING(vText, vStart, i - vStart));
          EXECUTE IMMEDIATE vStatement;
        END IF;
        SET vStatement = '';
        SET vStart = i + 1;
        SET vHas = 0;
      ELSEIF c NOT IN (' ', CHAR(9), CHAR(10), CHAR(13)) THEN
        SET vHas = 1;
      END IF;
      SET i = i + 1;
    END WHILE;

    INSERT INTO {SYSTEMDB}."UpdatesApplied" ("StoreName", "Name", "AuthorID") VALUES (vStore, vName, "aAuthorID");
  END LOOP;

  IF "aAuthorID" > 0 THEN
    INSERT INTO "EditHistory" ("LinkID", "AuthorID", "StatusID", "LinkTable", "ChangeType")
      VALUES ("aAuthorID", "aAuthorID", NULL, 'People', 'EXEC');
  END IF;
END
$$
