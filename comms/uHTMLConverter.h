// Query results as the small HTML pages of the framework's HTML panels: rows as links to their
// records or resources, a record as one paragraph per field, a record's links with icons, and the
// bytes of the pictures those pages refer to. Every value from the data is escaped; only the
// converter's own markup is markup.
#pragma once

#include <QByteArray>
#include <QString>

class TDataSet;
class TEngineConnection;
class TField;
class TvqSensitiveQuery;

class TvqHTMLConverter
{
  public:
    TvqHTMLConverter() = delete;

    // A page of rows (one paragraph each) with the rows' links.
    static QString DatasetToHTMLWithLinks(const QString &aSQLStr, const QString &aTitle);
    // A page with one paragraph per field of each row.
    static QString DatasetToHTMLWithLinksLinePerField(const QString &aSQLStr, const QString &aTitle);
    // An open dataset whose first field is the target and second the text.
    static QString DatasetToHTMLWithLinks(TDataSet &aDataset);
    // A business object's list dataset: the full name first, the ID second.
    static QString BOListDatasetToHTMLWithLinks(TDataSet &aDataset);
    // A record's links; needs the fields LinkTable, ID, LinkType, Strength and LinkID.
    static QString LinksSQLToHTML(const QString &aSQLStr, const QString &aTitle);
    // The first field of the first row of SELECT field FROM table WHERE ID = id; empty when none.
    static QByteArray ReturnImageData(int aID, const QString &aFieldName, const QString &aTableName);
    // The framework image of that index as JPEG bytes; empty for an unknown index.
    static QByteArray ReturnIconData(int aID);
    // The text with HTML character entities replaced by plain text.
    static QString StripHTMLControlChars(const QString &aText);
    // A field's value as the pages show it (escaped by the callers).
    static QString FieldValueText(const TField &aField);

    // The one query every conversion runs on; made on first use.
    static TvqSensitiveQuery &Query();
    // Frees the shared query (program end, or a test between databases).
    static void ReleaseQuery();
    // The shared query runs on that session (by name) from now on, made when needed; none: on the
    // database object's again.
    static void SetQuerySession(TEngineConnection *aSession, const QString &aSessionName);
};
