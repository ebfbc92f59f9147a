-- Framework tables of the data database, in dependency order: the tables that others
-- refer to first. Every table with a generated ID gets its "<Table>_UID" trigger in
-- 40-data-triggers.sql; Organisations."MainContactID" gets its foreign key there too.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

-- Keyed by table name, which is compared as written.
CREATE TABLE IF NOT EXISTS {DATA}."OIDCounters" (
  "TableName" VARCHAR(60) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  "LastOID"   INT         NOT NULL DEFAULT 0,
  PRIMARY KEY ("TableName")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Types" (
  "ID"          INT          NOT NULL DEFAULT 0,
  "Name"        VARCHAR(100) NOT NULL,
  "LinkTable"   VARCHAR(60)  NULL,
  "LinkField"   VARCHAR(60)  NULL,
  "Description" VARCHAR(255) NULL,
  "Color"       INT          NULL DEFAULT 0,
  "Current"     TINYINT(1)   NOT NULL DEFAULT 1,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "Name" ("Name"),
  KEY "LinkTableLinkFieldName" ("LinkTable","LinkField","Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Status" (
  "ID"           INT          NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100) NOT NULL,
  "LogicalOrder" INT          NULL,
  "LinkTable"    VARCHAR(60)  NULL,
  "FullName"     VARCHAR(200) AS ("Name") PERSISTENT,
  "Color"        INT          NULL,
  "Description"  VARCHAR(255) NULL,
  "Current"      TINYINT(1)   NOT NULL DEFAULT 1,
  "DateCreated"  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "Name" ("Name"),
  KEY "LinkTableLogicalOrder" ("LinkTable","LogicalOrder"),
  KEY "FullName" ("FullName")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Countries" (
  "ID"          INT          NOT NULL DEFAULT 0,
  "Name"        VARCHAR(100) NOT NULL,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Regions" (
  "ID"          INT          NOT NULL DEFAULT 0,
  "Name"        VARCHAR(100) NULL,
  "ParentID"    INT          NULL DEFAULT 0,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ParentID" ("ParentID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- The foreign key on "MainContactID" is added once People exists (40-data-triggers.sql).
CREATE TABLE IF NOT EXISTS {DATA}."Organisations" (
  "ID"                  INT          NOT NULL DEFAULT 0,
  "Name"                VARCHAR(40)  NOT NULL,
  "OrgCode"             VARCHAR(12)  NULL,
  "OrganisationsTypeID" INT          NULL,
  "MainContactID"       INT          NULL,
  "RegionsID"           INT          NULL,
  "WebsiteAddress"      VARCHAR(200) NULL COMMENT '[Properties]\r\nURL=1',
  "Memo"                LONGTEXT     NULL,
  "StatusID"            INT          NULL,
  "CountriesID"         INT          NULL,
  "DateCreated"         DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "Current"             TINYINT(1)   NOT NULL DEFAULT 1,
  "FullName"            VARCHAR(80)  AS (CONCAT("Name", IF("OrgCode" IS NULL, '', CONCAT(' (', "OrgCode", ')')))) PERSISTENT,
  PRIMARY KEY ("ID"),
  KEY "Name" ("Name"),
  KEY "OrganisationsTypeID" ("OrganisationsTypeID"),
  KEY "MainContactID" ("MainContactID"),
  KEY "RegionsID" ("RegionsID"),
  KEY "StatusID" ("StatusID"),
  KEY "CountriesID" ("CountriesID"),
  CONSTRAINT "FK_Organisations_OrganisationsTypeID" FOREIGN KEY ("OrganisationsTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Organisations_RegionsID" FOREIGN KEY ("RegionsID")
    REFERENCES {DATA}."Regions" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Organisations_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Organisations_CountriesID" FOREIGN KEY ("CountriesID")
    REFERENCES {DATA}."Countries" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "Password" holds only a salted slow hash, never clear text; NULL means none set.
CREATE TABLE IF NOT EXISTS {DATA}."People" (
  "ID"              INT          NOT NULL DEFAULT 0,
  "FirstName"       VARCHAR(40)  NULL,
  "LastName"        VARCHAR(40)  NULL,
  "JobDescription"  VARCHAR(120) NULL,
  "OrganisationsID" INT          NULL,
  "PersonTypeID"    INT          NULL,
  "GenderID"        INT          NULL,
  "Password"        VARCHAR(255) NULL COMMENT '[Properties]\r\nSecurityLevelVisible=100\r\nSecurityLevelEdit=200',
  "SecurityLevelID" INT          NULL COMMENT '[Properties]\r\nSecurityLevelVisible=50\r\nSecurityLevelEdit=100',
  "DateCreated"     DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "Current"         TINYINT(1)   NOT NULL DEFAULT 1,
  "FullName"        VARCHAR(100) AS (CONCAT(COALESCE(CONCAT("FirstName", ' '), ''), COALESCE("LastName", ''))) PERSISTENT,
  PRIMARY KEY ("ID"),
  KEY "OrganisationsID" ("OrganisationsID") COMMENT 'Default',
  KEY "PersonTypeID" ("PersonTypeID"),
  KEY "GenderID" ("GenderID"),
  KEY "FullName" ("FullName"),
  CONSTRAINT "FK_People_OrganisationsID" FOREIGN KEY ("OrganisationsID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_People_PersonTypeID" FOREIGN KEY ("PersonTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_People_GenderID" FOREIGN KEY ("GenderID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Addresses" (
  "ID"              INT          NOT NULL DEFAULT 0,
  "LinkTable"       VARCHAR(60)  NOT NULL,
  "LinkID"          INT          NOT NULL,
  "AddressesTypeID" INT          NULL,
  "StreetDetails"   VARCHAR(500) NULL,
  "TownCity"        VARCHAR(100) NULL,
  "PostCode"        VARCHAR(20)  NULL,
  "CountriesID"     INT          NULL,
  "Latitude"        DOUBLE       NULL DEFAULT 0,
  "Longitude"       DOUBLE       NULL DEFAULT 0,
  "Current"         TINYINT(1)   NOT NULL DEFAULT 1,
  "AuthorID"        INT          NULL,
  "DateCreated"     DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "AddressesTypeID" ("AddressesTypeID"),
  KEY "CountriesID" ("CountriesID"),
  CONSTRAINT "FK_Addresses_AddressesTypeID" FOREIGN KEY ("AddressesTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Addresses_CountriesID" FOREIGN KEY ("CountriesID")
    REFERENCES {DATA}."Countries" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "BusObjType" is case-sensitive: lower-case letters are not kinds.
CREATE TABLE IF NOT EXISTS {DATA}."BusinessObjects" (
  "ID"                   INT         NOT NULL DEFAULT 0,
  "Name"                 VARCHAR(60) NOT NULL,
  "BusObjType"           CHAR(1) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT 'N',
  "Color"                INT         NULL,
  "Top"                  INT         NULL,
  "Left"                 INT         NULL,
  "Icon"                 INT         NULL DEFAULT -1,
  "SecurityLevel"        INT         NOT NULL DEFAULT 0,
  "AddNewButton"         TINYINT(1)  NOT NULL DEFAULT 0,
  "LinkToImages"         TINYINT(1)  NOT NULL DEFAULT 0,
  "LinkToComments"       TINYINT(1)  NOT NULL DEFAULT 0,
  "LinkToAddresses"      TINYINT(1)  NOT NULL DEFAULT 0,
  "LinkToPhones"         TINYINT(1)  NOT NULL DEFAULT 0,
  "LinkToEmailAddresses" TINYINT(1)  NOT NULL DEFAULT 0,
  "AcceptsLinks"         TINYINT(1)  NOT NULL DEFAULT 0,
  "CreatesLinks"         TINYINT(1)  NOT NULL DEFAULT 0,
  "DisplayScript"        LONGTEXT    NULL,
  "ListScript"           LONGTEXT    NULL,
  "ViewScript"           LONGTEXT    NULL,
  "DiaryScript"          LONGTEXT    NULL,
  "SummaryScript"        LONGTEXT    NULL,
  "Settings"             LONGTEXT    NULL,
  "DateCreated"          DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "Name" ("Name"),
  KEY "BusObjType" ("BusObjType")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."ChangeLog" (
  "ID"               INT         NOT NULL DEFAULT 0,
  "LinkID"           INT         NOT NULL,
  "LinkTable"        VARCHAR(60) NOT NULL,
  "ObjectProperties" LONGTEXT    NULL,
  "AuthorID"         INT         NULL,
  "DateCreated"      DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "FMID" is the CI number users see; the "CIS_FMID" trigger assigns it.
CREATE TABLE IF NOT EXISTS {DATA}."CIS" (
  "ID"                 INT          NOT NULL DEFAULT 0,
  "LinkTable"          VARCHAR(60)  NOT NULL,
  "LinkID"             INT          NOT NULL,
  "Name"               VARCHAR(200) NULL,
  "InitialMemo"        LONGTEXT     NULL,
  "ResponseMemo"       LONGTEXT     NULL,
  "StaffNotifyingID"   INT          NULL,
  "StaffResponsibleID" INT          NULL,
  "StatusID"           INT          NULL,
  "DateDone"           DATE         NULL DEFAULT CURRENT_DATE,
  "DateComplete"       DATE         NULL,
  "Complete"           TINYINT(1)   NOT NULL DEFAULT 0,
  "FMID"               INT          NOT NULL DEFAULT 0,
  "FullName"           VARCHAR(220) AS (CONCAT('CI ', "FMID", ' ', COALESCE("Name", ''))) PERSISTENT,
  "DateCreated"        DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "FMID" ("FMID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "StaffNotifyingID" ("StaffNotifyingID"),
  KEY "StaffResponsibleID" ("StaffResponsibleID"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_CIS_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- A row with "LinkID" NULL or 0 is a comment template for its "LinkTable".
CREATE TABLE IF NOT EXISTS {DATA}."Comments" (
  "ID"          INT          NOT NULL DEFAULT 0,
  "LinkTable"   VARCHAR(60)  NOT NULL,
  "LinkID"      INT          NULL,
  "Name"        VARCHAR(100) NULL,
  "Memo"        LONGTEXT     NULL,
  "AuthorID"    INT          NULL,
  "Current"     TINYINT(1)   NOT NULL DEFAULT 1,
  "Complete"    TINYINT(1)   NOT NULL DEFAULT 0,
  "StatusID"    INT          NULL,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "siDateCreated" ("DateCreated"),
  KEY "StatusID" ("StatusID") COMMENT 'Default',
  CONSTRAINT "FK_Comments_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Communications" (
  "ID"              INT          NOT NULL DEFAULT 0,
  "OrganisationsID" INT          NULL,
  "DateCreated"     DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "DateSent"        DATETIME     NULL,
  "Title"           VARCHAR(100) NULL,
  "PlainContent"    LONGTEXT     NULL,
  "HTMLContent"     LONGTEXT     NULL,
  "WhoToList"       VARCHAR(500) NULL,
  "WhoFrom"         VARCHAR(255) NULL,
  "EmailCCList"     LONGTEXT     NULL,
  "BCCList"         LONGTEXT     NULL,
  "StaffID"         INT          NULL,
  "StatusID"        INT          NULL,
  "Outgoing"        TINYINT(1)   NOT NULL DEFAULT 0,
  "Sent"            TINYINT(1)   NOT NULL DEFAULT 0,
  "Important"       TINYINT(1)   NOT NULL DEFAULT 0,
  "Complete"        TINYINT(1)   NOT NULL DEFAULT 0,
  "FileAttachments" LONGTEXT     NULL,
  "FileSize"        INT          NULL,
  "LinkTable"       VARCHAR(60)  NULL,
  "LinkID"          INT          NULL,
  "ReplyToID"       INT          NULL,
  "FullName"        VARCHAR(200) AS ("Title") PERSISTENT,
  PRIMARY KEY ("ID"),
  KEY "siDateCreated" ("DateCreated"),
  KEY "StaffIDStatusIDOutgoingSent" ("StaffID","StatusID","Outgoing","Sent"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "OrganisationsID" ("OrganisationsID"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_Communications_OrganisationsID" FOREIGN KEY ("OrganisationsID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Communications_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- What keeps mail from going twice or being filed twice: an outgoing row's Message-ID is written
-- before its send; a filed row keeps its server key (the account and UIDL, else the Message-ID).
ALTER TABLE {DATA}."Communications"
  ADD COLUMN IF NOT EXISTS "MessageID" VARCHAR(255) NULL,
  ADD COLUMN IF NOT EXISTS "MailboxUID" VARCHAR(255) NULL,
  ADD INDEX IF NOT EXISTS "MessageID" ("MessageID"),
  ADD INDEX IF NOT EXISTS "MailboxUID" ("MailboxUID")
$$

-- "StatusID" carries a Status ID, a security level or a variable ID, hence no foreign key.
CREATE TABLE IF NOT EXISTS {DATA}."EditHistory" (
  "ID"          INT         NOT NULL DEFAULT 0,
  "LinkID"      INT         NOT NULL,
  "LinkTable"   VARCHAR(60) NOT NULL,
  "AuthorID"    INT         NULL,
  "StatusID"    INT         NULL,
  "ChangeType"  VARCHAR(38) NOT NULL,
  "DateCreated" DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "AuthorIDDateCreated" ("AuthorID","DateCreated"),
  KEY "siDateCreated" ("DateCreated")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "ShortEmail" is the bare address of the first entry; cut to its width so a long
-- group row can still be stored.
CREATE TABLE IF NOT EXISTS {DATA}."EmailAddresses" (
  "ID"          INT          NOT NULL DEFAULT 0,
  "LinkTable"   VARCHAR(60)  NOT NULL,
  "LinkID"      INT          NOT NULL,
  "Email"       LONGTEXT     NULL,
  "ShortEmail"  VARCHAR(255) AS (LEFT(IF(LOCATE('<', "Email") > 0,
                  SUBSTRING_INDEX(SUBSTRING_INDEX("Email", '<', -1), '>', 1), "Email"), 255)) PERSISTENT,
  "Memo"        LONGTEXT     NULL,
  "Current"     TINYINT(1)   NOT NULL DEFAULT 1,
  "AuthorID"    INT          NULL,
  "DateCreated" DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Events" (
  "ID"           INT        NOT NULL DEFAULT 0,
  "StaffID"      INT        NULL,
  "DateStart"    DATETIME   NULL,
  "DateEnd"      DATETIME   NULL,
  "Memo"         LONGTEXT   NULL,
  "EventsTypeID" INT        NULL,
  "AuthorID"     INT        NULL,
  "DateCreated"  DATETIME   NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "StaffIDDateStart" ("StaffID","DateStart"),
  KEY "DateStart" ("DateStart"),
  KEY "EventsTypeID" ("EventsTypeID"),
  CONSTRAINT "FK_Events_EventsTypeID" FOREIGN KEY ("EventsTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."FileNotes" (
  "ID"          INT           NOT NULL DEFAULT 0,
  "LinkTable"   VARCHAR(60)   NOT NULL,
  "LinkID"      INT           NOT NULL,
  "FileName"    VARCHAR(1024) NOT NULL,
  "Memo"        LONGTEXT      NULL,
  "AuthorID"    INT           NULL,
  "DateDone"    DATE          NULL DEFAULT CURRENT_DATE,
  "StatusID"    INT           NULL,
  "DateCreated" DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_FileNotes_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "LinkID" NULL is the series for the whole table.
CREATE TABLE IF NOT EXISTS {DATA}."Forecasts" (
  "ID"           INT          NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100) NULL,
  "DateStart"    DATE         NULL,
  "PeriodTypeID" INT          NULL,
  "Value"        DOUBLE       NULL DEFAULT 0,
  "Quantity"     DOUBLE       NULL DEFAULT 0,
  "LinkTable"    VARCHAR(60)  NOT NULL,
  "LinkID"       INT          NULL,
  "StaffID"      INT          NULL,
  "DateCreated"  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "PeriodTypeID" ("PeriodTypeID"),
  CONSTRAINT "FK_Forecasts_PeriodTypeID" FOREIGN KEY ("PeriodTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "Order" is a reserved word: always quoted.
CREATE TABLE IF NOT EXISTS {DATA}."HelpItems" (
  "ID"            INT          NOT NULL DEFAULT 0,
  "ParentID"      INT          NULL DEFAULT 0,
  "Order"         INT          NULL,
  "Title"         VARCHAR(200) NULL,
  "FullName"      VARCHAR(220) AS (CONCAT_WS('. ', "Order", "Title")) PERSISTENT,
  "Content"       LONGTEXT     NULL,
  "TagsList"      VARCHAR(500) NULL,
  "CodeClassName" VARCHAR(100) NULL,
  "DateCreated"   DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ParentIDOrder" ("ParentID","Order"),
  KEY "CodeClassName" ("CodeClassName")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- Settings-store pictures carry only "Name" and "Image", with no "LinkTable".
CREATE TABLE IF NOT EXISTS {DATA}."Images" (
  "ID"            INT          NOT NULL DEFAULT 0,
  "LinkTable"     VARCHAR(60)  NULL,
  "LinkID"        INT          NULL,
  "Preferred"     TINYINT(1)   NOT NULL DEFAULT 0,
  "AuthorID"      INT          NULL,
  "ContributedBy" VARCHAR(100) NULL,
  "Name"          VARCHAR(200) NULL,
  "Description"   LONGTEXT     NULL,
  "ThumbImage"    LONGBLOB     NULL,
  "MediumImage"   LONGBLOB     NULL,
  "Image"         LONGBLOB     NULL,
  "DateTaken"     DATE         NULL,
  "DateEdited"    DATETIME     NULL,
  "DateCreated"   DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "StatusID"      INT          NULL,
  "Complete"      TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "Name" ("Name"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_Images_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Links" (
  "ID"          INT         NOT NULL DEFAULT 0,
  "StartTable"  VARCHAR(60) NOT NULL,
  "StartID"     INT         NOT NULL,
  "EndTable"    VARCHAR(60) NOT NULL,
  "EndID"       INT         NOT NULL,
  "LinksTypeID" INT         NULL,
  "StrengthID"  INT         NULL,
  "AuthorID"    INT         NULL,
  "DateCreated" DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "StartTableStartID" ("StartTable","StartID"),
  KEY "EndTableEndID" ("EndTable","EndID"),
  KEY "LinksTypeID" ("LinksTypeID"),
  KEY "StrengthID" ("StrengthID"),
  CONSTRAINT "FK_Links_LinksTypeID" FOREIGN KEY ("LinksTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Links_StrengthID" FOREIGN KEY ("StrengthID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Phones" (
  "ID"           INT         NOT NULL DEFAULT 0,
  "LinkTable"    VARCHAR(60) NOT NULL,
  "LinkID"       INT         NOT NULL,
  "PhonesTypeID" INT         NULL,
  "PhoneNumber"  VARCHAR(50) NULL,
  "Memo"         LONGTEXT    NULL,
  "Current"      TINYINT(1)  NOT NULL DEFAULT 1,
  "AuthorID"     INT         NULL,
  "DateCreated"  DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableLinkID" ("LinkTable","LinkID"),
  KEY "PhonesTypeID" ("PhonesTypeID"),
  CONSTRAINT "FK_Phones_PhonesTypeID" FOREIGN KEY ("PhonesTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- "LinkTable" NULL is a global resource; the triggers store '' as NULL.
-- "Name" defaults to '' because the data-viewer insert leaves it to the user.
CREATE TABLE IF NOT EXISTS {DATA}."Resources" (
  "ID"               INT          NOT NULL DEFAULT 0,
  "Name"             VARCHAR(100) NOT NULL DEFAULT '',
  "SQLStr"           LONGTEXT     NULL,
  "ObjectProperties" LONGTEXT     NULL,
  "LinkTable"        VARCHAR(60)  NULL,
  "TargetTable"      VARCHAR(60)  NULL,
  "Description"      LONGTEXT     NULL,
  "AuthorID"         INT          NULL,
  "LocationID"       INT          NULL,
  "ComponentID"      INT          NULL,
  "SecurityLevel"    INT          NOT NULL DEFAULT 0,
  "Current"          TINYINT(1)   NOT NULL DEFAULT 1,
  "DateCreated"      DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "Name" ("Name"),
  KEY "LinkTable" ("LinkTable"),
  KEY "AuthorID" ("AuthorID"),
  KEY "LocationID" ("LocationID"),
  KEY "ComponentID" ("ComponentID"),
  CONSTRAINT "FK_Resources_LocationID" FOREIGN KEY ("LocationID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Resources_ComponentID" FOREIGN KEY ("ComponentID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Searches" (
  "ID"               INT          NOT NULL DEFAULT 0,
  "Name"             VARCHAR(100) NOT NULL,
  "LinkTable"        VARCHAR(60)  NOT NULL,
  "SQLStr"           LONGTEXT     NULL,
  "Description"      VARCHAR(250) NULL,
  "ObjectProperties" LONGTEXT     NULL,
  "Current"          TINYINT(1)   NOT NULL DEFAULT 1,
  "Application"      VARCHAR(60)  NULL,
  "AuthorID"         INT          NULL,
  "DateCreated"      DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "LinkTableName" ("LinkTable","Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$
