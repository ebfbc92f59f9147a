// The toolbar button that edits the SQL text held in a field of a dataset: build it with the
// query builder, undo, test it, and look at its rows. It runs queries, so it stands here above the
// data layer rather than beside the foundation's toolbar.
#pragma once

#include "foundation/uToolbars.h"

#include <QPointer>
#include <QString>
#include <functional>

class TDataSet;
class TvqSensitiveQuery;

// A text picked from the comments linked to a table; '' when none was picked (the toolbar's
// service, filled by StartControls()).
QString PickCommentsLinkedToTable(const QString &aTableName);

class TSQLToolButton : public TvqDropToolbutton
{
    Q_OBJECT
  public:
    TSQLToolButton(TDataSet *aDataset, TvqToolbar *aToolbar, const QString &aFieldName);

    // Enables the commands by the field's text (before the menu opens).
    void UpdateItems();
    void CreateSQLScriptClick();
    void UndoClick();
    void TestSQLClick();
    void ShowDataInGridClick();
    // The statement the grid runs: the field's text as written.
    QString GridStatement() const;

    QPointer<TDataSet> Dataset;
    TvqSensitiveQuery *LocalQ = nullptr;
    QPointer<QWidget> RawDataGrid;
    QAction *miCreateSQL = nullptr;
    QAction *miUndo = nullptr;
    QAction *miTestSQL = nullptr;
    QAction *miShowDataInGrid = nullptr;
    QString NewSQL;
    QString SQLField;
    QString OldSQL;

  private:
    QString FieldText() const;
    void WriteField(const QString &aText);
};
