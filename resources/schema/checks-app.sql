-- Read-only checks of the firm's part of a newly created database. Run with the data
-- database as the default database, after the creation files and checks.sql. Every check
-- returns one row with the columns "what" and "ok" (1 = passed); "detail" says what is
-- wrong when it fails. Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

SELECT 'the firm''s tables and views exist, names as written' AS "what",
       COUNT(t."TABLE_NAME") = 30 AS "ok",
       GROUP_CONCAT(CASE WHEN t."TABLE_NAME" IS NULL THEN e."Name" END SEPARATOR ', ') AS "detail"
FROM (SELECT 'Customers' AS "Name" UNION ALL SELECT 'Staff' UNION ALL SELECT 'IntraStat' UNION ALL SELECT 'Products' UNION ALL SELECT 'SalesDetails' UNION ALL SELECT 'SupplyDetails' UNION ALL SELECT 'NutritionalDetails' UNION ALL SELECT 'AllergenRisks' UNION ALL SELECT 'AllergenRiskItems' UNION ALL SELECT 'PhysicalParameters' UNION ALL SELECT 'PhysicalParameterItems' UNION ALL SELECT 'ProductInputs' UNION ALL SELECT 'CustomerProducts' UNION ALL SELECT 'CustomerPromotions' UNION ALL SELECT 'StockPurchases' UNION ALL SELECT 'StockPurchaseItems' UNION ALL SELECT 'SalesInvoices' UNION ALL SELECT 'ExportDetails' UNION ALL SELECT 'SalesInvoiceItems' UNION ALL SELECT 'StockAdjustments' UNION ALL SELECT 'StockCounts' UNION ALL SELECT 'StockUsed' UNION ALL SELECT 'Production' UNION ALL SELECT 'StockProductionItems' UNION ALL SELECT 'QualityTests' UNION ALL SELECT 'Assets' UNION ALL SELECT 'Maintenance' UNION ALL SELECT 'Ticks' UNION ALL SELECT 'IngredientsUsed' UNION ALL SELECT 'StockLotBalances') e
LEFT JOIN information_schema."TABLES" t
  ON t."TABLE_SCHEMA" = DATABASE() AND BINARY t."TABLE_NAME" = BINARY e."Name"
 AND t."TABLE_TYPE" = IF(e."Name" IN ('IngredientsUsed', 'StockLotBalances'), 'VIEW', 'BASE TABLE')
$$

SELECT 'UID tables have their _UID trigger, numbered tables their _OID trigger' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT(e."Name" SEPARATOR ', ') AS "detail"
FROM (SELECT 'IntraStat' AS "Name" UNION ALL SELECT 'Products' UNION ALL SELECT 'AllergenRisks' UNION ALL SELECT 'AllergenRiskItems' UNION ALL SELECT 'PhysicalParameters' UNION ALL SELECT 'PhysicalParameterItems' UNION ALL SELECT 'ProductInputs' UNION ALL SELECT 'CustomerProducts' UNION ALL SELECT 'CustomerPromotions' UNION ALL SELECT 'StockPurchases' UNION ALL SELECT 'StockPurchaseItems' UNION ALL SELECT 'SalesInvoices' UNION ALL SELECT 'SalesInvoiceItems' UNION ALL SELECT 'StockAdjustments' UNION ALL SELECT 'StockCounts' UNION ALL SELECT 'StockUsed' UNION ALL SELECT 'Production' UNION ALL SELECT 'StockProductionItems' UNION ALL SELECT 'QualityTests' UNION ALL SELECT 'Assets' UNION ALL SELECT 'Maintenance' UNION ALL SELECT 'Ticks' UNION ALL SELECT 'SalesInvoices_OID' UNION ALL SELECT 'StockPurchases_OID' UNION ALL SELECT 'StockAdjustments_OID') e
WHERE NOT EXISTS (SELECT 1 FROM information_schema."TRIGGERS" g
                  WHERE g."TRIGGER_SCHEMA" = DATABASE() AND g."ACTION_TIMING" = 'BEFORE' AND g."EVENT_MANIPULATION" = 'INSERT'
                    AND BINARY g."TRIGGER_NAME" = BINARY IF(e."Name" LIKE '%\_OID', e."Name", CONCAT(e."Name", '_UID'))
                    AND BINARY g."EVENT_OBJECT_TABLE" = BINARY IF(e."Name" LIKE '%\_OID', LEFT(e."Name", LENGTH(e."Name") - 4), e."Name"))
$$

SELECT 'OID triggers follow the UID triggers; cascades of the linked objects' AS "what",
       (SELECT COUNT(*) FROM information_schema."TRIGGERS" g WHERE g."TRIGGER_SCHEMA" = DATABASE()
          AND g."EVENT_OBJECT_TABLE" IN ('SalesInvoices', 'StockPurchases', 'StockAdjustments')
          AND g."TRIGGER_NAME" LIKE '%\_OID' AND g."ACTION_ORDER" = 2) = 3
       AND (SELECT COUNT(*) FROM information_schema."TRIGGERS" g WHERE g."TRIGGER_SCHEMA" = DATABASE()
          AND g."ACTION_TIMING" = 'BEFORE' AND g."EVENT_MANIPULATION" = 'DELETE'
          AND BINARY g."TRIGGER_NAME" IN ('Products_CascadeLinkTableDeletes', 'SalesInvoices_CascadeLinkTableDeletes',
                                          'StockPurchases_CascadeLinkTableDeletes')) = 3 AS "ok",
       NULL AS "detail"
$$

SELECT 'extension tables: ID INT NOT NULL, no default, no trigger, FK_<Table>_ID' AS "what",
       COUNT(*) = 6 AS "ok", NULL AS "detail"
FROM information_schema."COLUMNS" c
WHERE c."TABLE_SCHEMA" = DATABASE() AND c."COLUMN_NAME" = 'ID'
  AND BINARY c."TABLE_NAME" IN ('Customers', 'Staff', 'SalesDetails', 'SupplyDetails', 'NutritionalDetails', 'ExportDetails')
  AND c."COLUMN_TYPE" = 'int(11)' AND c."IS_NULLABLE" = 'NO' AND c."COLUMN_DEFAULT" IS NULL
  AND NOT EXISTS (SELECT 1 FROM information_schema."TRIGGERS" g
                  WHERE g."TRIGGER_SCHEMA" = DATABASE() AND g."EVENT_OBJECT_TABLE" = c."TABLE_NAME")
  AND EXISTS (SELECT 1 FROM information_schema."REFERENTIAL_CONSTRAINTS" r
              WHERE r."CONSTRAINT_SCHEMA" = DATABASE() AND BINARY r."CONSTRAINT_NAME" = BINARY CONCAT('FK_', c."TABLE_NAME", '_ID'))
$$

-- Each FK named FK_<Table>_<Column>, supported by an index named like the column (the
-- primary key for an extension), NO ACTION both ways; "D" is the index comment expected.
SELECT 'the firm''s foreign keys: names, supporting indexes, Parent comments, actions' AS "what",
       COUNT(*) = 65 AND SUM(ok1) = 65 AS "ok",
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
                       AND BINARY s."INDEX_NAME" = BINARY IF(e."D" IS NULL, 'PRIMARY', e."C")
                       AND s."COLUMN_NAME" = e."C" AND s."SEQ_IN_INDEX" = 1
                       AND (e."D" IS NULL OR BINARY s."INDEX_COMMENT" = BINARY e."D")) AS ok1
  FROM (SELECT 'Customers' AS "T", 'ID' AS "C", 'Organisations' AS "R", NULL AS "D"
        UNION ALL SELECT 'Customers', 'StatusID', 'Status', ''
        UNION ALL SELECT 'Customers', 'CreditTermsTypeID', 'Types', ''
        UNION ALL SELECT 'Staff', 'ID', 'People', NULL
        UNION ALL SELECT 'Products', 'StatusID', 'Status', ''
        UNION ALL SELECT 'Products', 'ProductsTypeID', 'Types', ''
        UNION ALL SELECT 'SalesDetails', 'ID', 'Products', NULL
        UNION ALL SELECT 'SalesDetails', 'IntraStatID', 'IntraStat', ''
        UNION ALL SELECT 'SupplyDetails', 'ID', 'Products', NULL
        UNION ALL SELECT 'NutritionalDetails', 'ID', 'Products', NULL
        UNION ALL SELECT 'NutritionalDetails', 'GlutenID', 'Types', ''
        UNION ALL SELECT 'NutritionalDetails', 'NutsID', 'Types', ''
        UNION ALL SELECT 'NutritionalDetails', 'MilkID', 'Types', ''
        UNION ALL SELECT 'NutritionalDetails', 'SesameID', 'Types', ''
        UNION ALL SELECT 'NutritionalDetails', 'SoybeansID', 'Types', ''
        UNION ALL SELECT 'AllergenRiskItems', 'ProductsID', 'Products', 'Parent'
        UNION ALL SELECT 'AllergenRiskItems', 'AllergenRisksID', 'AllergenRisks', ''
        UNION ALL SELECT 'AllergenRiskItems', 'RiskLevelID', 'Types', ''
        UNION ALL SELECT 'PhysicalParameterItems', 'ProductsID', 'Products', 'Parent'
        UNION ALL SELECT 'PhysicalParameterItems', 'PhysicalParametersID', 'PhysicalParameters', ''
        UNION ALL SELECT 'ProductInputs', 'ProductsID', 'Products', 'Parent'
        UNION ALL SELECT 'ProductInputs', 'IngredientsID', 'Products', ''
        UNION ALL SELECT 'CustomerProducts', 'CustomersID', 'Customers', 'Parent'
        UNION ALL SELECT 'CustomerProducts', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'CustomerProducts', 'DiscountTypeID', 'Types', ''
        UNION ALL SELECT 'CustomerPromotions', 'CustomersID', 'Customers', 'Parent'
        UNION ALL SELECT 'StockPurchases', 'SourceID', 'Organisations', ''
        UNION ALL SELECT 'StockPurchases', 'DestinationID', 'Organisations', ''
        UNION ALL SELECT 'StockPurchases', 'StatusID', 'Status', ''
        UNION ALL SELECT 'StockPurchaseItems', 'StockPurchasesID', 'StockPurchases', 'Parent'
        UNION ALL SELECT 'StockPurchaseItems', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'StockPurchaseItems', 'ReceivedID', 'Types', ''
        UNION ALL SELECT 'StockPurchaseItems', 'TransferItemID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockPurchaseItems', 'StatusID', 'Status', ''
        UNION ALL SELECT 'SalesInvoices', 'CustomersID', 'Customers', ''
        UNION ALL SELECT 'SalesInvoices', 'SourceID', 'Organisations', ''
        UNION ALL SELECT 'SalesInvoices', 'StatusID', 'Status', ''
        UNION ALL SELECT 'SalesInvoices', 'PaymentTypeID', 'Types', ''
        UNION ALL SELECT 'SalesInvoices', 'CofARequiredID', 'Types', ''
        UNION ALL SELECT 'SalesInvoices', 'CarriersID', 'Organisations', ''
        UNION ALL SELECT 'SalesInvoices', 'ServiceTypeID', 'Types', ''
        UNION ALL SELECT 'ExportDetails', 'ID', 'SalesInvoices', NULL
        UNION ALL SELECT 'SalesInvoiceItems', 'SalesInvoicesID', 'SalesInvoices', 'Parent'
        UNION ALL SELECT 'SalesInvoiceItems', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'SalesInvoiceItems', 'DiscountsID', 'CustomerProducts', ''
        UNION ALL SELECT 'SalesInvoiceItems', 'StockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockAdjustments', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'StockAdjustments', 'StockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockAdjustments', 'StockDisposalTypeID', 'Types', ''
        UNION ALL SELECT 'StockAdjustments', 'CISID', 'CIS', ''
        UNION ALL SELECT 'StockCounts', 'StockCountsTypeID', 'Types', ''
        UNION ALL SELECT 'StockCounts', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'StockCounts', 'StockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockUsed', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'StockUsed', 'DestinationStockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockUsed', 'SourceStockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockUsed', 'ReplacesIngredientID', 'Products', ''
        UNION ALL SELECT 'StockProductionItems', 'StockProductionID', 'Production', 'Parent'
        UNION ALL SELECT 'StockProductionItems', 'StockPurchaseItemsID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'StockProductionItems', 'IngredientsID', 'Products', ''
        UNION ALL SELECT 'StockProductionItems', 'IngredientPurchaseID', 'StockPurchaseItems', ''
        UNION ALL SELECT 'QualityTests', 'ProductsID', 'Products', ''
        UNION ALL SELECT 'Maintenance', 'AssetsID', 'Assets', ''
        UNION ALL SELECT 'Maintenance', 'CISID', 'CIS', ''
        UNION ALL SELECT 'CIS', 'CategoryID', 'Types', '') e
) e
$$

SELECT 'fixed Status, Types, Organisations, Customers and Staff rows' AS "what",
       (SELECT COUNT(*) FROM "Status" WHERE "ID" IN (2500001, 10908) OR ("ID" = 10908 AND "LogicalOrder" = 0)) = 2
       AND (SELECT COUNT(*) FROM "Types" WHERE "ID" IN (29, 365, 500, 847497, 847498, 2469671, 2500101,
              2500111, 2500112, 2500113, 2500121, 2500122, 2500123, 2500124, 2500125, 2500126,
              2500131, 2500132, 2500133, 2500134)) = 20
       AND (SELECT COUNT(*) FROM "Organisations" WHERE "ID" IN (13207, 540444)) = 2
       AND (SELECT COUNT(*) FROM "Customers" WHERE "ID" = 540444) = 1
       AND (SELECT COUNT(*) FROM "Staff" WHERE "ID" = 1) = 1 AS "ok",
       NULL AS "detail"
$$

SELECT 'allergens, physical parameters and the tick row' AS "what",
       (SELECT COUNT(*) FROM "AllergenRisks" WHERE "ID" BETWEEN 1 AND 5 AND "Type" = '1. Factory Managed') = 5
       AND (SELECT COUNT(*) FROM "AllergenRisks" WHERE "ID" BETWEEN 2500501 AND 2500514 AND "Type" = '2. EU Designated') = 14
       AND (SELECT COUNT(*) FROM "PhysicalParameters" WHERE "ID" BETWEEN 2500601 AND 2500603 AND "IsDefault" = 1) = 3
       AND (SELECT COUNT(*) FROM "Ticks" WHERE "ID" = 2500701 AND "Unticked" = 0 AND "Ticked" = 1) = 1
       AND (SELECT COUNT(*) FROM "Ticks") = 1 AS "ok",
       NULL AS "detail"
$$

SELECT 'no seed ID inside a UID range' AS "what",
       COUNT(*) = 0 AS "ok", GROUP_CONCAT(CONCAT(g."UID", '-', g."NextMaxUID") SEPARATOR ', ') AS "detail"
FROM {SYSTEMDB}."UIDGenerator" g
WHERE 2500999 >= g."NextMaxUID" - 1000000 AND 2500001 < g."NextMaxUID"
   OR EXISTS (SELECT 1 FROM (SELECT 13207 AS "ID" UNION ALL SELECT 540444 UNION ALL SELECT 10908 UNION ALL SELECT 29
                             UNION ALL SELECT 365 UNION ALL SELECT 500 UNION ALL SELECT 847497 UNION ALL SELECT 847498
                             UNION ALL SELECT 2469671) f
              WHERE f."ID" >= g."NextMaxUID" - 1000000 AND f."ID" < g."NextMaxUID")
$$

SELECT 'Ready To Send still names the status the mail engine sends' AS "what",
       "StatusID"('Ready To Send') = 1102 AS "ok", NULL AS "detail"
$$

SELECT 'the firm''s resources by exact name' AS "what",
       COUNT(r."Name") = 47 AS "ok",
       GROUP_CONCAT(CASE WHEN r."Name" IS NULL THEN e."Name" END SEPARATOR ', ') AS "detail"
FROM (SELECT DISTINCT e."Name" FROM (SELECT 'CheckForDoubleBooking' AS "Name" UNION ALL SELECT 'CustomerCreditTerms' UNION ALL SELECT 'StockPurchaseItemsStatusActive' UNION ALL SELECT 'SPIReturnToSupplier' UNION ALL SELECT 'ProductCompletionForm' UNION ALL SELECT 'InsertAllergenRisks' UNION ALL SELECT 'InsertPhysParams' UNION ALL SELECT 'CopyNutritionals' UNION ALL SELECT 'CopyAllergens' UNION ALL SELECT 'InsertPhysicalParamItems' UNION ALL SELECT 'UpdateNutritionalDetails' UNION ALL SELECT 'UpdateNutritionalDetailsDefault' UNION ALL SELECT 'Sage CSV Export' UNION ALL SELECT 'SalesInvoicesEmailStatement' UNION ALL SELECT 'StockPurchasesEmailStatement' UNION ALL SELECT 'DispatchNoteSourceEmailStatement' UNION ALL SELECT 'DispatchNoteCustomerEmailStatement' UNION ALL SELECT 'CreditNoteEmailStatement' UNION ALL SELECT 'DrennickOrderEmailStatement' UNION ALL SELECT 'Order Confirmation Email Content' UNION ALL SELECT 'Product Specification 1 Products Data' UNION ALL SELECT 'Product Specification 2 Recipe' UNION ALL SELECT 'Product Specification 3 Allergens' UNION ALL SELECT 'Product Specification 4 Physical Parameters' UNION ALL SELECT 'CISCategoryList' UNION ALL SELECT 'ProductionTraceCodesLookupList' UNION ALL SELECT 'InvoiceNotInSageGrid' UNION ALL SELECT 'StockPurchasesNotInSageGrid' UNION ALL SELECT 'OrdersForDrennickGrid' UNION ALL SELECT 'StockPurchaseQtySentGrid' UNION ALL SELECT 'SuppliersStockGrid' UNION ALL SELECT 'AllergensRapidEntryForm' UNION ALL SELECT 'Picking List' UNION ALL SELECT 'Dispatch Note' UNION ALL SELECT 'Export Dispatch Note' UNION ALL SELECT 'Sales Invoice' UNION ALL SELECT 'Proforma Invoice' UNION ALL SELECT 'Export Sales Invoice' UNION ALL SELECT 'Export Proforma Invoice' UNION ALL SELECT 'Credit Note' UNION ALL SELECT 'Order Confirmation Report' UNION ALL SELECT 'UK Purchase Order' UNION ALL SELECT 'Import Purchase Order' UNION ALL SELECT 'Entered In Sage' UNION ALL SELECT 'Purchases Entered In Sage' UNION ALL SELECT 'Ingredient Dispatch Note' UNION ALL SELECT 'Full Product Specification') e) e
LEFT JOIN (SELECT DISTINCT "Name" FROM "Resources" WHERE "LinkTable" IS NULL) r ON BINARY r."Name" = BINARY e."Name"
$$

SELECT 'the firm''s business objects with three scripts and an All Records search' AS "what",
       COUNT(b."Name") = 29 AND SUM(CASE WHEN
           (LENGTH(b."ViewScript") - LENGTH(REPLACE(b."ViewScript", '%s', ''))) = 2
           AND TRIM(b."DisplayScript") LIKE '%WHERE X."ID" = \%d'
           AND UPPER(b."ListScript") LIKE '%ORDER BY NAME%'
           AND EXISTS (SELECT 1 FROM "Searches" s WHERE s."LinkTable" = b."Name" AND s."Name" = 'All Records')
         THEN 1 ELSE 0 END) = 29
       AND (SELECT COUNT(*) FROM "BusinessObjects" WHERE "Name" IN ('Organisations', 'People') AND BINARY "BusObjType" = 'M') = 2
       AND (SELECT COUNT(*) FROM "BusinessObjects" WHERE "LinkToComments" = 1
              AND "Name" IN ('Products', 'SalesInvoices', 'StockPurchases')) = 3
       AND (SELECT COUNT(*) FROM "BusinessObjects" WHERE "LinkToAddresses" = 1 AND "Name" = 'SalesInvoices') = 1 AS "ok",
       GROUP_CONCAT(CASE WHEN b."Name" IS NULL THEN e."Name" END SEPARATOR ', ') AS "detail"
FROM (SELECT 'Customers' AS "Name" UNION ALL SELECT 'Staff' UNION ALL SELECT 'IntraStat' UNION ALL SELECT 'Products' UNION ALL SELECT 'SalesDetails' UNION ALL SELECT 'SupplyDetails' UNION ALL SELECT 'NutritionalDetails' UNION ALL SELECT 'AllergenRisks' UNION ALL SELECT 'AllergenRiskItems' UNION ALL SELECT 'PhysicalParameters' UNION ALL SELECT 'PhysicalParameterItems' UNION ALL SELECT 'ProductInputs' UNION ALL SELECT 'CustomerProducts' UNION ALL SELECT 'CustomerPromotions' UNION ALL SELECT 'StockPurchases' UNION ALL SELECT 'StockPurchaseItems' UNION ALL SELECT 'SalesInvoices' UNION ALL SELECT 'ExportDetails' UNION ALL SELECT 'SalesInvoiceItems' UNION ALL SELECT 'StockAdjustments' UNION ALL SELECT 'StockCounts' UNION ALL SELECT 'StockUsed' UNION ALL SELECT 'Production' UNION ALL SELECT 'StockProductionItems' UNION ALL SELECT 'QualityTests' UNION ALL SELECT 'Assets' UNION ALL SELECT 'Maintenance' UNION ALL SELECT 'Ticks' UNION ALL SELECT 'IngredientsUsed') e
LEFT JOIN "BusinessObjects" b ON BINARY b."Name" = BINARY e."Name"
$$

-- Runs every script of the firm's business objects once: %s empty, %d a missing ID.
BEGIN NOT ATOMIC
  DECLARE vDone INT DEFAULT 0;
  DECLARE vBad TEXT DEFAULT '';
  DECLARE vName VARCHAR(60);
  DECLARE vView, vDisplay, vList LONGTEXT;
  DECLARE cScripts CURSOR FOR SELECT "Name", "ViewScript", "DisplayScript", "ListScript" FROM "BusinessObjects"
    WHERE "Name" IN ('Customers', 'Staff', 'IntraStat', 'Products', 'SalesDetails', 'SupplyDetails', 'NutritionalDetails', 'AllergenRisks', 'AllergenRiskItems', 'PhysicalParameters', 'PhysicalParameterItems', 'ProductInputs', 'CustomerProducts', 'CustomerPromotions', 'StockPurchases', 'StockPurchaseItems', 'SalesInvoices', 'ExportDetails', 'SalesInvoiceItems', 'StockAdjustments', 'StockCounts', 'StockUsed', 'Production', 'StockProductionItems', 'QualityTests', 'Assets', 'Maintenance', 'Ticks', 'IngredientsUsed');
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
  SELECT 'the firm''s business-object scripts run' AS "what", vBad = '' AS "ok", NULLIF(vBad, '') AS "detail";
END
$$
