// The query builder: tables from the catalog, a check list of the chosen table's columns with "*"
// first, joins from the foreign keys between the chosen tables, and the SELECT it builds shown and
// editable. The database object's "Create SQL Script" opens it through the data layer's seam.
#pragma once

#include "data/uQueryBuilder.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QLabel;

class TvqQueryBuilderForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqQueryBuilderForm(TfqbEDBEngine &aEngine, QWidget *aOwner = nullptr);

    // Modal; the SQL text, none when cancelled.
    std::optional<QString> Execute();

    // Adds a table of the catalog to the query ("*" checked) and shows its columns.
    void AddTable(const QString &aTableName);
    void RemoveTable(int aIndex);
    // Shows the columns of a chosen table for checking.
    void ShowColumns(int aIndex);
    // Checks or clears a column of the table whose columns are shown.
    void SetColumnChecked(const QString &aColumn, bool aChecked);
    // Runs the text shown and tells how many rows it gives, or the server's message.
    void TestSQL();
    QString SQL() const;

    QListWidget *TablesList = nullptr;
    QListWidget *ChosenList = nullptr;
    QListWidget *ColumnsList = nullptr;
    QPlainTextEdit *SQLEdit = nullptr;
    QLabel *lbResult = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnTest = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  private:
    void ColumnChanged(QListWidgetItem *aItem);
    void Rebuild();

    TfqbEDBEngine &FEngine;
    QList<TfqbTableChoice> FTables;
    QList<QList<TfqbField>> FFields;
    QList<TfqbForeignKey> FKeys;
    int FShown = -1;
    bool FFilling = false;
};

// The builder over the data database, for the data layer's seam.
std::optional<QString> ShowQueryBuilder(const QString &aDatabaseName);

// Fills the system-table datasets' and the database object's seams with the windows of this
// layer: the query builder and the orderable list.
void InstallSystemTableWindows();
