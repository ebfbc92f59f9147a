// The datasets of the framework's other system tables, found by class name like every "T<Table>Q"
// class, each with the record actions the developer and the administrator use on its rows:
// testing saved searches, exporting rows as SQL, handling pictures, editing resource definitions,
// building help indexes.
#pragma once

#include "data/uLiveQuery.h"

#include <QString>
#include <QStringList>
#include <memory>

class TvqQuery;

// The search test of one Searches row over its table's view script; every entry links to the row.
// Answers false when the search failed to run (a missing business object or view script is told,
// not counted).
bool TestSearch(const QString &aLinkTable, const QString &aSQLStr, int aID);
// Each current search of a table over a view script, then a summary entry; the errors counted.
int TestSearchesOfTable(const QString &aTableName, const QString &aViewScript);

class TSearchesQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TSearchesQ(QObject *aOwner, const QString &aTableName);

    void OnAfterInsert() override;
    void OnAfterPost() override;

    // The INSERT of the current row, with its heading.
    QString ExportScript();

    int ErrorCount = 0;
    // New rows take this link table when it is set.
    QString LinkTable;

    Q_INVOKABLE void Refresh_Searches();
    Q_INVOKABLE void Reverse_Engineer_To_SQL();
    Q_INVOKABLE void Show_BusinessObjects_View_Script();
    Q_INVOKABLE void Test_All_Searches_For_This_LinkTable();
    Q_INVOKABLE void Test_SQLStr_WHERE_Script();
    Q_INVOKABLE void Test_ALL_Searches_Whole_DB();

  private:
    TvqQuery *QList();
    TvqQuery *FQList = nullptr;
};

class TImagesQ : public TvqLinkTableQ
{
    Q_OBJECT
  public:
    TImagesQ(QObject *aOwner, const QString &aTableName);

    void AfterCreate() override;
    void OnAfterPost() override;

    // The file name of an exported picture: the picture's name and ID made safe for a file name,
    // with the size's suffix, always inside aDirectory.
    static QString ExportFileName(const QString &aDirectory, const QString &aName, int aID,
                                  const QString &aSuffix);

    Q_INVOKABLE void Export_Image();
    Q_INVOKABLE void Paste_Image_From_Clipboard();
    Q_INVOKABLE void Upload_Image();
    Q_INVOKABLE void View_Full_Size_Image();

  private:
    bool UpdateImage(int aID, const QImage &aImage);
};

class TResourcesQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TResourcesQ(QObject *aOwner, const QString &aTableName);

    void AfterCreate() override;
    void OnAfterPost() override;

    // The static-tree editor's save: the INI text into SQLStr, missing resources offered.
    void SaveStaticTree(const QString &aIniText);

    Q_INVOKABLE void Add_or_Edit_Static_Tree_Resource();
    Q_INVOKABLE void Test_All_Resource_SQLStrs();
    Q_INVOKABLE void View_ObjectProperties_For_This_Resource();

    // Menu handlers of the Resources edit form.
    void RefreshResourcesClick();
    void ReverseEngineerResourceClick();
    void ExecuteResourceClick();
    void DesignReportClick() {}
};

class TEditHistoryQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
    void OnAfterOpen() override;
};

class TConfigurationSettingsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
    void AfterCreate() override;
};

class TAddressesQ : public TvqLinkTableQ
{
    Q_OBJECT
  public:
    using TvqLinkTableQ::TvqLinkTableQ;

    // The web map service the addresses open in (its query "?q=<lat>,<long>&z=16" is added).
    static QString MapServiceURL();

    Q_INVOKABLE void Show_On_Map();
};

class TTypesQ : public TvqLinkTableQ
{
    Q_OBJECT
  public:
    using TvqLinkTableQ::TvqLinkTableQ;

    void AfterCreate() override;
    QString ExportScript(bool aWithID);

    Q_INVOKABLE void Reverse_Engineer_To_SQL();
};

class TStatusQ : public TvqLinkTableQ
{
    Q_OBJECT
  public:
    using TvqLinkTableQ::TvqLinkTableQ;

    QString ExportScript(bool aWithID);

    Q_INVOKABLE void Reverse_Engineer_To_SQL();
};

// One item of the full help index.
struct THelpIndexItem
{
    int ID = 0;
    int Order = 0;
    QString Title;
    // The orders of grandparent, parent and item as two digits each, missing levels left out.
    QString Position;
    int Indent() const { return int(Position.size()) - 2; }
};

class THelpItemsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    THelpItemsQ(QObject *aOwner, const QString &aTableName);
    ~THelpItemsQ() override;

    void OnAfterOpen() override;

    // The position text of an item from the orders of its levels (absent levels as null).
    static QString HelpPosition(const QVariant &aGrandParentOrder, const QVariant &aParentOrder, int aOrder);
    // The listed items of the full index, in index order.
    static QList<THelpIndexItem> HelpIndexItems();
    static QString HelpIndexContent(const QList<THelpIndexItem> &aItems);

    QStringList ClassesWithoutHelpList;

    Q_INVOKABLE void Add_Child_Item();
    Q_INVOKABLE void Generate_Content_Listing_Child_Items();
    Q_INVOKABLE void Generate_Full_Help_Index();
    Q_INVOKABLE void ReOrder_Child_Items();
    Q_INVOKABLE void Show_List_of_Code_Classes_Without_Help();

  private:
    bool FClassesReviewed = false;
};
