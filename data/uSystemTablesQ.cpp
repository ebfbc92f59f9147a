/*
 * Gives the system tables their dataset behaviour: steps around inserting and posting, the
 * developer's actions on the current record, and the export of rows as INSERT scripts. An action
 * typically reads its fields through Text and Integer, asks the user, then calls a window of the
 * data seam if one is set and otherwise uses a fallback. The search tests made here end in
 * TestSearchOver, which logs the outcome and tells the caller whether to count an error. Posting a
 * search or resource also updates the objects the program holds in memory. Pictures and
 * ObjectProperties are written by direct statements, not through the dataset's fields.
 */
#include "data/uSystemTablesQ.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemTables.h"
#include "data/uSystemTables_p.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/rtl/IniFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

using namespace SystemTablesDetail;

namespace {

// The dialog service must exist before this is called, since the pointer is dereferenced as it is.
// Code that may run without dialogs uses Tell, which accepts a missing service.
TvqGlobalDialogs &Dialogs()
{
    return *GlobalDialogs();
}

// A field that is not in the dataset reads as an empty string, so callers can use it with a
// reduced field list without checking first.
QString Text(const TDataSet &aDataSet, const QString &aFieldName)
{
    const TField *f = aDataSet.FindField(aFieldName);
    return f ? f->AsString() : QString();
}

// A missing field and a null both read as 0, so a caller cannot tell them from a stored 0.
int Integer(const TDataSet &aDataSet, const QString &aFieldName)
{
    const TField *f = aDataSet.FindField(aFieldName);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// The common core of the search tests: the search's SQLStr is set into the view script by
// FormatSQL, and the whole statement is run. The result is false only when that run fails, and
// callers count just those as errors.
bool TestSearchOver(const QString &aViewScript, const QString &aLinkTable, const QString &aSQLStr, int aID)
{
    const QString link = Format(QStringLiteral("Searches, %d"), {aID});
    // The match is case-sensitive, so only a script with SELECT in capitals is run. Without it an
    // "Error" entry with the search's SQL is logged, yet the result is true, so the search is not
    // added to the error count.
    if (!(u' ' + aViewScript).contains(QLatin1String("SELECT"))) {
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("Searches test. No SQL \"ViewScript\" found for this record (%d)"), {aID}),
            link, HtmlEscapeLines(aSQLStr));
        return true;
    }
    // The statement that is run is the view script with the search text filled in, so an error in
    // either one makes the test of this search fail.
    if (ExecQ()->TestSQL(FormatSQL(aViewScript, {aSQLStr}), false)) {
        MessageLogEntry(
            QString(),
            Format(QStringLiteral("Search run for table: %s Searches Record ID: %d"), {aLinkTable, aID}),
            link);
        return true;
    }
    MessageLogEntry(QStringLiteral("Error"),
                    Format(QStringLiteral("Error running Search Record ID: %d"), {aID}), link);
    return false;
}

QString Upper(const QString &aText)
{
    return aText.toUpper();
}

// One exported row: its heading and statement for the database utility.
void Export(const QString &aHeading, const QString &aStatement)
{
    AddSQLToEditor(aHeading + aStatement);
}

const QString IncludeIDQuestion = QStringLiteral(
    "Include \"ID\" of the record?\rClick yes if you will be copying over data that uses this ID, "
    "otherwise click \"no\".");

// A text safe as (part of) a file name: letters, digits, blanks and "-_.,()" only, no leading dot.
QString SafeFileNamePart(const QString &aText)
{
    QString s;
    for (const QChar c : aText)
        s += c.isLetterOrNumber() || QStringLiteral(" -_.,()").contains(c) ? c : u'_';
    s = s.trimmed();
    while (s.startsWith(u'.'))
        s.remove(0, 1);
    return s.left(100).trimmed();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Searches

bool TestSearch(const QString &aLinkTable, const QString &aSQLStr, int aID)
{
    TvqBusinessObject *bo = BusinessObjectByName(aLinkTable);
    if (!bo) {
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("Searches test error: Table \"%s\" not provided with a record in the "
                                  "BusinessObjects table."),
                   {aLinkTable}),
            Format(QStringLiteral("Searches, %d"), {aID}));
        return true;
    }
    return TestSearchOver(bo->ViewScript(), aLinkTable, aSQLStr, aID);
}

// Tests the current searches of one table over the view script passed in, without looking up a
// business object, so the script need not be the stored one. Returns the number of failed runs;
// the closing log entry is written even when the query did not open, with 0 errors.
int TestSearchesOfTable(const QString &aTableName, const QString &aViewScript)
{
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, LinkTable, SQLStr \r FROM Searches S \r WHERE \"Current\" = true \r AND "
                       "UPPER(LinkTable) = UPPER(:LinkTable) ORDER BY ID "),
        {{QStringLiteral("LinkTable"), aTableName}});
    int errors = 0;
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next())
            if (!TestSearchOver(aViewScript, aTableName, Text(*rows, QStringLiteral("SQLStr")),
                                Integer(*rows, QStringLiteral("ID"))))
                ++errors;
    MessageLogEntry(QStringLiteral("SectionEnd"),
                    Format(QStringLiteral("Test All Complete, %d errors noted"), {errors}));
    return errors;
}

TSearchesQ::TSearchesQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

// Made at first use and kept for later calls, with this dataset as its owner. Inside the class the
// name QList means this method and hides Qt's container of the same name.
TvqQuery *TSearchesQ::QList()
{
    if (!FQList)
        FQList = new TvqQuery(this);
    return FQList;
}

void TSearchesQ::OnAfterInsert()
{
    TvqLiveQuery::OnAfterInsert();
    // LinkTable here is the dataset's own member, which a caller sets beforehand; the field of the
    // same name gets it as a default. When the member is empty the field stays as the base class
    // left it.
    if (!LinkTable.isEmpty())
        FieldByName(QStringLiteral("LinkTable"))->SetAsString(LinkTable);
}

void TSearchesQ::OnAfterPost()
{
    // The business object keeps its own searches, so it has to read them again after a post. Only
    // the object named in the posted LinkTable is refreshed; a name without a business object is
    // passed over.
    if (TvqBusinessObject *bo = BusinessObjectByName(Text(*this, QStringLiteral("LinkTable"))))
        bo->RefreshSearches();
    TvqLiveQuery::OnAfterPost();
}

void TSearchesQ::Refresh_Searches()
{
    if (Dialogs().SimpleCheck(QStringLiteral(
            "Refresh all Searches in the App, so that Searches menus are all correct?\r\rDo this if "
            "you have updated records in the Searches system-table and want to see these updates in "
            "the App.")))
        BusinessObjectList()->PopulateSearches();
    ShowTimedMessage(QStringLiteral("Done"));
}

// Builds a one-line comment heading and an INSERT without the ID, so the target database gives the
// row its own. The text ends with a line holding only "!". Nothing is shown or run here;
// Reverse_Engineer_To_SQL asks the user and passes the text on.
QString TSearchesQ::ExportScript()
{
    const QString heading = Format(QStringLiteral("-- BREVAN AUTOMATED SQL FOR \"%s\" %s Search --\r"),
                                   {CommentText(Text(*this, QStringLiteral("Name"))),
                                    CommentText(Upper(Text(*this, QStringLiteral("LinkTable"))))});
    QStringList values;
    // The order of these names must match the column list of the INSERT below, as the values are
    // joined by position. Each is read as text and quoted, so a null goes out as the quoted form
    // of an empty text.
    for (const QString &f : {QStringLiteral("Name"), QStringLiteral("LinkTable"), QStringLiteral("SQLStr"),
                             QStringLiteral("Description"), QStringLiteral("ObjectProperties")})
        values << QuotedSQLString(Text(*this, f));
    return heading +
           QStringLiteral("INSERT INTO Searches \r(\"Name\", LinkTable, SQLStr, Description, "
                          "ObjectProperties)\r VALUES\r(") +
           values.join(QStringLiteral(", ")) + QStringLiteral(") \r!\r");
}

void TSearchesQ::Reverse_Engineer_To_SQL()
{
    if (Active() && ConfirmExport())
        AddSQLToEditor(ExportScript());
}

void TSearchesQ::Show_BusinessObjects_View_Script()
{
    // Read from the table rather than from the business object in memory, so the stored script is
    // shown. Names are matched without regard to case, and if several rows match, each gets its
    // own block.
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, Name, ViewScript FROM BusinessObjects WHERE UPPER(Name) = UPPER(:Name) "),
        {{QStringLiteral("Name"), Text(*this, QStringLiteral("LinkTable"))}});
    QString html;
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // The stored texts are shown as text, never read as mark-up.
            QStringList lines = Text(*rows, QStringLiteral("ViewScript")).split(u'\r');
            for (QString &l : lines)
                l = HtmlEscape(l);
            html += QStringLiteral("<b>RecordID: ") + QString::number(Integer(*rows, QStringLiteral("ID"))) +
                    QStringLiteral("</b><br><b>View Script for the Business Object: ") +
                    HtmlEscape(Text(*rows, QStringLiteral("Name"))) +
                    QStringLiteral("</b><p class=\"SQL\">") +
                    lines.join(QStringLiteral("</p><p class=\"SQL\">")) + QStringLiteral("</p>");
        }
    if (DataSeam().SystemTables.DataViewer)
        DataSeam().SystemTables.DataViewer(QStringLiteral("Business Object VIEW Script"), html);
    else
        Tell(html);
}

// Walks the searches in a query of its own, so the dataset stays on its current record. Unlike
// TestSearchesOfTable it asks first and looks up the business object for each row through
// TestSearch.
void TSearchesQ::Test_All_Searches_For_This_LinkTable()
{
    const QString table = Text(*this, QStringLiteral("LinkTable"));
    TvqQuery *q = QList();
    q->CloseUnprepare();
    q->SetSQL(
        QStringLiteral(" SELECT ID, LinkTable, SQLStr \r FROM Searches S \r WHERE \"Current\" = true \r AND "
                       "UPPER(LinkTable) = UPPER(:LinkTable) ORDER BY ID "));
    q->ParamByName(QStringLiteral("LinkTable"))->SetAsString(table);
    try {
        // Opened before the question because the question states the number of records. If the
        // user declines, the query stays open until the next run, which begins with
        // CloseUnprepare.
        q->Open();
    } catch (const std::exception &e) {
        MessageLogSQLError(q->SQL(), ExceptionMessage(e), true, true);
        return;
    }
    if (!Dialogs().SimpleCheck(
            Format(QStringLiteral("TEST ALL SQL FOR THIS \"LinkTable\" This may take some time as "
                                  "it involves actually running SQL for %d records. Do you want to "
                                  "continue?"),
                   {q->RecordCount()})))
        return;
    // Reset only once the user has agreed, so that the total logged below covers this run alone.
    ErrorCount = 0;
    for (q->First(); !q->Eof(); q->Next())
        if (!TestSearch(Text(*q, QStringLiteral("LinkTable")), Text(*q, QStringLiteral("SQLStr")),
                        Integer(*q, QStringLiteral("ID"))))
            ++ErrorCount;
    q->Close();
    MessageLogEntry(QStringLiteral("SectionEnd"),
                    Format(QStringLiteral("Test All Complete, %d errors noted"), {ErrorCount}));
}

// Shows the view script and the condition before the test is run. A missing business object shows
// an empty script here and is logged by TestSearch. A failure adds to ErrorCount, which this
// method does not reset.
void TSearchesQ::Test_SQLStr_WHERE_Script()
{
    const QString table = Text(*this, QStringLiteral("LinkTable"));
    const QString where = Text(*this, QStringLiteral("SQLStr"));
    TvqBusinessObject *bo = BusinessObjectByName(table);
    Tell(Format(QStringLiteral("Testing: \r%s\r%s"), {bo ? bo->ViewScript() : QString(), where}));
    if (!TestSearch(table, where, GetID()))
        ++ErrorCount;
}

void TSearchesQ::Test_ALL_Searches_Whole_DB()
{
    if (DataSeam().SystemTables.TestAllSearches)
        DataSeam().SystemTables.TestAllSearches();
    else
        Tell(QStringLiteral("The framework tester is not available"));
}

// ---------------------------------------------------------------------------------------------
// Images

TImagesQ::TImagesQ(QObject *aOwner, const QString &aTableName) : TvqLinkTableQ(aOwner, aTableName) {}

void TImagesQ::AfterCreate()
{
    // Record reads leave the medium and full pictures out.
    SetFieldsList(
        QStringLiteral(" ID, ThumbImage, Name, Description, ContributedBy,  StatusID, DateTaken, "
                       "DateEdited, Preferred, AuthorID,  DateCreated, Complete, LinkTable, LinkID "));
}

void TImagesQ::OnAfterPost()
{
    // The base class finishes its own work first; the other rows are then changed only if the
    // posted one is marked as preferred. Posting a row that is not preferred leaves the others as
    // they are.
    TvqLinkTableQ::OnAfterPost();
    const TField *preferred = FindField(QStringLiteral("Preferred"));
    if (!preferred || !preferred->AsBoolean())
        return;
    // At most one preferred picture per linked record.
    const QStringList others = FirstColumn(
        QStringLiteral(
            " SELECT ID FROM Images  WHERE LinkID = :LinkID AND UPPER(LinkTable) = UPPER(:LinkTable) "
            " AND Preferred = true AND NOT ID = :ID "),
        {{QStringLiteral("LinkID"), Integer(*this, QStringLiteral("LinkID"))},
         {QStringLiteral("LinkTable"), Text(*this, QStringLiteral("LinkTable"))},
         {QStringLiteral("ID"), GetID()}});
    QStringList ids;
    // Turning each ID into a number and back lets only digits and a sign into the statement text:
    // "4" and "9" give "IN (4,9)".
    for (const QString &id : others)
        ids << QString::number(id.toInt());
    // An empty list would give "IN ()", which is not valid SQL, so the update is left out.
    if (!ids.isEmpty())
        ExecSQLText(
            QStringLiteral(" UPDATE Images SET Preferred = false WHERE ID IN (%1) ").arg(ids.join(u',')));
}

// The ID keeps pictures of the same name apart, and the suffix keeps the sizes of one picture
// apart: "Front/Side" with ID 12 and "-Medium" gives "Front_Side-12-Medium.jpg". A name with
// nothing usable left becomes "Image".
QString TImagesQ::ExportFileName(const QString &aDirectory, const QString &aName, int aID,
                                 const QString &aSuffix)
{
    QString base = SafeFileNamePart(aName);
    if (base.isEmpty())
        base = QStringLiteral("Image");
    return QDir(aDirectory).filePath(base + u'-' + QString::number(aID) + aSuffix + QStringLiteral(".jpg"));
}

void TImagesQ::Export_Image()
{
    const QStringList choices{QStringLiteral("Export Large Image"), QStringLiteral("Export Medium Image"),
                              QStringLiteral("Export Thumbnail Image"),
                              QStringLiteral("Cancel do not export image")};
    const int choice =
        Dialogs().SelectItemFromList(choices, 0, QStringLiteral("Please pick one of the following"));
    // Items 0 to 2 are the sizes and item 3 is the cancel line; a negative result also counts as
    // cancelled.
    if (choice < 0 || choice > 2) {
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    }
    const QString directory =
        Dialogs().GetDirectory(QStringLiteral("Please Select a Destination Directory"), QString());
    if (directory.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    }
    ShowTimedMessage(QStringLiteral("Retrieving Required Data"));
    // The dataset's field list leaves out the medium and full pictures, so the row is read again
    // here with all three.
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, Name, ThumbImage, MediumImage, Image FROM Images WHERE ID = :ID "),
        {{QStringLiteral("ID"), GetID()}});
    if (!rows->Active() || rows->IsEmpty())
        return;
    // These two lists and the choices above share one index: choice 1 takes MediumImage and the
    // suffix "-Medium". A change of order in one must be made in all three.
    static const QStringList columns{QStringLiteral("Image"), QStringLiteral("MediumImage"),
                                     QStringLiteral("ThumbImage")};
    static const QStringList suffixes{QString(), QStringLiteral("-Medium"), QStringLiteral("-Thumb")};
    const int id = Integer(*rows, QStringLiteral("ID"));
    const QString fileName =
        ExportFileName(directory, Text(*rows, QStringLiteral("Name")), id, suffixes[choice]);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(rows->FieldByName(columns[choice])->AsBytes()) < 0) {
        Tell(Format(QStringLiteral("Unable to write \"%s\": %s"), {fileName, file.errorString()}));
        return;
    }
    file.close();
    ShowTimedMessage(Format(QStringLiteral("Completed ... \"%s\"\rExported to: \"%s\""),
                            {QFileInfo(fileName).completeBaseName(), directory}));
}

// Replaces all three stored sizes in one statement, so a row does not end up with sizes from
// different pictures. An image processor set in the seam does the whole job instead, and its
// result is returned unchanged.
bool TImagesQ::UpdateImage(int aID, const QImage &aImage)
{
    if (DataSeam().SystemTables.UpdateImage)
        return DataSeam().SystemTables.UpdateImage(aID, aImage);
    const auto jpeg = [&aImage](int aMaxWidth) {
        // Pictures are scaled down but never up, and the height follows the width. One 1200 pixels
        // wide is stored at 200, 600 and 1200.
        const QImage scaled =
            aImage.width() > aMaxWidth ? aImage.scaledToWidth(aMaxWidth, Qt::SmoothTransformation) : aImage;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, "JPG");
        return bytes;
    };
    return ExecQStatement(
        QStringLiteral(" UPDATE Images SET ThumbImage = :Thumb, MediumImage = :Medium, Image = :Large "
                       "WHERE ID = :ID "),
        {{QStringLiteral("Thumb"), jpeg(200)},
         {QStringLiteral("Medium"), jpeg(600)},
         {QStringLiteral("Large"), jpeg(1800)},
         {QStringLiteral("ID"), aID}});
}

void TImagesQ::Paste_Image_From_Clipboard()
{
    // There is no clipboard object to ask in some set-ups, so that case is treated like a
    // clipboard without a picture: both give a null image and end with the message below.
    const QImage image = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->image() : QImage();
    if (image.isNull()) {
        Tell(QStringLiteral("No image data in the clipboard, cannot continue"));
        return;
    }
    if (!Dialogs().SimpleCheck(
            QStringLiteral("Paste image data in the clipboard into the current image record\r"
                           "ATTENTION, existing image data will be lost!")))
        return;
    // Editing ends before the statement runs, so the row is not being edited in the dataset while
    // its pictures are changed directly in the table.
    StopEditing();
    ShowTimedMessage(QStringLiteral("Inserting image and creating thumb and medium sized versions"));
    const int id = GetID();
    // JPEG has no alpha channel, so the picture is first brought to a format without one.
    UpdateImage(id, image.convertToFormat(QImage::Format_RGB32));
    SetID(id);
}

void TImagesQ::Upload_Image()
{
    // A row still being inserted has not been posted, and the UPDATE finds its row by ID, so there
    // would be nothing to put the picture in.
    if (State() == dsInsert) {
        Tell(QStringLiteral("Please Post Current Record Before Adding New"));
        return;
    }
    if (State() == dsEdit)
        StopEditing();
    Tell(QStringLiteral("Pick File from any folder the Image will be resized and inserted into the database "
                        "\"Images\" table"));
    const QString fileName = Dialogs().GetPictureFileName();
    if (fileName.isEmpty()) {
        ShowTimedMessage(QStringLiteral("No Image Selected"));
        return;
    }
    const QImage image(fileName);
    // A file that cannot be read or decoded gives a null image; stopping here keeps the pictures
    // already stored.
    if (image.isNull()) {
        Tell(Format(QStringLiteral("Unable to read the picture \"%s\""), {fileName}));
        return;
    }
    // The ID is taken before the update and set again after it, because the pictures are written
    // past the dataset and it should stand on the same record afterwards.
    const int id = GetID();
    UpdateImage(id, image);
    SetID(id);
}

void TImagesQ::View_Full_Size_Image()
{
    if (DataSeam().SystemTables.ImageViewer)
        DataSeam().SystemTables.ImageViewer(QStringLiteral("Images"), QStringLiteral("Image"), GetID());
    else
        Tell(QStringLiteral("The image viewer is not available"));
}

// ---------------------------------------------------------------------------------------------
// Resources

TResourcesQ::TResourcesQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

void TResourcesQ::AfterCreate()
{
    SetFieldsList(
        QStringLiteral(" ID, LocationID, ComponentID, LinkTable, TargetTable,  SecurityLevel, Name, "
                       "Description, SQLStr,  DateCreated, AuthorID, \"Current\" "));
}

// Carries a posted resource into the running program: first the reports list, then the resource in
// memory, and the base class last. Without a database connection the middle step is skipped.
void TResourcesQ::OnAfterPost()
{
    const int id = GetID();
    const QString sql = Text(*this, QStringLiteral("SQLStr"));
    if (DataSeam().SystemTables.ReportSQLChanged)
        DataSeam().SystemTables.ReportSQLChanged(id, sql);
    if (DBConnected) {
        TvqResource *res = ResourceByID(id);
        // The resource found is used only if its ID is the posted one; any other result is treated
        // as a row new to the program.
        if (res && res->ID == id) {
            if (res->SQLStr != sql)
                res->SQLStr = sql;
        } else {
            // A row the program does not know yet: its menus, tiles and trees take it now, as
            // "Refresh Database Resources" would.
            BusinessObjectList()->AddPostedResource(id);
            if (DataSeam().SystemTables.ResourcesChanged)
                DataSeam().SystemTables.ResourcesChanged();
        }
    }
    TvqLiveQuery::OnAfterPost();
}

// Lets the user edit SQLStr as the INI text of a static tree. Text containing SELECT in capitals
// is taken as a query and refused, so that a tree does not overwrite it.
void TResourcesQ::Add_or_Edit_Static_Tree_Resource()
{
    const QString sql = Text(*this, QStringLiteral("SQLStr"));
    if ((u' ' + sql).contains(QLatin1String("SELECT"))) {
        Tell(QStringLiteral(
            "This action is designed to allow editing and creation of \"tree-resources\".\rThe "
            "current record contains SQL, and so it is not suitable for this feature"));
        return;
    }
    if (!Dialogs().SimpleCheck(
            QStringLiteral("Edit the current SQLStr as a Resource to use to create a Static Tree?")))
        return;
    std::optional<QString> edited;
    if (DataSeam().SystemTables.StaticTreeEditor)
        edited = DataSeam().SystemTables.StaticTreeEditor(sql);
    else
        edited = Dialogs().GetStringInputOrCancel(sql, QStringLiteral("Static Tree"), true);
    // Only a cancelled edit leaves the optional empty. A text the user has cleared is still passed
    // on and saved as empty.
    if (edited)
        SaveStaticTree(*edited);
}

// Puts the edited text into the SQLStr field and then offers to create the resources it names. The
// dataset is left in edit mode, since this method does not post the change.
void TResourcesQ::SaveStaticTree(const QString &aIniText)
{
    if (Text(*this, QStringLiteral("LinkTable")).trimmed().isEmpty()) {
        Tell(QStringLiteral(
            "\"LinkTable\" or \"LinkField\" are blank. These fields must be populated for this "
            "process to continue."));
        return;
    }
    StartEditing();
    FieldByName(QStringLiteral("SQLStr"))->SetAsString(aIniText);
    TMemIniFile ini;
    ini.SetText(aIniText);
    QStringList added;
    // Each section may name a linked resource in ResourceName. Blank names and names added in this
    // run are skipped; for the rest the user is asked only if no resource of that name exists,
    // compared without regard to case.
    for (const QString &section : ini.ReadSections()) {
        const QString name = ini.ReadString(section, QStringLiteral("ResourceName"), QString()).trimmed();
        if (name.isEmpty() || added.contains(name))
            continue;
        const QStringList found =
            FirstColumn(QStringLiteral(" SELECT ID  FROM Resources  WHERE UPPER(Name) = UPPER(:Name) "),
                        {{QStringLiteral("Name"), name}});
        if (!found.isEmpty() ||
            !Dialogs().SimpleCheck(Format(QStringLiteral("New Tree-Resource contains linked Resource "
                                                         "\"%s\"Add this to the Resources data-table now?"),
                                          {name})))
            continue;
        ExecSQLFmt(QStringLiteral(" INSERT INTO Resources (\"Name\") VALUES ('%s') "), {name});
        added << name;
    }
    if (!added.isEmpty()) {
        QString names;
        for (const QString &n : added)
            names += n + QStringLiteral(", ");
        Tell(Format(QStringLiteral(
                        "%d new resource-records added, add SQL to them when you have finished editing the "
                        "tree.\r"),
                    {int(added.size())}) +
             names);
    }
}

void TResourcesQ::Test_All_Resource_SQLStrs()
{
    if (DataSeam().SystemTables.TestAllResources)
        DataSeam().SystemTables.TestAllResources();
    else
        Tell(QStringLiteral("The framework tester is not available"));
}

// Edits the resource's ObjectProperties in one of two ways, chosen by the component of the
// resource in memory. Script components go to the script editor; other components, and resources
// not found in memory, go to the text editor further down.
void TResourcesQ::View_ObjectProperties_For_This_Resource()
{
    const int id = GetID();
    TvqResource *res = DBConnected ? ResourceByID(id) : nullptr;
    // The component stays empty unless the resource in memory has this ID, so the script branch
    // below can use res without checking it again.
    const QString component = res && res->ID == id ? res->Component : QString();
    if (component == QLatin1String("Pascal Script Action") ||
        component == QLatin1String("Rapid Entry Grid")) {
        std::optional<QString> script;
        if (DataSeam().SystemTables.ScriptEditor)
            script = DataSeam().SystemTables.ScriptEditor(*res);
        else if ((script = Dialogs().GetStringInputOrCancel(res->ObjectProperties, res->Caption(), true)))
            ExecQStatement(QStringLiteral(" UPDATE Resources SET ObjectProperties = :Text WHERE ID = :ID "),
                           {{QStringLiteral("Text"), *script}, {QStringLiteral("ID"), id}});
        if (script)
            res->ObjectProperties = *script;
        return;
    }
    // ObjectProperties is not in the field list set in AfterCreate, so it is read from the table.
    // If no row is found, value(0) gives an empty text.
    const QStringList current =
        FirstColumn(QStringLiteral(" SELECT ObjectProperties FROM Resources WHERE ID = :ID "),
                    {{QStringLiteral("ID"), id}});
    const QString text = current.value(0);
    const QString caption =
        Format(QStringLiteral("ObjectProperties of %s"), {Text(*this, QStringLiteral("Name"))});
    std::optional<QString> edited;
    if (DataSeam().SystemTables.ObjectPropertiesEditor)
        edited = DataSeam().SystemTables.ObjectPropertiesEditor(caption, text);
    else
        edited = Dialogs().GetStringInputOrCancel(text, caption, true);
    // Closing without saving and saving an unchanged text both end here, with no log entry and no
    // update.
    if (!edited || *edited == text)
        return;
    // The old text is logged before the update replaces it, and only if it is longer than 30
    // characters: one of 30 is not kept, one of 31 is.
    if (text.size() > 30)
        DBObject()->SavePriorVersionToChangeLog(text, QStringLiteral("Resources"), id);
    // The resource in memory takes the new text only after the statement has succeeded, so it does
    // not run ahead of the table.
    if (ExecQStatement(QStringLiteral(" UPDATE Resources SET ObjectProperties = :Text WHERE ID = :ID "),
                       {{QStringLiteral("Text"), *edited}, {QStringLiteral("ID"), id}}) &&
        res && res->ID == id)
        res->ObjectProperties = *edited;
    SetID(id);
}

void TResourcesQ::RefreshResourcesClick()
{
    if (Dialogs().SimpleCheck(QStringLiteral(
            "Refresh all Resources in the App, so that Resources menus are all correct?\r\rDo this "
            "if you have updated records in the Resources system-table and want to see these "
            "updates in the App.")))
        BusinessObjectList()->PopulateResources();
    ShowTimedMessage(QStringLiteral("Done"));
}

void TResourcesQ::ReverseEngineerResourceClick()
{
    DBObject()->ReverseEngineerResourceToSQL(Text(*this, QStringLiteral("Name")));
}

// Runs the resource as the program holds it in memory, not the fields of this record. Without a
// connection or a resource of that ID nothing happens.
void TResourcesQ::ExecuteResourceClick()
{
    const int id = GetID();
    if (TvqResource *res = DBConnected ? ResourceByID(id) : nullptr; res && res->ID == id)
        res->Execute();
}

// ---------------------------------------------------------------------------------------------
// EditHistory, settings, addresses

void TEditHistoryQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    // Done after each opening, when the fields exist, so that the recorded history can be looked
    // at but not edited through them.
    for (TField *f : Fields())
        f->SetReadOnly(true);
}

void TConfigurationSettingsQ::AfterCreate()
{
    // The column cache knows only the data database, so the list is given.
    SetFieldsList(
        QStringLiteral("ID, SectionName, ElementName, \"Value\", StaffID, DateCreated, DateEdited"));
}

// The setting can be read only with a database connection; the fallback serves both when there is
// none and as the default for an entry that is not set.
QString TAddressesQ::MapServiceURL()
{
    const QString fallback = QStringLiteral("https://maps.google.com/maps");
    return DBConnected
               ? SysIni()->ReadString(QStringLiteral("Maps"), QStringLiteral("ServiceURL"), fallback, false)
               : fallback;
}

void TAddressesQ::Show_On_Map()
{
    const TField *latitude = FindField(QStringLiteral("Latitude"));
    if (!latitude) {
        Tell(QStringLiteral(
            "Sorry, cannot show this address on the map, \"Addresses\" data-table has not been "
            "linked to framework mapping systems"));
        return;
    }
    // A latitude of exactly 0 counts as not entered, and the user is asked to fill it in.
    if (latitude->AsFloat() == 0.0) {
        Tell(QStringLiteral(
            "No latitude / longitude entered for this address, please update these values to allow "
            "the system to show this address on the map.\r** For UK-based systems, enter a valid "
            "Post-Code. **"));
        return;
    }
    const TField *longitude = FindField(QStringLiteral("Longitude"));
    // Both values are written with seven decimals: 51.5 and -0.12 give
    // "?q=51.5000000,-0.1200000&z=16". The text is put straight after the service address, so a
    // configured address must not already carry a query part. A missing Longitude field counts as
    // 0.
    const QUrl url(MapServiceURL() + Format(QStringLiteral("?q=%2.7f,%2.7f&z=16"),
                                            {latitude->AsFloat(), longitude ? longitude->AsFloat() : 0.0}));
    if (DataSeam().SystemTables.OpenUrl)
        DataSeam().SystemTables.OpenUrl(url);
    else
        QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------------------------------------
// Types and Status

void TTypesQ::AfterCreate()
{
    TvqLinkTableQ::AfterCreate();
    Constraints()->AddSoftUniqueCheck(QStringLiteral("Name"));
}

// With aWithID the row keeps its number in the target database, for data that refers to it;
// without it the target gives a new one. The line breaks in Name and LinkTable are removed for the
// heading only, while the values keep them.
QString TTypesQ::ExportScript(bool aWithID)
{
    const QString heading = Format(QStringLiteral("-- BREVAN AUTOMATED SQL FOR %s %s Type --\r"),
                                   {CommentText(Text(*this, QStringLiteral("Name"))),
                                    CommentText(Upper(Text(*this, QStringLiteral("LinkTable"))))});
    // The order is that of the column lists below, which both continue with Name, LinkTable,
    // LinkField, Description and Color; the ID is put in front. A missing or null colour is
    // written as 0.
    const QString values = QuotedSQLString(Text(*this, QStringLiteral("Name"))) + QStringLiteral(", ") +
                           QuotedSQLString(Text(*this, QStringLiteral("LinkTable"))) + QStringLiteral(", ") +
                           QuotedSQLString(Text(*this, QStringLiteral("LinkField"))) + QStringLiteral(", ") +
                           QuotedSQLString(Text(*this, QStringLiteral("Description"))) +
                           QStringLiteral(", ") + QString::number(Integer(*this, QStringLiteral("Color")));
    if (aWithID)
        return heading +
               QStringLiteral("INSERT INTO Types \r(ID, \"Name\", LinkTable, LinkField, Description, "
                              "Color)\r VALUES\r(") +
               QString::number(GetID()) + QStringLiteral(", ") + values + QStringLiteral(") \r!\r");
    return heading +
           QStringLiteral(
               "INSERT INTO Types \r(\"Name\", LinkTable, LinkField, Description, Color)\r VALUES\r(") +
           values + QStringLiteral(") \r!\r");
}

void TTypesQ::Reverse_Engineer_To_SQL()
{
    if (!Active() || !ConfirmExport())
        return;
    // The question about the ID comes after the export is confirmed. Answering "no" does not
    // cancel; it only leaves the ID out.
    Export(QString(), ExportScript(Dialogs().SimpleCheck(IncludeIDQuestion)));
}

QString TStatusQ::ExportScript(bool aWithID)
{
    const QString heading = Format(QStringLiteral("-- BREVAN AUTOMATED SQL FOR %s %s Status --\r"),
                                   {CommentText(Text(*this, QStringLiteral("Name"))),
                                    CommentText(Upper(Text(*this, QStringLiteral("LinkTable"))))});
    const QString values = QuotedSQLString(Text(*this, QStringLiteral("Name"))) + QStringLiteral(", ") +
                           QuotedSQLString(Text(*this, QStringLiteral("LinkTable"))) + QStringLiteral(", ") +
                           QuotedSQLString(Text(*this, QStringLiteral("Description"))) +
                           QStringLiteral(", ") + QString::number(Integer(*this, QStringLiteral("Color")));
    // Kept apart from the other values because LogicalOrder stands between the ID and the name.
    // With ID 7 and order 3 the list begins "7, 3, "; without the ID it begins "3, ".
    const QString order = QString::number(Integer(*this, QStringLiteral("LogicalOrder")));
    if (aWithID)
        return heading +
               QStringLiteral("INSERT INTO Status \r(ID, LogicalOrder, \"Name\", LinkTable, Description, "
                              "Color)\r VALUES\r(") +
               QString::number(GetID()) + QStringLiteral(", ") + order + QStringLiteral(", ") + values +
               QStringLiteral(") \r!\r");
    return heading +
           QStringLiteral("INSERT INTO Status \r(LogicalOrder, \"Name\", LinkTable, Description, Color)\r "
                          "VALUES\r(") +
           order + QStringLiteral(", ") + values + QStringLiteral(") \r!\r");
}

// Works on the current record only, and does nothing if the dataset is closed or the user
// declines. The finished script goes to the SQL editor and is not run.
void TStatusQ::Reverse_Engineer_To_SQL()
{
    if (!Active() || !ConfirmExport())
        return;
    Export(QString(), ExportScript(Dialogs().SimpleCheck(IncludeIDQuestion)));
}
