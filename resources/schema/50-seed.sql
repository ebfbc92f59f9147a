-- Rows a new data database starts with. Each insert adds only what is absent, so a
-- second run changes nothing. Fixed IDs are kept: the code and transfers rely on them.
-- Statements end at a line holding only $$ (see README.md).

SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'
$$

-- The server keeps no log of the statements it refused, so the log view reads the program's own
-- record of them (it replaces the catalog's empty view, which comes just before this file).
CREATE OR REPLACE SQL SECURITY INVOKER VIEW "Configuration"."LogEvents" AS
SELECT r."Category" AS "Category", r."Function" AS "Function", r."ErrorCode" AS "ErrorCode",
       r."Description" AS "Description", r."LogTimeStamp" AS "LogTimeStamp"
FROM {SYSTEMDB}."RefusedStatements" r
$$

-- The System menu's grids of this database's objects, over the catalog views.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Tables" AS
SELECT t."Name" AS "Name", t."Description" AS "Description"
FROM "Information"."Tables" t
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Views" AS
SELECT v."Name" AS "Name", v."Definition" AS "Definition"
FROM "Information"."Views" v
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Functions" AS
SELECT f."Name" AS "Name", f."Type" AS "Type", f."Description" AS "Description", f."Definition" AS "Definition"
FROM "Information"."Functions" f
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Procedures" AS
SELECT p."Name" AS "Name", p."Description" AS "Description", p."Definition" AS "Definition"
FROM "Information"."Procedures" p
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Triggers" AS
SELECT t."Name" AS "Name", t."TableName" AS "TableName", t."ActionTime" AS "ActionTime",
       t."ActionType" AS "ActionType", t."Definition" AS "Definition"
FROM "Information"."Triggers" t
$$

CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_Constraints" AS
SELECT c."TableName" AS "TableName", c."Name" AS "Name", c."Type" AS "Type", c."TargetTable" AS "TargetTable",
       c."UpdateAction" AS "UpdateAction", c."DeleteAction" AS "DeleteAction"
FROM "Information"."Constraints" c
$$

-- Every object of the database beside each resource, business-object script and search whose text
-- names it as a whole word; an object no text names stands once with an empty "Resource".
CREATE OR REPLACE SQL SECURITY INVOKER VIEW {DATA}."System_FrameworkSchema" AS
SELECT o."Name" AS "Name", o."Type" AS "Type", o."TableName" AS "TableName", u."Resource" AS "Resource",
       u."Kind" AS "Kind"
FROM (
  SELECT t."Name" AS "Name", 'Table' AS "Type", CAST(NULL AS CHAR(64)) AS "TableName" FROM "Information"."Tables" t
  UNION ALL SELECT c."Name", 'Field', c."TableName" FROM "Information"."TableColumns" c
  UNION ALL SELECT v."Name", 'View', NULL FROM "Information"."Views" v
  UNION ALL SELECT f."Name", 'Function', NULL FROM "Information"."Functions" f
  UNION ALL SELECT p."Name", 'Procedure', NULL FROM "Information"."Procedures" p
  UNION ALL SELECT g."Name", 'Trigger', g."TableName" FROM "Information"."Triggers" g
  UNION ALL SELECT i."Name", 'Index', i."TableName" FROM "Information"."Indexes" i
  UNION ALL SELECT k."Name", 'Constraint', k."TableName" FROM "Information"."Constraints" k
) o
LEFT JOIN (
  SELECT CONCAT(R."ID", ': ', R."Name") AS "Resource", 'Resource' AS "Kind",
         CONCAT_WS(' ', R."SQLStr", R."ObjectProperties") AS "Text"
  FROM {DATA}."Resources" R
  UNION ALL
  SELECT CONCAT(B."ID", ': ', B."Name"), 'Business Object',
         CONCAT_WS(' ', B."DisplayScript", B."ListScript", B."ViewScript", B."DiaryScript", B."SummaryScript")
  FROM {DATA}."BusinessObjects" B
  UNION ALL
  SELECT CONCAT(S."ID", ': ', S."Name"), 'Search', CONCAT_WS(' ', S."SQLStr", S."ObjectProperties")
  FROM {DATA}."Searches" S
) u ON LOCATE(o."Name", u."Text") > 0
   AND CASE WHEN o."Name" REGEXP '^[A-Za-z0-9_]+$'
            THEN u."Text" REGEXP CONCAT('(^|[^A-Za-z0-9_])', o."Name", '([^A-Za-z0-9_]|$)')
            ELSE 1 END
$$

-- Resource locations and components, forecast periods, the organisation types that mail
-- filing looks for, and the first genders and person types a new user can pick from. Names are
-- unique across all Types rows: TypeID() finds them by name.
INSERT INTO {DATA}."Types" ("ID", "Name", "LinkTable", "LinkField", "Description")
SELECT v."ID", v."Name", v."LinkTable", v."LinkField", v."Description" FROM (
  SELECT 1001 AS "ID", 'Record' AS "Name", 'Resources' AS "LinkTable", 'LocationID' AS "LinkField", NULL AS "Description"
  UNION ALL
  SELECT 1002, 'Entity', 'Resources', 'LocationID', NULL
  UNION ALL
  SELECT 1003, 'System', 'Resources', 'LocationID', NULL
  UNION ALL
  SELECT 1004, 'Scheduler', 'Resources', 'LocationID', NULL
  UNION ALL
  SELECT 1005, 'Treeview', 'Resources', 'LocationID', NULL
  UNION ALL
  SELECT 1006, 'Program Resource', 'Resources', 'LocationID', NULL
  UNION ALL
  SELECT 1011, 'Grid', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1012, 'Cube', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1013, 'Chart', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1014, 'Report', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1015, 'Save PDF', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1016, 'Email PDF', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1017, 'Save CSV', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1018, 'Email CSV', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1019, 'Save Excel', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1020, 'Tree', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1021, 'Kanban Board', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1022, 'Dataviewer', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1023, 'WorkSurface', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1024, 'Calendar WorkSurface', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1025, 'WorkSurface Item', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1026, 'Rapid Entry Grid', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1027, 'Pascal Script Action', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1028, 'Custom Resource', 'Resources', 'ComponentID', NULL
  UNION ALL
  SELECT 1031, 'Weekly', 'Forecasts', 'PeriodTypeID', NULL
  UNION ALL
  SELECT 1032, 'Monthly', 'Forecasts', 'PeriodTypeID', NULL
  UNION ALL
  SELECT 1033, 'Annual', 'Forecasts', 'PeriodTypeID', NULL
  UNION ALL
  SELECT 1041, 'Social', 'Organisations', 'OrganisationsTypeID', 'Mail to these organisations uses the personal template'
  UNION ALL
  SELECT 1042, 'Friend', 'Organisations', 'OrganisationsTypeID', 'Mail to these organisations uses the personal template'
  UNION ALL
  SELECT 1051, 'Female', 'People', 'GenderID', NULL
  UNION ALL
  SELECT 1052, 'Male', 'People', 'GenderID', NULL
  UNION ALL
  SELECT 1061, 'Employee', 'People', 'PersonTypeID', NULL
  UNION ALL
  SELECT 1062, 'Customer Contact', 'People', 'PersonTypeID', NULL
  UNION ALL
  SELECT 1063, 'Supplier Contact', 'People', 'PersonTypeID', NULL
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Types" t WHERE t."ID" = v."ID" OR (t."Name" = v."Name" AND t."LinkTable" = v."LinkTable" AND t."LinkField" = v."LinkField"))
$$

-- Types rows the application names by ID.
INSERT INTO {DATA}."Types" ("ID", "Name", "LinkTable", "LinkField", "Description")
SELECT v."ID", v."Name", v."LinkTable", v."LinkField", v."Description" FROM (
  SELECT 1052067 AS "ID", 'Payment Before Dispatch' AS "Name", 'SalesInvoices' AS "LinkTable", 'PaymentTypeID' AS "LinkField", 'Payment must be received before goods are dispatched' AS "Description"
  UNION ALL
  SELECT 1052070, 'CofA Required', 'SalesInvoices', 'CofARequiredID', 'A certificate of analysis is required'
  UNION ALL
  SELECT 112, 'Internet Order Service', 'SalesInvoices', 'ServiceTypeID', 'Service type of internet orders'
  UNION ALL
  SELECT 463629, 'Customer Product Discount', 'CustomerProducts', 'DiscountTypeID', 'Discount of a customer on a product'
  UNION ALL
  SELECT 81, 'Best Before Product Type 81', 'Products', 'ProductsTypeID', 'Received goods need a best-before date'
  UNION ALL
  SELECT 83, 'Best Before Product Type 83', 'Products', 'ProductsTypeID', 'Received goods need a best-before date'
  UNION ALL
  SELECT 2275269, 'Best Before Product Type 2275269', 'Products', 'ProductsTypeID', 'Received goods need a best-before date'
  UNION ALL
  SELECT 2257273, 'Best Before Product Type 2257273', 'Products', 'ProductsTypeID', 'Received goods need a best-before date'
  UNION ALL
  SELECT 1043785, 'Best Before Product Type 1043785', 'Products', 'ProductsTypeID', 'Received goods need a best-before date'
  UNION ALL
  SELECT 1467246, 'Does Not Contain', 'AllergenRiskItems', 'RiskLevelID', 'Risk level'
  UNION ALL
  SELECT 725064, 'Handled On Adjacent Production Line', 'AllergenRiskItems', 'RiskLevelID', 'Risk level'
  UNION ALL
  SELECT 1466409, 'Stored In Same Warehouse', 'AllergenRiskItems', 'RiskLevelID', 'Risk level'
  UNION ALL
  SELECT 1463355, 'Handled on Same Production Line', 'AllergenRiskItems', 'RiskLevelID', 'Risk level'
  UNION ALL
  SELECT 1463357, 'Present in Product', 'AllergenRiskItems', 'RiskLevelID', 'Risk level'
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Types" t WHERE t."ID" = v."ID")
$$

-- Mail states (kept with LinkTable 'Communications'), the CI flow and 'In Process'.
INSERT INTO {DATA}."Status" ("ID", "Name", "LogicalOrder", "LinkTable", "Description")
SELECT v."ID", v."Name", v."LogicalOrder", v."LinkTable", v."Description" FROM (
  SELECT 1101 AS "ID", 'New Communication' AS "Name", 1 AS "LogicalOrder", 'Communications' AS "LinkTable", NULL AS "Description"
  UNION ALL
  SELECT 1102, 'Email Ready To Send', 2, 'Communications', NULL
  UNION ALL
  SELECT 1103, 'Email Viewed', 3, 'Communications', NULL
  UNION ALL
  SELECT 1104, 'Letter Printed', 4, 'Communications', NULL
  UNION ALL
  SELECT 1105, 'Email Sent', NULL, 'Communications', NULL
  UNION ALL
  SELECT 1106, 'New Email', NULL, 'Communications', NULL
  UNION ALL
  SELECT 37, 'Reply Made', NULL, 'Communications', 'A reply just made'
  UNION ALL
  SELECT 38, 'CofA Request', NULL, 'Communications', 'A certificate-of-analysis request e-mail'
  UNION ALL
  SELECT 40, 'Opened In Browser', NULL, 'Communications', 'An e-mail opened in the browser'
  UNION ALL
  SELECT 10040, 'Follow Up', NULL, 'Communications', 'Kept in the communications tree'
  UNION ALL
  SELECT 1111, 'Investigate', 1, 'CIS', NULL
  UNION ALL
  SELECT 1112, 'CI Complete', 2, 'CIS', NULL
  UNION ALL
  SELECT 1121, 'In Process', NULL, NULL, NULL
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Status" t WHERE t."ID" = v."ID" OR (t."Name" = v."Name" AND t."LinkTable" <=> v."LinkTable"))
$$

-- Status rows the application names by ID.
INSERT INTO {DATA}."Status" ("ID", "Name", "LogicalOrder", "LinkTable", "Description")
SELECT v."ID", v."Name", v."LogicalOrder", v."LinkTable", v."Description" FROM (
  SELECT 10779 AS "ID", 'New Order' AS "Name", 1 AS "LogicalOrder", 'SalesInvoices' AS "LinkTable", 'First status of an order' AS "Description"
  UNION ALL
  SELECT 10780, 'Picking', 2, 'SalesInvoices', 'Picking list printed or order exported to the distributor'
  UNION ALL
  SELECT 10781, 'Dispatch Note Started', 3, 'SalesInvoices', NULL
  UNION ALL
  SELECT 10782, 'Dispatch Note Sent', 4, 'SalesInvoices', 'Dispatch note printed or e-mailed to the customer'
  UNION ALL
  SELECT 10783, 'Invoiced', 5, 'SalesInvoices', 'Completes the record'
  UNION ALL
  SELECT 10784, 'Other A', 6, 'SalesInvoices', NULL
  UNION ALL
  SELECT 10785, 'Other B', 7, 'SalesInvoices', NULL
  UNION ALL
  SELECT 10786, 'Closed', 8, 'SalesInvoices', 'Completes the record'
  UNION ALL
  SELECT 10787, 'Free Issue', 9, 'SalesInvoices', 'Zero value'
  UNION ALL
  SELECT 10788, 'Sample', 10, 'SalesInvoices', 'Zero value; completes the record'
  UNION ALL
  SELECT 10789, 'Credit Note', 11, 'SalesInvoices', 'Completes the record'
  UNION ALL
  SELECT 10421, 'Account On Hold', NULL, 'Customers', NULL
  UNION ALL
  SELECT 10451, 'Active', 1, 'Products', 'May be sold and bought'
  UNION ALL
  SELECT 10503, 'Active - Buy Only', 2, 'Products', 'May be bought'
  UNION ALL
  SELECT 1038065, 'Active - New', 3, 'Products', 'May be sold and bought'
  UNION ALL
  SELECT 1902545, 'Active - Sell Only', 4, 'Products', 'May be sold'
  UNION ALL
  SELECT 10909, 'Purchase Order Sent', 1, 'StockPurchases', 'Printed or e-mailed to the supplier'
  UNION ALL
  SELECT 10910, 'Purchase Received', 2, 'StockPurchases', 'Completes the record'
  UNION ALL
  SELECT 933088, 'Line Received Complete', NULL, 'StockPurchaseItems', NULL
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Status" t WHERE t."ID" = v."ID")
$$

-- Organisations the application names by ID; 11004 is the firm itself, found by name at start-up.
INSERT INTO {DATA}."Organisations" ("ID", "Name")
SELECT v."ID", v."Name" FROM (
  SELECT 11004 AS "ID", 'HD Wholesale (UK) Ltd' AS "Name"
  UNION ALL
  SELECT 1500, 'CofA Laboratory'
  UNION ALL
  SELECT 629386, 'Internet Order Carrier'
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Organisations" t WHERE t."ID" = v."ID")
$$

-- The developer has no built-in password: it is set at the first log-on, as a salted hash.
INSERT INTO {DATA}."People" ("ID", "FirstName", "LastName", "JobDescription", "SecurityLevelID", "Current")
SELECT v."ID", v."FirstName", v."LastName", v."JobDescription", v."SecurityLevelID", v."Current" FROM (
  SELECT 1 AS "ID", 'Default' AS "FirstName", 'Developer' AS "LastName", 'System Developer' AS "JobDescription", 100 AS "SecurityLevelID", 1 AS "Current"
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."People" t WHERE t."ID" = v."ID" OR (t."FirstName" = v."FirstName" AND t."LastName" = v."LastName"))
$$

-- Sender of unlinked automated e-mails; the installation fills in the address.
INSERT INTO {DATA}."EmailAddresses" ("ID", "LinkTable", "LinkID", "Email", "Memo")
SELECT v."ID", v."LinkTable", v."LinkID", v."Email", v."Memo" FROM (
  SELECT 642623 AS "ID", 'Organisations' AS "LinkTable", 11004 AS "LinkID", NULL AS "Email", 'Sender of automated e-mails' AS "Memo"
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."EmailAddresses" t WHERE t."ID" = v."ID")
$$

-- Business objects the framework loads or reaches by name, with the scripts the self-test
-- requires: a view script holding one %s, a display script ending WHERE ID = %d and a
-- list script ordered by its name column.
INSERT INTO {DATA}."BusinessObjects" ("Name", "BusObjType", "LinkToImages", "LinkToComments", "LinkToAddresses", "LinkToPhones", "LinkToEmailAddresses", "AcceptsLinks", "CreatesLinks", "DisplayScript", "ListScript", "ViewScript")
SELECT v."Name", v."BusObjType", v."LinkToImages", v."LinkToComments", v."LinkToAddresses", v."LinkToPhones", v."LinkToEmailAddresses", v."AcceptsLinks", v."CreatesLinks", v."DisplayScript", v."ListScript", v."ViewScript" FROM (
  SELECT 'Comments' AS "Name", 'H' AS "BusObjType", 0 AS "LinkToImages", 0 AS "LinkToComments", 0 AS "LinkToAddresses", 0 AS "LinkToPhones", 0 AS "LinkToEmailAddresses", 0 AS "AcceptsLinks", 0 AS "CreatesLinks", ' SELECT \r\n   COALESCE("Name", LEFT("Memo", 50)) as "Name", ID \r\n FROM "Comments" \r\n WHERE ID = %d ' AS "DisplayScript", ' SELECT \r\n   COALESCE("Name", LEFT("Memo", 50)) as "Name", ID \r\n FROM "Comments" \r\n ORDER BY Name ' AS "ListScript", ' SELECT \r\n   C.* \r\n  FROM "Comments" C\r\n%s' AS "ViewScript"
  UNION ALL
  SELECT 'FileNotes', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "FileName" as "Name", ID \r\n FROM "FileNotes" \r\n WHERE ID = %d ', ' SELECT \r\n   "FileName" as "Name", ID \r\n FROM "FileNotes" \r\n ORDER BY Name ', ' SELECT \r\n   F.* \r\n  FROM "FileNotes" F\r\n%s'
  UNION ALL
  SELECT 'EditHistory', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT("ChangeType", '' '', "LinkTable", '' '', "LinkID") as "Name", ID \r\n FROM "EditHistory" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT("ChangeType", '' '', "LinkTable", '' '', "LinkID") as "Name", ID \r\n FROM "EditHistory" \r\n ORDER BY Name ', ' SELECT \r\n   E.* \r\n  FROM "EditHistory" E\r\n%s'
  UNION ALL
  SELECT 'Links', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT("StartTable", '' '', "StartID", '' - '', "EndTable", '' '', "EndID") as "Name", ID \r\n FROM "Links" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT("StartTable", '' '', "StartID", '' - '', "EndTable", '' '', "EndID") as "Name", ID \r\n FROM "Links" \r\n ORDER BY Name ', ' SELECT \r\n   L.* \r\n  FROM "Links" L\r\n%s'
  UNION ALL
  SELECT 'Status', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Status" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Status" \r\n ORDER BY Name ', ' SELECT \r\n   S.* \r\n  FROM "Status" S\r\n%s'
  UNION ALL
  SELECT 'Types', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Types" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Types" \r\n ORDER BY Name ', ' SELECT \r\n   T.* \r\n  FROM "Types" T\r\n%s'
  UNION ALL
  SELECT 'Searches', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Searches" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Searches" \r\n ORDER BY Name ', ' SELECT \r\n   S.* \r\n  FROM "Searches" S\r\n%s'
  UNION ALL
  SELECT 'Resources', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Resources" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Resources" \r\n ORDER BY Name ', ' SELECT \r\n   R.* \r\n  FROM "Resources" R\r\n%s'
  UNION ALL
  SELECT 'EmailAddresses', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   COALESCE("ShortEmail", '''') as "Name", ID \r\n FROM "EmailAddresses" \r\n WHERE ID = %d ', ' SELECT \r\n   COALESCE("ShortEmail", '''') as "Name", ID \r\n FROM "EmailAddresses" \r\n ORDER BY Name ', ' SELECT \r\n   E.* \r\n  FROM "EmailAddresses" E\r\n%s'
  UNION ALL
  SELECT 'Addresses', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT_WS('', '', "StreetDetails", "TownCity", "PostCode") as "Name", ID \r\n FROM "Addresses" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT_WS('', '', "StreetDetails", "TownCity", "PostCode") as "Name", ID \r\n FROM "Addresses" \r\n ORDER BY Name ', ' SELECT \r\n   A.* \r\n  FROM "Addresses" A\r\n%s'
  UNION ALL
  SELECT 'Phones', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "PhoneNumber" as "Name", ID \r\n FROM "Phones" \r\n WHERE ID = %d ', ' SELECT \r\n   "PhoneNumber" as "Name", ID \r\n FROM "Phones" \r\n ORDER BY Name ', ' SELECT \r\n   P.* \r\n  FROM "Phones" P\r\n%s'
  UNION ALL
  SELECT 'BusinessObjects', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "BusinessObjects" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "BusinessObjects" \r\n ORDER BY Name ', ' SELECT \r\n   B.* \r\n  FROM "BusinessObjects" B\r\n%s'
  UNION ALL
  SELECT 'SystemDB.ConfigurationSettings', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT("SectionName", ''.'', "ElementName") as "Name", ID \r\n FROM {SYSTEMDB}."ConfigurationSettings" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT("SectionName", ''.'', "ElementName") as "Name", ID \r\n FROM {SYSTEMDB}."ConfigurationSettings" \r\n ORDER BY Name ', ' SELECT \r\n   C.* \r\n  FROM {SYSTEMDB}."ConfigurationSettings" C\r\n%s'
  UNION ALL
  SELECT 'HelpItems', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "HelpItems" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "HelpItems" \r\n ORDER BY Name ', ' SELECT \r\n   H.* \r\n  FROM "HelpItems" H\r\n%s'
  UNION ALL
  SELECT 'Images', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Images" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Images" \r\n ORDER BY Name ', ' SELECT \r\n   I."ID", I."LinkTable", I."LinkID", I."Preferred", I."AuthorID", I."ContributedBy", I."Name", I."Description", I."ThumbImage", I."DateTaken", I."DateEdited", I."DateCreated", I."StatusID", I."Complete" \r\n  FROM "Images" I\r\n%s'
  UNION ALL
  SELECT 'People', 'N', 1, 1, 1, 1, 1, 0, 0, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "People" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "People" \r\n ORDER BY Name ', ' SELECT \r\n   P."ID", P."FirstName", P."LastName", P."JobDescription", P."OrganisationsID", P."PersonTypeID", P."GenderID", P."SecurityLevelID", P."DateCreated", P."Current", P."FullName" \r\n  FROM "People" P\r\n%s'
  UNION ALL
  SELECT 'Organisations', 'N', 1, 1, 1, 1, 1, 1, 1, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Organisations" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Organisations" \r\n ORDER BY Name ', ' SELECT \r\n   O.* \r\n  FROM "Organisations" O\r\n%s'
  UNION ALL
  SELECT 'Communications', 'N', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Communications" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "Communications" \r\n ORDER BY Name ', ' SELECT \r\n   C.* \r\n  FROM "Communications" C\r\n%s'
  UNION ALL
  SELECT 'Events', 'N', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT(COALESCE(CAST("DateStart" AS CHAR(16)), ''''), '' '', COALESCE(LEFT("Memo", 80), '''')) as "Name", ID \r\n FROM "Events" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT(COALESCE(CAST("DateStart" AS CHAR(16)), ''''), '' '', COALESCE(LEFT("Memo", 80), '''')) as "Name", ID \r\n FROM "Events" \r\n ORDER BY Name ', ' SELECT \r\n   E.* \r\n  FROM "Events" E\r\n%s'
  UNION ALL
  SELECT 'CIS', 'N', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "CIS" \r\n WHERE ID = %d ', ' SELECT \r\n   "FullName" as "Name", ID \r\n FROM "CIS" \r\n ORDER BY Name ', ' SELECT \r\n   C.* \r\n  FROM "CIS" C\r\n%s'
  UNION ALL
  SELECT 'Forecasts', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Forecasts" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Forecasts" \r\n ORDER BY Name ', ' SELECT \r\n   F.* \r\n  FROM "Forecasts" F\r\n%s'
  UNION ALL
  SELECT 'Regions', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Regions" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Regions" \r\n ORDER BY Name ', ' SELECT \r\n   R.* \r\n  FROM "Regions" R\r\n%s'
  UNION ALL
  SELECT 'Countries', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Countries" \r\n WHERE ID = %d ', ' SELECT \r\n   "Name" as "Name", ID \r\n FROM "Countries" \r\n ORDER BY Name ', ' SELECT \r\n   C.* \r\n  FROM "Countries" C\r\n%s'
  UNION ALL
  SELECT 'ChangeLog', 'H', 0, 0, 0, 0, 0, 0, 0, ' SELECT \r\n   CONCAT("LinkTable", '' '', "LinkID") as "Name", ID \r\n FROM "ChangeLog" \r\n WHERE ID = %d ', ' SELECT \r\n   CONCAT("LinkTable", '' '', "LinkID") as "Name", ID \r\n FROM "ChangeLog" \r\n ORDER BY Name ', ' SELECT \r\n   C.* \r\n  FROM "ChangeLog" C\r\n%s'
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."BusinessObjects" t WHERE t."Name" = v."Name")
$$

-- Each business object's own picture (an index of the framework's image list), for its tile,
-- menus and tree nodes; rows given a picture already keep it.
UPDATE {DATA}."BusinessObjects" SET "Icon" = CASE "Name"
  WHEN 'Comments' THEN 28 WHEN 'FileNotes' THEN 1 WHEN 'EditHistory' THEN 13 WHEN 'Links' THEN 31
  WHEN 'Status' THEN 29 WHEN 'Types' THEN 30 WHEN 'Searches' THEN 65 WHEN 'Resources' THEN 14
  WHEN 'EmailAddresses' THEN 41 WHEN 'Addresses' THEN 3 WHEN 'Phones' THEN 62
  WHEN 'BusinessObjects' THEN 55 WHEN 'SystemDB.ConfigurationSettings' THEN 71
  WHEN 'HelpItems' THEN 27 WHEN 'Images' THEN 17 WHEN 'People' THEN 6 WHEN 'Organisations' THEN 7
  WHEN 'Communications' THEN 10 WHEN 'Events' THEN 4 WHEN 'CIS' THEN 15 WHEN 'Forecasts' THEN 68
  WHEN 'Regions' THEN 51 WHEN 'Countries' THEN 50 WHEN 'ChangeLog' THEN 53 END
WHERE COALESCE("Icon", -1) = -1
  AND "Name" IN ('Comments', 'FileNotes', 'EditHistory', 'Links', 'Status', 'Types', 'Searches', 'Resources',
                 'EmailAddresses', 'Addresses', 'Phones', 'BusinessObjects', 'SystemDB.ConfigurationSettings',
                 'HelpItems', 'Images', 'People', 'Organisations', 'Communications', 'Events', 'CIS',
                 'Forecasts', 'Regions', 'Countries', 'ChangeLog')
$$

-- The events are the firm's diary: a new database shows them on the "Scheduler" page. The diary
-- gives its first and last date-time as %0:s and %1:s. A script the firm wrote is kept.
UPDATE {DATA}."BusinessObjects" SET "DiaryScript" = 'SELECT \r\n  E.ID, \r\n  CAST(''Events'' AS CHAR(40)) as Tablename, \r\n  COALESCE(LEFT(E.Memo, 80), ''--no subject--'') as Title, \r\n  COALESCE(E.Memo, ''--no subject--'') as Memo, \r\n  E.DateStart, \r\n  E.DateEnd, \r\n  True as ExecData, \r\n  '''' as Hint, \r\n  1 as StateID, \r\n  False as ReadOnly \r\nFROM "Events" E \r\nWHERE E.DateStart < CAST(''%1:s'' AS DATETIME) \r\n  AND COALESCE(E.DateEnd, E.DateStart) >= CAST(''%0:s'' AS DATETIME)'
WHERE "Name" = 'Events' AND COALESCE(TRIM("DiaryScript"), '') = ''
$$

-- An "All Records" search for every business object.
INSERT INTO {DATA}."Searches" ("Name", "SQLStr", "Application", "LinkTable", "AuthorID")
SELECT 'All Records', '', 'General', B."Name", 1 FROM {DATA}."BusinessObjects" B
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Searches" S WHERE S."LinkTable" = B."Name" AND S."Name" = 'All Records')
ORDER BY B."Name"
$$

-- Texts and queries the framework reads by name.
INSERT INTO {DATA}."Resources" ("Name", "SQLStr", "Description", "LocationID", "ComponentID")
SELECT v."Name", v."SQLStr", v."Description", L."ID", C."ID" FROM (
  SELECT 'StaffEmails' AS "Name", '' AS "SQLStr", 'Staff e-mail addresses added to system e-mails, separated by commas' AS "Description", 'Custom Resource' AS "Component"
  UNION ALL
  SELECT 'CommentsFileNotesViewer', ' SELECT C.ID, \r\n   COALESCE(CONCAT(''Comment: '', C.Name), LEFT(C.Memo, 50), ''-Empty Comment-'') as "Name", \r\n   REPLACE(LEFT(COALESCE(C.Memo, ''''), 350), CHAR(13), ''<br/>'') as Content, \r\n   ''Comments'' as LinkTable, C.DateCreated \r\n FROM Comments C WHERE C.LinkID = %0:d \r\n UNION ALL \r\n SELECT F.ID, \r\n   CONCAT(''FileNote ID:'', F.ID, ''. Entered by '', COALESCE(P.FullName, '''')), \r\n   CONCAT(''FileName='', F.FileName, ''<br/>'', COALESCE(REPLACE(LEFT(F.Memo, 350), CHAR(13), ''<br/>''), ''-no memo-'')), \r\n   ''FileNotes'', F.DateCreated \r\n FROM FileNotes F LEFT JOIN People P ON P.ID = F.AuthorID WHERE F.LinkID = %0:d \r\n ORDER BY DateCreated DESC ', 'Comments and file notes of a record, newest first', 'Dataviewer'
  UNION ALL
  SELECT 'EmailOfficialContentTemplate', 'Dear %s,\r\n\r\n\r\n\r\nYours sincerely,\r\n\r\n%s\r\n', 'Body of a new e-mail: recipient name, then sender full name', 'Custom Resource'
  UNION ALL
  SELECT 'EmailPersonalContentTemplate', 'Hi %s,\r\n\r\n\r\n\r\nRegards,\r\n%s\r\n', 'Body of a new personal e-mail: recipient name, then sender full name', 'Custom Resource'
  UNION ALL
  SELECT 'EmailReplyTemplate', '\r\n\r\n----- Original Message -----\r\n', 'Heading above the quoted reply', 'Custom Resource'
  UNION ALL
  SELECT 'EmailForwardTemplate', '\r\n\r\n----- Forwarded Message -----\r\n', 'Heading above the forwarded text', 'Custom Resource'
  UNION ALL
  SELECT 'FindOrganisationIDFromEmailBasic', ' SELECT COALESCE(CASE WHEN E.LinkTable = ''Organisations'' THEN E.LinkID END, P.OrganisationsID) as OrganisationsID \r\n FROM EmailAddresses E \r\n LEFT JOIN People P ON E.LinkTable = ''People'' AND P.ID = E.LinkID \r\n WHERE E.Email LIKE ''%s'' \r\n   AND (E.LinkTable = ''Organisations'' OR P.OrganisationsID IS NOT NULL) \r\n ORDER BY CASE WHEN E.LinkTable = ''Organisations'' THEN 0 ELSE 1 END, E.ID ', 'Organisation of an e-mail address pattern', 'Custom Resource'
  UNION ALL
  SELECT 'ImagesGrid', ' SELECT I.ID, I.LinkTable, I.LinkID, I.Name, I.Description, I.ContributedBy, \r\n   I.DateTaken, I.DateCreated, I.ThumbImage \r\n FROM Images I \r\n ORDER BY I.DateCreated DESC ', 'All images', 'Grid'
) v
LEFT JOIN {DATA}."Types" L ON L."ID" = 1006
LEFT JOIN {DATA}."Types" C ON C."LinkTable" = 'Resources' AND C."LinkField" = 'ComponentID' AND C."Name" = v."Component"
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Resources" t WHERE t."Name" = v."Name")
$$

-- The record reports of the CI and e-mail datasets (saved as PDF, printed as a letter).
INSERT INTO {DATA}."Resources" ("Name", "SQLStr", "ObjectProperties", "LinkTable", "Description", "LocationID", "ComponentID")
SELECT v."Name", v."SQLStr", v."ObjectProperties", v."LinkTable", v."Description", L."ID", C."ID" FROM (
  SELECT 'Print CI' AS "Name", ' SELECT C.ID, C.FMID, C.Name, C.LinkTable, C.LinkID, C.InitialMemo, C.ResponseMemo, C.DateDone, C.DateComplete, \r\n   S.Name AS Status, N.FullName AS StaffNotifying, R.FullName AS StaffResponsible \r\n FROM CIS C \r\n LEFT JOIN Status S ON S.ID = C.StatusID \r\n LEFT JOIN People N ON N.ID = C.StaffNotifyingID \r\n LEFT JOIN People R ON R.ID = C.StaffResponsibleID \r\n WHERE C.ID = %d ' AS "SQLStr", '<report name="Print CI"><page paper="A4" orientation="portrait" width="210" height="297" left="15" top="15" right="15" bottom="15"><band type="data" height="140"><text left="0" top="0" width="180" height="10" size="16" bold="1">CI [frDB."FMID"]: [frDB."Name"]</text><text left="0" top="14" width="90" height="6">Status: [frDB."Status"]</text><text left="90" top="14" width="90" height="6">Record: [frDB."LinkTable"] [frDB."LinkID"]</text><text left="0" top="21" width="90" height="6">Raised by: [frDB."StaffNotifying"]</text><text left="90" top="21" width="90" height="6">Responsible: [frDB."StaffResponsible"]</text><text left="0" top="28" width="90" height="6">Done: [frDB."DateDone"]</text><text left="90" top="28" width="90" height="6">Complete: [frDB."DateComplete"]</text><text left="0" top="38" width="180" height="6" bold="1">Initial memo</text><text left="0" top="45" width="180" height="40" stretch="1">[frDB."InitialMemo"]</text><text left="0" top="90" width="180" height="6" bold="1">Response</text><text left="0" top="97" width="180" height="40" stretch="1">[frDB."ResponseMemo"]</text></band></page></report>' AS "ObjectProperties", 'CIS' AS "LinkTable", 'A CI as a page' AS "Description"
  UNION ALL
  SELECT 'Print Letter', ' SELECT C.ID, C.Title, C.PlainContent, C.WhoToList, C.WhoFrom, C.DateCreated, O.FullName AS Organisation \r\n FROM Communications C \r\n LEFT JOIN Organisations O ON O.ID = C.OrganisationsID \r\n WHERE C.ID = %d ', '<report name="Print Letter"><page paper="A4" orientation="portrait" width="210" height="297" left="20" top="20" right="20" bottom="20"><band type="data" height="200"><text left="0" top="0" width="170" height="6">[frDB."Organisation"]</text><text left="0" top="8" width="170" height="6">[frDB."DateCreated"]</text><text left="0" top="20" width="170" height="8" bold="1">[frDB."Title"]</text><text left="0" top="32" width="170" height="160" stretch="1">[frDB."PlainContent"]</text></band></page></report>', 'Communications', 'An e-mail printed as a letter'
) v
LEFT JOIN {DATA}."Types" L ON L."ID" = 1001
LEFT JOIN {DATA}."Types" C ON C."ID" = 1014
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."Resources" t WHERE t."Name" = v."Name")
$$

-- The general help page of every framework window.
INSERT INTO {DATA}."HelpItems" ("ParentID", "Order", "Title", "Content", "CodeClassName")
SELECT v."ParentID", v."Order", v."Title", v."Content", v."CodeClassName" FROM (
  SELECT 0 AS "ParentID", 1 AS "Order", 'Help' AS "Title", '<h1>Help</h1>\r\n<p>Press F1 in any window to open its help page.</p>' AS "Content", 'TvqFrameworkForm' AS "CodeClassName"
) v
WHERE NOT EXISTS (SELECT 1 FROM {DATA}."HelpItems" t WHERE t."CodeClassName" = v."CodeClassName")
$$
