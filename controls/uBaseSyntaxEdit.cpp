/*
 * A code editor on QScintilla that colours SQL, XML, HTML or script, runs SQL on the program's
 * connection, and handles templates, files, printing and search. The constructor creates the popup
 * menu, then the search actions, then the items of the chosen syntax; AddExecuteAndSave adds the
 * SQL commands and turns on the rules that enable them. A run takes its text from SQLToRun and
 * passes it, whole or split by Statements, to ExecSQL, which works inside a TvqDatabaseScope and
 * answers in text. Search dialogs fill one request, which DoSearchReplace carries out and keeps
 * for the repeat keys.
 */
#include "controls/uBaseSyntaxEdit.h"

#include "controls/uSQLParser.h"
#include "controls/uSynAutoComplete.h"
#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinterInfo>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qscimacro.h>
#include <Qsci/qsciprinter.h>
#include <algorithm>
#include <optional>

namespace {

QColor Rgb(const char *aHex)
{
    return QColor(QString::fromLatin1(aHex));
}

QFont EditorFont(const QString &aFamily)
{
    QFont f(aFamily);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSize(10);
    return f;
}

QString WithoutAccelerator(QString aCaption)
{
    // Drops every "&", a doubled one too, so captions can be compared and turned into object
    // names.
    return aCaption.remove(u'&');
}

// Popup items show the shared toolbar pictures.
void SetToolbarImage(QAction *aItem, int aImageIndex)
{
    // The index is stored even when there are no image resources; the item then simply has no
    // icon.
    aItem->setProperty(ImageIndexProperty, aImageIndex);
    if (TImageResourcesForm *images = ImageResources())
        aItem->setIcon(images->ToolbarImages->Icon(aImageIndex));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqSQLLexer

TvqSQLLexer::TvqSQLLexer(QObject *aParent) : QsciLexerSQL(aParent)
{
    const QFont base = EditorFont(QStringLiteral("Consolas"));
    setDefaultFont(base);
    // Without a style argument this sets the font of all styles, so it has to come before the bold
    // fonts of single styles, which it would otherwise overwrite.
    setFont(base);
    QFont bold = base;
    bold.setBold(true);
    setFont(bold, Keyword);
    setFont(bold, FunctionNameStyle);
    for (int style : {Comment, CommentLine, CommentDoc, CommentLineHash, PlusComment})
        setColor(Rgb("#008000"), style);
    setColor(Rgb("#6C6CFF"), 16); // the second keyword set: data types
    setColor(Rgb("#008080"), FunctionNameStyle);
    setColor(Rgb("#FF0000"), Number);
    setColor(Rgb("#FF0000"), SingleQuotedString);
    setColor(Rgb("#000000"), DoubleQuotedString); // quoted names, not texts
    setColor(Rgb("#0000FF"), TableNameStyle);
    setColor(Rgb("#6C6CFF"), KeywordSet7); // variables
}

// QScintilla asks for each numbered word set when the lexer is attached. Sets 5 and 6 answer with
// the current table and function names, the others with the stock lists. The pointers lead into
// the member arrays, so they hold only until the names are next replaced; an empty list gives an
// empty string and not null.
const char *TvqSQLLexer::keywords(int aSet) const
{
    if (aSet == 5)
        return FTableWords.constData();
    if (aSet == 6)
        return FFunctionWords.constData();
    return QsciLexerSQL::keywords(aSet);
}

namespace {

// Joins names into the blank-separated, lower-case list the highlighter expects; Scintilla's SQL
// lexer lowers a word before looking it up. "Orders", "Order Items" and "" become "orders": the
// second would otherwise be read as two separate words.
QByteArray WordsOf(const QStringList &aNames)
{
    QStringList words;
    for (const QString &name : aNames) {
        const QString w = name.trimmed().toLower();
        // The highlighter's words hold no blanks.
        if (!w.isEmpty() && !w.contains(u' '))
            words << w;
    }
    return words.join(u' ').toUtf8();
}

} // namespace

void TvqSQLLexer::SetTableNames(const QStringList &aNames)
{
    // The names are kept as given beside the word list, since the list has lost their case and any
    // name with a blank.
    FTableNames = aNames;
    FTableWords = WordsOf(aNames);
}

void TvqSQLLexer::SetFunctionNames(const QStringList &aNames)
{
    FFunctionNames = aNames;
    FFunctionWords = WordsOf(aNames);
}

// Splits at commas, trims each part and drops the blank ones: "a, ,b " gives "a" and "b". A comma
// inside a quoted name would split it as well.
QStringList TvqSQLLexer::NamesOf(const QString &aCommaText)
{
    QStringList names;
    for (const QString &part : aCommaText.split(u','))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

// ---------------------------------------------------------------------------------------------
// TvqDatabaseScope

TvqDatabaseScope::TvqDatabaseScope(const QString &aDatabaseName, const QString &aSessionName)
{
    // Each check throws, so a scope that exists has a connection. Callers therefore build it
    // inside a try block and turn the exception into a message.
    TvqDBObject *db = DBObject();
    if (!db || !DBConnected || !db->Connected())
        throw Exception(QStringLiteral("The database is not connected"));
    // An empty session name accepts whichever session is open; a given one must match it, whatever
    // its case.
    if (!aSessionName.isEmpty() && aSessionName.compare(db->SessionName(), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("No session named \"%1\" is open").arg(aSessionName));
    db->AutoOpen();
    FConnection = db->Connection();
    if (!FConnection)
        throw Exception(QStringLiteral("The database is not connected"));
    // The program's connection is every window's: nothing the statements set may stay on it.
    FSession = std::make_unique<TEngineSessionScope>(*FConnection);
    // Done after the session scope is opened, so that the switch falls inside it. An empty name
    // keeps the current database. The comparison heeds case, so a name that differs only in case
    // is still sent.
    if (!aDatabaseName.isEmpty() && aDatabaseName != FConnection->Database())
        FConnection->SetDatabase(aDatabaseName);
}

TvqDatabaseScope::~TvqDatabaseScope()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program; a
    // failure is logged instead.
    try {
        Restore();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Could not put the session back: %1").arg(ExceptionMessage(e)));
    }
}

QString TvqDatabaseScope::Restore()
{
    // Callers that want the text call this before the scope ends. The destructor calls it again
    // and drops the answer, so the session's Restore must bear a second call.
    return FSession ? FSession->Restore() : QString();
}

// ---------------------------------------------------------------------------------------------
// The system's search actions in the editors

TvqSearchTargets SyntaxEditSearchTargets()
{
    // Each callback casts the control first: anything but a QsciScintilla answers false or is left
    // alone, so the callbacks may be handed any widget.
    TvqSearchTargets targets;
    targets.Describe = [](const QWidget *aControl, bool &aReadOnly, bool &aHasText) {
        auto *editor = qobject_cast<const QsciScintilla *>(aControl);
        if (!editor)
            return false;
        aReadOnly = editor->isReadOnly();
        aHasText = editor->length() > 0;
        return true;
    };
    targets.FindNext = [](QWidget *aControl, const TvqSearchOptions &aOptions) {
        auto *editor = qobject_cast<QsciScintilla *>(aControl);
        if (!editor)
            return false;
        int line = 0, index = 0;
        // A backward search starts at the front of the selection. The caret stands behind a match
        // just found, and starting there would find the same match again.
        if (aOptions.SearchBackwards && editor->hasSelectedText()) {
            int l2 = 0, i2 = 0;
            editor->getSelection(&line, &index, &l2, &i2);
        } else {
            editor->getCursorPosition(&line, &index);
        }
        // The two fixed false arguments turn off whole-word matching and wrapping, so the search
        // ends at the edge of the text.
        return editor->findFirst(aOptions.SearchText, aOptions.RegularExpression, aOptions.CaseSensitive,
                                 false, false, !aOptions.SearchBackwards, line, index);
    };
    targets.ReplaceSelection = [](QWidget *aControl, const QString &aText) {
        auto *editor = qobject_cast<QsciScintilla *>(aControl);
        if (editor && editor->hasSelectedText() && !editor->isReadOnly())
            editor->replaceSelectedText(aText);
    };
    return targets;
}

// ---------------------------------------------------------------------------------------------
// TvqBaseSyntaxEdit

TvqBaseSyntaxEdit::TvqBaseSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType)
    : TvqBaseSyntaxEdit(aOwner, aSyntaxType, false)
{
}

TvqBaseSyntaxEdit::TvqBaseSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType, bool aDataAware)
    : QsciScintilla(aOwner), FDataAware(aDataAware)
{
    // CaretOffset, SelectionStartOffset and SetCaretOffset convert positions through UTF-8 and
    // would miscount in another encoding.
    setUtf8(true);
    setMinimumSize(100, 100);
    setFont(EditorFont(aDataAware ? QStringLiteral("Courier New") : QStringLiteral("Consolas")));
    // The UL suffix picks the integer overload; a plain 0 could equally be a null pointer and
    // would not compile.
    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
    setTabWidth(2);
    setMarginLineNumbers(0, true);
    // QScintilla measures this text in the margin's font, which leaves room for five digits.
    setMarginWidth(0, QStringLiteral("00000"));
    setMarginsBackgroundColor(QColor(0xF0, 0xF0, 0xF0));
    setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));
    // Lets a right click arrive at contextMenuEvent, which refreshes the items before the menu
    // opens.
    setContextMenuPolicy(Qt::DefaultContextMenu);

    MacroRecorder = new QsciMacro(this);
    auto *record = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")), this);
    // Limits the key to the editor that has the focus; with a wider context two editors in one
    // window would make it ambiguous.
    record->setContext(Qt::WidgetShortcut);
    connect(record, &QShortcut::activated, this, [this] {
        // One shortcut starts and ends the recording.
        if (FRecording)
            MacroRecorder->endRecording();
        else
            MacroRecorder->startRecording();
        FRecording = !FRecording;
    });
    auto *play = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+P")), this);
    play->setContext(Qt::WidgetShortcut);
    connect(play, &QShortcut::activated, this, [this] { MacroRecorder->play(); });

    // Has to exist before AddItem, CreateSearchActions and SetSyntaxType, which all add to it
    // without a check. The order of those calls is the order of the items in the menu.
    FPopupMenu = new TvqPopupMenu(this);
    if (aDataAware) {
        // The data-aware editor adds its print item and help item itself.
        QAction *print = AddItem(QStringLiteral("Print Code Contents of Memo"), 26, nullptr);
        print->setObjectName(QStringLiteral("PrintCodeContentsofMemo"));
    } else {
        AddItem(QStringLiteral("Print Contents"), 26, [this] { PrintContentsClick(); });
    }
    CreateSearchActions();
    SetSyntaxType(aSyntaxType);
}

TvqBaseSyntaxEdit::~TvqBaseSyntaxEdit()
{
    // The lexers are children of the editor and are deleted only in the QObject destructor, after
    // the QScintilla part has gone. Detaching here, while both are whole, cuts the link in time.
    setLexer(nullptr);
    if (SynSQL) {
        SynSQL->SetTableNames({});
        SynSQL->SetFunctionNames({});
    }
}

// Adds an item whose object name is derived from its caption, so changing a caption changes the
// name too.
QAction *TvqBaseSyntaxEdit::AddItem(const QString &aCaption, int aImageIndex, std::function<void()> aClick)
{
    QAction *item = FPopupMenu->addAction(aCaption);
    item->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(WithoutAccelerator(aCaption)));
    SetToolbarImage(item, aImageIndex);
    // An empty function leaves the connecting to the caller, which needs the returned action for
    // it, as the two save items do. With the editor as context object the connection ends when the
    // editor does.
    if (aClick)
        connect(item, &QAction::triggered, this, [click = std::move(aClick)] { click(); });
    return item;
}

// The caption without "&" is the key here, so the texts used in PopupMenuPopup have to match those
// given to AddItem. Only the top level of the menu is searched, and the first match wins; null
// means this editor has no such item.
QAction *TvqBaseSyntaxEdit::FindItem(const QString &aCaption) const
{
    const QString wanted = WithoutAccelerator(aCaption);
    for (QAction *item : FPopupMenu->actions())
        if (!item->isSeparator() && WithoutAccelerator(item->text()) == wanted)
            return item;
    return nullptr;
}

TvqVirtualSQLTree *TvqBaseSyntaxEdit::ParserTree() const
{
    return FParserTree;
}

QsciLexer *TvqBaseSyntaxEdit::SQLLexer() const
{
    return SynSQL;
}

void TvqBaseSyntaxEdit::SetDatabaseName(const QString &aValue)
{
    // This only stores the name; the connection is switched when a run opens its TvqDatabaseScope.
    FDatabaseName = aValue;
    if (AutoComplete) {
        AutoComplete->ClearList();
        AutoComplete->FillDdlSQL();
    }
}

void TvqBaseSyntaxEdit::SetSessionName(const QString &aValue)
{
    FSessionName = aValue;
}

// Chooses the lexer and the menu items that go with it. In a data-aware editor stPascal is
// recorded as the type, but the lexer in use stays as it is.
void TvqBaseSyntaxEdit::SetSyntaxType(TvqSyntaxType aValue)
{
    FSyntaxType = aValue;
    switch (aValue) {
    case stSQL:
        UseSQLHighlighting();
        break;
    case stXML:
        UseXMLHighlighting();
        break;
    case stHTML:
        UseHTMLHighlighting();
        break;
    case stPascal:
        if (!FDataAware)
            UseScriptHighlighting();
        break;
    }
}

void TvqBaseSyntaxEdit::UseSQLHighlighting()
{
    // The lexer is made once and reused, so table and function names set on it outlast a change to
    // another syntax.
    if (!SynSQL)
        SynSQL = new TvqSQLLexer(this);
    setLexer(SynSQL);
    TemplatesList = new TvqAddTextTemplatesMenu(this);
    // The menu hands back the clicked action, whose data TemplateItemClick reads as the index of
    // the template.
    TemplatesList->SetOnTemplateItemClick([this](QObject *aSender) { TemplateItemClick(aSender); });
    TemplatesList->AddDefaultSQLStatements();
    SetToolbarImage(TemplatesList->TemplateMenuItem->menuAction(), 72);
    FPopupMenu->addMenu(TemplatesList->TemplateMenuItem.get());
    AutoComplete = new TvqSynAutoComplete(this);
    AutoComplete->SetEditor(this);
    if (FDataAware)
        AutoComplete->FillDmlSQL();
    else
        AutoComplete->FillDdlSQL();
}

void TvqBaseSyntaxEdit::UseXMLHighlighting()
{
    if (!SynXML) {
        SynXML = new QsciLexerXML(this);
        SynXML->setDefaultFont(EditorFont(QStringLiteral("Consolas")));
        SynXML->setFont(EditorFont(QStringLiteral("Consolas")));
        SynXML->setColor(Rgb("#008000"), QsciLexerHTML::HTMLComment);
        SynXML->setColor(Rgb("#004000"), QsciLexerHTML::Attribute);
    }
    setLexer(SynXML);
    setWrapMode(WrapWord);
}

void TvqBaseSyntaxEdit::UseHTMLHighlighting()
{
    if (!SynHTML) {
        SynHTML = new QsciLexerHTML(this);
        SynHTML->setDefaultFont(EditorFont(QStringLiteral("Consolas")));
        SynHTML->setFont(EditorFont(QStringLiteral("Consolas")));
        QFont bold = EditorFont(QStringLiteral("Consolas"));
        bold.setBold(true);
        SynHTML->setFont(bold, QsciLexerHTML::HTMLComment);
        SynHTML->setColor(Rgb("#008000"), QsciLexerHTML::HTMLComment);
        SynHTML->setColor(Rgb("#800000"), QsciLexerHTML::Tag);
        SynHTML->setColor(Rgb("#0000FF"), QsciLexerHTML::Entity);
    }
    setLexer(SynHTML);
    setWrapMode(WrapWord);
    // A data-aware editor gets the colours and the wrapping only, with neither the tag splitter
    // nor the templates.
    if (FDataAware)
        return;
    AddItem(QStringLiteral("Split \"><\" tags"), 236, [this] { SplitTagsClick(); });
    TemplatesList = new TvqAddTextTemplatesMenu(this);
    TemplatesList->SetOnTemplateItemClick([this](QObject *aSender) { TemplateItemClick(aSender); });
    TemplatesList->AddDefaultHTMLStatements();
    SetToolbarImage(TemplatesList->TemplateMenuItem->menuAction(), 72);
    FPopupMenu->addMenu(TemplatesList->TemplateMenuItem.get());
    setWrapMode(WrapWord);
}

// The colouring follows JavaScript, whatever the member's name suggests, while the templates and
// the completion list are filled by the Pascal methods.
void TvqBaseSyntaxEdit::UseScriptHighlighting()
{
    if (!SynPasSyn) {
        SynPasSyn = new QsciLexerJavaScript(this);
        SynPasSyn->setDefaultFont(EditorFont(QStringLiteral("Consolas")));
        SynPasSyn->setFont(EditorFont(QStringLiteral("Consolas")));
        for (int style : {QsciLexerJavaScript::Comment, QsciLexerJavaScript::CommentLine,
                          QsciLexerJavaScript::CommentDoc})
            SynPasSyn->setColor(Rgb("#008000"), style);
        SynPasSyn->setColor(Rgb("#FF0000"), QsciLexerJavaScript::Number);
        SynPasSyn->setColor(Rgb("#0000FF"), QsciLexerJavaScript::DoubleQuotedString);
        SynPasSyn->setColor(Rgb("#0000FF"), QsciLexerJavaScript::SingleQuotedString);
    }
    setLexer(SynPasSyn);
    TemplatesList = new TvqAddTextTemplatesMenu(this);
    TemplatesList->SetOnTemplateItemClick([this](QObject *aSender) { TemplateItemClick(aSender); });
    TemplatesList->AddDefaultPascalStatements();
    SetToolbarImage(TemplatesList->TemplateMenuItem->menuAction(), 72);
    FPopupMenu->addMenu(TemplatesList->TemplateMenuItem.get());
    AutoComplete = new TvqSynAutoComplete(this);
    AutoComplete->SetEditor(this);
    AutoComplete->FillPascal();
}

void TvqBaseSyntaxEdit::AddExecuteAndSave()
{
    // From here on PopupMenuPopup enables and disables items; without this flag it leaves the menu
    // alone.
    FPopupRulesInstalled = true;
    AddItem(QStringLiteral("Show SQL Parser Form"), 30, [this] { ShowParserFormClick(); });
    FPopupMenu->addSeparator();
    AddItem(QStringLiteral("Execute SQL Statement(s)"), 30, [this] { ExecSQLStatementsClick(); });
    FPopupMenu->addSeparator();
    AddItem(QStringLiteral("Load SQL Statement from Disk"), 58, [this] { LoadSQLToEdit(this); });
    // Both save items pass their own action as the sender, because SaveSQLFromEdit tells them
    // apart by caption. The action exists only once AddItem has returned, hence the separate
    // connect.
    QAction *save = AddItem(QStringLiteral("Save SQL Statement to Disk"), 60, nullptr);
    connect(save, &QAction::triggered, this, [this, save] { SaveSQLFromEdit(save); });
    QAction *saveAs = AddItem(QStringLiteral("Save As"), 60, nullptr);
    connect(saveAs, &QAction::triggered, this, [this, saveAs] { SaveSQLFromEdit(saveAs); });
    AddItem(QStringLiteral("Clear SQL"), 105, [this] { ClearSQLClick(); });
}

// ---------------------------------------------------------------------------------------------
// Statements and runs

QString TvqBaseSyntaxEdit::StripSQLComments(const QString &aText)
{
    return RemoveSQLComments(aText, false, false);
}

QString TvqBaseSyntaxEdit::SQLToRun()
{
    QString selection = selectedText();
    // Only a selection of more than 10 characters is run by itself. A shorter one is ignored: with
    // just "COMMIT" marked, 6 characters, the whole text is returned.
    if (selection.size() > 10) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ExplainOnce(
                QStringLiteral("TvqBaseSyntaxEdit.SQLToRun"),
                QStringLiteral("Only part of the text in the SQL Window is highlighted, \rOnly "
                               "this segment will be run, the rest will be untouched."));
        return selection;
    }
    return text();
}

QStringList TvqBaseSyntaxEdit::Statements()
{
    // Split as written: a routine's body keeps its comments; a part of nothing but comments is no
    // statement.
    QStringList statements;
    // A part holding only comments stays in the list as an empty string, so the entries keep the
    // positions of the script's parts; the run loop passes over it. The comments are stripped for
    // this test only.
    for (const QString &part : SplitSQLScript(SQLToRun()))
        statements << (StripSQLComments(part).trimmed().isEmpty() ? QString() : SQLForServer(part));
    // A script made up of such parts alone becomes an empty list, as does an empty one, for which
    // all_of is true.
    if (std::all_of(statements.cbegin(), statements.cend(), [](const QString &s) { return s.isEmpty(); }))
        return {};
    return statements;
}

// Runs one statement and never lets a std::exception out: failures come back as text holding
// "raised an error", which RaisedAnError looks for. On success the first line tells the outcome,
// and whatever the session had to undo follows after a "\r".
QString TvqBaseSyntaxEdit::ExecSQL(const QString &aSQL)
{
    if (AppExiting || aSQL.isEmpty() || aSQL == QLatin1String(" ") || aSQL == QLatin1String("\r"))
        return QStringLiteral("No SQL Passed in");
    try {
        TvqDatabaseScope scope(FDatabaseName, FSessionName);
        const qint64 count = scope.Connection().Exec(SQLForServer(aSQL));
        // Called explicitly, as the destructor would lose the text. Inside the try block a failed
        // restore is reported like a failed statement.
        const QString told = scope.Restore();
        // Three changed rows give "SQL Executed OK, 3 rows affected."; a count of zero or less
        // leaves the number out.
        return (count > 0 ? Format(QStringLiteral("SQL Executed OK, %d rows affected."), {count})
                          : QStringLiteral("SQL Executed OK")) +
               (told.isEmpty() ? QString() : u'\r' + told);
    } catch (const std::exception &e) {
        return QStringLiteral("ExecSQL execution raised an error: ") + ExceptionMessage(e);
    }
}

namespace {

bool RaisedAnError(const QString &aResult)
{
    // Tied to the wording in ExecSQL: change the phrase in one place and failures would pass for
    // successes.
    return (u' ' + aResult).contains(QLatin1String("raised an error"));
}

} // namespace

// Asks first and then runs the text in one of two ways. Without a "!" the whole text goes to
// ExecSQL as a single statement; with one it is split by Statements, and the parts run in turn
// under an outer scope. Without global dialogs nothing runs, because nobody could confirm.
void TvqBaseSyntaxEdit::ExecSQLStatementsClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    const QString toRun = SQLToRun();
    if (!toRun.contains(u'!')) {
        if (!dialogs->SimpleCheck(QStringLiteral("Execute SQL Statement?"))) {
            ShowTimedMessage(QStringLiteral("Cancelled"));
            return;
        }
        // Logged before the run, so the statement is on record even if running it never returns.
        MessageLogSQLError(toRun, QString());
        const QString result = ExecSQL(toRun);
        // The entry is marked up as HTML, so the result is escaped to keep a "<" in a server
        // message from being read as a tag.
        MessageLogEntry(QString(), HtmlEscapeLines(result) + QStringLiteral("<br> Running SQL Statement:"));
        if (RaisedAnError(result))
            dialogs->ShowMessage(QStringLiteral("Running the SQL Statement failed:\r") + result);
        else
            // What the session needed undone follows the first line.
            dialogs->ShowMessage(QStringLiteral("Completed running SQL Statements") +
                                 (result.contains(u'\r') ? result.mid(result.indexOf(u'\r')) : QString()));
        return;
    }

    // An earlier run may have been stopped and have left this false, which would end the new run
    // before its first statement.
    GoodToContinueExecSQL = true;
    const QStringList entries = Statements();
    if (!dialogs->SimpleCheck(
            Format(QStringLiteral("Execute %d SQL Statements. Are you sure?"), {entries.size()}))) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    MessageLogEntry(QStringLiteral("SectionStart"),
                    QStringLiteral("Starting to run SQL Statements from DB Utility"));
    // One scope over the run: a transaction may span its statements, and ends with the run.
    std::optional<TvqDatabaseScope> run;
    // The optional lets the scope be built inside this try block and still live beyond it, through
    // the whole loop.
    try {
        run.emplace(FDatabaseName, FSessionName);
    } catch (const std::exception &e) {
        dialogs->ShowMessage(QStringLiteral("Running the SQL Statements failed:\r") + ExceptionMessage(e));
        return;
    }
    int errors = 0;
    for (const QString &entry : entries) {
        if (!GoodToContinueExecSQL)
            break;
        // Every statement runs, short ones ("COMMIT") too; only blank parts are passed over.
        if (entry.trimmed().isEmpty())
            continue;
        const QString result = ExecSQL(entry);
        MessageLogSQLError(result, QString());
        if (RaisedAnError(result)) {
            ++errors;
            // Answering no does not leave the loop here; the check at the top of the next round
            // does, so no further statement is sent.
            GoodToContinueExecSQL =
                dialogs->SimpleCheck(QStringLiteral("Routine generated an error, Continue?"));
        }
    }
    QString told;
    // Restored explicitly for its text, and a failure here becomes part of the closing message
    // instead of hiding the results of the run.
    try {
        told = run->Restore();
    } catch (const std::exception &e) {
        told = QStringLiteral("The session could not be put back: ") + ExceptionMessage(e);
    }
    // Ends the scope before any closing message box opens, so the session is not held while the
    // user reads.
    run.reset();
    if (!told.isEmpty())
        MessageLogSQLError(told, QString());
    const QString after = told.isEmpty() ? QString() : u'\r' + told;
    if (errors == 0) {
        MessageLogEntry(QStringLiteral("SectionEnd"),
                        QStringLiteral("Completed running SQL Statements from DB Utility"));
        dialogs->ShowMessage(QStringLiteral("Completed running SQL Statements") + after);
    } else {
        // If the second of three statements fails and the user goes on, the text says 1 of them
        // raised an error; if the user declines, it says the run stopped.
        const QString summary =
            GoodToContinueExecSQL
                ? Format(QStringLiteral("Completed running SQL Statements, %d of them raised an error"),
                         {errors})
                : QStringLiteral("Stopped running SQL Statements after an error");
        MessageLogEntry(QStringLiteral("SectionEnd"), summary + QStringLiteral(" (DB Utility)"));
        dialogs->ShowMessage(summary + after);
    }
}

// ---------------------------------------------------------------------------------------------
// Popup

void TvqBaseSyntaxEdit::PopupMenuPopup()
{
    // The rules hold only for a menu filled by AddExecuteAndSave and only while the SQL lexer is
    // the active one.
    if (!FPopupRulesInstalled || !SynSQL || lexer() != SynSQL)
        return;
    // Works on the text without its comments, so a "!" or a SELECT inside a comment has no say.
    const QString t = StripSQLComments(text());
    auto enable = [this](const QString &aCaption, bool aOn) {
        // Not every editor has all the items named below; missing ones are skipped.
        if (QAction *item = FindItem(aCaption))
            item->setEnabled(aOn);
    };
    const qsizetype bang = t.indexOf(u'!');
    enable(QStringLiteral("Show SQL Parser Form"), bang >= 1);
    enable(QStringLiteral("Clear SQL"), t.size() > 5);
    // The leading blank shifts positions by one: SELECT at the very start is found at 1, and 1 + 1
    // < 10 holds. The test passes up to position 8, so at most seven characters may stand before
    // the word. The search heeds case, so "select" takes the other branch.
    const qsizetype select = (u' ' + t).indexOf(QLatin1String("SELECT"));
    const bool startsWithSelect = select >= 0 && select + 1 < 10;
    if (startsWithSelect) {
        // Text starting with SELECT can be executed from here only as a script with a "!"; alone
        // it is left to the grid, plan and test items.
        enable(QStringLiteral("Execute SQL Statement(s)"), t.contains(u'!'));
        enable(QStringLiteral("Show raw data in Grid"), true);
        enable(QStringLiteral("Show SQL Plan / Optimization"), true);
        enable(QStringLiteral("Test SQL"), true);
    } else {
        enable(QStringLiteral("Execute SQL Statement(s)"), t.size() > 10);
        enable(QStringLiteral("Show raw data in Grid"), false);
        enable(QStringLiteral("Show SQL Plan / Optimization"), false);
        enable(QStringLiteral("Test SQL"), false);
    }
}

void TvqBaseSyntaxEdit::contextMenuEvent(QContextMenuEvent *aEvent)
{
    // Both updates must come before popup, which shows the items in the state they have at that
    // moment.
    UpdateSearchActions();
    PopupMenuPopup();
    FPopupMenu->popup(aEvent->globalPos());
    aEvent->accept();
}

void TvqBaseSyntaxEdit::keyPressEvent(QKeyEvent *aEvent)
{
    const Qt::KeyboardModifiers mods = aEvent->modifiers();
    // Ctrl with Shift is left out, so Ctrl+Shift+S goes on to the base class.
    const bool shouldSave = (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier);
    // Goes by the key's text and not by a real change: Escape marks the editor modified, an arrow
    // key does not. It stands before the save, so that a successful Ctrl+S can clear the mark
    // again.
    if (!aEvent->text().isEmpty())
        Modified = true;
    if (shouldSave && aEvent->key() == Qt::Key_S) {
        // The editor itself is the sender and not an action, so this can never be taken for "Save
        // As".
        SaveSQLFromEdit(this);
        aEvent->accept();
        return;
    }
    QsciScintilla::keyPressEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------
// Text positions and templates

int TvqBaseSyntaxEdit::CaretOffset() const
{
    // Scintilla counts bytes and QString counts UTF-16 units. With the caret behind "né" the
    // position is 3, as "é" takes two bytes; decoding those three bytes gives a string of size 2,
    // the offset returned.
    const long pos = const_cast<TvqBaseSyntaxEdit *>(this)->SendScintilla(SCI_GETCURRENTPOS);
    return int(QString::fromUtf8(text().toUtf8().left(pos)).size());
}

int TvqBaseSyntaxEdit::SelectionStartOffset() const
{
    const long pos = const_cast<TvqBaseSyntaxEdit *>(this)->SendScintilla(SCI_GETSELECTIONSTART);
    return int(QString::fromUtf8(text().toUtf8().left(pos)).size());
}

// The reverse of CaretOffset: offset 2 in "né" becomes byte 3. Offsets outside the text are moved
// to its nearest end.
void TvqBaseSyntaxEdit::SetCaretOffset(int aOffset)
{
    const QString all = text();
    const int offset = qBound(0, aOffset, int(all.size()));
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(all.left(offset).toUtf8().size()));
}

void TvqBaseSyntaxEdit::TemplateItemClick(QObject *aSender)
{
    auto *item = qobject_cast<QAction *>(aSender);
    if (!item || !TemplatesList)
        return;
    const QString tpl = TemplatesList->GetItems(item->data().toInt());
    // Only the first "?" places the caret, though all of them are removed from the body. For "a?b"
    // inserted at 5, p is 2 and the body "ab", so the caret goes to 5 + 2 - 1 = 6, between the
    // letters.
    const int p = int(tpl.indexOf(u'?')) + 1; // from 1; 0 when the template has none
    // With a selection the template goes in front of it; the selected text is kept.
    const int s = hasSelectedText() ? SelectionStartOffset() : CaretOffset();
    QString body = tpl;
    body.remove(u'?');
    const QString all = text();
    // setText replaces the whole document, which loses the caret and the undo history, so the
    // caret has to be set again afterwards.
    setText(all.left(s) + body + all.mid(s));
    // Without a "?" the caret goes to the end of the inserted text.
    SetCaretOffset(p > 0 ? s + p - 1 : s + int(body.size()));
    Modified = true;
}

// ---------------------------------------------------------------------------------------------
// Text commands

void TvqBaseSyntaxEdit::AddTextToEditor(const QString &aScript)
{
    if (aScript.trimmed().isEmpty())
        return;
    // An empty editor takes the script after two line ends. Otherwise the user chooses: yes
    // replaces the text, while no, or having no dialogs to ask with, appends the script.
    if (text().isEmpty()) {
        setText(QStringLiteral("\r\r") + aScript);
    } else if (GlobalDialogs() && GlobalDialogs()->SimpleCheck(QStringLiteral(
                                      "There already is some code in the Editor, replace it?"))) {
        setText(aScript);
    } else {
        setText(text() + QStringLiteral("\r\r") + aScript);
    }
    ShowTimedMessage(QStringLiteral("SQL script added to the SQL Editor window, please view it there"));
}

void TvqBaseSyntaxEdit::LoadSQLToEdit(QObject *aSender)
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    // The chosen name also becomes the target of later plain saves.
    SaveFileName = dialogs->GetFileName(QStringLiteral("SQL|*.sql"));
    if (!SaveFileName.isEmpty() && QFileInfo::exists(SaveFileName))
        AddTextToEditor(dialogs->LoadTextFile(SaveFileName));
    else
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
}

void TvqBaseSyntaxEdit::SaveSQLFromEdit(QObject *aSender)
{
    const auto *item = qobject_cast<const QAction *>(aSender);
    // The caption is the only mark of a "Save As", so renaming that item means changing this text
    // as well.
    const bool saveAs = item && WithoutAccelerator(item->text()) == QLatin1String("Save As");
    QString written;
    if (SaveFileName.isEmpty() || saveAs) {
        written = TvqFrameworkFunctions::SaveTextFile(text(), QStringLiteral("SQL"), SaveFileName, false);
        // An empty answer means nothing was written, so the former target is kept.
        if (!written.isEmpty())
            SaveFileName = written;
    } else {
        written = TvqFrameworkFunctions::SaveTextFile(text(), QStringLiteral("SQL"), SaveFileName, true);
    }
    // Modified is cleared only after a file was written; after a cancelled save the question
    // before clearing still comes.
    if (!written.isEmpty()) {
        Modified = false;
        ShowTimedMessage(QStringLiteral("Done ... file saved"));
    }
}

void TvqBaseSyntaxEdit::ClearSQLClick()
{
    // Asks only when there are unsaved changes and some text. Answering no clears the editor
    // without saving.
    if (Modified && !text().isEmpty() && GlobalDialogs() &&
        GlobalDialogs()->SimpleCheck(QStringLiteral("Save SQL prior to clearing?"))) {
        // A cancelled or failed save keeps the text.
        if (TvqFrameworkFunctions::SaveTextFile(text(), QStringLiteral("SQL"), SaveFileName, false).isEmpty())
            return;
    }
    clear();
    Modified = false;
}

void TvqBaseSyntaxEdit::PrintContentsClick()
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMessageOrTrace(QStringLiteral("No printer is available"));
        return;
    }
    // Made on the first print, after the check that a printer exists, and kept for later ones.
    if (!SynPrinter)
        SynPrinter = std::make_unique<QsciPrinter>();
    SynPrinter->setDocName(Format(QStringLiteral("Printing Code for %s"), {QApplication::applicationName()}));
    SynPrinter->printRange(this);
}

void TvqBaseSyntaxEdit::ShowParserFormClick()
{
    if (!GlobalDialogs() || !GlobalDialogs()->SimpleCheck(QStringLiteral(
                                "Show form parsing SQL statement into its constituent parts?")))
        return;
    if (!FParserForm) {
        // Qt::Window makes this a window of its own, while the parent still deletes it together
        // with the editor.
        auto *form = new QWidget(this, Qt::Window);
        form->setWindowTitle(QStringLiteral("SQL Parser"));
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->availableGeometry()
                                 : QRect(0, 0, 1280, 1024);
        // An available area of 1920 by 1040 gives a form of 1280 by 840; the minimum of 300 keeps
        // it usable on low screens.
        form->resize(screen.width() * 2 / 3, qMax(300, screen.height() - 200));
        try {
            // FParserForm is set only after this succeeds. On failure the half-built form is
            // deleted and the member stays null, so the next click tries again.
            FParserTree = new TvqVirtualSQLTree(form, paClient);
        } catch (const std::exception &e) {
            delete form;
            ShowMessageOrTrace(QStringLiteral("Failed to create Parser Form"));
            return;
        }
        FParserForm = form;
    }
    // Parsed afresh at each opening, from the whole text and not from the selection.
    FParserTree->SetSQLScript(text());
    FParserForm->show();
    FParserForm->raise();
}

void TvqBaseSyntaxEdit::SplitTagsClick()
{
    if (!GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(QStringLiteral(
            "Reformat HTML adding a line-feed between \">\" and \"<\" tags that currently run together?")))
        return;
    QString t = text();
    // "<a><b>" becomes "<a>" and "<b>" on two lines; tags already apart are not touched.
    t.replace(QLatin1String("><"), QLatin1String(">\r<"));
    setText(t);
}

// ---------------------------------------------------------------------------------------------
// Find and replace

void TvqBaseSyntaxEdit::CreateSearchActions()
{
    struct TDef
    {
        QAction **Action;
        const char *Caption;
        int Image;
        const char *Key;
        std::function<void()> Does;
    };
    // Each row holds the address of the member that receives its action, so one loop can fill all
    // the members.
    const TDef defs[] = {
        {&actSearch, "&Search / Find", 28, "Ctrl+F", [this] { ShowFindDialog(); }},
        {&actSearchNext, "Find &Next", 28, "F3", [this] { SearchNext(false); }},
        {&actSearchPrev, "Find &Previous", 28, "Shift+F3", [this] { SearchNext(true); }},
        {&actSearchReplace, "Find and &Replace", 64, "Ctrl+R", [this] { ShowReplaceDialog(); }},
    };
    FPopupMenu->addSeparator();
    for (const TDef &d : defs) {
        auto *a = new QAction(QString::fromLatin1(d.Caption), this);
        a->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(WithoutAccelerator(a->text())));
        SetToolbarImage(a, d.Image);
        a->setShortcut(QKeySequence(QString::fromLatin1(d.Key)));
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, d.Does);
        // Adding the action to the editor makes its key work there while the menu is closed; with
        // WidgetShortcut the menu alone would not give it that.
        addAction(a);
        FPopupMenu->addAction(a);
        *d.Action = a;
    }
    FPopupMenu->addSeparator();
    // Has to follow the loop, as it uses two of the pointers the loop sets. Next and Previous stay
    // disabled until there is a search to repeat.
    UpdateSearchActions();
}

void TvqBaseSyntaxEdit::UpdateSearchActions()
{
    const bool again = FSearchUsed && !FLastSearch.SearchText.isEmpty();
    actSearchNext->setEnabled(again);
    actSearchPrev->setEnabled(again);
}

namespace {

// The selected text when the selection lies on one line, else the word at the caret.
QString PresetSearchText(TvqBaseSyntaxEdit &aEditor)
{
    int l1 = 0, i1 = 0, l2 = 0, i2 = 0;
    aEditor.getSelection(&l1, &i1, &l2, &i2);
    if (aEditor.hasSelectedText() && l1 == l2)
        return aEditor.selectedText();
    return aEditor.wordAtLineIndex(l1 < 0 ? 0 : l1, i1 < 0 ? 0 : i1);
}

// Shows a find or replace dialog preset from the editor and its last search; the request it
// answers, none when it is cancelled or left without a search text.
std::optional<TvqSearchRequest> AskSearch(TvqBaseSyntaxEdit &aEditor, TvqTextFindDialog &aDialog)
{
    aDialog.SetSearchText(PresetSearchText(aEditor));
    aDialog.SetCaseSensitive(aEditor.LastSearch().CaseSensitive);
    aDialog.SetSearchBackwards(aEditor.LastSearch().Backwards);
    // A cancelled dialog and an empty search text both give no request, so the last search is left
    // unchanged.
    if (!aDialog.Execute() || aDialog.SearchText().isEmpty())
        return std::nullopt;
    TvqSearchRequest request;
    request.SearchText = aDialog.SearchText();
    request.ReplaceText = aDialog.ReplaceText();
    request.Backwards = aDialog.SearchBackwards();
    request.CaseSensitive = aDialog.CaseSensitive();
    return request;
}

} // namespace

void TvqBaseSyntaxEdit::ShowFindDialog()
{
    if (!FindDlg)
        FindDlg = new TvqFindDialog(this);
    std::optional<TvqSearchRequest> request = AskSearch(*this, *FindDlg);
    if (!request)
        return;
    // With both texts equal DoSearchReplace stops at the first match, whatever the request's
    // Replace holds.
    request->ReplaceText = request->SearchText;
    DoSearchReplace(*request);
}

void TvqBaseSyntaxEdit::ShowReplaceDialog()
{
    // The key can be pressed in a read-only editor too, where nothing may be replaced.
    if (isReadOnly())
        return;
    if (!ReplaceDlg)
        ReplaceDlg = new TvqReplaceDialog(this);
    std::optional<TvqSearchRequest> request = AskSearch(*this, *ReplaceDlg);
    if (!request)
        return;
    request->Replace = true;
    DoSearchReplace(*request);
}

// Asks about the match that is selected at the time, since the place is read from the start of the
// selection. The dialog gets the editor's rectangle and the top and bottom of the match's line in
// screen coordinates: a line at 300 with a height of 16 is passed as 300 and 316.
int TvqBaseSyntaxEdit::ConfirmReplace(const QString &aSearchText)
{
    if (!ConfirmReplaceDialog)
        ConfirmReplaceDialog = new TvqConfirmReplaceDialog(this);
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, start));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, start));
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    const QPoint at = viewport()->mapToGlobal(QPoint(x, y));
    const QRect editor(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
    ConfirmReplaceDialog->PrepareShow(editor, at.x(), at.y(), at.y() + lineHeight, aSearchText);
    return int(ConfirmReplaceDialog->Execute());
}

bool TvqBaseSyntaxEdit::SearchNext(bool aBackwards)
{
    if (!FSearchUsed || FLastSearch.SearchText.isEmpty())
        return false;
    // Works on a copy with Replace off, so repeating a replace only looks for the next match.
    // DoSearchReplace then stores the copy as the last search, direction included.
    TvqSearchRequest request = FLastSearch;
    request.Replace = false;
    request.Backwards = aBackwards;
    return DoSearchReplace(request);
}

// Stores the request, finds the first match and, for a replace, goes on match by match. True means
// that something was found, even if the user then declined every replacement.
bool TvqBaseSyntaxEdit::DoSearchReplace(const TvqSearchRequest &aRequest)
{
    FLastSearch = aRequest;
    FSearchUsed = true;
    UpdateSearchActions();
    int line = 0, index = 0;
    // With a match selected in columns 4 to 7, a backward search starts at 4 and reaches the one
    // before; a forward search starts at the caret.
    if (aRequest.Backwards && hasSelectedText()) {
        int l2 = 0, i2 = 0;
        getSelection(&line, &index, &l2, &i2);
    } else {
        getCursorPosition(&line, &index);
    }
    // Searches for plain text, without wrapping. That also bounds the loop below: findNext keeps
    // these settings and fails at the edge of the text.
    const bool found = findFirst(aRequest.SearchText, false, aRequest.CaseSensitive, aRequest.WholeWord,
                                 false, !aRequest.Backwards, line, index);
    if (!found) {
        if (GlobalDialogs())
            GlobalDialogs()->Beep();
        int l1 = 0, i1 = 0, l2 = 0, i2 = 0;
        getSelection(&l1, &i1, &l2, &i2);
        // getSelection gives -1 when nothing is selected. Otherwise the selection is collapsed to
        // the end the search was heading for, so the old match no longer looks like a new one.
        if (l1 >= 0) {
            if (aRequest.Backwards)
                setCursorPosition(l1, i1);
            else
                setCursorPosition(l2, i2);
        }
        return false;
    }
    // Replacing a text by itself would change nothing and only raise questions.
    if (!aRequest.Replace || aRequest.SearchText == aRequest.ReplaceText)
        return true;
    // Replace: every occurrence is confirmed; "Yes to all" answers the rest at once.
    bool all = false;
    bool more = true;
    while (more) {
        // Once "Yes to all" was given, the dialog is bypassed and each further match counts as a
        // plain yes.
        const TvqConfirmReplace choice =
            all ? TvqConfirmReplace::Yes : TvqConfirmReplace(ConfirmReplace(aRequest.SearchText));
        if (choice == TvqConfirmReplace::YesToAll)
            all = true;
        // "Yes to all" replaces the current match as well. "No" goes on to the next match, and any
        // other answer ends the loop, leaving earlier replacements in place.
        if (choice == TvqConfirmReplace::Yes || choice == TvqConfirmReplace::YesToAll)
            replace(aRequest.ReplaceText);
        else if (choice != TvqConfirmReplace::No)
            break;
        more = findNext();
    }
    return true;
}
