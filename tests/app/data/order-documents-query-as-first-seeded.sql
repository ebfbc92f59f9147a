SELECT S.ID, S.OID, S.FMID, CONCAT('SI-', S.FMID) AS InvoiceNo, S.DateCreated, S.DateWanted, S.DateSent,
       S.SourceRef, S.DespatchRef, S.VATFree, O.Name AS Customer, O.OrgCode AS AccountRef,
       COALESCE(A.StreetDetails, OA.StreetDetails) AS Street, COALESCE(A.TownCity, OA.TownCity) AS Town,
       COALESCE(A.PostCode, OA.PostCode) AS PostCode, C.Name AS Carrier, W.Name AS Warehouse,
       I.ID AS LineID, P.ProdCode, P.FullName AS Product, I.QtyOrdered, I.QtySent, I.SalePrice,
       I.DiscountPercent, I.LineValue, IF(S.VATFree = 1, 0, COALESCE(D.VATRate, 0)) AS VATRate,
       ROUND(I.LineValue * IF(S.VATFree = 1, 0, COALESCE(D.VATRate, 0)) / 100, 2) AS LineVAT,
       X.IntraStatCode,
       (SELECT SUM(I2.LineValue) FROM SalesInvoiceItems I2 WHERE I2.SalesInvoicesID = S.ID) AS NetTotal,
       (SELECT SUM(T.VAT) FROM (SELECT I3.SalesInvoicesID,
                ROUND(SUM(I3.LineValue) * IF(S3.VATFree = 1, 0, COALESCE(D3.VATRate, 0)) / 100, 2) AS VAT
              FROM SalesInvoiceItems I3 JOIN SalesInvoices S3 ON S3.ID = I3.SalesInvoicesID
              LEFT JOIN SalesDetails D3 ON D3.ID = I3.ProductsID
              WHERE I3.SalesInvoicesID = %0:d
              GROUP BY I3.SalesInvoicesID, IF(S3.VATFree = 1, 0, COALESCE(D3.VATRate, 0))) T
        WHERE T.SalesInvoicesID = S.ID) AS VATTotal
FROM SalesInvoices S
LEFT JOIN Organisations O ON O.ID = S.CustomersID
LEFT JOIN Addresses A ON A.ID = (SELECT MIN(A1.ID) FROM Addresses A1 WHERE A1.LinkTable = 'SalesInvoices' AND A1.LinkID = S.ID AND A1.Current = 1)
LEFT JOIN Addresses OA ON OA.ID = (SELECT MIN(A2.ID) FROM Addresses A2 WHERE A2.LinkTable = 'Organisations' AND A2.LinkID = S.CustomersID AND A2.Current = 1)
LEFT JOIN Organisations C ON C.ID = S.CarriersID
LEFT JOIN Organisations W ON W.ID = S.SourceID
LEFT JOIN SalesInvoiceItems I ON I.SalesInvoicesID = S.ID
LEFT JOIN Products P ON P.ID = I.ProductsID
LEFT JOIN SalesDetails D ON D.ID = I.ProductsID
LEFT JOIN IntraStat X ON X.ID = D.IntraStatID
WHERE S.ID = %0:d
ORDER BY I.ID