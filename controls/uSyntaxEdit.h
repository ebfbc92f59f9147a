// The two SQL editors of the framework's windows: the unbound editor with a query of its own (free
// SQL, the script browser, the tools) and the data-aware editor bound to one field of a dataset. Both
// test a text, show the server's plan for it, show its rows in a grid window and take SQL from the
// query builder.
#pragma once

#include "controls/uBaseSyntaxEdit.h"
#include "data/uQuery.h"

#include <QPointer>
#include <QSplitter>
#include <functional>
#include <memory>

class TDataSource;
class TField;
class TFieldDataLink;
class TvqDBSyntaxEdit;
class TvqHelpContext;

// ---------------------------------------------------------------------------------------------
// Windows of higher layers, reached through seams; unset members use the small windows below.

// The raw-data grid window: shows the rows of an SQL text run on a query.
class TvqRawDataGridWindow : public QWidget
{
    Q_OBJECT
  public:
    TvqRawDataGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery);
    // Runs the text on the query and shows its rows.
    virtual void SetSQLStr(const QString &aSQLStr);
    TvqQuery *Query() const { return FQuery; }
    // Called when the window closes (the editor releases its query then).
    std::function<void()> OnClose;

  protected:
    void closeEvent(QCloseEvent *aEvent) override;
    virtual void ShowRows();

  private:
    QPointer<TvqQuery> FQuery;
    class QTableWidget *FTable = nullptr;
};

// ---------------------------------------------------------------------------------------------

class TvqSyntaxEdit : public TvqBaseSyntaxEdit
{
    Q_OBJECT
  public:
    TvqSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType);
    ~TvqSyntaxEdit() override;

    void AddExecuteAndSave() override;
    void SetDatabaseName(const QString &aValue) override;
    void SetSessionName(const QString &aValue) override;

    void ShowDataGridClick();
    void CloseQueryAndGrid();
    void TestSQLClick();
    void ShowPlanClick();
    void ShowSQLModeller();
    // The highlighter's table and function names of the editor's database.
    void LoadWordLists();
    TvqHelpContext *GetHelpContext();

    TvqQuery *LocalQ = nullptr;
    bool ShowGridInParent = false;
    QString OldSQL;
    TvqRawDataGridWindow *DataGridForm() const { return FDataGridForm; }
    QSplitter *Splitter() const { return FSplitter; }

  private:
    QPointer<TvqRawDataGridWindow> FDataGridForm;
    QPointer<QSplitter> FSplitter;
    TvqHelpContext *FHelpContext = nullptr;
};

class TvqDBSyntaxEdit : public TvqBaseSyntaxEdit
{
    Q_OBJECT
  public:
    TvqDBSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType);
    ~TvqDBSyntaxEdit() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *aSource);
    QString DataField() const;
    void SetDataField(const QString &aField);
    // The bound field, or none.
    TField *Field() const;

    QString TextAsHTML() const;
    void ShowDataInGridClick();
    void PrintCodeClick();
    void EditorDblClick();
    void ShowSQLModeller();
    void LoadWordLists();
    TvqHelpContext *GetHelpContext();

    TvqQuery *LocalQ = nullptr;
    QString OldSQL;
    TvqRawDataGridWindow *DataGrid() const { return FDataGrid; }
    QWidget *ScriptMemoEditor() const { return FScriptMemoEditor; }

  protected:
    void focusOutEvent(QFocusEvent *aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *aEvent) override;

  private:
    void LoadFromField();
    void TextEdited();

    std::unique_ptr<TFieldDataLink> FLink;
    bool FLoading = false;
    QPointer<TvqRawDataGridWindow> FDataGrid;
    QPointer<QWidget> FScriptMemoEditor;
    TvqHelpContext *FHelpContext = nullptr;
};
