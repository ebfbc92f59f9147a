-- Functions and procedures of the data database. They come before the tables because
-- every table's ID trigger calls UID(). Bodies name the data database's own tables
-- unqualified: a routine runs with its own database as the default.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'
$$

-- A session takes its IDs from blocks it reserved, kept in its own row of UIDBlocks, so the
-- generator row is not locked until the commit of the work that uses them. A block is reserved by a
-- statement of its own (autocommit), so the generator's lock lasts that statement; the block and the
-- generator move in one transaction, so a reservation a cluster refuses, or a rollback, takes both
-- back. On a cluster the generator row is certified, so two nodes never reserve one block, and each
-- session's row is its own, so sessions never collide on it.
CREATE FUNCTION IF NOT EXISTS {DATA}."UIDSession"() RETURNS VARCHAR(100)
  NOT DETERMINISTIC NO SQL
  COMMENT 'This session on this server: the key of its reserved IDs'
  RETURN CONCAT(@@hostname, ':', @@port, '#', CONNECTION_ID())
$$

CREATE FUNCTION IF NOT EXISTS {DATA}."UIDReserve"("aCount" INT) RETURNS INT
  NOT DETERMINISTIC MODIFIES SQL DATA
  COMMENT 'Reserves a block of IDs when the session holds fewer than aCount; answers how many it holds'
BEGIN
  DECLARE vKey VARCHAR(100) DEFAULT "UIDSession"();
  DECLARE vRow INT DEFAULT NULL;
  DECLARE vNext INT DEFAULT NULL;
  DECLARE vMax INT DEFAULT NULL;
  DECLARE vTake INT DEFAULT NULL;
  DECLARE vHeld INT DEFAULT 0;
  DECLARE vHeld2 INT DEFAULT 0;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET vRow = NULL;
  IF @@in_transaction THEN
    RETURN NULL;
  END IF;
  SELECT GREATEST("EndUID" - "NextUID", 0), GREATEST("EndUID2" - "NextUID2", 0) INTO vHeld, vHeld2
    FROM {SYSTEMDB}."UIDBlocks" WHERE "Session" = vKey;
  IF vHeld + vHeld2 >= "aCount" OR vHeld2 > 0 THEN
    RETURN vHeld + vHeld2;
  END IF;
  -- The session's row exists before the generator is locked, so no reservation waits for another
  -- session's row while it holds the generator.
  INSERT IGNORE INTO {SYSTEMDB}."UIDBlocks" ("Session", "NextUID", "EndUID") VALUES (vKey, 0, 0);
  SET vRow = 0;
  SELECT "ID", "UID", "NextMaxUID" INTO vRow, vNext, vMax
    FROM {SYSTEMDB}."UIDGenerator" ORDER BY "ID" DESC LIMIT 1 FOR UPDATE;
  IF vRow IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'No UID range: the UIDGenerator table is empty';
  END IF;
  IF vNext >= vMax THEN
    IF vHeld > 0 THEN
      RETURN vHeld;
    END IF;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'UID range exhausted: add a new UIDGenerator row';
  END IF;
  SET vTake = LEAST(GREATEST("aCount", 32), vMax - vNext);
  -- Under a tenth of the million a range spans, the administrator is warned.
  UPDATE {SYSTEMDB}."UIDGenerator"
    SET "UID" = vNext + vTake, "FewRecordsRemain" = (vMax - (vNext + vTake) < 100000)
    WHERE "ID" = vRow;
  -- The second block follows the first, so a top-up wastes none of the first.
  IF vHeld > 0 THEN
    UPDATE {SYSTEMDB}."UIDBlocks" SET "NextUID2" = vNext, "EndUID2" = vNext + vTake WHERE "Session" = vKey;
  ELSE
    UPDATE {SYSTEMDB}."UIDBlocks" SET "NextUID" = vNext, "EndUID" = vNext + vTake, "NextUID2" = 0, "EndUID2" = 0
      WHERE "Session" = vKey;
  END IF;
  RETURN vHeld + vTake;
END
$$

-- Next unique ID: from the session's blocks; without one, from the generator row itself, whose
-- lock is then held until the commit (so the ID goes back with a rollback), which is why the
-- program reserves before it begins a transaction. Only this session writes its row, so it is read
-- without a lock (a locking read of a missing row would lock the gap others insert into).
CREATE FUNCTION IF NOT EXISTS {DATA}."UID"() RETURNS INT
  NOT DETERMINISTIC MODIFIES SQL DATA
  COMMENT 'Next unique ID from the active UIDGenerator row of the system database'
BEGIN
  DECLARE vKey VARCHAR(100) DEFAULT "UIDSession"();
  DECLARE vRow INT DEFAULT NULL;
  DECLARE vNext INT DEFAULT NULL;
  DECLARE vEnd INT DEFAULT NULL;
  DECLARE vNext2 INT DEFAULT NULL;
  DECLARE vEnd2 INT DEFAULT NULL;
  DECLARE vMax INT DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET vRow = NULL;
  SET vRow = 0;
  SELECT "NextUID", "EndUID", "NextUID2", "EndUID2" INTO vNext, vEnd, vNext2, vEnd2
    FROM {SYSTEMDB}."UIDBlocks" WHERE "Session" = vKey;
  IF vRow IS NOT NULL AND vNext < vEnd THEN
    UPDATE {SYSTEMDB}."UIDBlocks" SET "NextUID" = vNext + 1 WHERE "Session" = vKey;
    RETURN vNext;
  END IF;
  IF vRow IS NOT NULL AND vNext2 < vEnd2 THEN
    UPDATE {SYSTEMDB}."UIDBlocks"
      SET "NextUID" = vNext2 + 1, "EndUID" = vEnd2, "NextUID2" = 0, "EndUID2" = 0 WHERE "Session" = vKey;
    RETURN vNext2;
  END IF;
  SET vRow = NULL;
  SELECT "ID", "UID", "NextMaxUID" INTO vRow, vNext, vMax
    FROM {SYSTEMDB}."UIDGenerator" ORDER BY "ID" DESC LIMIT 1 FOR UPDATE;
  IF vRow IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'No UID range: the UIDGenerator table is empty';
  END IF;
  IF vNext >= vMax THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'UID range exhausted: add a new UIDGenerator row';
  END IF;
  UPDATE {SYSTEMDB}."UIDGenerator"
    SET "UID" = vNext + 1, "FewRecordsRemain" = (vMax - (vNext + 1) < 100000)
    WHERE "ID" = vRow;
  RETURN vNext;
END
$$

CREATE PROCEDURE IF NOT EXISTS {DATA}."UID"(OUT "NewUID" INT)
  MODIFIES SQL DATA
  COMMENT 'Next unique ID as an output parameter'
BEGIN
  SET "NewUID" = "UID"();
END
$$

-- The counter row stays locked until commit, so numbers are never handed out twice.
CREATE FUNCTION IF NOT EXISTS {DATA}."OID"("aTable" VARCHAR(60) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS INT
  NOT DETERMINISTIC MODIFIES SQL DATA
  COMMENT 'Next ordinal number of a table or counter key, starting at 1'
BEGIN
  DECLARE vNext INT DEFAULT NULL;
  INSERT INTO "OIDCounters" ("TableName", "LastOID") VALUES ("aTable", 1)
    ON DUPLICATE KEY UPDATE "LastOID" = "LastOID" + 1;
  SELECT "LastOID" INTO vNext FROM "OIDCounters" WHERE "TableName" = "aTable";
  RETURN vNext;
END
$$

CREATE FUNCTION IF NOT EXISTS {DATA}."TypeID"("aName" VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS INT
  NOT DETERMINISTIC READS SQL DATA
  COMMENT 'ID of the Types row of exactly that name, lowest ID first; NULL when none'
BEGIN
  RETURN (SELECT MIN("ID") FROM "Types"
          WHERE "Name" = "aName" AND BINARY "Name" = BINARY "aName");
END
$$

CREATE FUNCTION IF NOT EXISTS {DATA}."StatusID"("aName" VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS INT
  NOT DETERMINISTIC READS SQL DATA
  COMMENT 'ID of the Status row of exactly that name, else the lowest ID whose name contains it'
BEGIN
  DECLARE vID INT DEFAULT NULL;
  IF "aName" IS NULL OR "aName" = '' THEN
    RETURN NULL;
  END IF;
  SET vID = (SELECT MIN("ID") FROM "Status"
             WHERE "Name" = "aName" AND BINARY "Name" = BINARY "aName");
  IF vID IS NULL THEN
    SET vID = (SELECT MIN("ID") FROM "Status" WHERE LOCATE("aName", "Name") > 0);
  END IF;
  RETURN vID;
END
$$

CREATE FUNCTION IF NOT EXISTS {DATA}."YearMonth"("d" DATE) RETURNS INT
  DETERMINISTIC NO SQL
  COMMENT 'Year and month as YYYYMM'
RETURN EXTRACT(YEAR_MONTH FROM "d")
$$

CREATE FUNCTION IF NOT EXISTS {DATA}."YearWeek"("d" DATE) RETURNS INT
  DETERMINISTIC NO SQL
  COMMENT 'Year and ISO week as YYYYWW'
RETURN YEARWEEK("d", 3)
$$

-- The summary views are computed when read, so there is nothing to compile first.
CREATE PROCEDURE IF NOT EXISTS {DATA}."Updates_LogUpdatesWaiting"()
  READS SQL DATA
  COMMENT 'Prepares the UpdatesWaitingSummary view'
BEGIN
END
$$

CREATE PROCEDURE IF NOT EXISTS {DATA}."Updates_LogUpdatesSaved"()
  READS SQL DATA
  COMMENT 'Prepares the UpdatesSavedSummary view'
BEGIN
END
$$

CREATE PROCEDURE IF NOT EXISTS {DATA}."Updates_LatestTiming"()
  READS SQL DATA
  COMMENT 'Latest edit-history IDs and times per user over the last day'
BEGIN
  SELECT "AuthorID", MIN("ID") AS "MinID", MAX("ID") AS "MaxID",
         COUNT(*) AS "Changes", MAX("DateCreated") AS "LatestChange"
    FROM "EditHistory"
    WHERE "DateCreated" > CURRENT_TIMESTAMP - INTERVAL 1 DAY
    GROUP BY "AuthorID"
    ORDER BY MAX("DateCreated") DESC;
END
$$

-- Rebuilds each single-column foreign-key index whose comment holds "Parent" with that
-- word removed; the constraint stays in place and enforced.
CREATE PROCEDURE IF NOT EXISTS {DATA}."ResetConstraintsRemovingParent"(
    IN "aTableName" VARCHAR(60) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  MODIFIES SQL DATA
  COMMENT 'Removes the word Parent from the foreign-key descriptions of a table'
BEGIN
  DECLARE vDone INT DEFAULT 0;
  DECLARE vIndex VARCHAR(64);
  DECLARE vColumn VARCHAR(64);
  DECLARE vComment VARCHAR(1024);
  DECLARE cIndexes CURSOR FOR
    SELECT s."INDEX_NAME", s."COLUMN_NAME", s."INDEX_COMMENT"
      FROM information_schema."STATISTICS" s
      WHERE s."TABLE_SCHEMA" = DATABASE() AND s."TABLE_NAME" = "aTableName"
        AND s."SEQ_IN_INDEX" = 1 AND s."INDEX_NAME" <> 'PRIMARY'
        AND LOCATE(BINARY 'Parent', s."INDEX_COMMENT") > 0
        AND NOT EXISTS (SELECT 1 FROM information_schema."STATISTICS" s2
                        WHERE s2."TABLE_SCHEMA" = s."TABLE_SCHEMA" AND s2."TABLE_NAME" = s."TABLE_NAME"
                          AND s2."INDEX_NAME" = s."INDEX_NAME" AND s2."SEQ_IN_INDEX" = 2)
        AND EXISTS (SELECT 1 FROM information_schema."KEY_COLUMN_USAGE" k
                    WHERE k."TABLE_SCHEMA" = s."TABLE_SCHEMA" AND k."TABLE_NAME" = s."TABLE_NAME"
                      AND k."COLUMN_NAME" = s."COLUMN_NAME" AND k."REFERENCED_TABLE_NAME" IS NOT NULL);
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET vDone = 1;
  OPEN cIndexes;
  read_loop: LOOP
    FETCH cIndexes INTO vIndex, vColumn, vComment;
    IF vDone = 1 THEN
      LEAVE read_loop;
    END IF;
    SET @ResetConstraintsSQL =
      'ALTER TABLE "' || REPLACE("aTableName", '"', '""') || '"'
      || ' DROP INDEX "' || REPLACE(vIndex, '"', '""') || '"'
      || ', ADD INDEX "' || REPLACE(vIndex, '"', '""') || '" ("' || REPLACE(vColumn, '"', '""') || '")'
      || ' COMMENT ' || QUOTE(TRIM(REPLACE(vComment, 'Parent', '')));
    PREPARE stmt FROM @ResetConstraintsSQL;
    EXECUTE stmt;
    DEALLOCATE PREPARE stmt;
  END LOOP;
  CLOSE cIndexes;
  SET @ResetConstraintsSQL = NULL;
END
$$
