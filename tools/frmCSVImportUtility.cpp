/*
 * Moves CSV files between the file stores of a database and its tables, and lets the user look at
 * and edit such a file in a grid. The window picks a store, a file, a table and a field list, and
 * hands import and export to the database object. A file opened for editing is read in pieces: the
 * first is shown at once and the others are fed to the table model from a timer, or all together
 * when a step needs the whole file. The model keeps the indexed file as read and lays edited
 * records over it. Import reads the stored file and not the grid, so edits must be saved before
 * they count.
 */
#include "tools/frmCSVImportUtility.h"

#include "controls/uControlsHooks.h"
#include "controls/uPickLists.h"
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QChar CR = u'\r';

TvqGlobalDialogs *Dialogs()
{
    return GlobalDialogs();
}

void Tell(const QString &aText)
{
    ShowMessageOrTrace(aText);
}

// Without a dialogs object the answer is no, so each step that asks first is then left undone.
bool Ask(const QString &aQuestion, bool aNoFirst = false)
{
    TvqGlobalDialogs *d = Dialogs();
    return d && d->SimpleCheck(aQuestion, aNoFirst);
}

// Opens the database if need be. The result is null both without a database object and when it did
// not connect, so callers test it before use.
TEngineConnection *Connection()
{
    TvqDBObject *db = DBObject();
    if (!db)
        return nullptr;
    db->AutoOpen();
    return db->Connected() ? db->Connection() : nullptr;
}

// The names of a field list as typed, read as SQL names: quoted names may hold commas.
QStringList TypedFieldNames(const QString &aFields)
{
    QStringList names;
    for (const TSqlToken &t : SqlTokens(aFields)) {
        const QString text = aFields.mid(t.Start, t.Length);
        // The outer quotes are cut off and doubled quotes inside become one: the six characters
        // "a""b" give a"b. Commas and other tokens are passed over, so they only separate names.
        if (t.Kind == TSqlTokenKind::QuotedName)
            names << text.mid(1, text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        else if (t.Kind == TSqlTokenKind::Word)
            names << text;
    }
    return names;
}

// Removes the quoted name together with the comma and space after it, so "ID", "Name" becomes
// "Name". "ParentID" stays, because the quote must stand right before ID. An ID at the end of the
// list has no comma after it and stays too; ImportNowClick checks the list again.
QString FieldsWithoutID(const QString &aFields)
{
    QString fields = aFields;
    fields.remove(QStringLiteral("\"ID\", "));
    return fields;
}

const QString IncompleteMessage = QStringLiteral("\"Source\", \"Target\" or \"Fields\" sections are "
                                                 "incomplete, cannot continue.\n\rPlease ensure \"Source\" "
                                                 "contains a valid filename, \"Target\" a valid tablename "
                                                 "and \"Fields\"\n\rcontains a list of the field-names "
                                                 "to import, with commas between the field-names");
const QString NoTableMessage = QStringLiteral("\"Target\" table does not exist on the database, cannot "
                                              "continue.\n\rPlease ensure \"Source\" contains a "
                                              "valid filename, \"Target\" a valid tablename and "
                                              "\"Fields\"\n\rcontains a list of the field-names to import, "
                                              "with commas between the field-names");

} // namespace

// ---------------------------------------------------------------------------------------------
// TCSVFileModel

TCSVFileModel::TCSVFileModel(QObject *aParent) : QAbstractTableModel(aParent) {}

// Takes over a file that may be read only in part, since Feed goes on from the same indexer. Edits
// are kept by row number, so those of the former file must go, and row -1 marks the one-record
// cache as empty. An indexer without data clears the grid.
void TCSVFileModel::SetFile(TCsvIndexer aFile)
{
    beginResetModel();
    FFile = std::move(aFile);
    FShown = int(FFile.Index().Count());
    FColumns = FFile.Index().MostCells;
    FEdited.clear();
    FReadRow = -1;
    FReadCells.clear();
    endResetModel();
}

// Adds the next bytes of the file and tells the views about the new columns and rows. The result
// has an empty Reason when all went well. aLast must be set with the final piece, since only then
// is the indexer told that the file has ended.
TCsvProblem TCSVFileModel::Feed(QByteArrayView aBytes, bool aLast)
{
    if (!FFile.Feed(aBytes) || (aLast && !FFile.Finish())) {
        // The problem is copied out first, because SetFile replaces the indexer that holds it.
        TCsvProblem problem = FFile.Index().Problem;
        SetFile(TCsvIndexer());
        return problem;
    }
    const TCsvIndex &file = FFile.Index();
    // A later record may be wider than all before it. Qt wants the count to change between the
    // begin and end calls, so FColumns is raised there and not earlier.
    if (file.MostCells > FColumns) {
        beginInsertColumns(QModelIndex(), FColumns, file.MostCells - 1);
        FColumns = file.MostCells;
        endInsertColumns();
    }
    if (file.Count() > FShown) {
        const bool first = FShown == 0; // the empty row shown so far becomes the first record
        // One row is on show even when FShown is 0, so inserting starts at 1 then. Growing from 0
        // to 3 records announces rows 1 to 2, growing from 5 to 8 announces rows 5 to 7, and
        // growing from 0 to 1 announces none.
        const int from = qMax(1, FShown);
        if (file.Count() > from) {
            beginInsertRows(QModelIndex(), from, int(file.Count()) - 1);
            FShown = int(file.Count());
            endInsertRows();
        }
        FShown = int(file.Count());
        if (first) {
            FReadRow = -1;
            emit dataChanged(index(0, 0), index(0, FColumns - 1));
        }
    }
    return {};
}

// Gives the edited copy of a record if there is one, otherwise the record from the file. The row
// must be within rowCount, which Record and Cell check before calling. The reference may point
// into the cache, so it holds only until another row is read or the model changes; keep a copy for
// longer use.
const QList<TCsvCell> &TCSVFileModel::Cells(int aRow) const
{
    const auto edited = FEdited.constFind(aRow);
    if (edited != FEdited.constEnd())
        return *edited;
    // A view asks for a row cell by cell, so the last record read is kept and taken from the index
    // once for the whole row.
    if (aRow != FReadRow) {
        // An empty file shows one empty record.
        FReadCells = FShown == 0 ? QList<TCsvCell>{TCsvCell()} : FFile.Index().Record(aRow);
        FReadRow = aRow;
    }
    return FReadCells;
}

// The record may hold fewer cells than columnCount, since lines of a file can differ in length. A
// row out of range gives an empty list.
QList<TCsvCell> TCSVFileModel::Record(int aRow) const
{
    return aRow < 0 || aRow >= rowCount() ? QList<TCsvCell>() : Cells(aRow);
}

// A column beyond the end of a short record reads as empty text, just like an empty cell.
QString TCSVFileModel::Cell(int aColumn, int aRow) const
{
    if (aRow < 0 || aRow >= rowCount() || aColumn < 0)
        return QString();
    const QList<TCsvCell> &cells = Cells(aRow);
    return aColumn < cells.size() ? cells[aColumn].Text : QString();
}

// Goes through setData, so a change made by code is stored and announced like one typed into the
// grid. A position outside the table gives an invalid index and changes nothing.
void TCSVFileModel::SetCell(int aColumn, int aRow, const QString &aText)
{
    setData(index(aRow, aColumn), aText);
}

// Never less than 1 at the top level, so an empty file still shows a row. Cells have no children,
// hence 0 below a valid parent.
int TCSVFileModel::rowCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : qMax(1, FShown);
}

int TCSVFileModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : FColumns;
}

QVariant TCSVFileModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!aIndex.isValid() || (aRole != Qt::DisplayRole && aRole != Qt::EditRole))
        return QVariant();
    return Cell(aIndex.column(), aIndex.row());
}

bool TCSVFileModel::setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole)
{
    if (!aIndex.isValid() || aRole != Qt::EditRole)
        return false;
    const QString text = aValue.toString();
    // Works on a copy, so neither the cache nor the file's index is altered.
    QList<TCsvCell> record = Cells(aIndex.row());
    // A short record grows only when there is something to put in. Typing x into column 4 of a
    // record with two cells makes it five cells long, with cells 2 and 3 empty; leaving that
    // column empty changes nothing.
    if (aIndex.column() >= record.size()) {
        if (text.isEmpty())
            return false;
        record.resize(aIndex.column() + 1);
    }
    TCsvCell &cell = record[aIndex.column()];
    // Leaving an editor without a change must not count as an edit, or the file would be marked as
    // changed.
    if (cell.Text == text)
        return false;
    cell.Text = text;
    // The quoted mark belongs to the text as read. With it gone, a row emptied by hand counts as
    // empty in SaveCSVFileClick and is left out.
    cell.Quoted = false;
    // The row number can serve as the key because Feed only appends rows, so an edit made while
    // the file is still loading stays with its record.
    FEdited[aIndex.row()] = std::move(record);
    emit dataChanged(aIndex, aIndex, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TCSVFileModel::flags(const QModelIndex &aIndex) const
{
    return QAbstractTableModel::flags(aIndex) | Qt::ItemIsEditable;
}

QVariant TCSVFileModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    if (aRole != Qt::DisplayRole)
        return QVariant();
    return aOrientation == Qt::Horizontal ? QVariant(aSection + 1) : QVariant(aSection + 1);
}

// ---------------------------------------------------------------------------------------------
// TfrmCSVImportUtility

TfrmCSVImportUtility::TfrmCSVImportUtility(QWidget *aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("ImportFiles"));
    setWindowTitle(QStringLiteral("Import Files"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    outer->addWidget(PageControl);

    tsImport = new QWidget(PageControl);
    PageControl->addTab(tsImport, QStringLiteral("Import /Export CSV Data"));
    auto *grid = new QGridLayout(tsImport);

    auto *storesNote =
        new QLabel(QStringLiteral("Store and files Lists: Select a Store and any CSV Files in that "
                                  "store will be listed.\nClick on a CSV File to select it for "
                                  "importation"),
                   tsImport);
    storesNote->setWordWrap(true);
    grid->addWidget(storesNote, 0, 0, 1, 2);
    StoreList = new QListWidget(tsImport);
    StoreList->setToolTip(
        QStringLiteral("This list shows all the \"Stores\" in the database. These are just folders "
                       "on the server which have been set to hold files used by the database"));
    FileList = new QListWidget(tsImport);
    FileList->setToolTip(QStringLiteral(
        "This list shows the files contained in each store, the list will fill when a store is selected."));
    grid->addWidget(StoreList, 1, 0);
    grid->addWidget(FileList, 1, 1);
    btnAddStore = new QPushButton(QStringLiteral("Add Store"), tsImport);
    btnAddStore->setToolTip(
        QStringLiteral("Pick a folder which contains CSV Files and add \rit to the list of stores "
                       "in the database"));
    grid->addWidget(btnAddStore, 2, 0, Qt::AlignLeft);

    auto *form = new QGridLayout;
    grid->addLayout(form, 1, 2, 2, 1);
    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("Source File"), tsImport), row, 0);
    edtSource = new QLineEdit(tsImport);
    form->addWidget(edtSource, row++, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Target Table"), tsImport), row, 0);
    edtTarget = new QLineEdit(tsImport);
    form->addWidget(edtTarget, row++, 1, 1, 3);
    btnPickTable = new QPushButton(QStringLiteral("Pick Table"), tsImport);
    btnShowTable = new QPushButton(QStringLiteral("Show Table"), tsImport);
    btnAddAllFields = new QPushButton(QStringLiteral("Add All Fields"), tsImport);
    // These two buttons, and the export and import buttons below, wait for UpdateButtons, which
    // runs whenever the target or the field list changes.
    btnShowTable->setEnabled(false);
    btnAddAllFields->setEnabled(false);
    form->addWidget(btnPickTable, row, 1);
    form->addWidget(btnShowTable, row, 2);
    form->addWidget(btnAddAllFields, row++, 3);
    form->addWidget(new QLabel(QStringLiteral("Fields to use"), tsImport), row, 0);
    edtFields = new QPlainTextEdit(tsImport);
    form->addWidget(edtFields, row++, 1, 1, 3);
    form->addWidget(
        new QLabel(QStringLiteral("Field-names should be delimited with double quotes."), tsImport), row++, 1,
        1, 3);
    form->addWidget(new QLabel(QStringLiteral("Date Format"), tsImport), row, 0);
    cbDateFormat = new QComboBox(tsImport);
    cbDateFormat->addItems({QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD-MM-YYYY"),
                            QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD")});
    cbDateFormat->setCurrentIndex(0);
    form->addWidget(cbDateFormat, row++, 1);
    btnOpenCSVFile = new QPushButton(QStringLiteral("Open CSV File"), tsImport);
    btnExportNow = new QPushButton(QStringLiteral("Export Now"), tsImport);
    btnImportNow = new QPushButton(QStringLiteral("Import Now"), tsImport);
    btnExportNow->setEnabled(false);
    btnImportNow->setEnabled(false);
    if (TImageResourcesForm *images = ImageResources())
        if (images->FrameworkImageList)
            btnImportNow->setIcon(images->FrameworkImageList->Icon(135));
    form->addWidget(btnOpenCSVFile, row, 1);
    form->addWidget(btnExportNow, row, 2);
    form->addWidget(btnImportNow, row++, 3);

    memoActivityLog = new QPlainTextEdit(tsImport);
    memoActivityLog->setReadOnly(true);
    memoActivityLog->setPlainText(QStringLiteral("Activity Log"));
    memoActivityLog->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(memoActivityLog, 3, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    // The menu is built anew at each click, so its entries follow the present state of the log.
    // exec waits for the choice and gives null when the menu is dismissed, which matches neither
    // action.
    connect(memoActivityLog, &QWidget::customContextMenuRequested, this, [this](const QPoint &aAt) {
        QMenu menu(this);
        const bool hasText = !memoActivityLog->toPlainText().isEmpty();
        QAction *clear = menu.addAction(QStringLiteral("Clear"));
        QAction *save = menu.addAction(QStringLiteral("Save Contents"));
        if (TImageResourcesForm *images = ImageResources())
            if (images->FrameworkImageList) {
                clear->setIcon(images->FrameworkImageList->Icon(105));
                save->setIcon(images->FrameworkImageList->Icon(60));
            }
        clear->setEnabled(hasText);
        save->setEnabled(hasText);
        QAction *chosen = menu.exec(memoActivityLog->mapToGlobal(aAt));
        if (chosen == clear)
            memoActivityLog->clear();
        else if (chosen == save)
            TvqFrameworkFunctions::SaveTextFile(memoActivityLog->toPlainText(), QString(), QString(), false);
    });

    tsCSVFile = new QWidget(PageControl);
    PageControl->addTab(tsCSVFile, QStringLiteral("View and edit content of CSV File"));
    // The grid page stays closed until OpenCSVFileClick has something to show on it.
    PageControl->setTabEnabled(1, false);
    auto *csvColumn = new QVBoxLayout(tsCSVFile);
    auto *toolbar = new QToolBar(tsCSVFile);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actFindReplace = toolbar->addAction(QStringLiteral("Find / Replace In CSV"));
    actSaveCSVFile = toolbar->addAction(QStringLiteral("Save CSV File"));
    actFindReplace->setEnabled(false);
    actSaveCSVFile->setEnabled(false);
    csvColumn->addWidget(toolbar);
    sgCSVFile = new QTableView(tsCSVFile);
    // The view is the model's parent and so deletes it.
    CSVFile = new TCSVFileModel(sgCSVFile);
    sgCSVFile->setModel(CSVFile);
    sgCSVFile->setTabKeyNavigation(true);
    sgCSVFile->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgCSVFile->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    csvColumn->addWidget(sgCSVFile);

    // The row-changed signal is used rather than a click, so moving through the list with the keys
    // works as well.
    connect(StoreList, &QListWidget::currentRowChanged, this, [this] { StoreListClick(); });
    connect(FileList, &QListWidget::currentRowChanged, this, [this] { FileListClick(); });
    connect(btnAddStore, &QPushButton::clicked, this, [this] { AddStoreClick(); });
    connect(btnPickTable, &QPushButton::clicked, this, [this] { PickTableClick(); });
    connect(btnAddAllFields, &QPushButton::clicked, this, [this] { AddAllFieldsClick(); });
    connect(btnShowTable, &QPushButton::clicked, this, [this] { ShowTableClick(); });
    connect(btnOpenCSVFile, &QPushButton::clicked, this, [this] { OpenCSVFileClick(); });
    connect(btnExportNow, &QPushButton::clicked, this, [this] { ExportNowClick(); });
    connect(btnImportNow, &QPushButton::clicked, this, [this] { ImportNowClick(); });
    connect(actFindReplace, &QAction::triggered, this, [this] { FindReplaceClick(); });
    connect(actSaveCSVFile, &QAction::triggered, this, [this] { SaveCSVFileClick(); });
    connect(edtTarget, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(edtFields, &QPlainTextEdit::textChanged, this, [this] { UpdateButtons(); });
    // Typing in the grid and FindReplaceClick both end in the model's setData, so either one marks
    // the file as changed.
    connect(CSVFile, &QAbstractItemModel::dataChanged, this, [this] { SetCSVFileChanged(true); });

    SetCSVFileChanged(false);
    Log(QStringLiteral("Import date: ") + DateToStr(QDate::currentDate()));
    PageControl->setCurrentIndex(0);
    // Comes last, because it selects the first store and its first file, which writes to the
    // source field and the log and needs both to exist.
    FillStoreList();
}

void TfrmCSVImportUtility::Log(const QString &aText)
{
    memoActivityLog->appendPlainText(aText);
}

// The flag and the save action change together here. ImportNowClick reads the flag to offer saving
// first.
void TfrmCSVImportUtility::SetCSVFileChanged(bool aChanged)
{
    FCSVFileChanged = aChanged;
    actSaveCSVFile->setEnabled(aChanged);
}

QString TfrmCSVImportUtility::SelectedStore() const
{
    return StoreList->currentItem() ? StoreList->currentItem()->text() : QString();
}

// The names are collected before the list is touched, so a failed query leaves the old list
// standing.
void TfrmCSVImportUtility::FillStoreList()
{
    TEngineConnection *c = Connection();
    if (!c)
        return;
    QStringList stores;
    try {
        for (const auto &row :
             c->Query(QStringLiteral(
                          " SELECT Name FROM Configuration.Stores WHERE Type = 'Local' ORDER BY Name "))
                 .Rows)
            stores << row.value(0).toString();
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR: ") + ExceptionMessage(e));
        return;
    }
    // Clearing and filling would each fire the row-changed signal. It is blocked, and
    // StoreListClick is called once by hand when the list is complete.
    const QSignalBlocker block(StoreList);
    StoreList->clear();
    StoreList->addItems(stores);
    if (!stores.isEmpty()) {
        StoreList->setCurrentRow(0);
        StoreListClick();
    }
}

// Lists the CSV files of the selected store and selects the first. The list is cleared before the
// checks, so it is empty when there is no store or no connection. It also serves to refresh the
// list after an export.
void TfrmCSVImportUtility::StoreListClick()
{
    const QSignalBlocker block(FileList);
    FileList->clear();
    const QString store = SelectedStore();
    TEngineConnection *c = Connection();
    if (store.isEmpty() || !c)
        return;
    try {
        TvqFileStores stores(*c, SystemDBName);
        stores.SetFilesStore(store);
        for (const TvqStoreFile &file : stores.Files(store))
            if (file.Name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                FileList->addItem(file.Name);
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR: ") + ExceptionMessage(e));
        return;
    }
    if (FileList->count() > 0) {
        FileList->setCurrentRow(0);
        FileListClick();
    }
}

// Only the file name goes into the source field. The store is read from its list again when
// needed, so name and store belong together only while that store stays selected.
void TfrmCSVImportUtility::FileListClick()
{
    if (!FileList->currentItem())
        return;
    edtSource->setText(FileList->currentItem()->text());
    Log(Format(QStringLiteral("Source File Selected: STORE \"%s\", FILE \"%s\" "),
               {SelectedStore(), FileList->currentItem()->text()}));
}

void TfrmCSVImportUtility::AddStoreClick()
{
    TvqGlobalDialogs *d = Dialogs();
    TEngineConnection *c = Connection();
    if (!d || !c)
        return;
    d->ShowMessage(QStringLiteral("Please pick the Directory you wish to use for this store"));
    const QString folder = d->GetDirectory(QStringLiteral("Pick Store Directory"), QString());
    if (folder.isEmpty())
        return;
    const std::optional<QString> typed =
        d->GetStringInputOrCancel(QString(), QStringLiteral("Type the name of the store"));
    // Cancel and a blank name both end here, before anything is created.
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QString name = typed->trimmed();
    int copied = 0;
    try {
        // The store keeps its files in the database, so the folder's CSV files are copied in.
        DBObject()->DB->Execute(QStringLiteral("CREATE STORE %1 AS LOCAL PATH %2")
                                    .arg(TEngineConnection::QuoteIdentifier(name),
                                         TEngineConnection::QuoteString(QDir::toNativeSeparators(folder))));
        TvqFileStores stores(*c, SystemDBName);
        const QDir dir(folder);
        for (const QString &file :
             dir.entryList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")}, QDir::Files)) {
            // A name that a store cannot take is logged and passed over, so it does not stop the
            // other files.
            if (!TvqFileStores::ValidFileName(file)) {
                Log(Format(QStringLiteral("File not copied, its name cannot be used in a store: \"%s\""),
                           {file}));
                continue;
            }
            stores.PutFile(name, file, dir.filePath(file));
            ++copied;
        }
    } catch (const std::exception &e) {
        Tell(QStringLiteral("UNABLE TO CREATE STORE: ") + CR + ExceptionMessage(e));
        return;
    }
    Log(Format(QStringLiteral("Store \"%s\" created with %d CSV files of \"%s\""), {name, copied, folder}));
    ShowTimedMessage(QStringLiteral("Done, store created ..."));
    FillStoreList();
    // FillStoreList has selected the first store, so the new one is selected now. setCurrentItem
    // signals only when the row changes; the direct call lists the files also when the new store
    // already was the first row.
    const QList<QListWidgetItem *> found = StoreList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        StoreList->setCurrentItem(found.first());
        StoreListClick();
    }
}

// Reads the table names once and keeps them while the window lives, so a table created later does
// not appear. The flag is set only after a complete read, so a failed query is tried again at the
// next call.
QStringList TfrmCSVImportUtility::TablesList()
{
    if (!FTablesListRead) {
        if (TEngineConnection *c = Connection()) {
            try {
                for (const auto &row :
                     c->Query(QStringLiteral(" SELECT Name FROM Information.Tables ORDER BY Name ")).Rows)
                    FTablesList << row.value(0).toString();
                FTablesListRead = true;
            } catch (const std::exception &e) {
                Log(QStringLiteral("ERROR: ") + ExceptionMessage(e));
            }
        }
    }
    return FTablesList;
}

void TfrmCSVImportUtility::PickTableClick()
{
    TvqCheckListPick pick;
    pick.Request.SettingsName = QStringLiteral("SearchableCheckListForm");
    pick.Request.CommaText = TablesList().join(u',');
    const TvqListPickResult chosen = PickFromCheckList(pick);
    if (!chosen.Picked || chosen.SelectedItems.trimmed().isEmpty())
        return;
    edtTarget->setText(chosen.SelectedItems.trimmed());
    btnShowTable->setEnabled(true);
    // ID is left out because ImportNowClick refuses a list that names it. Setting the text also
    // runs UpdateButtons, which enables export and import.
    edtFields->setPlainText(FieldsWithoutID(DBObject()->TableFieldNamesList(edtTarget->text())));
    Log(Format(QStringLiteral("%s FIELDS will be imported into \"%s\" TABLE"),
               {edtFields->toPlainText(), edtTarget->text()}));
}

void TfrmCSVImportUtility::AddAllFieldsClick()
{
    edtFields->setPlainText(FieldsWithoutID(DBObject()->TableFieldNamesList(edtTarget->text().trimmed())));
    // Must follow setPlainText: the text change runs UpdateButtons, which would enable the button
    // again.
    btnAddAllFields->setEnabled(false);
}

// Does nothing when no raw data grid has been hooked in. The grid of the last call is passed along
// and the returned one kept for the next.
void TfrmCSVImportUtility::ShowTableClick()
{
    if (!ControlsSeam().RawDataGrid)
        return;
    RawDataGrid =
        ControlsSeam().RawDataGrid(RawDataGrid, QStringLiteral("CSVRawDataGrid"), edtTarget->text(),
                                   QStringLiteral(" SELECT * FROM %1 ")
                                       .arg(TEngineConnection::QuoteIdentifier(edtTarget->text().trimmed())));
    if (RawDataGrid) {
        // Two thirds of the free screen area each way: 1920 by 1080 gives 1280 by 720.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            RawDataGrid->resize(screen->availableSize() * 2 / 3);
        RawDataGrid->show();
    }
}

// Blanks alone do not count as input. The source field is not looked at here; an empty one is
// caught by CheckTransfer.
void TfrmCSVImportUtility::UpdateButtons()
{
    const bool target = !edtTarget->text().trimmed().isEmpty();
    const bool fields = !edtFields->toPlainText().trimmed().isEmpty();
    btnAddAllFields->setEnabled(target);
    btnShowTable->setEnabled(target);
    btnExportNow->setEnabled(target && fields);
    btnImportNow->setEnabled(target && fields);
}

// Gives the source name if the selected store holds such a file. An empty result means failure,
// and the user has then been told, except when there is no connection.
QString TfrmCSVImportUtility::CheckedSource()
{
    QString source = edtSource->text().trimmed();
    const QString store = SelectedStore();
    TEngineConnection *c = Connection();
    if (!c)
        return QString();
    try {
        if (store.isEmpty() || !TvqFileStores(*c, SystemDBName).File(store, source)) {
            Tell(Format(QStringLiteral("Unable to find file in store: \"%s\" ... exiting"), {source}));
            return QString();
        }
    } catch (const std::exception &e) {
        Tell(ExceptionMessage(e));
        return QString();
    }
    return source;
}

// Eight pixels for each character of the longest cell, counted as at least 6 and at most 50
// characters: 48 pixels for a short column, 160 for 20 characters and 400 for 50 or more. A cell
// beyond 50 already gives the full width, so the search ends there.
int TfrmCSVImportUtility::AutoSizeWidth(const QStringList &aCells)
{
    qsizetype longest = 6;
    for (const QString &cell : aCells) {
        longest = qMax(longest, cell.size());
        if (cell.size() > 50)
            break;
    }
    return int(8 * qMin<qsizetype>(longest, 50));
}

bool TfrmCSVImportUtility::LoadCSVFileToStringGrid(const QString &aStore, const QString &aFileName)
{
    TEngineConnection *c = Connection();
    if (!c)
        return false;
    // Only where the records start is found, and the first piece is shown at once: the rest is read
    // while the grid is looked at, and the grid reads the records it shows.
    TvqFileStores::TPieces pieces;
    TCsvIndexer file;
    bool read = true;
    try {
        TvqFileStores stores(*c, SystemDBName);
        if (!stores.File(aStore, aFileName)) {
            Tell(Format(QStringLiteral("Unable to find file in store: \"%s\" ... exiting"), {aFileName}));
            return false;
        }
        pieces = stores.Pieces(aStore, aFileName);
        if (pieces.Count > 0) {
            const QByteArray first = stores.ReadPiece(pieces, 0);
            // Only a file of a single piece can be checked against its size here. For longer ones
            // LoadNextPiece compares the sum when the last piece has come.
            if (pieces.Count == 1 && first.size() != pieces.Size)
                throw Exception(QStringLiteral("The store file \"%1\" holds %2 bytes, not %3")
                                    .arg(aFileName)
                                    .arg(first.size())
                                    .arg(pieces.Size));
            read = file.Feed(first);
            FLoaded = first.size();
        }
    } catch (const std::exception &e) {
        Tell(ExceptionMessage(e));
        return false;
    }
    // With one piece or none the whole file is in, so the indexer is finished now. Otherwise Feed
    // finishes it with the last piece.
    if (read && pieces.Count <= 1)
        read = file.Finish();
    if (!read) {
        RefusedFile(aFileName, file.Index().Problem);
        return false;
    }
    // Each loading has its own number. A timer still queued for the former file carries the old
    // number and does nothing when it fires.
    ++FLoadings; // a reading still going on for the file shown before ends
    FLoading = pieces;
    FNextPiece = 1;
    FLoadingActive = pieces.Count > 1;
    // The indexer moves into the model with all it has read, and later pieces continue it there.
    CSVFile->SetFile(std::move(file));
    if (FLoadingActive)
        LoadLater(FLoadings);
    // Saving uses these two and not the fields on the first page, which may name something else by
    // then.
    GridStore = aStore;
    GridFile = aFileName;
    SetCSVFileChanged(false);
    if (Ask(QStringLiteral("Auto-size columns?") + CR +
            QStringLiteral("Take care: May take time if there is a lot of data!"))) {
        // The widths depend on every record, and later pieces can add columns, so the file is read
        // to its end before the columns are counted.
        FinishLoading();
        // Each record read once for all columns; a column's longest cell is all its width needs, and
        // a cell beyond 50 characters ends the column's search.
        QStringList longest(CSVFile->columnCount());
        // Counts the columns that have no cell beyond 50 characters yet. At 0 no further record
        // can change a width, and the reading stops.
        qsizetype open = longest.size();
        for (int row = 0; row < CSVFile->rowCount() && open > 0; ++row) {
            const QList<TCsvCell> record = CSVFile->Record(row);
            for (qsizetype column = 0; column < qMin(record.size(), longest.size()); ++column) {
                const QString &text = record[column].Text;
                // A column that already has such a cell is skipped, so it lowers the count only
                // once. Cells of 10, 60 and 80 characters keep the 10, then the 60, and the 80 is
                // not looked at.
                if (longest[column].size() > 50 || text.size() <= longest[column].size())
                    continue;
                longest[column] = text;
                if (text.size() > 50)
                    --open;
            }
        }
        for (int column = 0; column < longest.size(); ++column)
            sgCSVFile->setColumnWidth(column, AutoSizeWidth({longest[column]}));
    }
    return true;
}

// The message goes into the log as well, so the place of the error can still be read after the
// message is closed.
void TfrmCSVImportUtility::RefusedFile(const QString &aFileName, const TCsvProblem &aProblem)
{
    const QString why = Format(QStringLiteral("The file \"%s\" cannot be read: line %d, field %d: %s"),
                               {aFileName, aProblem.Line, aProblem.Field, aProblem.Reason});
    Log(why);
    Tell(why);
}

// Reads one more piece into the model and returns true while others remain. False means finished,
// failed or nothing to load. On failure the grid is emptied and the window forgets the file.
bool TfrmCSVImportUtility::LoadNextPiece()
{
    if (!FLoadingActive)
        return false;
    const QString fileName = GridFile;
    try {
        TEngineConnection *c = Connection();
        if (!c)
            throw Exception(QStringLiteral("The database is not connected"));
        const QByteArray piece = TvqFileStores(*c, SystemDBName).ReadPiece(FLoading, FNextPiece++);
        FLoaded += piece.size();
        // FNextPiece has already moved on: of three pieces, reading the one numbered 2 makes it 3,
        // which equals Count, so that piece was the last.
        const bool last = FNextPiece >= FLoading.Count;
        if (last && FLoaded != FLoading.Size)
            throw Exception(QStringLiteral("The store file \"%1\" holds %2 bytes, not %3")
                                .arg(fileName)
                                .arg(FLoaded)
                                .arg(FLoading.Size));
        const TCsvProblem problem = CSVFile->Feed(piece, last);
        // The flag is settled before any message appears, because events handled during the
        // message could start the next piece.
        FLoadingActive = !last && problem.Reason.isEmpty();
        if (problem.Reason.isEmpty())
            return FLoadingActive;
        RefusedFile(fileName, problem);
    } catch (const std::exception &e) {
        FLoadingActive = false;
        // A refused file has been cleared by Feed itself. An error thrown here has not, so the
        // model is emptied by hand.
        CSVFile->SetFile(TCsvIndexer());
        Tell(ExceptionMessage(e));
    }
    // What was shown of a file that cannot be read whole is not kept, nor saved over it.
    GridStore.clear();
    // With no file name SaveCSVFileClick returns before it writes anything.
    GridFile.clear();
    SetCSVFileChanged(false);
    PageControl->setTabText(1, QStringLiteral("View and edit content of CSV File"));
    return false;
}

// The timer is tied to this window, so it is dropped if the window goes away first.
void TfrmCSVImportUtility::LoadLater(int aLoading)
{
    // One piece at a time between the user's own events.
    QTimer::singleShot(0, this, [this, aLoading] {
        // The number is compared first, so an outdated timer reads no piece. The next timer is
        // started only while pieces remain.
        if (aLoading == FLoadings && LoadNextPiece())
            LoadLater(aLoading);
    });
}

// Reads all remaining pieces at once, for steps that need the whole file. It returns immediately
// when nothing is loading, and a timer still queued afterwards finds nothing to do.
void TfrmCSVImportUtility::FinishLoading()
{
    while (LoadNextPiece()) {
    }
}

void TfrmCSVImportUtility::OpenCSVFileClick()
{
    if (edtSource->text().trimmed().isEmpty()) {
        Tell(QStringLiteral(
            "Please ensure that a file has been selected in the \"Select Source File\" section, "
            "before continuing"));
        return;
    }
    const QString store = SelectedStore();
    if (TEngineConnection *c = Connection()) {
        try {
            // ExportNowClick shows this path in its question. Without a matching store the value
            // calls fall back to an empty text.
            StorePath = c->Query(QStringLiteral(" SELECT Path FROM Configuration.Stores  WHERE UPPER(Name) = "
                                                "UPPER(:Name) "),
                                 {{QStringLiteral("Name"), store}})
                            .Rows.value(0)
                            .value(0)
                            .toString();
        } catch (const std::exception &e) {
            Log(QStringLiteral("ERROR: ") + ExceptionMessage(e));
        }
    }
    PageControl->setTabEnabled(1, true);
    // The tab is named after the file only when it was loaded.
    if (LoadCSVFileToStringGrid(store, edtSource->text().trimmed()))
        PageControl->setTabText(1, Format(QStringLiteral("CSVFile: \"%s\""), {edtSource->text().trimmed()}));
    actFindReplace->setEnabled(true);
    PageControl->setCurrentWidget(tsCSVFile);
}

// The checks that export and import share. The source file itself is not looked up, since an
// export may create it; ImportNowClick does that with CheckedSource.
bool TfrmCSVImportUtility::CheckTransfer()
{
    if (edtSource->text().trimmed().isEmpty() || edtTarget->text().trimmed().isEmpty() ||
        edtFields->toPlainText().trimmed().isEmpty()) {
        Tell(IncompleteMessage);
        return false;
    }
    if (!DBObject()->TableExists(edtTarget->text().trimmed(), true)) {
        Tell(NoTableMessage);
        return false;
    }
    return true;
}

void TfrmCSVImportUtility::ExportNowClick()
{
    if (!CheckTransfer())
        return;
    const QString source = edtSource->text().trimmed();
    // The name may have been typed by hand, so it is checked before the user is asked and before
    // the export starts.
    if (!TvqFileStores::ValidFileName(source)) {
        Tell(Format(QStringLiteral("The file name \"%s\" cannot be used in a store"), {source}));
        return;
    }
    if (!Ask(Format(QStringLiteral("Export \"%s\" to \"%s\".") + CR + QStringLiteral("Are you sure?"),
                    {edtTarget->text().trimmed(), StorePath + u'/' + source}),
             true)) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    // simplified turns line breaks and runs of blanks into single spaces, so a field list typed
    // over several lines goes out as one line.
    Log(DBObject()->ExportToTableToCSV(edtTarget->text().trimmed(), source, SelectedStore(),
                                       edtFields->toPlainText().simplified(), cbDateFormat->currentText(),
                                       false));
    // Reads the store again so that a new file appears. This selects the store's first file, which
    // also goes into the source field.
    StoreListClick();
}

void TfrmCSVImportUtility::ImportNowClick()
{
    if (!CheckTransfer())
        return;
    // Every field named "ID", wherever it stands in the list.
    for (const QString &name : TypedFieldNames(edtFields->toPlainText()))
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            // Whole names are compared without regard to case, so id and "Id" stop the import
            // while ParentID passes.
            Tell(QStringLiteral(
                "Field List must not include \"ID\" Field. Please remove this before you continue"));
            return;
        }
    const QString source = CheckedSource();
    if (source.isEmpty())
        return;
    // Unsaved edits live only in the grid. Whoever declines goes on with the file as it stands in
    // the store.
    if (FCSVFileChanged &&
        Ask(QStringLiteral("CSV-File has been changed, save changes before continuing? ") + CR +
            QStringLiteral(
                "The Import process uses the disk-file, so unless you save, the changes you have made "
                "will NOT be included in the Import Process.")))
        SaveCSVFileClick();
    if (!Ask(QStringLiteral("Start Data Import: ARE YOU SURE?") + CR +
             QStringLiteral(
                 "If you have not yet run a BACKUP of the database please exit and do this first!!"))) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    Log(DBObject()->ImportToTableFromCSV(edtTarget->text().trimmed(), source, SelectedStore(),
                                         edtFields->toPlainText().simplified(), cbDateFormat->currentText(),
                                         false));
}

void TfrmCSVImportUtility::FindReplaceClick()
{
    // The rest of the file is read first, or records not yet loaded would keep the old text.
    FinishLoading();
    TvqGlobalDialogs *d = Dialogs();
    if (!d)
        return;
    const std::optional<QString> find = d->GetStringInputOrCancel(QString(), QStringLiteral("Text to find"));
    if (!find)
        return;
    const std::optional<QString> replacement =
        d->GetStringInputOrCancel(QString(), QStringLiteral("Text to Replace it with"));
    if (!replacement)
        return;
    if (!Ask(Format(QStringLiteral("Swap all occurances of \"%s\" with \"%s\"?"), {*find, *replacement}),
             true))
        return;
    // An empty text is contained in every cell, so it is turned away before the loop.
    if (find->isEmpty())
        return;
    // The case as typed, both to find a cell and to replace in it.
    for (int row = 0; row < CSVFile->rowCount(); ++row)
        for (int column = 0; column < CSVFile->columnCount(); ++column) {
            QString text = CSVFile->Cell(column, row);
            if (!text.contains(*find, Qt::CaseSensitive))
                continue;
            // All places in the cell are replaced in one pass and the new text is not searched
            // again: a replaced by aa turns banana into baanaanaa. Cells without a match are not
            // written, so their rows need no edited copy.
            text.replace(*find, *replacement, Qt::CaseSensitive);
            CSVFile->SetCell(column, row, text);
        }
}

// Writes the grid to a local file and puts that in the place of the store's file. True means saved
// or nothing to save, false means declined or failed.
bool TfrmCSVImportUtility::SaveCSVFileClick()
{
    // The new file is written from the model's records, so all of them must be loaded or the end
    // of the file would be lost.
    FinishLoading();
    if (GridFile.isEmpty())
        return true;
    if (!Ask(QStringLiteral("Save CSV File?")))
        return false;
    TEngineConnection *c = Connection();
    if (!c)
        return false;
    // The folder and the file in it are deleted when this object goes out of scope, whichever way
    // the method ends.
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("grid.csv"));
    TCsvWriter writer;
    writer.Open(local);
    for (int row = 0; row < CSVFile->rowCount(); ++row) {
        const QList<TCsvCell> record = CSVFile->Record(row);
        // A row that holds nothing at all is left out.
        const bool empty = std::all_of(record.cbegin(), record.cend(), [](const TCsvCell &aCell) {
            // A cell written as "" holds an empty value on purpose, so its row is kept. A row of
            // bare commas has no such cell and is dropped, as is a record without cells.
            return aCell.Text.isEmpty() && !aCell.Quoted;
        });
        if (!empty)
            writer.WriteRecord(record);
    }
    try {
        if (!writer.Close())
            throw Exception(writer.ErrorText());
        // The store's file is replaced only once the new one is complete.
        TvqFileStores(*c, SystemDBName).PutFile(GridStore, GridFile, local);
    } catch (const std::exception &e) {
        Tell(QStringLiteral("The file could not be saved: ") + ExceptionMessage(e));
        return false;
    }
    Tell(Format(QStringLiteral("File Saved: \"%s\""), {GridFile}));
    SetCSVFileChanged(false);
    return true;
}

// Gives the window as a plain QWidget, so a caller needs no knowledge of its class. A parent, if
// given, owns it; otherwise the caller does.
QWidget *MakeCSVImportUtility(QWidget *aParent)
{
    return new TfrmCSVImportUtility(aParent);
}
