// The three logs the database object keeps for the whole program: the per-user activity counts in
// SystemDB.ApplicationActivities, the edit history of records in EditHistory, and the numbered,
// timed statement log held in memory and saved as an HTML page. Also the store of resources used.
#pragma once

#include <QString>
#include <functional>

class TvqStringStore;

// The kind of use counted in the activity log; the ordinal is stored.
enum TAppActivitiesType {
    aatUnknown,
    aatActions,
    aatAnalysis,
    aatInsertRecord,
    aatRecords,
    aatReports,
    aatSearches,
    aatUser
};

// The record of a table's business object that a resource runs for when it was given none: the
// open record when its window shows, else one the user picks.
struct TvqTargetRecord
{
    bool ObjectsLoaded = false; // no business objects yet: the SQL stays as it is
    bool Found = false;         // a business object of that table exists
    bool Cancelled = false;     // the user cancelled the pick
    int ID = -1;
};

// What the data core asks of the business objects of a table. The units asking sit below the
// business-object unit, whose header they cannot include, and tests stand in for business objects
// here; StartData() fills it with the registry's answers. Unset members answer "no such business
// object".
struct TvqBusinessObjectSeam
{
    // Whether a business object of that table is loaded.
    std::function<bool(const QString &aTableName)> Exists;
    // The loaded business object's image index, or none.
    std::function<bool(const QString &aTableName, int &aImageIndex)> ImageIndex;
    std::function<bool(const QString &aTableName)> IsExtension;
    // The ID of the record open in that table's business object; 0 or less when none.
    std::function<int(const QString &aTableName)> CurrentID;
    std::function<QString(const QString &aTableName, int aID)> FullNameFromID;
    // Adds an entry to the business object's recent list and marks the list changed.
    std::function<void(const QString &aTableName, const QString &aCaption, int aID)> AddToRecentList;
    // Posts every business object that holds unsaved changes.
    std::function<void()> CheckPostEverything;
    std::function<TvqTargetRecord(const QString &aTableName)> TargetRecord;
};
TvqBusinessObjectSeam &BusinessObjectSeam();
// Whether a business object of the table is loaded.
bool BusinessObjectExists(const QString &aTableName);

// The logged-on user as the database object holds it.
int CurrentAuthorID();
int CurrentSecurityLevel();

// The logging operations of the database object.
class TvqDBLog
{
  public:
    static void LogActivity(TAppActivitiesType aActivityType, const QString &aName, const QString &aTableName,
                            int aRecordID, int aActivityCount);
    static void ClearActivityLog(const QString &aLinkTable, int aID);
    // Grows by one with every change this program made to the activity log, so a viewer of it
    // knows when to read it again without asking the database.
    static quint64 ActivityLogChanges();
    static void LogEditHistory(const QString &aLinkTable, const QString &aChangeType, int aStatusID,
                               int aLinkID);
    // For a row just inserted by a statement: the table's highest ID.
    static void LogEditHistoryMaxID(const QString &aLinkTable, const QString &aChangeType, int aStatusID);
    // A change type as EditHistory stores it: at most 38 characters, the first 37 and the last.
    static QString CutChangeType(const QString &aChangeType);

    static void StartStatementLogging();
    static void SaveToStatementLog(const QString &aStr);
    static void SaveStatementLogToFile();
    static void StopStatementLogging();
    static void SaveStringStoreContents();
    // The resources used; starts empty (sorted).
    static TvqStringStore &StringStore();
    // The highest ID of the table; 0 when it is empty or cannot be read.
    static int MaxID(const QString &aTableName);
};

// "name" or "database"."name" for a table name that may be qualified.
QString QuotedTableIdentifier(const QString &aTableName);
