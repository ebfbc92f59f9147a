-- System database: the UID generator of this server instance, the settings store,
-- the activity counts, the file stores and the sessions view.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

CREATE TABLE IF NOT EXISTS {SYSTEMDB}."UIDGenerator" (
  "ID"               INT        NOT NULL AUTO_INCREMENT,
  "UID"              INT        NOT NULL COMMENT 'The next value to hand out',
  "NextMaxUID"       INT        NOT NULL COMMENT 'Upper limit of the range, never handed out',
  "FewRecordsRemain" TINYINT(1) NOT NULL DEFAULT 0,
  "DateCreated"      DATETIME   NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- The start row lies above every fixed ID the application seeds.
INSERT INTO {SYSTEMDB}."UIDGenerator" ("UID", "NextMaxUID")
  SELECT 5000000, (5000000 + 1000000) DIV 1000000 * 1000000 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM {SYSTEMDB}."UIDGenerator")
$$

-- The IDs each session reserved from the generator and has not used yet, one row a session (its
-- server and connection); rows of ended sessions are left, their IDs unused.
CREATE TABLE IF NOT EXISTS {SYSTEMDB}."UIDBlocks" (
  "Session"  VARCHAR(100) NOT NULL,
  "NextUID"  INT          NOT NULL COMMENT 'The next value of the block to hand out',
  "EndUID"   INT          NOT NULL COMMENT 'The end of the block, not in it',
  "NextUID2" INT          NOT NULL DEFAULT 0 COMMENT 'The block used after the first',
  "EndUID2"  INT          NOT NULL DEFAULT 0,
  PRIMARY KEY ("Session")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- The program's record and person locks, as rows a cluster replicates and certifies; each is held
-- until its holder lets it go or stops renewing it.
CREATE TABLE IF NOT EXISTS {SYSTEMDB}."RecordLocks" (
  "LockName" VARCHAR(64)  NOT NULL,
  "Session"  VARCHAR(100) NOT NULL COMMENT 'The holding session: its server and connection',
  "Holder"   VARCHAR(255) NOT NULL DEFAULT '' COMMENT 'Who holds it, as others are told',
  "Expires"  DATETIME(3)  NOT NULL,
  PRIMARY KEY ("LockName"),
  KEY "Session" ("Session")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {SYSTEMDB}."ConfigurationSettings" (
  "ID"          INT          NOT NULL AUTO_INCREMENT,
  "SectionName" VARCHAR(255) NOT NULL,
  "ElementName" VARCHAR(255) NOT NULL,
  "Value"       LONGTEXT     NULL,
  "StaffID"     INT          NOT NULL DEFAULT 0,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "DateEdited"  DATETIME     NULL,
  PRIMARY KEY ("ID"),
  KEY "SectionNameElementNameStaffID" ("SectionName","ElementName","StaffID"),
  KEY "ElementNameStaffID" ("ElementName","StaffID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {SYSTEMDB}."ApplicationActivities" (
  "ID"                          INT          NOT NULL AUTO_INCREMENT,
  "AuthorID"                    INT          NOT NULL,
  "LinkTable"                   VARCHAR(60)  NOT NULL DEFAULT '',
  "Name"                        VARCHAR(255) NOT NULL,
  "ApplicationActivitiesTypeID" INT          NOT NULL,
  "RecordID"                    INT          NULL,
  "IconIndex"                   INT          NULL,
  "EditCount"                   INT          NOT NULL DEFAULT 0,
  "DateEdited"                  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "AuthorIDApplicationActivitiesTypeIDEditCount" ("AuthorID","ApplicationActivitiesTypeID","EditCount"),
  KEY "AuthorIDLinkTableNameApplicationActivitiesTypeID" ("AuthorID","LinkTable","Name","ApplicationActivitiesTypeID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {SYSTEMDB}."Stores" (
  "Name"          VARCHAR(60)  NOT NULL,
  "LocalPath"     VARCHAR(500) NULL,
  "RemoteAddress" VARCHAR(100) NULL,
  "Port"          INT          NULL,
  "Timeout"       INT          NULL COMMENT 'NULL for a local store',
  "CreateSQL"     LONGTEXT     NULL,
  PRIMARY KEY ("Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- Statements the server refused in this program's sessions, as the message log reported them.
CREATE TABLE IF NOT EXISTS {SYSTEMDB}."RefusedStatements" (
  "ID"           INT          NOT NULL AUTO_INCREMENT,
  "Category"     VARCHAR(20)  NOT NULL DEFAULT 'Error',
  "Function"     LONGTEXT     NULL COMMENT 'The statement',
  "ErrorCode"    INT          NULL,
  "Description"  TEXT         NULL,
  "SessionID"    BIGINT       NULL,
  "LogTimeStamp" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LogTimeStamp" ("LogTimeStamp")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- Runs with the caller's rights: only accounts with PROCESS see other users' sessions.
CREATE SQL SECURITY INVOKER VIEW IF NOT EXISTS {SYSTEMDB}."Statistics_UserSummary" AS
  SELECT "ID" AS "SessionID", "USER" AS "User", "HOST" AS "Host", "DB" AS "Database",
         "COMMAND" AS "Command", "TIME" AS "Seconds", "STATE" AS "State",
         "MEMORY_USED" AS "MemoryUse"
  FROM information_schema."PROCESSLIST"
$$
