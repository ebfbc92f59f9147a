// The dataset of the system table BusinessObjects and the developer's tools for one business
// object: default display, list, view and diary scripts generated from the schema, default saved
// searches and aggregate views as scripts, showing and testing every script of the object, its
// reverse-engineered SQL, its Status and Types editors and its edit form.
#pragma once

#include "data/uLiveQuery.h"

#include <QString>
#include <QStringList>
#include <functional>

class TBusinessObjectsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TSyncModelEvent = std::function<void(TDataSet &aDataSet)>;

    TBusinessObjectsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void OnBeforeEdit() override;
    void OnBeforePost() override;
    void OnAfterPost() override;

    // The INSERT script of the table's default saved searches ("!" ends each statement).
    QString DefaultSearchesScript(const QString &aName);
    // CREATE VIEW statements of the row's table's aggregate views.
    QString DefaultViewsScript();
    // The default scripts of the row's table.
    QString DefaultDisplayScript();
    QString DefaultListScript();
    QString DefaultViewScript();
    QString DefaultDiaryScript();
    // The table alias of the generators: the first character of the row's name at first use, kept.
    QString FirstLetter();
    // The row's table name.
    QString RowName() const;

    TSyncModelEvent OnEditSyncModel;
    TSyncModelEvent OnPostSyncModel;
    bool ViewScriptChanged = false;

    Q_INVOKABLE void Add_Status_Records();
    Q_INVOKABLE void Add_Types_Records();
    Q_INVOKABLE void Generate_Default_Scripts();
    Q_INVOKABLE void Generate_Default_Searches();
    Q_INVOKABLE void Generate_Default_Database_Views();
    Q_INVOKABLE void Generate_Default_Diary_Script();
    Q_INVOKABLE void List_Business_Object_Contents();
    Q_INVOKABLE void Reverse_Engineer_Business_Object_To_SQL();
    Q_INVOKABLE void Show_Edit_Form();
    Q_INVOKABLE void Show_All_SQL_Scripts();
    Q_INVOKABLE void Test_All_SQL_Scripts();

  private:
    // " FullName ", " "Title" ", " "Name" " or the ID as text; qualified by aAlias when given.
    QString NameColumn(const QString &aTable, const QString &aAlias = QString());
    QString ListBase(const QString &aTable);
    QStringList Columns(const QString &aTable);
    // Sets a script column: when empty, or when the user agrees to overwrite it.
    void SetScript(const QString &aFieldName, const QString &aScript, const QString &aOverwriteQuestion);
    void EnsureEditing();

    QString FFirstLetter;
};
