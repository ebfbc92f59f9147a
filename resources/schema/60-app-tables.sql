-- The firm's tables in the data database, in dependency order, the columns they add
-- to two framework tables, and the two stock views. Every table with a generated ID
-- gets its "<Table>_UID" trigger in 65-app-triggers.sql. Extension tables carry their
-- master's ID: no default and no trigger.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

CREATE TABLE IF NOT EXISTS {DATA}."Customers" (
  "ID"                 INT           NOT NULL,
  "VATExempt"          TINYINT(1)    NOT NULL DEFAULT 0,
  "StatusID"           INT           NULL,
  "SalesDiscount"      DECIMAL(19,4) NOT NULL DEFAULT 0,
  "RequiresCofA"       TINYINT(1)    NOT NULL DEFAULT 0,
  "CreditTermsTypeID"  INT           NULL,
  "DateCreated"        DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "StatusID" ("StatusID"),
  KEY "CreditTermsTypeID" ("CreditTermsTypeID"),
  CONSTRAINT "FK_Customers_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Customers_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Customers_CreditTermsTypeID" FOREIGN KEY ("CreditTermsTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Staff" (
  "ID"           INT           NOT NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  CONSTRAINT "FK_Staff_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."People" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."IntraStat" (
  "ID"             INT           NOT NULL DEFAULT 0,
  "IntraStatCode"  VARCHAR(10)   NOT NULL,
  "DateCreated"    DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "IntraStatCode" ("IntraStatCode")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Products" (
  "ID"              INT           NOT NULL DEFAULT 0,
  "Name"            VARCHAR(100)  NOT NULL,
  "ProdCode"        VARCHAR(20)   NULL,
  "StatusID"        INT           NULL,
  "ProductsTypeID"  INT           NULL,
  "Weight"          DECIMAL(19,4) NOT NULL DEFAULT 0,
  "BarCode"         VARCHAR(40)   NULL,
  "DateCreated"     DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "FullName"        VARCHAR(130)  AS (CONCAT("Name", IF("ProdCode" IS NULL, '', CONCAT(' (', "ProdCode", ')')))) PERSISTENT,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "ProdCode" ("ProdCode"),
  KEY "Name" ("Name"),
  KEY "BarCode" ("BarCode"),
  KEY "StatusID" ("StatusID"),
  KEY "ProductsTypeID" ("ProductsTypeID"),
  CONSTRAINT "FK_Products_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Products_ProductsTypeID" FOREIGN KEY ("ProductsTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."SalesDetails" (
  "ID"           INT           NOT NULL,
  "SalePrice"    DECIMAL(19,4) NOT NULL DEFAULT 0,
  "VATRate"      DECIMAL(5,2)  NOT NULL DEFAULT 20,
  "IntraStatID"  INT           NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "IntraStatID" ("IntraStatID"),
  CONSTRAINT "FK_SalesDetails_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesDetails_IntraStatID" FOREIGN KEY ("IntraStatID")
    REFERENCES {DATA}."IntraStat" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."SupplyDetails" (
  "ID"             INT           NOT NULL,
  "PurchasePrice"  DECIMAL(19,4) NOT NULL DEFAULT 0,
  "DateCreated"    DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  CONSTRAINT "FK_SupplyDetails_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."NutritionalDetails" (
  "ID"                       INT           NOT NULL,
  "GlutenID"                 INT           NULL COMMENT 'Types, AllergenRiskItems, RiskLevelID',
  "NutsID"                   INT           NULL COMMENT 'Types, AllergenRiskItems, RiskLevelID',
  "MilkID"                   INT           NULL COMMENT 'Types, AllergenRiskItems, RiskLevelID',
  "SesameID"                 INT           NULL COMMENT 'Types, AllergenRiskItems, RiskLevelID',
  "SoybeansID"               INT           NULL COMMENT 'Types, AllergenRiskItems, RiskLevelID',
  "NutriEnergyKJ"            DECIMAL(19,4) NULL,
  "NutriEnergyKcal"          DECIMAL(19,4) NULL,
  "NutriFat"                 DECIMAL(19,4) NULL,
  "NutriSaturates"           DECIMAL(19,4) NULL,
  "NutriCarbohydrate"        DECIMAL(19,4) NULL,
  "NutriSugars"              DECIMAL(19,4) NULL,
  "NutriFibre"               DECIMAL(19,4) NULL,
  "NutriProtein"             DECIMAL(19,4) NULL,
  "NutriSalt"                DECIMAL(19,4) NULL,
  "ChemMoisture"             DECIMAL(19,4) NULL,
  "ChemPH"                   DECIMAL(19,4) NULL,
  "ChemWaterActivity"        DECIMAL(19,4) NULL,
  "MicroTVC"                 VARCHAR(40)   NULL,
  "MicroEnterobacteriaceae"  VARCHAR(40)   NULL,
  "MicroEColi"               VARCHAR(40)   NULL,
  "MicroStaphAureus"         VARCHAR(40)   NULL,
  "MicroSalmonella"          VARCHAR(40)   NULL,
  "MicroListeria"            VARCHAR(40)   NULL,
  "MicroYeastsMoulds"        VARCHAR(40)   NULL,
  "DateCreated"              DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "GlutenID" ("GlutenID"),
  KEY "NutsID" ("NutsID"),
  KEY "MilkID" ("MilkID"),
  KEY "SesameID" ("SesameID"),
  KEY "SoybeansID" ("SoybeansID"),
  CONSTRAINT "FK_NutritionalDetails_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_NutritionalDetails_GlutenID" FOREIGN KEY ("GlutenID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_NutritionalDetails_NutsID" FOREIGN KEY ("NutsID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_NutritionalDetails_MilkID" FOREIGN KEY ("MilkID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_NutritionalDetails_SesameID" FOREIGN KEY ("SesameID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_NutritionalDetails_SoybeansID" FOREIGN KEY ("SoybeansID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."AllergenRisks" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Type"         VARCHAR(40)   NOT NULL,
  "Name"         VARCHAR(100)  NOT NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "TypeName" ("Type","Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."AllergenRiskItems" (
  "ID"               INT           NOT NULL DEFAULT 0,
  "ProductsID"       INT           NOT NULL,
  "AllergenRisksID"  INT           NOT NULL,
  "RiskLevelID"      INT           NULL,
  "DateCreated"      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "ProductsIDAllergenRisksID" ("ProductsID","AllergenRisksID"),
  KEY "ProductsID" ("ProductsID") COMMENT 'Parent',
  KEY "AllergenRisksID" ("AllergenRisksID"),
  KEY "RiskLevelID" ("RiskLevelID"),
  CONSTRAINT "FK_AllergenRiskItems_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_AllergenRiskItems_AllergenRisksID" FOREIGN KEY ("AllergenRisksID")
    REFERENCES {DATA}."AllergenRisks" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_AllergenRiskItems_RiskLevelID" FOREIGN KEY ("RiskLevelID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."PhysicalParameters" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100)  NOT NULL,
  "Units"        VARCHAR(20)   NULL,
  "IsDefault"    TINYINT(1)    NOT NULL DEFAULT 1,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."PhysicalParameterItems" (
  "ID"                    INT           NOT NULL DEFAULT 0,
  "ProductsID"            INT           NOT NULL,
  "PhysicalParametersID"  INT           NOT NULL,
  "Target"                DECIMAL(19,4) NULL,
  "MinValue"              DECIMAL(19,4) NULL,
  "MaxValue"              DECIMAL(19,4) NULL,
  "DateCreated"           DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ProductsID" ("ProductsID") COMMENT 'Parent',
  KEY "PhysicalParametersID" ("PhysicalParametersID"),
  CONSTRAINT "FK_PhysicalParameterItems_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_PhysicalParameterItems_PhysicalParametersID" FOREIGN KEY ("PhysicalParametersID")
    REFERENCES {DATA}."PhysicalParameters" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."ProductInputs" (
  "ID"                 INT           NOT NULL DEFAULT 0,
  "ProductsID"         INT           NOT NULL,
  "IngredientsID"      INT           NULL,
  "PercentIngredient"  DECIMAL(19,4) NOT NULL DEFAULT 0 COMMENT 'A fraction of the product''s weight: 0.25 = 25 %',
  "QtyUsed"            DECIMAL(19,4) NOT NULL DEFAULT 0,
  "DateCreated"        DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ProductsID" ("ProductsID") COMMENT 'Parent',
  KEY "IngredientsID" ("IngredientsID"),
  CONSTRAINT "FK_ProductInputs_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_ProductInputs_IngredientsID" FOREIGN KEY ("IngredientsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."CustomerProducts" (
  "ID"              INT           NOT NULL DEFAULT 0,
  "CustomersID"     INT           NULL,
  "ProductsID"      INT           NULL,
  "DiscountTypeID"  INT           NULL,
  "Discount"        DECIMAL(19,4) NOT NULL DEFAULT 0,
  "Current"         TINYINT(1)    NOT NULL DEFAULT 1,
  "DateCreated"     DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "CustomersID" ("CustomersID") COMMENT 'Parent',
  KEY "ProductsID" ("ProductsID"),
  KEY "DiscountTypeID" ("DiscountTypeID"),
  CONSTRAINT "FK_CustomerProducts_CustomersID" FOREIGN KEY ("CustomersID")
    REFERENCES {DATA}."Customers" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_CustomerProducts_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_CustomerProducts_DiscountTypeID" FOREIGN KEY ("DiscountTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."CustomerPromotions" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "CustomersID"  INT           NULL,
  "Name"         VARCHAR(100)  NULL,
  "DateStart"    DATE          NULL,
  "DateEnd"      DATE          NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "CustomersID" ("CustomersID") COMMENT 'Parent',
  CONSTRAINT "FK_CustomerPromotions_CustomersID" FOREIGN KEY ("CustomersID")
    REFERENCES {DATA}."Customers" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."StockPurchases" (
  "ID"             INT           NOT NULL DEFAULT 0,
  "OID"            INT           NOT NULL DEFAULT 0,
  "FMID"           INT           NOT NULL DEFAULT 0,
  "SourceID"       INT           NULL,
  "DestinationID"  INT           NULL,
  "DateWanted"     DATE          NULL,
  "DateReceived"   DATE          NULL,
  "SupplierRef"    VARCHAR(60)   NULL,
  "StatusID"       INT           NULL DEFAULT 10908,
  "EnteredInSage"  TINYINT(1)    NOT NULL DEFAULT 0,
  "DatePaid"       DATE          NULL,
  "Complete"       TINYINT(1)    NOT NULL DEFAULT 0,
  "DateCreated"    DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "OID" ("OID"),
  UNIQUE KEY "FMID" ("FMID"),
  KEY "EnteredInSageStatusID" ("EnteredInSage","StatusID"),
  KEY "SourceID" ("SourceID"),
  KEY "DestinationID" ("DestinationID"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_StockPurchases_SourceID" FOREIGN KEY ("SourceID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchases_DestinationID" FOREIGN KEY ("DestinationID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchases_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."StockPurchaseItems" (
  "ID"                INT           NOT NULL DEFAULT 0,
  "StockPurchasesID"  INT           NOT NULL,
  "ProductsID"        INT           NULL,
  "QtyOrdered"        DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtyReceived"       DECIMAL(19,4) NOT NULL DEFAULT 0,
  "PurchasePrice"     DECIMAL(19,4) NOT NULL DEFAULT 0,
  "BBDateReceived"    DATE          NULL,
  "ReceivedID"        INT           NULL,
  "TransferItemID"    INT           NULL,
  "StatusID"          INT           NULL,
  "Complete"          TINYINT(1)    NOT NULL DEFAULT 0,
  "DateCreated"       DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ProductsIDBBDateReceived" ("ProductsID","BBDateReceived"),
  KEY "StockPurchasesID" ("StockPurchasesID") COMMENT 'Parent',
  KEY "ProductsID" ("ProductsID"),
  KEY "ReceivedID" ("ReceivedID"),
  KEY "TransferItemID" ("TransferItemID"),
  KEY "StatusID" ("StatusID"),
  CONSTRAINT "FK_StockPurchaseItems_StockPurchasesID" FOREIGN KEY ("StockPurchasesID")
    REFERENCES {DATA}."StockPurchases" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchaseItems_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchaseItems_ReceivedID" FOREIGN KEY ("ReceivedID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchaseItems_TransferItemID" FOREIGN KEY ("TransferItemID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockPurchaseItems_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."SalesInvoices" (
  "ID"                 INT           NOT NULL DEFAULT 0,
  "OID"                INT           NOT NULL DEFAULT 0,
  "FMID"               INT           NOT NULL DEFAULT 0,
  "CustomersID"        INT           NULL,
  "SourceID"           INT           NULL,
  "StatusID"           INT           NULL DEFAULT 10779,
  "DateWanted"         DATE          NULL,
  "DateSent"           DATE          NULL,
  "DatePaid"           DATE          NULL,
  "VATFree"            TINYINT(1)    NOT NULL DEFAULT 0,
  "PaymentTypeID"      INT           NULL,
  "FreeIssueOrSample"  TINYINT(1)    NOT NULL DEFAULT 0,
  "CofARequiredID"     INT           NULL,
  "CarriersID"         INT           NULL,
  "ServiceTypeID"      INT           NULL,
  "SourceRef"          VARCHAR(250)  NULL,
  "DespatchRef"        VARCHAR(60)   NULL,
  "EnteredInSage"      TINYINT(1)    NOT NULL DEFAULT 0,
  "Complete"           TINYINT(1)    NOT NULL DEFAULT 0,
  "DateCreated"        DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "OID" ("OID"),
  UNIQUE KEY "FMID" ("FMID"),
  KEY "EnteredInSageStatusID" ("EnteredInSage","StatusID"),
  KEY "siDateCreated" ("DateCreated"),
  KEY "CustomersID" ("CustomersID"),
  KEY "SourceID" ("SourceID"),
  KEY "StatusID" ("StatusID"),
  KEY "PaymentTypeID" ("PaymentTypeID"),
  KEY "CofARequiredID" ("CofARequiredID"),
  KEY "CarriersID" ("CarriersID"),
  KEY "ServiceTypeID" ("ServiceTypeID"),
  CONSTRAINT "FK_SalesInvoices_CustomersID" FOREIGN KEY ("CustomersID")
    REFERENCES {DATA}."Customers" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_SourceID" FOREIGN KEY ("SourceID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_StatusID" FOREIGN KEY ("StatusID")
    REFERENCES {DATA}."Status" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_PaymentTypeID" FOREIGN KEY ("PaymentTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_CofARequiredID" FOREIGN KEY ("CofARequiredID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_CarriersID" FOREIGN KEY ("CarriersID")
    REFERENCES {DATA}."Organisations" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoices_ServiceTypeID" FOREIGN KEY ("ServiceTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."ExportDetails" (
  "ID"           INT           NOT NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  CONSTRAINT "FK_ExportDetails_ID" FOREIGN KEY ("ID")
    REFERENCES {DATA}."SalesInvoices" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."SalesInvoiceItems" (
  "ID"                    INT           NOT NULL DEFAULT 0,
  "SalesInvoicesID"       INT           NOT NULL,
  "ProductsID"            INT           NULL,
  "SalePrice"             DECIMAL(19,4) NOT NULL DEFAULT 0,
  "DiscountsID"           INT           NULL,
  "DiscountPercent"       DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtyOrdered"            DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtySent"               DECIMAL(19,4) NOT NULL DEFAULT 0,
  "StockPurchaseItemsID"  INT           NULL,
  "DateCreated"           DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "LineValue"             DECIMAL(19,2) AS (ROUND("QtySent" * "SalePrice" * (100 - "DiscountPercent") / 100, 2)) PERSISTENT,
  PRIMARY KEY ("ID"),
  KEY "SalesInvoicesID" ("SalesInvoicesID") COMMENT 'Parent',
  KEY "ProductsID" ("ProductsID"),
  KEY "DiscountsID" ("DiscountsID"),
  KEY "StockPurchaseItemsID" ("StockPurchaseItemsID"),
  CONSTRAINT "FK_SalesInvoiceItems_SalesInvoicesID" FOREIGN KEY ("SalesInvoicesID")
    REFERENCES {DATA}."SalesInvoices" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoiceItems_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoiceItems_DiscountsID" FOREIGN KEY ("DiscountsID")
    REFERENCES {DATA}."CustomerProducts" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_SalesInvoiceItems_StockPurchaseItemsID" FOREIGN KEY ("StockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."StockAdjustments" (
  "ID"                    INT           NOT NULL DEFAULT 0,
  "OID"                   INT           NOT NULL DEFAULT 0,
  "ProductsID"            INT           NULL,
  "StockPurchaseItemsID"  INT           NULL,
  "StockDisposalTypeID"   INT           NULL,
  "DateDone"              DATE          NOT NULL DEFAULT CURRENT_DATE,
  "ReturnToSupplier"      TINYINT(1)    NOT NULL DEFAULT 0,
  "Qty"                   DECIMAL(19,4) NOT NULL DEFAULT 0,
  "CISID"                 INT           NULL,
  "DateCreated"           DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  UNIQUE KEY "OID" ("OID"),
  KEY "ProductsID" ("ProductsID"),
  KEY "StockPurchaseItemsID" ("StockPurchaseItemsID"),
  KEY "StockDisposalTypeID" ("StockDisposalTypeID"),
  KEY "CISID" ("CISID"),
  CONSTRAINT "FK_StockAdjustments_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockAdjustments_StockPurchaseItemsID" FOREIGN KEY ("StockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockAdjustments_StockDisposalTypeID" FOREIGN KEY ("StockDisposalTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockAdjustments_CISID" FOREIGN KEY ("CISID")
    REFERENCES {DATA}."CIS" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- One row per item counted: a record of what was found, which changes no stock figure by itself.
CREATE TABLE IF NOT EXISTS {DATA}."StockCounts" (
  "ID"                    INT           NOT NULL DEFAULT 0,
  "DateDone"              DATE          NOT NULL DEFAULT CURRENT_DATE,
  "StockCountsTypeID"     INT           NULL,
  "ProductsID"            INT           NULL,
  "StockPurchaseItemsID"  INT           NULL,
  "QtyCounted"            DECIMAL(19,4) NULL,
  "DateCreated"           DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "DateDone" ("DateDone"),
  KEY "StockCountsTypeID" ("StockCountsTypeID"),
  KEY "ProductsID" ("ProductsID"),
  KEY "StockPurchaseItemsID" ("StockPurchaseItemsID"),
  CONSTRAINT "FK_StockCounts_StockCountsTypeID" FOREIGN KEY ("StockCountsTypeID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockCounts_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockCounts_StockPurchaseItemsID" FOREIGN KEY ("StockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- Databases made before a count recorded what was counted: the same columns added.
ALTER TABLE {DATA}."StockCounts"
  ADD COLUMN IF NOT EXISTS "ProductsID" INT NULL AFTER "StockCountsTypeID",
  ADD COLUMN IF NOT EXISTS "StockPurchaseItemsID" INT NULL AFTER "ProductsID",
  ADD COLUMN IF NOT EXISTS "QtyCounted" DECIMAL(19,4) NULL AFTER "StockPurchaseItemsID",
  ADD INDEX IF NOT EXISTS "ProductsID" ("ProductsID"),
  ADD INDEX IF NOT EXISTS "StockPurchaseItemsID" ("StockPurchaseItemsID")
$$

ALTER TABLE {DATA}."StockCounts"
  ADD CONSTRAINT "FK_StockCounts_ProductsID" FOREIGN KEY IF NOT EXISTS ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  ADD CONSTRAINT "FK_StockCounts_StockPurchaseItemsID" FOREIGN KEY IF NOT EXISTS ("StockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
$$

CREATE TABLE IF NOT EXISTS {DATA}."StockUsed" (
  "ID"                               INT           NOT NULL DEFAULT 0,
  "ProductsID"                       INT           NULL,
  "DestinationStockPurchaseItemsID"  INT           NULL,
  "SourceStockPurchaseItemsID"       INT           NULL,
  "ReplacesIngredientID"             INT           NULL,
  "QtyUnit"                          DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtyRecipe"                        DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtyUsed"                          DECIMAL(19,4) NOT NULL DEFAULT 0,
  "DateCreated"                      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ProductsID" ("ProductsID"),
  KEY "DestinationStockPurchaseItemsID" ("DestinationStockPurchaseItemsID"),
  KEY "SourceStockPurchaseItemsID" ("SourceStockPurchaseItemsID"),
  KEY "ReplacesIngredientID" ("ReplacesIngredientID"),
  CONSTRAINT "FK_StockUsed_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockUsed_DestinationStockPurchaseItemsID" FOREIGN KEY ("DestinationStockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockUsed_SourceStockPurchaseItemsID" FOREIGN KEY ("SourceStockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockUsed_ReplacesIngredientID" FOREIGN KEY ("ReplacesIngredientID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Production" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100)  NULL,
  "DateDone"     DATE          NOT NULL DEFAULT CURRENT_DATE,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."StockProductionItems" (
  "ID"                    INT           NOT NULL DEFAULT 0,
  "StockProductionID"     INT           NOT NULL,
  "StockPurchaseItemsID"  INT           NULL,
  "IngredientsID"         INT           NULL,
  "IngredientPurchaseID"  INT           NULL,
  "QtyRqd"                DECIMAL(19,4) NOT NULL DEFAULT 0,
  "QtySent"               DECIMAL(19,4) NOT NULL DEFAULT 0,
  "DateCreated"           DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "StockProductionID" ("StockProductionID") COMMENT 'Parent',
  KEY "StockPurchaseItemsID" ("StockPurchaseItemsID"),
  KEY "IngredientsID" ("IngredientsID"),
  KEY "IngredientPurchaseID" ("IngredientPurchaseID"),
  CONSTRAINT "FK_StockProductionItems_StockProductionID" FOREIGN KEY ("StockProductionID")
    REFERENCES {DATA}."Production" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockProductionItems_StockPurchaseItemsID" FOREIGN KEY ("StockPurchaseItemsID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockProductionItems_IngredientsID" FOREIGN KEY ("IngredientsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_StockProductionItems_IngredientPurchaseID" FOREIGN KEY ("IngredientPurchaseID")
    REFERENCES {DATA}."StockPurchaseItems" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."QualityTests" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "ProductsID"   INT           NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "ProductsID" ("ProductsID"),
  CONSTRAINT "FK_QualityTests_ProductsID" FOREIGN KEY ("ProductsID")
    REFERENCES {DATA}."Products" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Assets" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100)  NOT NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "Name" ("Name")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Maintenance" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Name"         VARCHAR(100)  NULL,
  "AssetsID"     INT           NULL,
  "CISID"        INT           NULL,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID"),
  KEY "AssetsID" ("AssetsID"),
  KEY "CISID" ("CISID"),
  CONSTRAINT "FK_Maintenance_AssetsID" FOREIGN KEY ("AssetsID")
    REFERENCES {DATA}."Assets" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION,
  CONSTRAINT "FK_Maintenance_CISID" FOREIGN KEY ("CISID")
    REFERENCES {DATA}."CIS" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

CREATE TABLE IF NOT EXISTS {DATA}."Ticks" (
  "ID"           INT           NOT NULL DEFAULT 0,
  "Unticked"     TINYINT(1)    NOT NULL DEFAULT 0,
  "Ticked"       TINYINT(1)    NOT NULL DEFAULT 1,
  "DateCreated"  DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY ("ID")
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
  COMMENT ''
$$

-- The CI form picks its category from Types, filtered by the CI's table.
ALTER TABLE {DATA}."CIS"
  ADD COLUMN IF NOT EXISTS "CategoryID" INT NULL,
  ADD INDEX IF NOT EXISTS "CategoryID" ("CategoryID")
$$

ALTER TABLE {DATA}."CIS"
  ADD CONSTRAINT "FK_CIS_CategoryID" FOREIGN KEY IF NOT EXISTS ("CategoryID")
    REFERENCES {DATA}."Types" ("ID") ON UPDATE NO ACTION ON DELETE NO ACTION
$$

-- Automated titles pass 100 characters (a customer name, a carrier's reference, a report
-- name); under strict mode a longer title would make the insert fail.
ALTER TABLE {DATA}."Communications"
  MODIFY "Title" VARCHAR(255) NULL,
  MODIFY "FullName" VARCHAR(255) AS ("Title") PERSISTENT
$$

-- The lot form's third child grid: where an ingredient lot was used.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."IngredientsUsed" AS
  SELECT U."ID", U."SourceStockPurchaseItemsID" AS "StockPurchaseItemsID",
         U."DestinationStockPurchaseItemsID", U."ProductsID", P."FullName" AS "Ingredient",
         U."QtyUsed", U."DateCreated"
  FROM {DATA}."StockUsed" U
  LEFT JOIN {DATA}."Products" P ON P."ID" = U."ProductsID"
$$

-- Each movement is summed by lot in its own derived table before the join, so a lot with
-- two sales lines and two adjustments is not counted four times.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."StockLotBalances" AS
  SELECT I."ID", I."StockPurchasesID", I."ProductsID", I."BBDateReceived", I."QtyReceived",
         COALESCE(S."Qty", 0) AS "QtySold", COALESCE(A."Qty", 0) AS "QtyAdjusted",
         COALESCE(U."Qty", 0) AS "QtyUsed",
         I."QtyReceived" - COALESCE(S."Qty", 0) - COALESCE(A."Qty", 0) - COALESCE(U."Qty", 0) AS "QtyRemaining"
  FROM {DATA}."StockPurchaseItems" I
  LEFT JOIN (SELECT "StockPurchaseItemsID" AS "LotID", SUM("QtySent") AS "Qty"
             FROM {DATA}."SalesInvoiceItems" WHERE "StockPurchaseItemsID" IS NOT NULL
             GROUP BY "StockPurchaseItemsID") S ON S."LotID" = I."ID"
  LEFT JOIN (SELECT "StockPurchaseItemsID" AS "LotID", SUM("Qty") AS "Qty"
             FROM {DATA}."StockAdjustments" WHERE "StockPurchaseItemsID" IS NOT NULL
             GROUP BY "StockPurchaseItemsID") A ON A."LotID" = I."ID"
  LEFT JOIN (SELECT "SourceStockPurchaseItemsID" AS "LotID", SUM("QtyUsed") AS "Qty"
             FROM {DATA}."StockUsed" WHERE "SourceStockPurchaseItemsID" IS NOT NULL
             GROUP BY "SourceStockPurchaseItemsID") U ON U."LotID" = I."ID"
  WHERE I."QtyReceived" <> 0
$$
