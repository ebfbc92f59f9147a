// The catalog views: the helper databases "Information" and "Configuration" whose views answer the
// catalog queries (SELECT Name FROM Information.Tables ...) for whichever database a session is in.
#pragma once

class TEngineConnection;

// Creates the helper databases and (re)creates their functions and views; safe to run again, e.g.
// after the server gained the metadata lock plugin.
void InstallCatalogViews(TEngineConnection &connection);
