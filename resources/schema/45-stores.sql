-- The file stores' files, kept in the system database in pieces so that every client of
-- the server sees them; the catalog views of the stores; and the runner of update files.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'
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
-- once. A file is a script of statements separated by "!" outside literals and comments
-- ("--" before a blank or at a line's start, "#", "/* */"; "/*! */" is code); lines may end
-- in CR alone. Each file's data statements run in one transaction that also records the
-- file, so a file that fails or is cut off by a stop of the server leaves no rows and runs
-- again whole; a failing statement stops the run with its error, and the files before it
-- stay applied. Only data statements (INSERT, UPDATE, DELETE, REPLACE) run: anything that
-- would end the transaction (DDL, COMMIT, SET) stops the file before it runs. (The program
-- also refuses a file that writes a table without transactions before it calls this.) The text is read byte by byte (every character the reading looks for is one
-- byte in UTF-8), so the time grows with the size of the file, not with its square.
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
  DECLARE vStatement LONGBLOB;
  DECLARE vLen INT;
  DECLARE i INT;
  DECLARE j INT;
  DECLARE vStart INT;
  DECLARE vHas INT;
  DECLARE vLineStart INT;
  DECLARE c VARBINARY(1);
  DECLARE vQuote VARBINARY(1);
  DECLARE vWord VARCHAR(64);
  DECLARE vMessage VARCHAR(512);
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    RESIGNAL;
  END;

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

    START TRANSACTION;
    SET vLen = LENGTH(vBytes);
    SET vStatement = '';
    SET i = 1;
    SET vStart = 1;
    SET vHas = 0;
    SET vLineStart = 1;
    SET vQuote = '';
    WHILE i <= vLen + 1 DO
      SET c = IF(i > vLen, '!', SUBSTRING(vBytes, i, 1));
      IF vQuote <> '' AND i <= vLen THEN
        IF c = vQuote THEN
          SET vQuote = '';
        END IF;
      ELSEIF i <= vLen AND (c = '''' OR c = '"' OR c = '`') THEN
        SET vQuote = c;
        SET vHas = 1;
        SET vLineStart = 0;
      ELSEIF i <= vLen AND (c = '#' OR (c = '-' AND SUBSTRING(vBytes, i + 1, 1) = '-' AND
             (vLineStart = 1 OR i + 2 > vLen OR ASCII(SUBSTRING(vBytes, i + 2, 1)) <= 32))) THEN
        -- A line comment is left out of the statement, up to its line end.
        SET vStatement = CONCAT(vStatement, SUBSTRING(vBytes, vStart, i - vStart));
        SET j = i;
        WHILE j <= vLen AND SUBSTRING(vBytes, j, 1) <> CHAR(10) AND SUBSTRING(vBytes, j, 1) <> CHAR(13) DO
          SET j = j + 1;
        END WHILE;
        SET i = j - 1;
        SET vStart = j;
      ELSEIF i <= vLen AND c = '/' AND SUBSTRING(vBytes, i + 1, 1) = '*' THEN
        IF SUBSTRING(vBytes, i + 2, 1) = '!' OR SUBSTRING(vBytes, i + 2, 2) = 'M!' THEN
          -- Code the server runs: the reading goes on inside it.
          SET i = i + IF(SUBSTRING(vBytes, i + 2, 1) = '!', 2, 3);
          SET vHas = 1;
          SET vLineStart = 0;
        ELSE
          SET vStatement = CONCAT(vStatement, SUBSTRING(vBytes, vStart, i - vStart), ' ');
          SET j = LOCATE('*/', vBytes, i + 2);
          SET i = IF(j = 0, vLen, j + 1);
          SET vStart = i + 1;
        END IF;
      ELSEIF c = '!' AND (i > vLen OR SUBSTRING(vBytes, i + 1, 1) <> '=') THEN
        IF vHas = 1 THEN
          SET vStatement = CONCAT(vStatement, SUBSTRING(vBytes, vStart, i - vStart));
          SET vWord = UPPER(REGEXP_REPLACE(REGEXP_SUBSTR(CONVERT(vStatement USING utf8mb4),
            '^[[:space:]]*[[:alpha:]]+'), '^[[:space:]]+', ''));
          IF vWord IS NULL OR vWord NOT IN ('INSERT', 'UPDATE', 'DELETE', 'REPLACE') THEN
            SET vMessage = CONCAT('The update file ', vName, ' holds a statement that is not a data statement (',
              LEFT(TRIM(CONVERT(vStatement USING utf8mb4)), 60), '): nothing of it was applied');
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = vMessage;
          END IF;
          EXECUTE IMMEDIATE CONVERT(vStatement USING utf8mb4);
        END IF;
        SET vStatement = '';
        SET vStart = i + 1;
        SET vHas = 0;
        SET vLineStart = 0;
      ELSEIF c = CHAR(10) OR c = CHAR(13) THEN
        SET vLineStart = 1;
      ELSEIF c <> ' ' AND c <> CHAR(9) THEN
        SET vHas = 1;
        SET vLineStart = 0;
      END IF;
      SET i = i + 1;
    END WHILE;

    INSERT INTO {SYSTEMDB}."UpdatesApplied" ("StoreName", "Name", "AuthorID") VALUES (vStore, vName, "aAuthorID");
    COMMIT;
  END LOOP;

  IF "aAuthorID" > 0 THEN
    INSERT INTO "EditHistory" ("LinkID", "AuthorID", "StatusID", "LinkTable", "ChangeType")
      VALUES ("aAuthorID", "aAuthorID", NULL, 'People', 'EXEC');
  END IF;
END
$$
