-- The catalog views of the helper databases "Information" and "Configuration".
-- Every view is SQL SECURITY INVOKER and reads information_schema for DATABASE(), which the server
-- evaluates when the query runs, so the same text answers for whichever database the session is in.
-- Statements end at a line holding only "$$". A line "-- @when <schema>.<table>" or
-- "-- @unless <schema>.<table>" before a statement makes it depend on that table's existence.
-- Written for the program's mode (ANSI_QUOTES, NO_BACKSLASH_ESCAPES), which the routines keep: a
-- backslash is an ordinary character, and a line feed in a literal is a line break written into it.
-- The scripts the views generate quote texts by doubling only, for the program's sessions.

CREATE DATABASE IF NOT EXISTS "Information" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
$$
CREATE DATABASE IF NOT EXISTS "Configuration" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
$$

-- ---------------------------------------------------------------------------------------------
-- Helpers. Names from information_schema are utf8mb3_general_ci; parameters take the same
-- collation so comparisons with information_schema columns stay lookups, not scans.

CREATE OR REPLACE FUNCTION "Information"."QuoteName"(aName VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS VARCHAR(520) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
  RETURN CONCAT('"', REPLACE(aName, '"', '""'), '"')
$$

-- A string literal of a text for the scripts the views generate: quotes doubled, nothing else
-- escaped, as the program's sessions read literals (NO_BACKSLASH_ESCAPES); QUOTE() would escape
-- with backslashes.
CREATE OR REPLACE FUNCTION "Information"."QuoteText"(aText LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
  RETURN CONCAT('''', REPLACE(aText, '''', ''''''), '''')
$$

-- A table's or column's description as the program wrote it into the comment, whose character set
-- has no character beyond three bytes: "&#x<hex>;" is the character of that code point.
CREATE OR REPLACE FUNCTION "Information"."CommentText"(aComment LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
BEGIN
  DECLARE vOut LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT '';
  DECLARE vRest LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT aComment;
  DECLARE vHex VARCHAR(8) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
  DECLARE i INT;
  DECLARE j INT;
  IF aComment IS NULL OR LOCATE('&#x', aComment) = 0 THEN
    RETURN aComment;
  END IF;
  WHILE LOCATE('&#x', vRest) > 0 DO
    SET i = LOCATE('&#x', vRest);
    SET j = LOCATE(';', vRest, i + 3);
    SET vHex = IF(j > i + 3 AND j - i - 3 <= 6, SUBSTRING(vRest, i + 3, j - i - 3), NULL);
    IF vHex IS NULL OR vHex NOT REGEXP '^[0-9A-Fa-f]+$' OR CONV(vHex, 16, 10) > 1114111 THEN
      SET vOut = CONCAT(vOut, LEFT(vRest, i));
      SET vRest = SUBSTRING(vRest, i + 1);
    ELSE
      SET vOut = CONCAT(vOut, LEFT(vRest, i - 1),
        CONVERT(CHAR(CONV(vHex, 16, 10) USING utf32) USING utf8mb4) COLLATE utf8mb4_unicode_ci);
      SET vRest = SUBSTRING(vRest, j + 1);
    END IF;
  END WHILE;
  RETURN CONCAT(vOut, vRest);
END
$$

-- A yes/no value typed TINYINT(1), so clients read it as a boolean.
CREATE OR REPLACE FUNCTION "Information"."Flag"(aValue INT)
  RETURNS TINYINT(1)
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
  RETURN aValue
$$

-- The catalog's type name of a declared type.
CREATE OR REPLACE FUNCTION "Information"."TypeName"(aDataType VARCHAR(64), aColumnType TEXT)
  RETURNS VARCHAR(64)
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
  RETURN CASE
    WHEN aDataType = 'tinyint' AND aColumnType LIKE 'tinyint(1)%' THEN 'Boolean'
    WHEN aDataType = 'bit' AND aColumnType = 'bit(1)' THEN 'Boolean'
    WHEN aDataType IN ('tinyint', 'smallint') THEN 'SmallInt'
    WHEN aDataType IN ('mediumint', 'int', 'integer', 'year') THEN 'Integer'
    WHEN aDataType IN ('bigint', 'bit') THEN 'BigInt'
    WHEN aDataType IN ('double', 'float', 'real') THEN 'Float'
    WHEN aDataType IN ('decimal', 'numeric') THEN 'Decimal'
    WHEN aDataType = 'char' THEN 'Char'
    WHEN aDataType IN ('varchar', 'enum', 'set') THEN 'VarChar'
    WHEN aDataType IN ('tinytext', 'text', 'mediumtext', 'longtext', 'json') THEN 'CLOB'
    WHEN aDataType IN ('tinyblob', 'blob', 'mediumblob', 'longblob') THEN 'BLOB'
    WHEN aDataType = 'binary' THEN 'Byte'
    WHEN aDataType = 'varbinary' THEN 'VarByte'
    WHEN aDataType = 'date' THEN 'Date'
    WHEN aDataType IN ('datetime', 'timestamp') THEN 'Timestamp'
    WHEN aDataType = 'time' THEN 'Time'
    ELSE aDataType
  END
$$

-- Whether a text names an object: aHow 'Function' as a call "name(", 'Call' after CALL, 'Word' as a
-- plain word; a name after a dot (a column such as NEW.Status) does not count.
CREATE OR REPLACE FUNCTION "Information"."Mentions"(aText LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci,
    aName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci, aHow VARCHAR(10))
  RETURNS TINYINT(1)
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
  RETURN aText IS NOT NULL AND aName IS NOT NULL AND aText REGEXP CONCAT(
    IF(aHow = 'Call', 'CALL[[:space:]]+', '(^|[^[:alnum:]_$.`"])'),
    '([`"]?[[:alnum:]_$]+[`"]?\.)?[`"]?\Q', aName, '\E[`"]?',
    IF(aHow = 'Function', '[[:space:]]*\(', '($|[^[:alnum:]_$])'))
$$

-- The table of an InnoDB lock ("db"."table", quoted as the reading session quotes), NULL when the
-- lock is in another database.
CREATE OR REPLACE FUNCTION "Information"."LockedTable"(aLockTable VARCHAR(1024) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci,
    aSchema VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci)
  RETURNS VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
BEGIN
  DECLARE vQuote CHAR(1) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT LEFT(aLockTable, 1);
  DECLARE vPrefix VARCHAR(200) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
  IF aSchema IS NULL OR vQuote NOT IN ('`', '"') THEN
    RETURN NULL;
  END IF;
  SET vPrefix = CONCAT(vQuote, REPLACE(aSchema, vQuote, CONCAT(vQuote, vQuote)), vQuote, '.', vQuote);
  IF LEFT(aLockTable, CHAR_LENGTH(vPrefix)) COLLATE utf8mb4_bin <> vPrefix COLLATE utf8mb4_bin
      OR RIGHT(aLockTable, 1) <> vQuote THEN
    RETURN NULL;
  END IF;
  RETURN REPLACE(SUBSTRING(aLockTable, CHAR_LENGTH(vPrefix) + 1, CHAR_LENGTH(aLockTable) - CHAR_LENGTH(vPrefix) - 1),
    CONCAT(vQuote, vQuote), vQuote);
END
$$

-- When a recurring event runs next, NULL when it has ended or its interval is not a plain number.
CREATE OR REPLACE FUNCTION "Information"."NextRun"(aStarts DATETIME, aEnds DATETIME, aValue VARCHAR(256),
    aField VARCHAR(18))
  RETURNS DATETIME
  NOT DETERMINISTIC NO SQL SQL SECURITY INVOKER
BEGIN
  DECLARE vNow DATETIME DEFAULT NOW();
  DECLARE vStep BIGINT;
  DECLARE vNext DATETIME DEFAULT NULL;
  IF aStarts IS NULL OR aValue NOT REGEXP '^[0-9]+$' OR aValue = '0' THEN
    RETURN NULL;
  END IF;
  IF aStarts >= vNow THEN
    RETURN aStarts;
  END IF;
  SET vStep = CAST(aValue AS UNSIGNED);
  SET vNext = CASE aField
    WHEN 'SECOND' THEN aStarts + INTERVAL (TIMESTAMPDIFF(SECOND, aStarts, vNow) DIV vStep + 1) * vStep SECOND
    WHEN 'MINUTE' THEN aStarts + INTERVAL (TIMESTAMPDIFF(MINUTE, aStarts, vNow) DIV vStep + 1) * vStep MINUTE
    WHEN 'HOUR' THEN aStarts + INTERVAL (TIMESTAMPDIFF(HOUR, aStarts, vNow) DIV vStep + 1) * vStep HOUR
    WHEN 'DAY' THEN aStarts + INTERVAL (TIMESTAMPDIFF(DAY, aStarts, vNow) DIV vStep + 1) * vStep DAY
    WHEN 'WEEK' THEN aStarts + INTERVAL (TIMESTAMPDIFF(WEEK, aStarts, vNow) DIV vStep + 1) * vStep WEEK
    WHEN 'MONTH' THEN aStarts + INTERVAL (TIMESTAMPDIFF(MONTH, aStarts, vNow) DIV vStep + 1) * vStep MONTH
    WHEN 'QUARTER' THEN aStarts + INTERVAL (TIMESTAMPDIFF(QUARTER, aStarts, vNow) DIV vStep + 1) * vStep QUARTER
    WHEN 'YEAR' THEN aStarts + INTERVAL (TIMESTAMPDIFF(YEAR, aStarts, vNow) DIV vStep + 1) * vStep YEAR
    ELSE NULL END;
  RETURN IF(aEnds IS NOT NULL AND vNext > aEnds, NULL, vNext);
END
$$

-- The index that supports a foreign key: the one named like its column, else another index
-- that starts with the column, the primary key last.
CREATE OR REPLACE FUNCTION "Information"."ForeignKeyIndex"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aConstraint VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci)
  RETURNS VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vColumn VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL;
  DECLARE vIndex VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT k.COLUMN_NAME INTO vColumn FROM information_schema.KEY_COLUMN_USAGE k
    WHERE k.TABLE_SCHEMA = aSchema AND k.TABLE_NAME = aTable AND k.CONSTRAINT_NAME = aConstraint
    ORDER BY k.ORDINAL_POSITION LIMIT 1;
  SELECT s.INDEX_NAME INTO vIndex FROM information_schema.STATISTICS s
    WHERE s.TABLE_SCHEMA = aSchema AND s.TABLE_NAME = aTable AND s.SEQ_IN_INDEX = 1 AND s.COLUMN_NAME = vColumn
    ORDER BY s.INDEX_NAME = vColumn DESC, s.INDEX_NAME = aConstraint DESC, s.INDEX_NAME = 'PRIMARY', s.INDEX_NAME
    LIMIT 1;
  RETURN vIndex;
END
$$

-- A foreign key's name in the catalog: its column (one-column keys), else the constraint name.
CREATE OR REPLACE FUNCTION "Information"."ForeignKeyName"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aConstraint VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci)
  RETURNS VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vName VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT IF(COUNT(*) = 1, MIN(k.COLUMN_NAME), aConstraint) INTO vName FROM information_schema.KEY_COLUMN_USAGE k
    WHERE k.TABLE_SCHEMA = aSchema AND k.TABLE_NAME = aTable AND k.CONSTRAINT_NAME = aConstraint;
  RETURN vName;
END
$$

CREATE OR REPLACE FUNCTION "Information"."IndexComment"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aIndex VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci)
  RETURNS VARCHAR(1024) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vComment VARCHAR(1024) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT '';
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT s.INDEX_COMMENT INTO vComment FROM information_schema.STATISTICS s
    WHERE s.TABLE_SCHEMA = aSchema AND s.TABLE_NAME = aTable AND s.INDEX_NAME = aIndex AND s.SEQ_IN_INDEX = 1
    LIMIT 1;
  RETURN vComment;
END
$$

-- The catalog name of the foreign key an index supports, NULL when it supports none.
CREATE OR REPLACE FUNCTION "Information"."IndexForeignKey"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aIndex VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci)
  RETURNS VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vName VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT "Information"."ForeignKeyName"(aSchema, aTable, r.CONSTRAINT_NAME) INTO vName
    FROM information_schema.REFERENTIAL_CONSTRAINTS r
    WHERE r.CONSTRAINT_SCHEMA = aSchema AND r.TABLE_NAME = aTable
      AND "Information"."ForeignKeyIndex"(aSchema, aTable, r.CONSTRAINT_NAME) = aIndex
    ORDER BY r.CONSTRAINT_NAME LIMIT 1;
  RETURN vName;
END
$$

-- The table's foreign keys as clauses joined by commas, each line starting with aPrefix.
CREATE OR REPLACE FUNCTION "Information"."ForeignKeyClauses"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aPrefix VARCHAR(20))
  RETURNS LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vText LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT GROUP_CONCAT(f.Clause ORDER BY f.Name SEPARATOR ',
') INTO vText FROM (
    SELECT r.CONSTRAINT_NAME AS Name, CONCAT(aPrefix, 'CONSTRAINT ', "Information"."QuoteName"(r.CONSTRAINT_NAME),
        ' FOREIGN KEY (', GROUP_CONCAT("Information"."QuoteName"(k.COLUMN_NAME) ORDER BY k.ORDINAL_POSITION SEPARATOR ', '),
        ') REFERENCES ', IF(MIN(k.REFERENCED_TABLE_SCHEMA) = aSchema, '',
          CONCAT("Information"."QuoteName"(MIN(k.REFERENCED_TABLE_SCHEMA)), '.')),
        "Information"."QuoteName"(r.REFERENCED_TABLE_NAME),
        ' (', GROUP_CONCAT("Information"."QuoteName"(k.REFERENCED_COLUMN_NAME) ORDER BY k.ORDINAL_POSITION SEPARATOR ', '),
        ')', IF(r.DELETE_RULE = 'RESTRICT', '', CONCAT(' ON DELETE ', r.DELETE_RULE)),
        IF(r.UPDATE_RULE = 'RESTRICT', '', CONCAT(' ON UPDATE ', r.UPDATE_RULE))) AS Clause
    FROM information_schema.REFERENTIAL_CONSTRAINTS r
    JOIN information_schema.KEY_COLUMN_USAGE k ON k.TABLE_SCHEMA = aSchema AND k.TABLE_NAME = aTable
      AND k.CONSTRAINT_NAME = r.CONSTRAINT_NAME
    WHERE r.CONSTRAINT_SCHEMA = aSchema AND r.TABLE_NAME = aTable
    GROUP BY r.CONSTRAINT_NAME, r.REFERENCED_TABLE_NAME, r.DELETE_RULE, r.UPDATE_RULE) f;
  RETURN vText;
END
$$

-- CREATE TABLE text of a table from the catalog. aAllIndexes = 0 gives the catalog's form: keys that
-- belong to a constraint (primary, unique, foreign-key indexes) and the foreign keys themselves, with
-- plain indexes left to their own CREATE INDEX. aAllIndexes = 1 gives the script form: every index
-- and no foreign keys, which a script adds once every table exists.
CREATE OR REPLACE FUNCTION "Information"."TableSQL"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aTable VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aAllIndexes TINYINT)
  RETURNS LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vCollation VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL;
  DECLARE vOptions, vColumns, vKeys, vForeign, vChecks LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT t.TABLE_COLLATION, CONCAT(' ENGINE=', t.ENGINE,
      ' DEFAULT CHARSET=', SUBSTRING_INDEX(t.TABLE_COLLATION, '_', 1), ' COLLATE=', t.TABLE_COLLATION,
      IF(t.TABLE_COMMENT <> '', CONCAT(' COMMENT=', "Information"."QuoteText"(t.TABLE_COMMENT)), ''))
    INTO vCollation, vOptions
    FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = aSchema AND t.TABLE_NAME = aTable;
  IF vOptions IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT GROUP_CONCAT(CONCAT('  ', "Information"."QuoteName"(c.COLUMN_NAME), ' ', c.COLUMN_TYPE,
      IF(c.COLLATION_NAME IS NOT NULL AND c.COLLATION_NAME <> vCollation,
        CONCAT(' CHARACTER SET ', c.CHARACTER_SET_NAME, ' COLLATE ', c.COLLATION_NAME), ''),
      IF(c.IS_GENERATED = 'ALWAYS',
        CONCAT(' GENERATED ALWAYS AS (', c.GENERATION_EXPRESSION, ') ',
          IF(c.EXTRA LIKE '%STORED%', 'STORED', 'VIRTUAL')),
        CONCAT(IF(c.IS_NULLABLE = 'NO', ' NOT NULL', ''),
          IF(c.COLUMN_DEFAULT IS NULL, '', CONCAT(' DEFAULT ', c.COLUMN_DEFAULT)),
          IF(c.EXTRA LIKE '%auto_increment%', ' AUTO_INCREMENT', ''),
          IF(c.EXTRA LIKE '%on update%',
            CONCAT(' ON UPDATE ', SUBSTRING_INDEX(SUBSTRING(c.EXTRA, LOCATE('on update', c.EXTRA) + 10), ',', 1)), ''))),
      IF(c.EXTRA LIKE '%INVISIBLE%', ' INVISIBLE', ''),
      IF(c.COLUMN_COMMENT <> '', CONCAT(' COMMENT ', "Information"."QuoteText"(c.COLUMN_COMMENT)), ''),
      IFNULL(CONCAT(' CHECK (', k.CHECK_CLAUSE, ')'), ''))
      ORDER BY c.ORDINAL_POSITION SEPARATOR ',
')
    INTO vColumns
    FROM information_schema.COLUMNS c
    LEFT JOIN information_schema.CHECK_CONSTRAINTS k ON k.CONSTRAINT_SCHEMA = aSchema AND k.TABLE_NAME = aTable
      AND k.LEVEL = 'Column' AND k.CONSTRAINT_NAME = c.COLUMN_NAME
    WHERE c.TABLE_SCHEMA = aSchema AND c.TABLE_NAME = aTable;
  SELECT GROUP_CONCAT(x.Clause ORDER BY x.Rank, x.Name SEPARATOR ',
') INTO vKeys FROM (
    SELECT s.INDEX_NAME AS Name,
      CASE WHEN s.INDEX_NAME = 'PRIMARY' THEN 0 WHEN MIN(s.NON_UNIQUE) = 0 THEN 1 ELSE 2 END AS Rank,
      CONCAT('  ', IF(s.INDEX_NAME = 'PRIMARY', 'PRIMARY KEY',
          CONCAT(IF(MIN(s.NON_UNIQUE) = 0, 'UNIQUE ', ''),
            CASE MIN(s.INDEX_TYPE) WHEN 'FULLTEXT' THEN 'FULLTEXT ' WHEN 'SPATIAL' THEN 'SPATIAL ' ELSE '' END,
            'KEY ', "Information"."QuoteName"(s.INDEX_NAME))),
        ' (', GROUP_CONCAT(CONCAT("Information"."QuoteName"(s.COLUMN_NAME), IFNULL(CONCAT('(', s.SUB_PART, ')'), ''),
          IF(s.COLLATION = 'D', ' DESC', '')) ORDER BY s.SEQ_IN_INDEX SEPARATOR ','), ')',
        IF(MIN(s.INDEX_COMMENT) <> '', CONCAT(' COMMENT ', "Information"."QuoteText"(MIN(s.INDEX_COMMENT))), ''),
        IF(MIN(s.IGNORED) = 'YES', ' IGNORED', '')) AS Clause
    FROM information_schema.STATISTICS s
    WHERE s.TABLE_SCHEMA = aSchema AND s.TABLE_NAME = aTable
    GROUP BY s.INDEX_NAME
    HAVING aAllIndexes <> 0 OR s.INDEX_NAME = 'PRIMARY' OR MIN(s.NON_UNIQUE) = 0
      OR "Information"."IndexForeignKey"(aSchema, aTable, s.INDEX_NAME) IS NOT NULL) x;
  IF aAllIndexes = 0 THEN
    SET vForeign = "Information"."ForeignKeyClauses"(aSchema, aTable, '  ');
  END IF;
  SELECT GROUP_CONCAT(CONCAT('  CONSTRAINT ', "Information"."QuoteName"(k.CONSTRAINT_NAME), ' CHECK (', k.CHECK_CLAUSE, ')')
      ORDER BY k.CONSTRAINT_NAME SEPARATOR ',
')
    INTO vChecks
    FROM information_schema.CHECK_CONSTRAINTS k
    WHERE k.CONSTRAINT_SCHEMA = aSchema AND k.TABLE_NAME = aTable AND k.LEVEL = 'Table';
  RETURN CONCAT('CREATE TABLE ', "Information"."QuoteName"(aTable), ' (
',
    CONCAT_WS(',
', vColumns, vKeys, vForeign, vChecks), '
)', vOptions);
END
$$

-- CREATE FUNCTION / CREATE PROCEDURE text of a routine from the catalog.
CREATE OR REPLACE FUNCTION "Information"."RoutineSQL"(
    aSchema VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aName VARCHAR(64) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,
    aType VARCHAR(10) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci)
  RETURNS LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE vParams TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT NULL;
  DECLARE vText LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
  SELECT GROUP_CONCAT(CONCAT(IF(aType = 'PROCEDURE', CONCAT(p.PARAMETER_MODE, ' '), ''),
      "Information"."QuoteName"(p.PARAMETER_NAME), ' ', p.DTD_IDENTIFIER) ORDER BY p.ORDINAL_POSITION SEPARATOR ', ')
    INTO vParams
    FROM information_schema.PARAMETERS p
    WHERE p.SPECIFIC_SCHEMA = aSchema AND p.SPECIFIC_NAME = aName AND p.ROUTINE_TYPE = aType
      AND p.ORDINAL_POSITION > 0;
  SELECT CONCAT('CREATE ', aType, ' ', "Information"."QuoteName"(r.ROUTINE_NAME), '(', IFNULL(vParams, ''), ')',
      IF(aType = 'FUNCTION', CONCAT(' RETURNS ', r.DTD_IDENTIFIER), ''),
      IF(r.IS_DETERMINISTIC = 'YES', '
  DETERMINISTIC', ''),
      IF(r.SQL_DATA_ACCESS <> 'CONTAINS SQL', CONCAT('
  ', r.SQL_DATA_ACCESS), ''),
      IF(r.SECURITY_TYPE = 'INVOKER', '
  SQL SECURITY INVOKER', ''),
      IF(r.ROUTINE_COMMENT <> '', CONCAT('
  COMMENT ', "Information"."QuoteText"(r.ROUTINE_COMMENT)), ''),
      '
', r.ROUTINE_DEFINITION)
    INTO vText
    FROM information_schema.ROUTINES r
    WHERE r.ROUTINE_SCHEMA = aSchema AND r.ROUTINE_NAME = aName AND r.ROUTINE_TYPE = aType;
  RETURN vText;
END
$$

-- ---------------------------------------------------------------------------------------------
-- Information.*

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Tables" AS
SELECT t.TABLE_NAME AS "Name",
  "Information"."CommentText"(t.TABLE_COMMENT) AS "Description",
  "Information"."TableSQL"(t.TABLE_SCHEMA, t.TABLE_NAME, 0) AS "CreateSQL",
  CAST(NULL AS DATETIME) AS "PublishedOn",
  CAST(NULL AS CHAR(40)) AS "PublishID"
FROM information_schema.TABLES t
WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED')
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."TableColumns" AS
SELECT c.TABLE_NAME AS "TableName",
  c.COLUMN_NAME AS "Name",
  c.ORDINAL_POSITION AS "OrdinalPos",
  "Information"."TypeName"(c.DATA_TYPE, c.COLUMN_TYPE) AS "Type",
  IF(c.DATA_TYPE IN ('char', 'varchar', 'binary', 'varbinary'), c.CHARACTER_MAXIMUM_LENGTH, NULL) AS "Length",
  IF(c.DATA_TYPE IN ('decimal', 'numeric'), c.NUMERIC_PRECISION, NULL) AS "Precision",
  IF(c.DATA_TYPE IN ('decimal', 'numeric'), c.NUMERIC_SCALE, NULL) AS "Scale",
  "Information"."Flag"(c.IS_NULLABLE = 'YES') AS "Nullable",
  IF(c.COLUMN_DEFAULT = 'NULL', NULL, c.COLUMN_DEFAULT) AS "DefaultExpr",
  IF(c.EXTRA LIKE '%auto_increment%', 'AUTO_INCREMENT', NULL) AS "GenerateExpr",
  IF(c.IS_GENERATED = 'ALWAYS', c.GENERATION_EXPRESSION, NULL) AS "ComputeExpr",
  "Information"."Flag"(IF(c.EXTRA LIKE '%auto_increment%', 1, NULL)) AS "Generated",
  "Information"."Flag"(IF(c.IS_GENERATED = 'ALWAYS', 1, NULL)) AS "Computed",
  "Information"."CommentText"(c.COLUMN_COMMENT) AS "Description"
FROM information_schema.COLUMNS c
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = c.TABLE_NAME
  AND t.TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED')
WHERE c.TABLE_SCHEMA = DATABASE()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Constraints" AS
SELECT tc.TABLE_NAME AS "TableName",
  CASE tc.CONSTRAINT_TYPE
    WHEN 'PRIMARY KEY' THEN 'PrimaryKey'
    WHEN 'FOREIGN KEY' THEN "Information"."ForeignKeyName"(tc.TABLE_SCHEMA, tc.TABLE_NAME, tc.CONSTRAINT_NAME)
    ELSE tc.CONSTRAINT_NAME END AS "Name",
  CASE tc.CONSTRAINT_TYPE
    WHEN 'PRIMARY KEY' THEN 'Primary Key' WHEN 'FOREIGN KEY' THEN 'Foreign Key'
    WHEN 'UNIQUE' THEN 'Unique' ELSE 'Check' END AS "Type",
  CASE tc.CONSTRAINT_TYPE
    WHEN 'PRIMARY KEY' THEN 'PrimaryKey'
    WHEN 'UNIQUE' THEN tc.CONSTRAINT_NAME
    WHEN 'FOREIGN KEY' THEN REPLACE("Information"."ForeignKeyIndex"(tc.TABLE_SCHEMA, tc.TABLE_NAME, tc.CONSTRAINT_NAME),
      'PRIMARY', 'PrimaryKey')
    ELSE NULL END AS "EnforcingIndex",
  r.REFERENCED_TABLE_NAME AS "TargetTable",
  CASE tc.CONSTRAINT_TYPE
    WHEN 'PRIMARY KEY' THEN "Information"."IndexComment"(tc.TABLE_SCHEMA, tc.TABLE_NAME, 'PRIMARY')
    WHEN 'UNIQUE' THEN "Information"."IndexComment"(tc.TABLE_SCHEMA, tc.TABLE_NAME, tc.CONSTRAINT_NAME)
    WHEN 'FOREIGN KEY' THEN "Information"."IndexComment"(tc.TABLE_SCHEMA, tc.TABLE_NAME,
      "Information"."ForeignKeyIndex"(tc.TABLE_SCHEMA, tc.TABLE_NAME, tc.CONSTRAINT_NAME))
    ELSE '' END AS "Description",
  r.UPDATE_RULE AS "UpdateAction",
  r.DELETE_RULE AS "DeleteAction",
  tc.CONSTRAINT_NAME AS "ConstraintName"
FROM information_schema.TABLE_CONSTRAINTS tc
LEFT JOIN information_schema.REFERENTIAL_CONSTRAINTS r ON r.CONSTRAINT_SCHEMA = DATABASE()
  AND r.TABLE_NAME = tc.TABLE_NAME AND r.CONSTRAINT_NAME = tc.CONSTRAINT_NAME AND tc.CONSTRAINT_TYPE = 'FOREIGN KEY'
WHERE tc.TABLE_SCHEMA = DATABASE()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Indexes" AS
SELECT IF(s.INDEX_NAME = 'PRIMARY', 'PrimaryKey', s.INDEX_NAME) AS "Name",
  s.TABLE_NAME AS "TableName",
  CASE WHEN s.INDEX_NAME = 'PRIMARY' THEN 'Primary Key'
    WHEN MIN(s.NON_UNIQUE) = 0 THEN 'Unique'
    WHEN "Information"."IndexForeignKey"(s.TABLE_SCHEMA, s.TABLE_NAME, s.INDEX_NAME) IS NOT NULL THEN 'Foreign Key'
    ELSE NULL END AS "Type",
  CASE WHEN s.INDEX_NAME = 'PRIMARY' THEN 'PrimaryKey'
    WHEN MIN(s.NON_UNIQUE) = 0 THEN s.INDEX_NAME
    ELSE "Information"."IndexForeignKey"(s.TABLE_SCHEMA, s.TABLE_NAME, s.INDEX_NAME) END AS "OwnerConstraint",
  IF(s.INDEX_NAME = 'PRIMARY', '',
    CONCAT('CREATE ', IF(MIN(s.NON_UNIQUE) = 0, 'UNIQUE ', ''),
      CASE MIN(s.INDEX_TYPE) WHEN 'FULLTEXT' THEN 'FULLTEXT ' WHEN 'SPATIAL' THEN 'SPATIAL ' ELSE '' END,
      'INDEX ', "Information"."QuoteName"(s.INDEX_NAME), ' ON ', "Information"."QuoteName"(s.TABLE_NAME),
      ' (', GROUP_CONCAT(CONCAT("Information"."QuoteName"(s.COLUMN_NAME), IFNULL(CONCAT('(', s.SUB_PART, ')'), ''),
        IF(s.COLLATION = 'D', ' DESC', '')) ORDER BY s.SEQ_IN_INDEX SEPARATOR ', '), ')',
      IF(MIN(s.INDEX_COMMENT) <> '', CONCAT(' COMMENT ', "Information"."QuoteText"(MIN(s.INDEX_COMMENT))), ''))) AS "CreateSQL",
  MIN(s.INDEX_COMMENT) AS "Description"
FROM information_schema.STATISTICS s
WHERE s.TABLE_SCHEMA = DATABASE()
GROUP BY s.TABLE_SCHEMA, s.TABLE_NAME, s.INDEX_NAME
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Triggers" AS
SELECT IF(CHAR_LENGTH(t.TRIGGER_NAME) > CHAR_LENGTH(t.EVENT_OBJECT_TABLE) + 1
      AND LEFT(t.TRIGGER_NAME, CHAR_LENGTH(t.EVENT_OBJECT_TABLE) + 1) = CONCAT(t.EVENT_OBJECT_TABLE, '_'),
    SUBSTRING(t.TRIGGER_NAME, CHAR_LENGTH(t.EVENT_OBJECT_TABLE) + 2), t.TRIGGER_NAME) AS "Name",
  t.EVENT_OBJECT_TABLE AS "TableName",
  t.ACTION_TIMING AS "ActionTime",
  t.EVENT_MANIPULATION AS "ActionType",
  "Information"."Flag"(1) AS "Enabled",
  t.ACTION_STATEMENT AS "Definition",
  CONCAT('CREATE TRIGGER ', "Information"."QuoteName"(t.TRIGGER_NAME), ' ', t.ACTION_TIMING, ' ',
    t.EVENT_MANIPULATION, ' ON ', "Information"."QuoteName"(t.EVENT_OBJECT_TABLE), ' FOR EACH ROW
',
    t.ACTION_STATEMENT) AS "CreateSQL",
  t.TRIGGER_NAME AS "TriggerName"
FROM information_schema.TRIGGERS t
WHERE t.TRIGGER_SCHEMA = DATABASE()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Functions" AS
SELECT r.ROUTINE_NAME AS "Name",
  "Information"."TypeName"(r.DATA_TYPE, r.DTD_IDENTIFIER) AS "Type",
  IF(r.DATA_TYPE IN ('char', 'varchar', 'binary', 'varbinary'), r.CHARACTER_MAXIMUM_LENGTH, NULL) AS "Length",
  CAST(NULL AS CHAR(64)) AS "ModuleName",
  r.ROUTINE_COMMENT AS "Description",
  r.ROUTINE_DEFINITION AS "Definition",
  "Information"."RoutineSQL"(r.ROUTINE_SCHEMA, r.ROUTINE_NAME, 'FUNCTION') AS "CreateSQL"
FROM information_schema.ROUTINES r
WHERE r.ROUTINE_SCHEMA = DATABASE() AND r.ROUTINE_TYPE = 'FUNCTION'
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Procedures" AS
SELECT r.ROUTINE_NAME AS "Name",
  r.ROUTINE_BODY AS "Implementation",
  r.ROUTINE_COMMENT AS "Description",
  r.ROUTINE_DEFINITION AS "Definition",
  "Information"."RoutineSQL"(r.ROUTINE_SCHEMA, r.ROUTINE_NAME, 'PROCEDURE') AS "CreateSQL"
FROM information_schema.ROUTINES r
WHERE r.ROUTINE_SCHEMA = DATABASE() AND r.ROUTINE_TYPE = 'PROCEDURE'
$$

-- The stored definition names this database's objects with the database in front; without it the
-- text recreates the view in any database.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Views" AS
SELECT v.TABLE_NAME AS "Name",
  REPLACE(v.VIEW_DEFINITION, CONCAT('`', REPLACE(v.TABLE_SCHEMA, '`', '``'), '`.'), '') AS "Definition",
  CONCAT('CREATE ', IF(v.ALGORITHM <> 'UNDEFINED', CONCAT('ALGORITHM=', v.ALGORITHM, ' '), ''),
    IF(v.SECURITY_TYPE = 'INVOKER', 'SQL SECURITY INVOKER ', ''),
    'VIEW ', "Information"."QuoteName"(v.TABLE_NAME), ' AS ',
    REPLACE(v.VIEW_DEFINITION, CONCAT('`', REPLACE(v.TABLE_SCHEMA, '`', '``'), '`.'), ''),
    IF(v.CHECK_OPTION <> 'NONE', CONCAT(' WITH ', v.CHECK_OPTION, ' CHECK OPTION'), '')) AS "CreateSQL"
FROM information_schema.VIEWS v
WHERE v.TABLE_SCHEMA = DATABASE()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."ViewColumns" AS
SELECT c.TABLE_NAME AS "ViewName",
  c.COLUMN_NAME AS "Name",
  CAST(NULL AS CHAR(64)) AS "Origin",
  "Information"."TypeName"(c.DATA_TYPE, c.COLUMN_TYPE) AS "Type",
  IF(c.DATA_TYPE IN ('char', 'varchar', 'binary', 'varbinary'), c.CHARACTER_MAXIMUM_LENGTH, NULL) AS "Length",
  c.ORDINAL_POSITION AS "OrdinalPos"
FROM information_schema.COLUMNS c
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = c.TABLE_NAME
  AND t.TABLE_TYPE = 'VIEW'
WHERE c.TABLE_SCHEMA = DATABASE()
$$

-- Who depends on what: an object (Name, Type, with its ParentName/ParentType when it belongs to a
-- table) and the object that depends on it. Keys and indexes give exact rows; triggers, views and
-- routines are matched by the names their texts use.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."Dependencies" AS
SELECT k.COLUMN_NAME AS "Name", 'Column' AS "Type", k.TABLE_NAME AS "ParentName", 'Table' AS "ParentType",
  c."Name" AS "DependentName", 'Constraint' AS "DependentType",
  k.TABLE_NAME AS "DependentParentName", 'Table' AS "DependentParentType"
FROM information_schema.KEY_COLUMN_USAGE k
JOIN "Information"."Constraints" c ON c."TableName" = k.TABLE_NAME AND c."ConstraintName" = k.CONSTRAINT_NAME
WHERE k.TABLE_SCHEMA = DATABASE()
UNION
SELECT k.REFERENCED_COLUMN_NAME, 'Column', k.REFERENCED_TABLE_NAME, 'Table',
  c."Name", 'Constraint', k.TABLE_NAME, 'Table'
FROM information_schema.KEY_COLUMN_USAGE k
JOIN "Information"."Constraints" c ON c."TableName" = k.TABLE_NAME AND c."ConstraintName" = k.CONSTRAINT_NAME
WHERE k.TABLE_SCHEMA = DATABASE() AND k.REFERENCED_TABLE_NAME IS NOT NULL
UNION
SELECT c."TargetTable", 'Table', NULL, NULL, c."Name", 'Constraint', c."TableName", 'Table'
FROM "Information"."Constraints" c
WHERE c."Type" = 'Foreign Key'
UNION
SELECT 'PrimaryKey', 'Constraint', c."TargetTable", 'Table', c."Name", 'Constraint', c."TableName", 'Table'
FROM "Information"."Constraints" c
WHERE c."Type" = 'Foreign Key'
UNION
SELECT c."EnforcingIndex", 'Index', c."TableName", 'Table', c."Name", 'Constraint', c."TableName", 'Table'
FROM "Information"."Constraints" c
WHERE c."Type" = 'Foreign Key' AND c."EnforcingIndex" IS NOT NULL
UNION
SELECT s.COLUMN_NAME, 'Column', s.TABLE_NAME, 'Table', IF(s.INDEX_NAME = 'PRIMARY', 'PrimaryKey', s.INDEX_NAME), 'Index',
  s.TABLE_NAME, 'Table'
FROM information_schema.STATISTICS s
WHERE s.TABLE_SCHEMA = DATABASE()
UNION
SELECT tr."TableName", 'Table', NULL, NULL, tr."Name", 'Trigger', tr."TableName", 'Table'
FROM "Information"."Triggers" tr
UNION
SELECT t.TABLE_NAME, IF(t.TABLE_TYPE = 'VIEW', 'View', 'Table'), NULL, NULL, tr."Name", 'Trigger', tr."TableName", 'Table'
FROM "Information"."Triggers" tr
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME <> tr."TableName"
WHERE "Information"."Mentions"(tr."Definition", t.TABLE_NAME, 'Word')
UNION
SELECT r.ROUTINE_NAME, IF(r.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Procedure'), NULL, NULL,
  tr."Name", 'Trigger', tr."TableName", 'Table'
FROM "Information"."Triggers" tr
JOIN information_schema.ROUTINES r ON r.ROUTINE_SCHEMA = DATABASE()
WHERE "Information"."Mentions"(tr."Definition", r.ROUTINE_NAME, IF(r.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Call'))
UNION
SELECT t.TABLE_NAME, IF(t.TABLE_TYPE = 'VIEW', 'View', 'Table'), NULL, NULL, v.TABLE_NAME, 'View', NULL, NULL
FROM information_schema.VIEWS v
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME <> v.TABLE_NAME
WHERE v.TABLE_SCHEMA = DATABASE()
  AND LOCATE(CONCAT('`', v.TABLE_SCHEMA, '`.`', t.TABLE_NAME, '`'), v.VIEW_DEFINITION COLLATE utf8mb3_bin) > 0
UNION
SELECT r.ROUTINE_NAME, 'Function', NULL, NULL, v.TABLE_NAME, 'View', NULL, NULL
FROM information_schema.VIEWS v
JOIN information_schema.ROUTINES r ON r.ROUTINE_SCHEMA = DATABASE() AND r.ROUTINE_TYPE = 'FUNCTION'
WHERE v.TABLE_SCHEMA = DATABASE() AND "Information"."Mentions"(v.VIEW_DEFINITION, r.ROUTINE_NAME, 'Function')
UNION
SELECT t.TABLE_NAME, IF(t.TABLE_TYPE = 'VIEW', 'View', 'Table'), NULL, NULL,
  r.ROUTINE_NAME, IF(r.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Procedure'), NULL, NULL
FROM information_schema.ROUTINES r
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE()
WHERE r.ROUTINE_SCHEMA = DATABASE() AND "Information"."Mentions"(r.ROUTINE_DEFINITION, t.TABLE_NAME, 'Word')
UNION
SELECT u.ROUTINE_NAME, IF(u.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Procedure'), NULL, NULL,
  r.ROUTINE_NAME, IF(r.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Procedure'), NULL, NULL
FROM information_schema.ROUTINES r
JOIN information_schema.ROUTINES u ON u.ROUTINE_SCHEMA = DATABASE()
  AND NOT (u.ROUTINE_NAME = r.ROUTINE_NAME AND u.ROUTINE_TYPE = r.ROUTINE_TYPE)
WHERE r.ROUTINE_SCHEMA = DATABASE()
  AND "Information"."Mentions"(r.ROUTINE_DEFINITION, u.ROUTINE_NAME, IF(u.ROUTINE_TYPE = 'FUNCTION', 'Function', 'Call'))
$$

-- Every object's script: CreateSQL to create it, PostCreateSQL for what needs the other tables
-- first (foreign keys), DropSQL to remove it.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Information"."SchemaObjects" AS
SELECT 'Table' AS "Type", t.TABLE_NAME AS "Name",
  "Information"."TableSQL"(t.TABLE_SCHEMA, t.TABLE_NAME, 1) AS "CreateSQL",
  CONCAT('ALTER TABLE ', "Information"."QuoteName"(t.TABLE_NAME), '
',
    "Information"."ForeignKeyClauses"(t.TABLE_SCHEMA, t.TABLE_NAME, '  ADD ')) AS "PostCreateSQL",
  CONCAT('DROP TABLE ', "Information"."QuoteName"(t.TABLE_NAME)) AS "DropSQL"
FROM information_schema.TABLES t
WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED')
UNION ALL
SELECT 'View', v."Name", v."CreateSQL", NULL, CONCAT('DROP VIEW ', "Information"."QuoteName"(v."Name"))
FROM "Information"."Views" v
UNION ALL
SELECT 'Function', f."Name", f."CreateSQL", NULL, CONCAT('DROP FUNCTION ', "Information"."QuoteName"(f."Name"))
FROM "Information"."Functions" f
UNION ALL
SELECT 'Procedure', p."Name", p."CreateSQL", NULL, CONCAT('DROP PROCEDURE ', "Information"."QuoteName"(p."Name"))
FROM "Information"."Procedures" p
UNION ALL
SELECT 'Trigger', tr."TriggerName", tr."CreateSQL", NULL, CONCAT('DROP TRIGGER ', "Information"."QuoteName"(tr."TriggerName"))
FROM "Information"."Triggers" tr
$$

-- ---------------------------------------------------------------------------------------------
-- Configuration.*

-- Client sessions of the whole server; the server keeps no connect time, so Created stays empty.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."ServerSessions" AS
SELECT p.ID AS "ID",
  p.USER AS "Name",
  CONCAT(p.USER, '@', SUBSTRING_INDEX(p.HOST, ':', 1)) AS "Process",
  CAST(NULL AS DATETIME) AS "Created",
  SUBSTRING_INDEX(p.HOST, ':', 1) AS "IPAddress",
  p.USER AS "User",
  "Information"."Flag"(1) AS "Connected",
  p.DB AS "Database"
FROM information_schema.PROCESSLIST p
WHERE p.COMMAND NOT IN ('Daemon', 'Binlog Dump') AND p.USER NOT IN ('system user', 'event_scheduler')
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."ServerSessionStatistics" AS
SELECT p.ID AS "SessionID",
  CAST(NULL AS CHAR(64)) AS "TableName",
  p.MEMORY_USED AS "CurrentBufferSize",
  CAST(NULL AS SIGNED) AS "Writes"
FROM information_schema.PROCESSLIST p
WHERE p.COMMAND NOT IN ('Daemon', 'Binlog Dump') AND p.USER NOT IN ('system user', 'event_scheduler')
$$

-- InnoDB row and table locks that block or wait (the server lists no others).
-- @unless information_schema.METADATA_LOCK_INFO
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."ServerSessionLocks" AS
SELECT x.trx_mysql_thread_id AS "SessionID",
  s."Name" AS "SessionName",
  "Information"."LockedTable"(l.lock_table, DATABASE()) AS "ObjectName",
  'Table' AS "ObjectType",
  IF(l.lock_type = 'RECORD', 'Row', 'Table') AS "LockType",
  IF(l.lock_data REGEXP '^-?[0-9]+$', CAST(l.lock_data AS SIGNED), NULL) AS "Number"
FROM information_schema.INNODB_LOCKS l
JOIN information_schema.INNODB_TRX x ON x.trx_id = l.lock_trx_id
LEFT JOIN "Configuration"."ServerSessions" s ON s."ID" = x.trx_mysql_thread_id
WHERE "Information"."LockedTable"(l.lock_table, DATABASE()) IS NOT NULL
$$

-- With the metadata lock plugin loaded, the named row locks the engine takes at edit
-- ("<database>.<table>.<ID>", or "row:<md5 of database.table>.<ID>" for long names) and the tables
-- and databases in use show too.
-- @when information_schema.METADATA_LOCK_INFO
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."ServerSessionLocks" AS
SELECT x.trx_mysql_thread_id AS "SessionID",
  s."Name" AS "SessionName",
  "Information"."LockedTable"(l.lock_table, DATABASE()) AS "ObjectName",
  'Table' AS "ObjectType",
  IF(l.lock_type = 'RECORD', 'Row', 'Table') AS "LockType",
  IF(l.lock_data REGEXP '^-?[0-9]+$', CAST(l.lock_data AS SIGNED), NULL) AS "Number"
FROM information_schema.INNODB_LOCKS l
JOIN information_schema.INNODB_TRX x ON x.trx_id = l.lock_trx_id
LEFT JOIN "Configuration"."ServerSessions" s ON s."ID" = x.trx_mysql_thread_id
WHERE "Information"."LockedTable"(l.lock_table, DATABASE()) IS NOT NULL
UNION ALL
SELECT m.THREAD_ID, s."Name", t.TABLE_NAME, 'Table', 'Row',
  CAST(SUBSTRING_INDEX(m.TABLE_SCHEMA, '.', -1) AS SIGNED)
FROM information_schema.METADATA_LOCK_INFO m
JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = DATABASE()
  AND (m.TABLE_SCHEMA = CONCAT(t.TABLE_SCHEMA, '.', t.TABLE_NAME, '.', SUBSTRING_INDEX(m.TABLE_SCHEMA, '.', -1))
    OR m.TABLE_SCHEMA = CONCAT('row:', MD5(CONCAT(t.TABLE_SCHEMA, '.', t.TABLE_NAME)), '.',
      SUBSTRING_INDEX(m.TABLE_SCHEMA, '.', -1)))
LEFT JOIN "Configuration"."ServerSessions" s ON s."ID" = m.THREAD_ID
WHERE m.LOCK_TYPE = 'User lock' AND SUBSTRING_INDEX(m.TABLE_SCHEMA, '.', -1) REGEXP '^-?[0-9]+$'
UNION ALL
SELECT m.THREAD_ID, s."Name", m.TABLE_NAME, 'Table', 'Table', NULL
FROM information_schema.METADATA_LOCK_INFO m
LEFT JOIN "Configuration"."ServerSessions" s ON s."ID" = m.THREAD_ID
WHERE m.LOCK_TYPE = 'Table metadata lock' AND m.TABLE_SCHEMA = DATABASE()
UNION ALL
SELECT m.THREAD_ID, s."Name", m.TABLE_SCHEMA, 'Database', 'Database', NULL
FROM information_schema.METADATA_LOCK_INFO m
LEFT JOIN "Configuration"."ServerSessions" s ON s."ID" = m.THREAD_ID
WHERE m.LOCK_TYPE = 'Schema metadata lock' AND m.TABLE_SCHEMA = DATABASE()
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Databases" AS
SELECT d.SCHEMA_NAME AS "Name",
  CONCAT('CREATE DATABASE ', "Information"."QuoteName"(d.SCHEMA_NAME), ' CHARACTER SET ', d.DEFAULT_CHARACTER_SET_NAME,
    ' COLLATE ', d.DEFAULT_COLLATION_NAME) AS "CreateSQL"
FROM information_schema.SCHEMATA d
WHERE d.SCHEMA_NAME NOT IN ('information_schema', 'mysql', 'performance_schema', 'sys', 'Information', 'Configuration')
$$

-- Jobs are the events of the current database.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Jobs" AS
SELECT e.EVENT_NAME AS "Name",
  CAST(NULL AS SIGNED) AS "Version",
  IF(e.EVENT_TYPE = 'ONE TIME', 'Once',
    CASE e.INTERVAL_FIELD WHEN 'MINUTE' THEN 'Minutely' WHEN 'HOUR' THEN 'Hourly' WHEN 'DAY' THEN 'Daily'
      WHEN 'WEEK' THEN 'Weekly' WHEN 'MONTH' THEN 'Monthly' WHEN 'QUARTER' THEN 'Quarterly'
      WHEN 'YEAR' THEN 'Yearly' ELSE 'Recurring' END) AS "Type",
  IF(e.EVENT_TYPE = 'ONE TIME', NULL, CONCAT(e.INTERVAL_VALUE, ' ', e.INTERVAL_FIELD)) AS "Interval",
  CAST(NULL AS CHAR(100)) AS "Days",
  CAST(NULL AS SIGNED) AS "DayNumber",
  CAST(NULL AS CHAR(100)) AS "Months",
  CAST(COALESCE(e.STARTS, e.EXECUTE_AT) AS DATE) AS "StartDate",
  CAST(e.ENDS AS DATE) AS "EndDate",
  CAST(COALESCE(e.STARTS, e.EXECUTE_AT) AS TIME) AS "StartTime",
  CAST(e.ENDS AS TIME) AS "EndTime",
  e.LAST_EXECUTED AS "LastRun",
  CASE
    WHEN e.STATUS <> 'ENABLED' THEN NULL
    WHEN e.EVENT_TYPE = 'ONE TIME' THEN IF(e.EXECUTE_AT >= NOW(), e.EXECUTE_AT, NULL)
    ELSE "Information"."NextRun"(e.STARTS, e.ENDS, e.INTERVAL_VALUE, e.INTERVAL_FIELD)
  END AS "NextRun",
  "Information"."Flag"(e.STATUS = 'ENABLED') AS "Enabled",
  CONCAT('CREATE EVENT ', "Information"."QuoteName"(e.EVENT_NAME), '
  ON SCHEDULE ',
    IF(e.EVENT_TYPE = 'ONE TIME', CONCAT('AT ', "Information"."QuoteText"(e.EXECUTE_AT)),
      CONCAT('EVERY ', "Information"."QuoteText"(e.INTERVAL_VALUE), ' ', e.INTERVAL_FIELD,
        IF(e.STARTS IS NULL, '', CONCAT(' STARTS ', "Information"."QuoteText"(e.STARTS))),
        IF(e.ENDS IS NULL, '', CONCAT(' ENDS ', "Information"."QuoteText"(e.ENDS))))),
    '
  ON COMPLETION ', e.ON_COMPLETION,
    CASE e.STATUS WHEN 'ENABLED' THEN ' ENABLE' WHEN 'DISABLED' THEN ' DISABLE' ELSE ' DISABLE ON SLAVE' END,
    IF(e.EVENT_COMMENT <> '', CONCAT('
  COMMENT ', "Information"."QuoteText"(e.EVENT_COMMENT)), ''),
    '
  DO ', e.EVENT_DEFINITION) AS "CreateSQL"
FROM information_schema.EVENTS e
WHERE e.EVENT_SCHEMA = DATABASE()
$$

-- The server keeps no log of its own for the catalog to report, so this answers with no rows.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."LogEvents" AS
SELECT CAST(NULL AS CHAR(20)) AS "Category",
  CAST(NULL AS CHAR(100)) AS "Function",
  CAST(NULL AS SIGNED) AS "ErrorCode",
  CAST(NULL AS CHAR(1000)) AS "Description",
  CAST(NULL AS DATETIME) AS "LogTimeStamp"
FROM DUAL WHERE 1 = 0
$$

-- The server's collations.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Collations" AS
SELECT c.COLLATION_NAME AS "Name",
  c.CHARACTER_SET_NAME AS "CharacterSet",
  "Information"."Flag"(c.IS_DEFAULT = 'Yes') AS "IsDefault"
FROM information_schema.COLLATIONS c
$$

-- The server lists no data types of its own, so this answers with no rows.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."DataTypes" AS
SELECT CAST(NULL AS CHAR(64)) AS "Name",
  CAST(NULL AS CHAR(200)) AS "Description"
FROM DUAL WHERE 1 = 0
$$

-- The server's plugins stand for the engine's modules.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."Modules" AS
SELECT p.PLUGIN_NAME AS "Name",
  p.PLUGIN_VERSION AS "Version",
  p.PLUGIN_TYPE AS "Type",
  p.PLUGIN_STATUS AS "Status",
  p.PLUGIN_DESCRIPTION AS "Description"
FROM information_schema.PLUGINS p
$$

-- The reading session's own counters.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."SessionStatistics" AS
SELECT s.VARIABLE_NAME AS "Name",
  s.VARIABLE_VALUE AS "Value"
FROM information_schema.SESSION_STATUS s
$$

-- The server keeps no file counters the catalog can read, so this answers with no rows.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."FileIOStatistics" AS
SELECT CAST(NULL AS CHAR(255)) AS "FileName",
  CAST(NULL AS SIGNED) AS "Reads",
  CAST(NULL AS SIGNED) AS "Writes",
  CAST(NULL AS SIGNED) AS "BytesRead",
  CAST(NULL AS SIGNED) AS "BytesWritten"
FROM DUAL WHERE 1 = 0
$$

-- The server keeps no log of statements for the catalog to read, so this answers with no rows.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."LoggedStatements" AS
SELECT CAST(NULL AS SIGNED) AS "SessionID",
  CAST(NULL AS CHAR(1000)) AS "Statement",
  CAST(NULL AS DATETIME) AS "LoggedOn"
FROM DUAL WHERE 1 = 0
$$
