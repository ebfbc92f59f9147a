// uLayoutControllers: the business-object edit layout. Foreign keys become pickers and the layout
// tags of the column descriptions swap or add editors; the arrangement lives in the business
// object's row of BusinessObjects.
#include "controls/uLayoutControllers.h"

#include "controls/uLayoutControllers_p.h"
#include "controls/uSpecialEditors.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSource.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The section in which the tag readers look when a column description is written as INI text.
const QString Properties = QStringLiteral("Properties");

// The values after "<keyword>, " as a comma-text list (commas or blanks separate, quotes group).
QStringList CommaValues(const QString &aDescription, const QString &aKeyword)
{
    // The first match counts, and the keyword needs its comma and blank. In "Types, Orders, Kind"
    // the match is at 0, so 0 + 5 + 2 = 7 characters are skipped and "Orders, Kind" is left,
    // giving two values.
    const qsizetype at = aDescription.indexOf(aKeyword + QStringLiteral(", "));
    // Callers read the result with value(i), which gives an empty string past the end, so a
    // missing tag and a missing value look the same to them.
    if (at < 0)
        return {};
    QString rest = aDescription.mid(at + aKeyword.size() + 2);
    // Line breaks become blanks and so act as separators. The list runs to the end of the
    // description, so text on a following line adds further values.
    for (QChar &c : rest)
        if (c.unicode() < 32)
            c = u' ';
    TStringList list;
    list.SetCommaText(rest);
    QStringList values;
    for (int i = 0; i < list.Count(); ++i)
        values << list[i];
    return values;
}

// A Boolean key of a [Properties] text: a whole number, non-zero meaning true.
bool ReadWholeBool(const TvqMemIni &aIni, const QString &aKey, bool aDefault)
{
    bool ok = false;
    const int value = aIni.ReadString(Properties, aKey, QString()).trimmed().toInt(&ok);
    // "1" and "-1" give true and "0" gives false. A missing key, or a word such as "yes", does not
    // convert and gives the default.
    return ok ? value != 0 : aDefault;
}

int ReadWholeInt(const TvqMemIni &aIni, const QString &aKey, int aDefault)
{
    bool ok = false;
    const int value = aIni.ReadString(Properties, aKey, QString()).trimmed().toInt(&ok);
    // The whole text must be an integer in range: " 50 " gives 50, while "12.5" or an empty text
    // gives the default.
    return ok ? value : aDefault;
}

QString DocumentsFolder()
{
    // Qt returns an empty path when it can determine no documents folder; the home folder then
    // takes its place.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

} // namespace

TvqBusObjDBLayout::TvqBusObjDBLayout(QWidget *aOwner, const QString &aIniName)
    : TvqBaseDBLayout(aOwner, aIniName)
{
}

// The order matters. FDataset and the data source must be set before the items are created,
// because that step reads both, and IniName must be right before settings are loaded or saved
// under it.
void TvqBusObjDBLayout::SetDataset(TDataSet *aDataset)
{
    FDataset = aDataset;
    Datasource->SetDataSet(aDataset);
    if (auto *live = qobject_cast<TvqLiveQuery *>(aDataset)) {
        // The table name takes over from the constructor's name: table "Orders" gives the object
        // name DataLayoutOrders. A dataset of another class keeps the old name.
        IniName = TvqFrameworkFunctions::RemoveSpacesCommasStops(live->TableName());
        if (!IniName.isEmpty())
            setObjectName(QStringLiteral("DataLayout") + IniName);
    }
    CreateDefaultLayoutItems();
}

void TvqBusObjDBLayout::SubstituteBusObjLinkTableCombo(const QString &aField)
{
    // The item must exist already. When this runs inside the foreign-key pass, the exception ends
    // the whole default pass, whose handler closes the update before passing it on.
    if (!FindItemByFieldName(aField))
        throw Exception(Format(
            QStringLiteral("Unable to field editor between: \"%s\" and the BusinessObjects data-table"),
            {aField}));
    // Without a combo the existing editor stays in place, and the trace is the sole sign of it.
    if (QWidget *holder = LayoutPickers::MakeBusObjCombo(ControlParent(), Datasource, aField))
        SubstituteControl(holder, aField);
    else
        Trace(QStringLiteral(": no business-object combo for ") + aField);
}

QString TvqBusObjDBLayout::OfflineFileName() const
{
    return QDir(DocumentsFolder()).filePath(IniName + QStringLiteral(".ini"));
}

void TvqBusObjDBLayout::CreateDefaultLayoutItems()
{
    // The base pass comes first because everything below replaces or adjusts editors it has made.
    TvqBaseDBLayout::CreateDefaultLayoutItems();
    Trace(Format(QStringLiteral(": Start of TvqBusObjDBLayout.CreateDefaultLayoutItems, %d controls"),
                 {ElementCount()}));
    auto *live = qobject_cast<TvqLiveQuery *>(FDataset.data());
    if (!live) {
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "Attempt to add DB-Constraint-based Lookups to Business-Object-Layout with dataset of the "
            "incorrect class [Err: uLayoutControllers 371]"));
        return;
    }
    const QString table = live->TableName();
    if (table.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Layout dataset does not include TableName"));
        return;
    }
    // Both passes below read the schema from the database. Offline, the plain editors of the base
    // pass remain.
    if (!DBConnected)
        return;
    BeginUpdate();
    try {
        // Keys go before tags, since some tags refine what a key produced: Types re-points a
        // combo, and Custom applies just where the editor is already a lookup.
        ApplyForeignKeys(table);
        TvqSensitiveQuery q;
        q.SetSQL(QStringLiteral(" SELECT Name, Description FROM Information.TableColumns "
                                " WHERE Description <> '' AND TableName = :TableName "));
        q.ParamByName(QStringLiteral("TableName"))->SetAsString(table);
        q.Open();
        // The rows are copied and the query closed before any tag is applied, so no cursor stays
        // open while the substitutions do their own work.
        QList<QPair<QString, QString>> columns;
        for (q.First(); !q.Eof(); q.Next())
            columns.append({q.Fields()[0]->AsString(), q.Fields()[1]->AsString()});
        q.Close();
        for (const auto &[column, description] : std::as_const(columns)) {
            // Columns the dataset lacks, and hidden fields, are passed over. The field's own name
            // is handed on, so later lookups use the dataset's spelling.
            TField *field = FDataset->FindField(column);
            if (field && field->Visible())
                ApplyColumnTags(field->FieldName(), description);
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on this path too, otherwise the layout would stay in its
        // update state after a failure.
        EndUpdate();
        throw;
    }
    EndUpdate();
    Trace(Format(QStringLiteral(": End of TvqBusObjDBLayout.CreateDefaultLayoutItems, %d controls"),
                 {ElementCount()}));
}

// Chooses a picker by the table each foreign key points to. ID and AuthorID are excluded in the
// SQL and keep their default editors.
void TvqBusObjDBLayout::ApplyForeignKeys(const QString &aTable)
{
    TvqSensitiveQuery q;
    q.SetSQL(
        QStringLiteral(" SELECT Name, TargetTable FROM Information.Constraints "
                       " WHERE Type = 'Foreign Key' AND EnforcingIndex <> 'ID' AND TableName = :TableName "
                       " AND Name <> 'ID' AND Name <> 'AuthorID' "));
    q.ParamByName(QStringLiteral("TableName"))->SetAsString(aTable);
    q.Open();
    QList<QPair<QString, QString>> keys;
    for (q.First(); !q.Eof(); q.Next())
        keys.append({q.Fields()[0]->AsString(), q.Fields()[1]->AsString()});
    q.Close();
    for (const auto &[name, target] : std::as_const(keys)) {
        TField *field = FDataset->FindField(name);
        if (!field)
            continue; // a key named differently from its column
        const QString column = field->FieldName();
        // Upper case makes the comparison independent of how the schema spells the target, so
        // "Types" and "TYPES" take the same branch. The original spelling is still what the
        // general picker receives.
        const QString upper = target.toUpper();
        if (upper == QLatin1String("TYPES"))
            SubstituteTypeCombo(column, QString(), QString());
        else if (upper == QLatin1String("STATUS"))
            SubstituteStatusCombo(aTable, column);
        else if (upper == QLatin1String("BUSINESSOBJECTS"))
            SubstituteBusObjLinkTableCombo(QStringLiteral("LinkTable"));
        else
            SubstituteBusObjCombo(column, target, QString());
    }
}

// The tests are independent, so one description can trigger several tags, and a later one works on
// the editor an earlier one left. Apart from FILENAMECOMBO, tags are matched by exact case
// anywhere in the text. Moving a block can change the result for columns with more than one tag.
void TvqBusObjDBLayout::ApplyColumnTags(const QString &aColumn, const QString &aDescription)
{
    const QString &d = aDescription;
    // An opening bracket marks the description as INI text. Otherwise props stays empty and each
    // read from it gives its default.
    const bool ini = d.contains(u'[');
    TvqMemIni props;
    if (ini)
        props.SetAsString(d);

    if (d.contains(QLatin1String("IDList"))) {
        // The bare tag lists the Types table. "IDList, Orders, OrderNo" names the table and lookup
        // field instead, and the INI form can add a WHERE text.
        if (!ini && !d.contains(u','))
            SubstituteIDListViewer(aColumn, QStringLiteral("Types"), QString(), QString());
        else {
            if (d.contains(QLatin1String("IDList, "))) {
                const QStringList v = CommaValues(d, QStringLiteral("IDList"));
                if (!v.isEmpty())
                    SubstituteIDListViewer(aColumn, v.value(0), v.value(1), QString());
            }
            if (ini)
                SubstituteIDListViewer(
                    aColumn,
                    props.ReadString(Properties, QStringLiteral("IDListTableName"), QStringLiteral("Types")),
                    props.ReadString(Properties, QStringLiteral("IDListLinkField"), QString()),
                    props.ReadString(Properties, QStringLiteral("IDListWHERESQL"), QString()));
        }
    }
    if (d.contains(QLatin1String("ColorCombo")) || d.contains(QLatin1String("ColourCombo")))
        AddColourCombo(aColumn, false);
    if (d.contains(QLatin1String("Dependent"))) {
        if (ini) {
            // In INI form the word alone is not enough: Dependent=1 switches the lookup on, while
            // Dependent=0 or a missing key leaves the editor as it was.
            if (ReadWholeBool(props, QStringLiteral("Dependent"), false))
                SubstituteDependentLookup(
                    aColumn, props.ReadString(Properties, QStringLiteral("TargetTable"), QString()),
                    props.ReadString(Properties, QStringLiteral("ResourceName"), QString()),
                    props.ReadString(Properties, QStringLiteral("TargetField"), QString()));
        } else {
            const QStringList v = CommaValues(d, QStringLiteral("Dependent"));
            // The tag gives resource, master field and optionally the table. Without a table the
            // column loses its last two characters, so CustomerID gives Customer. The qMax keeps a
            // one-letter column from passing a negative length, for which QString::left returns
            // the whole string.
            const QString table = v.size() >= 3 ? v[2] : aColumn.left(qMax(0, aColumn.size() - 2));
            if (!v.value(0).isEmpty() && !v.value(1).isEmpty())
                SubstituteDependentLookup(aColumn, table, v[0], v[1]);
        }
    }
    // Custom takes precedence: with both tags present the combo is not re-pointed here, and the
    // Custom block below sets its SQL.
    if (d.contains(QLatin1String("Types, ")) && !d.contains(QLatin1String("Custom, "))) {
        const QStringList v = CommaValues(d, QStringLiteral("Types"));
        const QString linkTable = v.value(0);
        // With one value the column's own name serves as the link field: "Types, Orders" on column
        // KindID gives table Orders and field KindID.
        const QString linkField = v.size() >= 2 ? v[1] : aColumn;
        if (!linkTable.isEmpty() && !linkField.isEmpty())
            LayoutPickers::RepointTypesCombo(FindControlByFieldName(aColumn), linkTable, linkField);
    }
    if (d.contains(QLatin1String("Custom, "))) {
        const QStringList v = CommaValues(d, QStringLiteral("Custom"));
        // The first value names the business object that supplies the display SQL, the second a
        // resource with the list SQL. Other kinds of editor are left alone.
        if (LayoutPickers::IsLookup(FindControlByFieldName(aColumn))) {
            QString list;
            if (DBConnected && !v.value(1).isEmpty())
                try {
                    // An unknown resource or a failed read leaves the list SQL empty, and the
                    // display SQL is still applied, so one bad tag does not stop the layout.
                    if (const TvqResource *r = ResourceByName(v.value(1)))
                        list = r->SQLStr;
                } catch (const std::exception &) {
                }
            ChangeLookupSQLStr(aColumn, BusinessObjectList()->DisplayScript(v.value(0)), list);
        }
    }
    if (d.contains(QLatin1String("Distinct")))
        SubstituteDistinctCombo(aColumn, dtAllRecords);
    // The one tag matched without regard to case.
    if (d.contains(QLatin1String("FILENAMECOMBO"), Qt::CaseInsensitive))
        SubstituteFileNameCombo(aColumn);
    if (d.contains(QLatin1String("URL")))
        SubstituteURLCombo(aColumn);
    // Without a SecurityLevelEdit key the level passed for editing is 100, and images from the
    // database are off.
    if (d.contains(QLatin1String("Content=Html")) || d.contains(QLatin1String("DisplayFormat=Html")))
        SubstituteHtmlEditor(aColumn, ReadWholeInt(props, QStringLiteral("SecurityLevelEdit"), 100),
                             ReadWholeBool(props, QStringLiteral("UseDBImages"), false));
    if (d.contains(QLatin1String("PercentBar")) && aColumn != QLatin1String("PercentUsed"))
        SubstitutePercentBar(aColumn);
    if (d.contains(QLatin1String("SecurityLevel"))) {
        const int level = SecurityLevel();
        // The column's level must be above the user's to take effect: 50 hides the field from a
        // user at 20 but not from one at 50. A missing key counts as 0. The test for
        // SecurityLevelEdit works the same way.
        if (ReadWholeInt(props, QStringLiteral("SecurityLevelVisible"), 0) > level)
            HideItemByFieldName(aColumn);
        // Naming the base class picks the version without a level, as the comparison has been made
        // here. It runs after the swaps above, so it meets the editor they left.
        if (ReadWholeInt(props, QStringLiteral("SecurityLevelEdit"), 0) > level)
            TvqBaseLayout::ChangeControlReadOnly(aColumn);
    }
    if (d.contains(QLatin1String("DayOfWeek")))
        AddDOWCombo(aColumn);
    // Applies when the field's editor is a TvqDBCLOBEditor at this point; for another class the
    // cast gives null and the tag has no effect.
    if (d.contains(QLatin1String("TagSearching=1")))
        if (auto *memo = qobject_cast<TvqDBCLOBEditor *>(FindControlByFieldName(aColumn)))
            memo->SetTagSearching(true);
}

void TvqBusObjDBLayout::LoadSettings()
{
    Trace(Format(QStringLiteral(": Start of TvqBusObjDBLayout.LoadSettings, %d controls"), {ElementCount()}));
    BeginUpdate();
    auto *live = qobject_cast<TvqLiveQuery *>(FDataset.data());
    const QString table = live ? live->TableName() : QString();
    if (DBConnected) {
        // No table name, or a table without a business object, leads to an empty text below and so
        // to the default arrangement.
        TvqBusinessObject *bo = table.isEmpty() ? nullptr : BusinessObjectByName(table);
        const QString text = bo ? bo->Settings : QString();
        // Set even when the text is empty, so that keys from an earlier load do not linger in
        // FIni.
        FIni->SetAsString(text);
        if (!text.isEmpty())
            LoadArrangement(*FIni);
        // The present counter is the default, so a text without the key keeps the current look.
        LookAndFeelCounter = FIni->ReadInteger(IniName, QStringLiteral("LookAndFeel"), LookAndFeelCounter);
        TvqSystemSettings *settings = SystemSettings();
        SetLookAndFeel(settings ? settings->LayoutLookAndFeel(LookAndFeelCounter) : nullptr);
    } else if (QFile::exists(OfflineFileName())) {
        // A damaged offline file is logged and the form still opens.
        try {
            FIni->LoadFromFile(OfflineFileName());
            LoadArrangement(*FIni);
        } catch (const std::exception &e) {
            DebugLog(ExceptionMessage(e));
        }
    }
    // Comes last, when FIni has its final content and the arrangement is in place. It runs
    // whichever branch was taken.
    ControlsLoadSettings();
    EndUpdate();
    Trace(Format(QStringLiteral(": End of TvqBusObjDBLayout.LoadSettings, %d controls"), {ElementCount()}));
}

// Online, the order is: clear FIni, write the arrangement, add the controls' settings, store the
// text, then update the copy in memory. Offline, the arrangement goes to a file instead.
void TvqBusObjDBLayout::SaveSettings()
{
    if (!AllowSaveSettings) {
        ShowTimedMessage(QStringLiteral("Unable to save, this layout has been frozen."));
        return;
    }
    Trace(QStringLiteral(": Start of TvqBusObjDBLayout.SaveSettings"));
    auto *live = qobject_cast<TvqLiveQuery *>(FDataset.data());
    const QString table = live ? live->TableName() : QString();
    // The arrangement is everyone's: it lives in the business object's row.
    if (DBConnected && !MetadataWriteAllowed(QStringLiteral("BusinessObjects")))
        return;
    if (DBConnected) {
        // Starting from an empty INI drops sections of items that no longer exist; without this
        // they would be stored again each time.
        FIni->SetAsString(QString());
        SaveArrangement(*FIni);
        ControlsSaveSettings();
        FIni->SaveToBusinessObjects(table);
        // The business object's text in memory follows, so that the next layout opened shows it
        // and a form still open on the old text cannot save over it unseen.
        if (TvqBusinessObject *bo = BusinessObjectByName(table))
            bo->Settings = FIni->AsString();
    } else {
        SaveOfflineFile();
    }
    Trace(QStringLiteral(": End of TvqBusObjDBLayout.SaveSettings ") + IniName);
}

void TvqBusObjDBLayout::ResetConfigClick()
{
    // The right to write is tested first, so a user without it is never asked the question.
    if (!MetadataWriteAllowed(QStringLiteral("BusinessObjects")) ||
        !GlobalDialogs()->SimpleCheck(
            QStringLiteral("Reset Configuration Settings for the layout of this window so "
                           "that it returns to the default. \nAre you sure?")))
        return;
    // This layout keeps its arrangement in its business object's row.
    auto *live = qobject_cast<TvqLiveQuery *>(FDataset.data());
    const QString table = live ? live->TableName() : QString();
    // There is no offline reset: without a connection or a table name there is no row to empty.
    if (!DBConnected || table.isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Unable to reset, no database connected"));
        return;
    }
    // Storing an empty INI replaces the saved arrangement. The copy in memory is cleared as well,
    // because LoadSettings reads that copy and would otherwise bring the old arrangement back. The
    // open layout itself is not rearranged.
    TvqMemIni empty;
    empty.SaveToBusinessObjects(table);
    if (TvqBusinessObject *bo = BusinessObjectByName(table))
        bo->Settings.clear();
    GlobalDialogs()->ShowMessage(
        QStringLiteral("Done, Fields should restore to default settings the next time the system is opened"));
}

// ---------------------------------------------------------------------------------------------

TvqDBLayout::TvqDBLayout(QWidget *aOwner, TDataSet *aDataset, const QString &aIniName)
    : TvqBaseDBLayout(aOwner, qobject_cast<TvqLiveQuery *>(aDataset)
                                  ? TvqFrameworkFunctions::RemoveSpacesCommasStops(
                                        qobject_cast<TvqLiveQuery *>(aDataset)->TableName())
                                  : aIniName)
{
    // Just binds the dataset; no items are made until LoadSettings.
    Datasource->SetDataSet(aDataset);
}

void TvqDBLayout::LoadSettings()
{
    // The items must exist before the base loads the arrangement, which has nothing to place
    // otherwise. The flag keeps a repeated load from creating them twice.
    if (!DefaultLayoutItemsCreated)
        CreateDefaultLayoutItems();
    TvqBaseLayout::LoadSettings();
}
