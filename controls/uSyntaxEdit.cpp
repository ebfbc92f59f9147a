/*
 * Gives two SQL editors, one free-standing and one tied to a dataset field, the means to test a
 * text, show its plan and list its rows. Each editor shares one query, LocalQ, among word lists,
 * tests, plans and grid, so every use must release it before the next. In the field editor,
 * LoadFromField carries the field's value into the text. On the way back, TextEdited puts the link
 * into edit state, and losing focus asks the link to update the record, for which its OnUpdateData
 * handler supplies the text. FLoading keeps these two directions from triggering each other.
 */
#include "controls/uSyntaxEdit.h"

#include "controls/uControlsHooks.h"
#include "controls/uSQLParser.h"
#include "controls/uSynAutoComplete.h"
#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDataLink.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPrinterInfo>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <Qsci/qsciprinter.h>

namespace {

QSize TwoThirdsOfScreen()
{
    // Without a primary screen the size comes from 1280 x 1024, which gives 853 x 682.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 1024);
    return {screen.width() * 2 / 3, screen.height() * 2 / 3};
}

TvqRawDataGridWindow *MakeDataGrid(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery)
{
    // A factory set in the seam wins over the plain window. Callers keep the result in a QPointer,
    // so a window destroyed elsewhere is simply made again at the next use.
    TvqRawDataGridWindow *grid = ControlsSeam().SyntaxEditWindows.MakeDataGrid
                                     ? ControlsSeam().SyntaxEditWindows.MakeDataGrid(aOwner, aIniName, aQuery)
                                     : new TvqRawDataGridWindow(aOwner, aIniName, aQuery);
    grid->resize(TwoThirdsOfScreen());
    return grid;
}

// The whole text split at "!" (comments kept); blank entries are not tested, every other one is.
QStringList TestEntries(const QString &aText)
{
    QStringList entries;
    // Trimming only decides whether an entry is blank; the entry itself keeps its spaces. "select
    // 1! !select 2" gives two entries.
    for (const QString &entry : TvqFrameworkFunctions::StringToStringList(aText, u'!').ToStringList())
        if (!entry.trimmed().isEmpty())
            entries << entry;
    return entries;
}

// Has the server prepare each entry without running it, and tells the message log.
void TestSQLEntries(TvqQuery &aQuery, const QString &aText, const QString &aDatabase, const QString &aSession)
{
    int failed = 0;
    for (const QString &entry : TestEntries(aText)) {
        // The try sits inside the loop, so an entry that fails does not stop the ones after it.
        try {
            TvqDatabaseScope scope(aDatabase, aSession);
            aQuery.CloseUnprepare();
            // Only the query gets the text with its parameters replaced; the log shows the entry
            // as it was typed.
            aQuery.SetSQL(ReplaceParamsInSQLStr(entry));
            aQuery.Prepare();
            MessageLogEntry(QStringLiteral("Success"), QStringLiteral("Tested OK (prepared, not run)"),
                            QString(), entry);
        } catch (const std::exception &e) {
            ++failed;
            MessageLogSQLError(entry, ExceptionMessage(e));
        }
        // Reached after success and failure alike, so no entry leaves a prepared statement on the
        // shared query.
        aQuery.CloseUnprepare();
    }
    // One failed entry is enough for the error text; which one it was stands in the message log.
    ShowTimedMessage(failed == 0 ? QStringLiteral("Tested OK.") : QStringLiteral("ERROR ... "), 1000);
}

// Splits and guards the entries as TestSQLEntries does, but passes each one on without replacing
// parameters and shows no closing message.
void ShowPlanOfEntries(TvqQuery &aQuery, const QString &aText, const QString &aDatabase,
                       const QString &aSession)
{
    for (const QString &entry : TestEntries(aText)) {
        try {
            TvqDatabaseScope scope(aDatabase, aSession);
            aQuery.ShowPlan(entry);
        } catch (const std::exception &e) {
            MessageLogSQLError(entry, ExceptionMessage(e));
        }
    }
}

// The text of a comma list answered by one query (the first field of its one row).
QString ListOf(TvqQuery &aQuery, const QString &aSQL)
{
    aQuery.RefreshData(aSQL);
    // An inactive result, no row or no field all give empty text. The value is taken before the
    // query is released, because the field belongs to the open result.
    QString text = aQuery.Active() && !aQuery.IsEmpty() && aQuery.FieldCount() > 0
                       ? aQuery.Fields()[0]->AsString()
                       : QString();
    aQuery.CloseUnprepare();
    return text;
}

// Begins with a comma because it is appended straight to the names fetched from the server.
const QString FixedFunctionWords =
    QStringLiteral(",Information,Configuration,Functions,Tables,TableColumns,Views,Procedures,") +
    QStringLiteral(
        "Current_Date,Current_Timestamp,[MinDate],[MaxDate],[CurrentUser],[LU,[STR,[BO,[LUTypes,[LUStatus,") +
    QStringLiteral("INT,BOOL,%d,%s,%f,%0:d,%1:d,%2:d,%0:s,%1:s,%2:s,[LUSTR");

// Table and view names, then function and procedure names, of the session's current database.
void FillWordLists(TvqSQLLexer &aLexer, TvqQuery &aQuery, const QString &aTableNames)
{
    // Tables "A,B" and a view "V" give "A,B,V".
    const QString tables =
        aTableNames + u',' +
        ListOf(aQuery, QStringLiteral(" SELECT GROUP_CONCAT(Name SEPARATOR ',') FROM Information.Views "));
    // With neither functions nor procedures the joined text starts with ",,Information", so
    // NamesOf is also handed empty items.
    const QString functions =
        ListOf(aQuery,
               QStringLiteral(" SELECT GROUP_CONCAT(Name SEPARATOR ',') FROM Information.Functions ")) +
        u',' +
        ListOf(aQuery,
               QStringLiteral(" SELECT GROUP_CONCAT(Name SEPARATOR ',') FROM Information.Procedures ")) +
        FixedFunctionWords;
    // Both lists are set only after every query has answered. If one of them throws, the lexer
    // still holds its former names.
    aLexer.SetTableNames(TvqSQLLexer::NamesOf(tables));
    aLexer.SetFunctionNames(TvqSQLLexer::NamesOf(functions));
}

void ApplyWordLists(QsciScintilla &aEditor, TvqSQLLexer &aLexer)
{
    // The lexer counts keyword sets from 1 and the editor control from 0, so sets 5 and 6 are sent
    // as 4 and 5. They are sent by hand because changing the lexer's lists does not by itself
    // update an editor already using it.
    for (int set : {5, 6})
        aEditor.SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, static_cast<unsigned long>(set - 1),
                              aLexer.keywords(set));
    // From 0 to -1 means the whole document, so text already on screen takes the new colours too.
    aEditor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, static_cast<long>(-1));
}

// The database object's query builder: the built SQL, '' when cancelled.
QString ModellerSQL()
{
    TvqDBObject *db = DBObject();
    // No database object gives the same empty text as a cancelled builder, so callers need one
    // test only.
    return db ? db->GetSQLScript() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqRawDataGridWindow

TvqRawDataGridWindow::TvqRawDataGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery)
    : QWidget(aOwner, Qt::Window), FQuery(aQuery)
{
    setObjectName(aIniName);
    setWindowTitle(QStringLiteral("Raw Data"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTable = new QTableWidget(this);
    // The cells hold text copies of the rows, so an edit made here would never reach the query.
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(FTable);
}

void TvqRawDataGridWindow::SetSQLStr(const QString &aSQLStr)
{
    if (!FQuery)
        return;
    // An exception passes to the calling editor, which logs it; ShowRows is then skipped and the
    // table keeps its earlier rows.
    FQuery->RefreshData(aSQLStr);
    ShowRows();
}

void TvqRawDataGridWindow::ShowRows()
{
    // clear() empties cells and headers but keeps the table's dimensions, hence the separate reset
    // of the row count.
    FTable->clear();
    FTable->setRowCount(0);
    if (!FQuery || !FQuery->Active())
        return;
    const int columns = FQuery->FieldCount();
    FTable->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << FQuery->Fields()[c]->FieldName();
    FTable->setHorizontalHeaderLabels(headers);
    const int rows = FQuery->RecordCount();
    // Rows and columns must be sized before the loop, since setItem does not store an item outside
    // the table's bounds.
    FTable->setRowCount(rows);
    FQuery->First();
    // Stops at the end of the data even if RecordCount promised more; the remaining rows then stay
    // blank. The table owns the items it is given.
    for (int r = 0; r < rows && !FQuery->Eof(); ++r, FQuery->Next())
        for (int c = 0; c < columns; ++c)
            FTable->setItem(r, c, new QTableWidgetItem(FQuery->Fields()[c]->AsString()));
    FTable->resizeColumnsToContents();
}

void TvqRawDataGridWindow::closeEvent(QCloseEvent *aEvent)
{
    // Runs before the base class handles the event. Closing only hides this window, so the editor
    // can show the same one again later.
    if (OnClose)
        OnClose();
    QWidget::closeEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------
// TvqSyntaxEdit

TvqSyntaxEdit::TvqSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType)
    : TvqBaseSyntaxEdit(aOwner, aSyntaxType)
{
    LocalQ = new TvqQuery(this);
    LocalQ->setObjectName(QStringLiteral("LocalQ"));
    if (DBConnected && !GetHelpContext()->SetUpDone) {
        GetHelpContext()->AddHelp(this, FPopupMenu.data());
        FPopupMenu->addSeparator();
    }
}

TvqSyntaxEdit::~TvqSyntaxEdit() = default;

TvqHelpContext *TvqSyntaxEdit::GetHelpContext()
{
    // Made at the first call and owned by the editor as its parent; later calls return the same
    // object.
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqSyntaxEdit::AddExecuteAndSave()
{
    TvqBaseSyntaxEdit::AddExecuteAndSave();
    FPopupMenu->addSeparator();
    AddItem(QStringLiteral("Add script created using SQL Modeller"), 32, [this] { ShowSQLModeller(); });
    AddItem(QStringLiteral("Test SQL"), 195, [this] { TestSQLClick(); });
    AddItem(QStringLiteral("Show SQL Plan / Optimization"), 169, [this] { ShowPlanClick(); });
    AddItem(QStringLiteral("Show raw data in Grid"), 36, [this] { ShowDataGridClick(); });
}

void TvqSyntaxEdit::SetDatabaseName(const QString &aValue)
{
    // The base class must take the name first, because LoadWordLists reads it back through
    // DatabaseName().
    TvqBaseSyntaxEdit::SetDatabaseName(aValue);
    // Releases whatever was prepared for the former database, also when the new name is empty.
    LocalQ->CloseUnprepare();
    if (DBConnected && !aValue.isEmpty())
        LoadWordLists();
}

void TvqSyntaxEdit::SetSessionName(const QString &aValue)
{
    // Does not reload the word lists. Set the session before the database name if the lists are to
    // be read through it.
    TvqBaseSyntaxEdit::SetSessionName(aValue);
}

void TvqSyntaxEdit::LoadWordLists()
{
    // The lists are keyword sets of the SQL lexer and mean nothing while another lexer colours the
    // text.
    if (!SynSQL || lexer() != SynSQL)
        return;
    try {
        TvqDatabaseScope scope(DatabaseName(), SessionName());
        FillWordLists(
            *SynSQL, *LocalQ,
            ListOf(*LocalQ,
                   QStringLiteral(" SELECT GROUP_CONCAT(Name SEPARATOR ',') FROM Information.Tables ")));
    } catch (const std::exception &e) {
        MessageLogSQLError(QStringLiteral("Information.Tables"), ExceptionMessage(e));
    }
    // Needed even though ListOf releases the query itself: an exception inside ListOf skips that
    // step.
    LocalQ->CloseUnprepare();
    ApplyWordLists(*this, *SynSQL);
}

void TvqSyntaxEdit::TestSQLClick()
{
    // Takes the whole text, whereas ShowDataGridClick asks SQLToRun() what to run.
    TestSQLEntries(*LocalQ, text(), DatabaseName(), SessionName());
}

void TvqSyntaxEdit::ShowPlanClick()
{
    ShowPlanOfEntries(*LocalQ, text(), DatabaseName(), SessionName());
}

void TvqSyntaxEdit::ShowSQLModeller()
{
    // Without the dialogs object the question cannot be asked, and nothing is changed.
    if (!GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(QStringLiteral("Create SQL Script Using Modeller?")))
        return;
    // "select 1" with "select 2" from the builder becomes "select 1 ", a line break, then "select
    // 2". OldSQL is kept even when the builder is cancelled.
    OldSQL = text() + u' ';
    const QString built = ModellerSQL();
    if (!built.isEmpty())
        setText(OldSQL + QStringLiteral("\r\n") + built);
}

void TvqSyntaxEdit::ShowDataGridClick()
{
    if (!FDataGridForm) {
        FDataGridForm = MakeDataGrid(this, QStringLiteral("SyntaxRawDataGrid"), LocalQ);
        FDataGridForm->OnClose = [this] { LocalQ->CloseUnprepare(); };
    }
    const QString sql = SQLToRun();
    QWidget *holder = parentWidget();
    // Docking happens once; FSplitter then makes later calls skip it. A grid first opened as its
    // own window can still be docked here.
    if (ShowGridInParent && holder && !FSplitter) {
        // Docked below the editor, with a splitter between them.
        auto *splitter = new QSplitter(Qt::Vertical, holder);
        if (QLayout *layout = holder->layout()) {
            // Must come before the editor is added to the splitter, which changes its parent and
            // takes it out of this layout.
            layout->replaceWidget(this, splitter);
        } else {
            // Without a layout the splitter takes over the editor's place, read while the editor
            // still has its old parent.
            splitter->setGeometry(geometry());
        }
        splitter->addWidget(this);
        // Qt::Widget drops the window flag, turning the separate window into a pane of the
        // splitter.
        FDataGridForm->setParent(splitter, Qt::Widget);
        splitter->addWidget(FDataGridForm);
        splitter->show();
        FSplitter = splitter;
    }
    try {
        TvqDatabaseScope scope(DatabaseName(), SessionName());
        FDataGridForm->SetSQLStr(sql);
    } catch (const std::exception &e) {
        MessageLogSQLError(sql, ExceptionMessage(e));
    }
    FDataGridForm->show();
    if (FSplitter) {
        // The grid gets a third of the height but at least 100: 900 gives 590 and 300, 240 gives
        // 130 and 100. The outer qMax keeps the editor's share from going negative.
        const int total = FSplitter->height();
        const int grid = qMax(100, total / 3);
        FSplitter->setSizes({qMax(0, total - grid - 10), grid});
    }
}

void TvqSyntaxEdit::CloseQueryAndGrid()
{
    // Closing a floating grid releases the query through its OnClose. A docked grid stays in
    // place, so the query is released directly.
    if (FDataGridForm && FDataGridForm->isVisible() && !FSplitter)
        FDataGridForm->close();
    else
        LocalQ->CloseUnprepare();
}

// ---------------------------------------------------------------------------------------------
// TvqDBSyntaxEdit

TvqDBSyntaxEdit::TvqDBSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType)
    : TvqBaseSyntaxEdit(aOwner, aSyntaxType, true), FLink(std::make_unique<TFieldDataLink>())
{
    FLink->OnDataChange = [this] { LoadFromField(); };
    FLink->OnActiveChange = [this] { LoadFromField(); };
    // Changes only the read-only state and leaves the text alone, so the keystroke that began the
    // edit is not overwritten.
    FLink->OnEditingChange = [this] { setReadOnly(!FLink->CanModify()); };
    FLink->OnUpdateData = [this] { FLink->Field()->SetAsString(text()); };
    LocalQ = new TvqQuery(this);
    LocalQ->setObjectName(QStringLiteral("LocalQ"));
    if (QAction *print = FindItem(QStringLiteral("Print Code Contents of Memo")))
        connect(print, &QAction::triggered, this, [this] { PrintCodeClick(); });
    if (DBConnected && !GetHelpContext()->SetUpDone) {
        // Asks for help under the unbound editor's name instead of passing itself.
        GetHelpContext()->AddHelp(QStringLiteral("TvqSyntaxEdit"), FPopupMenu.data());
        FPopupMenu->addSeparator();
    }
    if (aSyntaxType == stSQL) {
        AddItem(QStringLiteral("Test SQL"), 195,
                [this] { TestSQLEntries(*LocalQ, text(), DatabaseName(), SessionName()); });
        AddItem(QStringLiteral("Show SQL Plan / Optimization"), 169,
                [this] { ShowPlanOfEntries(*LocalQ, text(), DatabaseName(), SessionName()); });
        AddItem(QStringLiteral("Add script created using SQL Modeller"), 32, [this] { ShowSQLModeller(); });
        FPopupMenu->addSeparator();
        AddItem(QStringLiteral("Show data in Grid"), 36, [this] { ShowDataInGridClick(); });
        if (DBConnected)
            LoadWordLists();
    }
    connect(this, &QsciScintilla::textChanged, this, &TvqDBSyntaxEdit::TextEdited);
    setReadOnly(true); // until a field is bound
}

TvqDBSyntaxEdit::~TvqDBSyntaxEdit()
{
    // The link's handlers call into the editor, so the link goes first, while the editor and its
    // base class are still whole.
    FLink.reset();
}

TvqHelpContext *TvqDBSyntaxEdit::GetHelpContext()
{
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

TDataSource *TvqDBSyntaxEdit::DataSource() const
{
    return FLink->DataSource();
}

void TvqDBSyntaxEdit::SetDataSource(TDataSource *aSource)
{
    FLink->SetDataSource(aSource);
    // Loads at once instead of relying on the link to report the change. SetDataField does the
    // same, so the two may be called in either order.
    LoadFromField();
}

QString TvqDBSyntaxEdit::DataField() const
{
    return FLink->FieldName();
}

void TvqDBSyntaxEdit::SetDataField(const QString &aField)
{
    FLink->SetFieldName(aField);
    LoadFromField();
}

TField *TvqDBSyntaxEdit::Field() const
{
    return FLink->Field();
}

void TvqDBSyntaxEdit::LoadFromField()
{
    if (FLoading)
        return;
    // setText raises textChanged, and without the flag TextEdited would take the loaded value for
    // the user's typing.
    FLoading = true;
    TField *f = Field();
    const QString value = f ? f->AsString() : QString();
    // Setting equal text again would still lose the caret position and the undo history.
    if (text() != value)
        setText(value);
    setReadOnly(!FLink->CanModify());
    FLoading = false;
}

void TvqDBSyntaxEdit::TextEdited()
{
    if (FLoading || isReadOnly() || !Field())
        return;
    // Edit() can make the link report a data change. LoadFromField would then put the field's old
    // value over what was just typed, so the flag holds it off.
    FLoading = true;
    const bool editing = FLink->Edit();
    FLoading = false;
    // If the dataset refuses to edit, neither the link nor the editor is marked as modified.
    if (editing) {
        FLink->Modified();
        Modified = true;
    }
}

void TvqDBSyntaxEdit::focusOutEvent(QFocusEvent *aEvent)
{
    // Only changed text is written, so merely passing through the editor leaves the record alone.
    if (FLink->IsModified())
        FLink->UpdateRecord();
    TvqBaseSyntaxEdit::focusOutEvent(aEvent);
}

void TvqDBSyntaxEdit::mouseDoubleClickEvent(QMouseEvent *aEvent)
{
    TvqBaseSyntaxEdit::mouseDoubleClickEvent(aEvent);
    if (SyntaxType() == stSQL)
        EditorDblClick();
}

void TvqDBSyntaxEdit::LoadWordLists()
{
    if (!SynSQL || lexer() != SynSQL)
        return;
    // Errors leave the lists as they were.
    const QStringList tablesBefore = SynSQL->TableNames();
    const QStringList functionsBefore = SynSQL->FunctionNames();
    try {
        TvqDatabaseScope scope(DatabaseName(), SessionName());
        TCatalog catalog(scope.Connection());
        QStringList tables;
        // Table names come from the connection's catalog; views, functions and procedures are
        // still queried by FillWordLists.
        for (const TCatalogTable &t : catalog.Tables())
            tables << t.Name;
        FillWordLists(*SynSQL, *LocalQ, tables.join(u','));
    } catch (const std::exception &) {
        // Unlike the unbound editor, this one logs nothing here.
        SynSQL->SetTableNames(tablesBefore);
        SynSQL->SetFunctionNames(functionsBefore);
    }
    LocalQ->CloseUnprepare();
    ApplyWordLists(*this, *SynSQL);
}

QString TvqDBSyntaxEdit::TextAsHTML() const
{
    // Escaping comes first, or the break tags put in next would be escaped too and show as text. A
    // line feed after a carriage return stays, and HTML treats it as white space.
    QString body = HtmlEscape(text());
    body.replace(u'\r', QLatin1String("<br/>"));
    return Format(QStringLiteral("<font face=\"Consolas\" color=\"Green\">%s</font>"), {body});
}

void TvqDBSyntaxEdit::ShowDataInGridClick()
{
    if (!FDataGrid) {
        FDataGrid = MakeDataGrid(this, QStringLiteral("SyntaxRawDataGrid"), LocalQ);
        FDataGrid->OnClose = [this] { LocalQ->CloseUnprepare(); };
    }
    try {
        TvqDatabaseScope scope(DatabaseName(), SessionName());
        FDataGrid->SetSQLStr(text());
    } catch (const std::exception &e) {
        MessageLogSQLError(text(), ExceptionMessage(e));
    }
    FDataGrid->show();
}

void TvqDBSyntaxEdit::PrintCodeClick()
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMessageOrTrace(QStringLiteral("No printer is available"));
        return;
    }
    // Made at the first print, after the check for a printer, and kept for later ones.
    if (!SynPrinter)
        SynPrinter = std::make_unique<QsciPrinter>();
    SynPrinter->setDocName(
        Format(QStringLiteral("Printing %s for %s"), {DataField(), QApplication::applicationName()}));
    SynPrinter->printRange(this);
}

void TvqDBSyntaxEdit::EditorDblClick()
{
    if (!FScriptMemoEditor) {
        if (ControlsSeam().SyntaxEditWindows.MakeDBSyntaxMemoForm) {
            FScriptMemoEditor = ControlsSeam().SyntaxEditWindows.MakeDBSyntaxMemoForm(
                this, SyntaxType(), DataSource(), DataField());
        } else {
            // The least window that does the job: a larger editor on the same field.
            auto *form = new QWidget(this, Qt::Window);
            form->setObjectName(QStringLiteral("SyntaxEditingForm"));
            form->setWindowTitle(DataField());
            auto *layout = new QVBoxLayout(form);
            layout->setContentsMargins(0, 0, 0, 0);
            // Bound to the same source and field, so both editors exchange their text through the
            // dataset, not directly.
            auto *editor = new TvqDBSyntaxEdit(form, SyntaxType());
            layout->addWidget(editor);
            editor->SetDataSource(DataSource());
            editor->SetDataField(DataField());
            form->resize(TwoThirdsOfScreen());
            FScriptMemoEditor = form;
        }
    }
    // The seam's factory may return nothing; no window is shown then, and the next double-click
    // tries again.
    if (FScriptMemoEditor)
        FScriptMemoEditor->show();
}

void TvqDBSyntaxEdit::ShowSQLModeller()
{
    if (!GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(QStringLiteral("Create SQL Script Using Modeller?")))
        return;
    OldSQL = text() + u' ';
    const QString built = ModellerSQL();
    if (built.isEmpty())
        return;
    // The dataset must accept the edit before the text changes. setText then passes through
    // TextEdited, which marks the link as modified, so the new text is written to the field like
    // typed text.
    if (FLink->Edit())
        setText(OldSQL + QStringLiteral("\r\n") + built);
}
