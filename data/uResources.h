// Resources: the rows of the Resources table that the user can run (grids, reports, charts,
// cubes, boards, viewers, work surfaces, files and scripts), the one query over every row the
// user may see with its cache of resource objects, and running a resource by its component kind.
// The views themselves belong to later layers; each fills the entry of its kind in the data
// layer's seam (DataSeam().ResourceViews).
#pragma once

#include "data/uQuery.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TDataSet;
class TvqResource;

enum TvqActionType {
    atNone,
    atAction,
    atSearch,
    atChildGrid,
    atNewChild,
    atNew,
    atLinkTableGrid,
    atNewLinkTableItem,
    atLink,
    atDashboard,
    atReport,
    atWorkSurface
};

enum TvqActionTarget { atUnknown, atProgramResource, atEntity, atRecord, atScheduler, atSystem, atTreeview };

// The action target a location name gives.
TvqActionTarget ActionTargetOfLocation(const QString &aLocation);

// A resource's SQL with its placeholders filled. Values the user typed are parameters of the
// text (":ResourceValue0", ...), never part of it.
struct TvqResourceSQL
{
    QString SQLStr;
    TEngineParams Params;
    // The user cancelled a prompt or a pick, or typed a value the statement cannot take.
    bool Cancelled = false;
    // The text with its parameters as literals, for views that take a finished text.
    QString Text() const;
};

// What a view is given when its resource runs.
struct TvqResourceRun
{
    QWidget *Parent = nullptr; // embed the view here; none: a window of its own
    TvqResourceSQL SQL;        // for the kinds that run the resource's SQL
    QString FileName;          // "Save PDF", "Save Excel": the file to write
    QString Result;            // "Save PDF", "Save Excel": the file written, or the failure text
};

// Shows the resource and returns the control it shows (or none).
using TvqResourceView = std::function<QWidget *(TvqResource &aResource, TvqResourceRun &aRun)>;

// What a script action works on: the target business object's edit form (its named children
// become script objects) and dataset (the business objects fill it).
struct TvqScriptTarget
{
    QObject *Form = nullptr;
    TDataSet *DataSet = nullptr;
};

class TvqResource : public QObject
{
    Q_OBJECT
  public:
    explicit TvqResource(QObject *aOwner = nullptr);
    ~TvqResource() override;

    // Runs the resource: embedded in the parent, or in a window of its own without one.
    QWidget *Execute(QWidget *aParent = nullptr);
    QWidget *ShowGrid(QWidget *aParent = nullptr);
    int ImageIndex() const;
    TvqResourceSQL SQLStrWithIDOrDates();
    int VariableID() const { return FVariableID; }
    void SetVariableID(int aVariableID);
    void UpdateObjectProperties(const QString &aObjectProperties);
    void UpdateSQLStr(const QString &aSQLStr);
    QString ReverseEngineerSQL() const;
    QString Details() const;
    void Clear();
    // Compiles the script without running it and shows the result; returns it as well.
    QString TestScriptClick(QObject *Sender = nullptr);

    // Fills the resource from the current row of the resources query.
    void FillFromRow(const TDataSet &aRow);
    // "ID, name", the caption of the resource's own windows.
    QString Caption() const;
    // A window of the resource's own (no parent widget): freed with the resource.
    void Own(QWidget *aWindow);

    // The views this resource opened, created on first use and reused afterwards.
    QPointer<QWidget> ChartPanel, CubePanel, Dataviewer, DataviewerForm, GridForm, CubeForm, ChartForm,
        KanbanForm, WorkSurfaceForm, KanbanLayout, RapidEntryGridForm;

    TvqActionTarget ActionTarget = atUnknown;
    int ID = -1;
    QString ResName;
    QString LinkTable;
    QString TargetTable;
    int AuthorID = 0;
    QString Component;
    int SecurityLevel = 0;
    QString Description;
    bool Populated = false;
    int ComponentID = -1;
    QString Location;
    // Set by a caller before running (dashboards, date pickers): the "%s" values.
    QString MaxDate;
    QString MinDate;
    QString ObjectProperties;
    QString SQLStr;

  private:
    QWidget *RunView(const QString &aKind, QWidget *aParent, bool aWithSQL);
    QWidget *Unknown(QWidget *aParent);
    void SaveCSV();
    void SaveReport(bool aExcel);
    void RunScript();
    TvqScriptTarget RegisterScriptTarget();

    int FVariableID = -1;
    QList<QPointer<QWidget>> FWindows;
};

class TvqResourcesQ : public TvqQuery
{
    Q_OBJECT
  public:
    // Opens on every resource the user may see; raises without a connected database.
    explicit TvqResourcesQ(QObject *aOwner = nullptr);
    ~TvqResourcesQ() override;

    TvqResource *ResByID(int aID);
    // The first row of the name (exact), or the cleared shared resource.
    TvqResource *ResByName(const QString &aName);
    bool ResExists(const QString &aName);
    // Empties the cache; the resources stay owned by the query.
    void ClearList();
    // The level the rows were read for.
    int OpenedForLevel() const { return FLevel; }
    // Reads the rows again for the user's present level.
    void Reopen();

    QHash<QString, TvqResource *> ResourceList; // by the decimal text of the ID
    TvqResource *Resource = nullptr;            // mirrors the current row

  protected:
    void DoAfterScroll() override;

  private:
    bool FCopyRows = true;
    int FLevel = 0;
};

// The process-wide resources query, created on first use (freed at disconnection).
TvqResourcesQ *ResourcesQ();
TvqResource *ResourceByID(int aID);
TvqResource *ResourceByName(const QString &aName);
// The SQL text of the resource of that name the user may see; '' when there is none, or when not
// connected.
QString ResourceSQLByName(const QString &aResourceName);
