SELECT S.ID, S.OID, S.FMID, CONCAT('PO-', S.FMID) AS OrderNo, S.DateCreated, S.DateWanted, S.SupplierRef,
       O.Name AS Supplier, DO.Name AS Destination, I.ID AS LineID, P.ProdCode, P.FullName AS Product,
       I.QtyOrdered, I.PurchasePrice, ROUND(I.QtyOrdered * I.PurchasePrice, 2) AS LineValue
FROM StockPurchases S
LEFT JOIN Organisations O ON O.ID = S.SourceID
LEFT JOIN Organisations DO ON DO.ID = S.DestinationID
LEFT JOIN StockPurchaseItems I ON I.StockPurchasesID = S.ID
LEFT JOIN Products P ON P.ID = I.ProductsID
WHERE S.ID = %d
ORDER BY I.ID