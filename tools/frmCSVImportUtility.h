// The CSV import utility: CSV files kept in the database's stores, looked at and edited in a grid,
// imported into a table or exported from one. The grid reads every character and line end and
// saves what it shows; importing and exporting go through the database object.
#pragma once

#include "data/uFileStores.h"
#include "platform/rtl/Csv.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QAction;

// The records of a CSV file as a table: as many columns as the longest record, a short record's
// missing cells empty (and written back only when they were given a value). A record is read from
// the file's text only when it is looked at; an edited one is kept as cells. The rows grow as the
// file's later pieces are fed.
class TCSVFileModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit TCSVFileModel(QObject *aParent = nullptr);
    void SetFile(TCsvIndexer aFile);
    // The next piece of the file (aLast: its end); a refused file empties the grid and says why.
    TCsvProblem Feed(QByteArrayView aBytes, bool aLast);
    QList<TCsvCell> Record(int aRow) const;
    QString Cell(int aColumn, int aRow) const;
    void SetCell(int aColumn, int aRow, const QString &aText);

    int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &aIndex) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation,
                        int aRole = Qt::DisplayRole) const override;

  private:
    const QList<TCsvCell> &Cells(int aRow) const;

    TCsvIndexer FFile;
    int FShown = 0, FColumns = 1; // the records and columns the view has been told of
    QHash<int, QList<TCsvCell>> FEdited;
    // The record read last: a view asks for each of its cells in turn.
    mutable int FReadRow = -1;
    mutable QList<TCsvCell> FReadCells;
};

class TfrmCSVImportUtility : public QWidget
{
    Q_OBJECT
  public:
    explicit TfrmCSVImportUtility(QWidget *aParent = nullptr);

    // The file of the store into the grid; false (after saying why) when it is not a file of the store
    // or cannot be read.
    bool LoadCSVFileToStringGrid(const QString &aStore, const QString &aFileName);
    // Column widths: 8 pixels per character of the longest cell, from 6 to 50 characters.
    static int AutoSizeWidth(const QStringList &aCells);

    QStringList TablesList();
    void StoreListClick();
    void FileListClick();
    void AddStoreClick();
    void PickTableClick();
    void AddAllFieldsClick();
    void ShowTableClick();
    void OpenCSVFileClick();
    void ExportNowClick();
    void ImportNowClick();
    void FindReplaceClick();
    // True when saved (or nothing to save).
    bool SaveCSVFileClick();
    void SetCSVFileChanged(bool aChanged);
    bool CSVFileChanged() const { return FCSVFileChanged; }
    void Log(const QString &aText);
    QString SelectedStore() const;

    QTabWidget *PageControl = nullptr;
    QWidget *tsImport = nullptr, *tsCSVFile = nullptr;
    QListWidget *StoreList = nullptr, *FileList = nullptr;
    QLineEdit *edtSource = nullptr, *edtTarget = nullptr;
    QPlainTextEdit *edtFields = nullptr, *memoActivityLog = nullptr;
    QComboBox *cbDateFormat = nullptr;
    QPushButton *btnAddStore = nullptr, *btnPickTable = nullptr, *btnShowTable = nullptr,
                *btnAddAllFields = nullptr, *btnOpenCSVFile = nullptr, *btnExportNow = nullptr,
                *btnImportNow = nullptr;
    QAction *actFindReplace = nullptr, *actSaveCSVFile = nullptr;
    QTableView *sgCSVFile = nullptr;
    TCSVFileModel *CSVFile = nullptr;
    QString StorePath;
    // The store and file the grid shows.
    QString GridStore, GridFile;

    // The rest of the file the grid is reading, read now (before it is searched, sized or saved).
    void FinishLoading();

  private:
    // The grid's next piece of its file; false when the reading has ended (whole, or refused).
    bool LoadNextPiece();
    void LoadLater(int aLoading);
    void RefusedFile(const QString &aFileName, const TCsvProblem &aProblem);
    void FillStoreList();
    void UpdateButtons();
    // The typed source, a file of the selected store; '' after saying why not.
    QString CheckedSource();
    bool CheckTransfer();

    bool FCSVFileChanged = false;
    QStringList FTablesList;
    bool FTablesListRead = false;
    QPointer<QWidget> RawDataGrid;
    // The file whose later pieces the grid reads while it is looked at.
    TvqFileStores::TPieces FLoading;
    int FNextPiece = 0, FLoadings = 0;
    qint64 FLoaded = 0;
    bool FLoadingActive = false;
};

// The utility as a page of the application window.
QWidget *MakeCSVImportUtility(QWidget *aParent);
