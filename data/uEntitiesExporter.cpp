// The business-object data exporter: which fields of a business object's tables are chosen, and
// the statement that shows them.
#include "data/uEntities.h"

#include "platform/engine/Engine.h"
#include "platform/rtl/StringList.h"

#include "data/uActivityLog.h"

TvqBusObjDataExporter::TvqBusObjDataExporter(QObject *aOwner) : QObject(aOwner) {}

// The alias is the table name's first letter plus its 1-based position, quoted: "Contacts" in
// first place becomes "C1". The position keeps aliases apart when two tables begin with the same
// letter, so the FROM clause and SQLStr must number the tables alike.
QString TvqBusObjDataExporter::Alias(const QString &aTableName, int aPosition)
{
    return TEngineConnection::QuoteIdentifier(aTableName.left(1) + QString::number(aPosition));
}

void TvqBusObjDataExporter::AddTable(const QString &aTableName, const QString &aFieldsList)
{
    // The dataset's list of quoted field names, read as comma text.
    TStringList names;
    names.SetCommaText(aFieldsList);
    QList<TBusObjField> fields;
    for (int i = 0; i < names.Count(); ++i) {
        QString name = names[i].trimmed();
        // A name still wrapped in quotes loses them, and a doubled quote inside becomes a single
        // one. Names are thus held bare, which SelectField compares against and SQLStr quotes
        // afresh.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        if (!name.isEmpty())
            fields.append({name, false});
    }
    FTables.append({aTableName, fields});
}

void TvqBusObjDataExporter::SetBusinessObject(TvqBusinessObject *aBusinessObject)
{
    FBusinessObject = aBusinessObject;
    if (!aBusinessObject)
        return;
    FTables.clear();
    FROMClause.clear();
    const QString master = aBusinessObject->TableName();
    AddTable(master, aBusinessObject->FieldsList());
    const QString masterAlias = Alias(master, 1);
    FROMClause = QStringLiteral("FROM ") + QuotedTableIdentifier(master) + u' ' + masterAlias + u'\r';
    if (auto *m = qobject_cast<TvqMasterBO *>(aBusinessObject)) {
        for (int i = 0; i < m->ExtensionBOList.Count(); ++i) {
            TvqBusinessObject *ext = m->ExtensionBOList.Items(i);
            if (!ext)
                continue;
            // Taken before AddTable appends, so it equals the index the table will get plus one,
            // the number SQLStr uses. A skipped null extension uses up no position.
            const int position = int(FTables.size()) + 1;
            AddTable(ext->TableName(), ext->FieldsList());
            const QString alias = Alias(ext->TableName(), position);
            // An extension shares its master's ID. The left join keeps master rows that have no
            // extension record.
            FROMClause += QStringLiteral("  LEFT JOIN ") + QuotedTableIdentifier(ext->TableName()) + u' ' +
                          alias + QStringLiteral(" ON ") + masterAlias + QStringLiteral(".\"ID\" = ") +
                          alias + QStringLiteral(".\"ID\"\r");
        }
    }
}

QString TvqBusObjDataExporter::TableName(int aIndex) const
{
    return aIndex >= 0 && aIndex < FTables.size() ? FTables[aIndex].first : QString();
}

const QList<TBusObjField> *TvqBusObjDataExporter::GetFieldList(int aIndex) const
{
    // The pointer leads into FTables, so it must not be kept across a SetBusinessObject call that
    // rebuilds the list. An index out of range gives null.
    return aIndex >= 0 && aIndex < FTables.size() ? &FTables[aIndex].second : nullptr;
}

void TvqBusObjDataExporter::SelectField(const QString &aTableName, const QString &aFieldName, bool aSelected)
{
    for (auto &[table, fields] : FTables) {
        if (table != aTableName)
            continue;
        for (TBusObjField &f : fields)
            if (f.FieldName == aFieldName)
                f.Selected = aSelected;
    }
}

QString TvqBusObjDataExporter::SQLStr() const
{
    QString select;
    for (int p = 0; p < FTables.size(); ++p)
        for (const TBusObjField &f : FTables[p].second)
            if (f.Selected)
                select += QStringLiteral("  ") + Alias(FTables[p].first, p + 1) + u'.' +
                          TEngineConnection::QuoteIdentifier(f.FieldName) + QStringLiteral(",\r");
    // The text ends in a comma and a line end, so the comma sits at size minus 2.
    if (!select.isEmpty())
        select.remove(select.size() - 2, 1); // the last comma; its line end stays
    return QStringLiteral("SELECT\r") + select + u'\r' + FROMClause + u'\r' + WHEREClause;
}
