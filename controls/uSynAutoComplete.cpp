/*
 * Offers two ways of putting ready-made text into an editor. The first binds a shortcut to a
 * QsciScintilla editor, collects the word before the cursor, shows the entries that fit it in a
 * user list and replaces the word with the chosen entry. Its entries come from fixed SQL lists and
 * from names read out of the connected database, and they pile up in AutoCompleteList until that
 * is cleared. The second turns a list of templates into a menu whose items carry their index in
 * that list and pass clicks to a handler set from outside. It inserts nothing itself.
 */
#include "controls/uSynAutoComplete.h"

#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "platform/dataset/Field.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <Qsci/qsciscintilla.h>

namespace {

// Tells this class's list from other user lists the same editor may show. QScintilla ignores a
// request to show a user list whose number is not above zero, so keep it positive.
constexpr int CompletionListID = 7;

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqSynAutoComplete

const QStringList TvqSynAutoComplete::DmlList = {
    QStringLiteral("SELECT "),
    QStringLiteral("FROM "),
    QStringLiteral("WHERE "),
    QStringLiteral("HAVING "),
    QStringLiteral("LEFT JOIN "),
    QStringLiteral("GROUP BY "),
    QStringLiteral("ORDER BY "),
    QStringLiteral("RANGE  TO  "),
    QStringLiteral("DISTINCT "),
    QStringLiteral("UNION ALL "),
    QStringLiteral("BETWEEN  AND  "),
    QStringLiteral("BETWEEN DATE [MinDate] AND DATE [MaxDate] "),
    QStringLiteral("COALESCE( "),
    QStringLiteral("COALESCE( , '')"),
    QStringLiteral("Current_Date "),
    QStringLiteral("Current_Timestamp "),
    QStringLiteral("[MinDate] "),
    QStringLiteral("[MaxDate] "),
    QStringLiteral("[CurrentUser] "),
    QStringLiteral("[LU <resourcename>] "),
    QStringLiteral("[STR 'Prompt Text'] "),
    QStringLiteral("[BO '<tablename>'] "),
    QStringLiteral("[LUTypes '<fieldname>', '<tablename>'] "),
    QStringLiteral("[LUStatus '<tablename>'] "),
    QStringLiteral("[INT '<prompt>'] "),
    QStringLiteral("[BOOL ] "),
    QStringLiteral("[LUSTR <resourcename>] "),
    QStringLiteral("INTERVAL '1' YEAR "),
    QStringLiteral("INTERVAL '1' MONTH "),
    QStringLiteral("INTERVAL '1' DAY "),
    QStringLiteral("INTERVAL '1' HOUR "),
    QStringLiteral("INTERVAL '1' SECOND "),
};

// Blanks inside and at the end of an entry count, because the entry is inserted as written
// although the popup shows it trimmed. Entries that differ only in outer blanks, such as the two
// forms of "OPEN Crsr USING", show as one line, and choosing it inserts the one that stands first
// in the list.
const QStringList TvqSynAutoComplete::DdlList = {
    // column types and defaults
    QStringLiteral("GENERATED ALWAYS AS "),
    QStringLiteral("COMPUTED ALWAYS AS "),
    QStringLiteral("DEFAULT "),
    QStringLiteral("DEFAULT Current_Date "),
    QStringLiteral("DEFAULT Current_Timestamp "),
    QStringLiteral("DECLARE "),
    QStringLiteral("VARCHAR(30) "),
    QStringLiteral("VARCHAR(200) "),
    QStringLiteral("VARCHAR(500) "),
    QStringLiteral("BOOLEAN "),
    QStringLiteral("BOOLEAN DEFAULT true NOT NULL "),
    QStringLiteral("BOOLEAN DEFAULT false NOT NULL "),
    QStringLiteral("DEFAULT true NOT NULL "),
    QStringLiteral("DEFAULT false NOT NULL "),
    QStringLiteral("INTEGER "),
    QStringLiteral("FLOAT(7, 2) DEFAULT 0 NOT NULL "),
    QStringLiteral("FLOAT(7, 2) "),
    QStringLiteral("DECIMAL(19, 4) DEFAULT 0 NOT NULL"),
    QStringLiteral("DECIMAL(19, 4) "),
    QStringLiteral("TIMESTAMP "),
    QStringLiteral("RETURN "),
    QStringLiteral("RETURN Result;"),
    // a foreign-key clause
    QStringLiteral(
        "CONSTRAINT \"<fieldname>\" FOREIGN KEY (\"<fieldname>\") REFERENCES \"<tablename>\" (\"ID\") "),
    // cursor and statement handling
    QStringLiteral("DECLARE Crsr CURSOR FOR Stmt; "),
    QStringLiteral("Crsr CURSOR FOR Stmt; "),
    QStringLiteral("OPEN Crsr "),
    QStringLiteral("OPEN Crsr USING "),
    QStringLiteral("CLOSE Crsr; "),
    QStringLiteral("PREPARE Stmt USING "),
    // schema statements
    QStringLiteral("CREATE TABLE "),
    QStringLiteral("ALTER TABLE "),
    QStringLiteral("DROP TABLE "),
    QStringLiteral("RENAME TABLE  TO "),
    QStringLiteral("CREATE FUNCTION "),
    QStringLiteral("ALTER FUNCTION "),
    QStringLiteral("DROP FUNCTION "),
    QStringLiteral("RENAME FUNCTION  TO "),
    QStringLiteral("CREATE INDEX "),
    QStringLiteral("ALTER INDEX "),
    QStringLiteral("DROP INDEX "),
    QStringLiteral("RENAME INDEX  TO "),
    QStringLiteral("CREATE PROCEDURE "),
    QStringLiteral("ALTER PROCEDURE "),
    QStringLiteral("DROP PROCEDURE "),
    QStringLiteral("RENAME PROCEDURE  TO "),
    QStringLiteral("CREATE STORE "),
    QStringLiteral("ALTER STORE "),
    QStringLiteral("DROP STORE "),
    QStringLiteral("RENAME STORE  TO "),
    QStringLiteral("CREATE VIEW "),
    QStringLiteral("ALTER VIEW "),
    QStringLiteral("DROP VIEW "),
    QStringLiteral("RENAME VIEW  TO "),
    // column and constraint clauses
    QStringLiteral("ADD COLUMN "),
    QStringLiteral("ALTER COLUMN "),
    QStringLiteral("DROP COLUMN "),
    QStringLiteral("RENAME COLUMN  TO "),
    QStringLiteral("ADD CONSTRAINT "),
    QStringLiteral("ALTER CONSTRAINT "),
    QStringLiteral("DROP CONSTRAINT "),
    QStringLiteral("RENAME CONSTRAINT "),
    // other statements
    QStringLiteral("DELETE FROM "),
    QStringLiteral("UPDATE "),
    QStringLiteral("EXCEPTION RAISE ERROR CODE 20001 MESSAGE ' "),
    QStringLiteral("EXECUTE IMMEDIATE "),
    QStringLiteral("FETCH FIRST FROM Crsr(') INTO "),
    QStringLiteral("FETCH NEXT FROM Crsr(') INTO "),
    QStringLiteral("PREPARE Stmt FROM"),
    QStringLiteral("OPEN Crsr USING"),
    // description texts
    QStringLiteral("DESCRIPTION '' "),
    QStringLiteral("DESCRIPTION '[Properties]' "),
    QStringLiteral("DESCRIPTION 'Parent' "),
    QStringLiteral("DESCRIPTION 'Default' "),
    QStringLiteral("DESCRIPTION 'Distinct' "),
    QStringLiteral("DESCRIPTION 'ReuseLast' "),
    QStringLiteral("DESCRIPTION 'Dependent, <resourcename>, <masterfield>, <optionalmastertable>' "),
    QStringLiteral("DESCRIPTION 'Custom, <mastertable>, resourcename>' "),
    QStringLiteral("DESCRIPTION 'CurrentUser' "),
    // [Properties] keys
    QStringLiteral("ReuseLast=1 "),
    QStringLiteral("CurrentUser=1 "),
    QStringLiteral("SecurityLevelEdit=10 "),
    QStringLiteral("SecurityLevelInsert=10 "),
    QStringLiteral("SecurityLevelDelete=10 "),
    QStringLiteral("OnlyAuthorEdits=1 "),
    QStringLiteral("OnlyAuthorDeletes=1 "),
    QStringLiteral("LockIfCompleteSecurityLevel=101 "),
    QStringLiteral("AddForecasts=1 "),
    QStringLiteral("AddDuplicateRecord=1 "),
    QStringLiteral("AddDataExport=1 "),
    // catalog views
    QStringLiteral("Information.Stores "),
    QStringLiteral("Information.Tables "),
    QStringLiteral("Information.TableColumns "),
    QStringLiteral("Information.Triggers "),
    QStringLiteral("Information.Functions "),
    QStringLiteral("Information.Procedures "),
    QStringLiteral("Configuration.ServerSession "),
    QStringLiteral("Configuration.LoggedStatements "),
    QStringLiteral("Configuration.LogEvents "),
    QStringLiteral("Configuration.Databases "),
    QStringLiteral("Configuration.Jobs "),
    QStringLiteral("Configuration.Files "),
};

TvqSynAutoComplete::TvqSynAutoComplete(QObject *aOwner) : QObject(aOwner) {}

TvqSynAutoComplete::~TvqSynAutoComplete() = default;

// Moves the completion to another editor, or detaches it when given null. The key in ShortCut is
// read during this call, so it has to be set beforehand.
void TvqSynAutoComplete::SetEditor(QsciScintilla *aEditor)
{
    // The handler completes in whatever FEditor points to at that moment, so a connection left on
    // the old editor would let its list write into the new one.
    if (FEditor)
        disconnect(FListConnection);
    // The shortcut belongs to the editor it was made for and would go on calling Execute from
    // there. On the first call there is none, and deleting null does nothing.
    delete FShortcut;
    FEditor = aEditor;
    if (!aEditor)
        return;
    FShortcut = new QShortcut(ShortCut, aEditor);
    // The key works only while the editor itself has the focus, so several editors in one window
    // can use the same key without Qt finding it ambiguous.
    FShortcut->setContext(Qt::WidgetShortcut);
    connect(FShortcut, &QShortcut::activated, this, &TvqSynAutoComplete::Execute);
    FListConnection =
        connect(aEditor, &QsciScintilla::userListActivated, this, [this](int id, const QString &text) {
            // The signal comes for every user list of the editor, whichever code opened it.
            if (id != CompletionListID)
                return;
            // The list shows entries without their trailing blanks; the entry itself goes in.
            for (const QString &entry : AutoCompleteList)
                if (entry.trimmed() == text) {
                    // Return straight after the first match, or a second entry with the same
                    // trimmed text would be inserted as well.
                    Complete(entry);
                    return;
                }
            // Reached when AutoCompleteList has changed since the popup was opened and no longer
            // holds the choice. The visible text then goes in, without the outer blanks.
            Complete(text);
        });
}

// The Fill methods append, so call this before filling for another language, or the old entries
// stay on offer.
void TvqSynAutoComplete::ClearList()
{
    AutoCompleteList.clear();
}

// Adds the fixed query entries first and the database names after them. Where two entries trim to
// the same text, this order decides which one is inserted.
void TvqSynAutoComplete::FillDmlSQL()
{
    AutoCompleteList += DmlList;
    FillSchemaSQL();
}

// Includes everything FillDmlSQL adds, so calling both stores the query entries and the database
// names twice. Execute hides such repeats, but Matches returns them.
void TvqSynAutoComplete::FillDdlSQL()
{
    FillDmlSQL();
    AutoCompleteList += DdlList;
}

// Reads the names at the time of the call. Tables or columns created later are not offered until
// the list is cleared and filled again.
void TvqSynAutoComplete::FillSchemaSQL()
{
    TvqDBObject *db = DBObject();
    // Without a connection this adds nothing and reports nothing, which leaves just the fixed
    // entries for completion.
    if (!DBConnected || !db || !db->Connected())
        return;
    struct TSource
    {
        QString SQL;
        // Appended to each name and inserted with it. Column names get a comma and a blank, ready
        // for the next column. Trimming keeps the comma, so a table and a column both called Name
        // appear as "Name" and "Name,".
        QString Suffix;
    };
    const TSource sources[] = {
        {QStringLiteral(" SELECT Name FROM Information.Tables "), QStringLiteral(" ")},
        {QStringLiteral(" SELECT DISTINCT Name FROM Information.TableColumns "), QStringLiteral(", ")},
        {QStringLiteral(" SELECT DISTINCT Name FROM Information.Functions "), QStringLiteral(" ")},
        {QStringLiteral(" SELECT DISTINCT Name FROM Information.Views "), QStringLiteral(" ")},
    };
    // One query object serves all four sources in turn, so the results of one must be used up
    // before the next is loaded.
    TvqQuery *q = db->ExecQ();
    for (const TSource &source : sources) {
        q->RefreshData(source.SQL);
        // A source that yields no open result is skipped, and the remaining ones are still read.
        if (q->Active() && q->FieldCount() > 0) {
            const int count = q->RecordCount();
            q->First();
            // Stops at the row count taken beforehand or at the end of the data, whichever comes
            // first.
            for (int r = 0; r < count && !q->Eof(); ++r, q->Next())
                AutoCompleteList << q->Fields()[0]->AsString() + source.Suffix;
        }
        // Runs for a skipped source too, so the shared query is closed before the next SQL text
        // and is not left open after the last.
        q->CloseUnprepare();
    }
}

void TvqSynAutoComplete::FillPascal() {}

// Without scoLimitToMatchedText the word is ignored and the whole list comes back. With it,
// entries must begin with the word; an empty word still fits all of them. Repeats are kept.
QStringList TvqSynAutoComplete::Matches(const QString &aWord) const
{
    const Qt::CaseSensitivity cs = (Options & scoCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QStringList found;
    for (const QString &entry : AutoCompleteList)
        if (!(Options & scoLimitToMatchedText) || entry.startsWith(aWord, cs))
            found << entry;
    return found;
}

// Returns the part of the word to the left of the cursor; what follows the cursor is not looked
// at. In "SELECT Name" with the cursor at column 9, the text before it is "SELECT Na", the scan
// runs from 9 back to 7 and the result is "Na". At the start of a line or after a blank the result
// is empty.
QString TvqSynAutoComplete::CurrentWord() const
{
    if (!FEditor)
        return QString();
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    const QString before = FEditor->text(line).left(index);
    qsizetype start = before.size();
    while (start > 0) {
        const QChar c = before[start - 1];
        // A blank always ends the word, so an entry of several words is found only by its first
        // one: after "GROUP B" the word is "B", which fits "BETWEEN" but not "GROUP BY".
        if (EndOfTokenChr.contains(c) || c.isSpace())
            break;
        --start;
    }
    return before.mid(start);
}

// Opens the popup and returns at once. The insertion follows later, when the editor reports the
// choice through userListActivated and the handler made in SetEditor calls Complete.
void TvqSynAutoComplete::Execute()
{
    // A read-only editor gets no list, since a choice from it could not be inserted.
    if (!FEditor || FEditor->isReadOnly())
        return;
    QStringList shown;
    for (const QString &entry : Matches(CurrentWord())) {
        const QString text = entry.trimmed();
        // Compares the trimmed texts, because those are what the user sees. This also removes the
        // repeats left by filling the list more than once.
        if (!text.isEmpty() && !shown.contains(text))
            shown << text;
    }
    // With nothing to offer, no empty popup is opened.
    if (shown.isEmpty())
        return;
    // Let the list keep our order and show entries that hold blanks whole.
    FEditor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, 1 /* SC_ORDER_PERFORMSORT */);
    // Makes the popup's own search follow the same case rule as Matches; otherwise typing on in
    // lower case could lose an entry that was found regardless of case.
    FEditor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, !(Options & scoCaseSensitive));
    FEditor->showUserList(CompletionListID, shown);
}

// Replaces the word before the cursor with the entry. Scintilla only reports a choice from a user
// list and changes no text, so the replacing has to be done here.
void TvqSynAutoComplete::Complete(const QString &aEntry)
{
    if (!FEditor)
        return;
    // The word is read afresh, because the user may have typed more since the popup opened.
    const QString word = CurrentWord();
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    // Selects exactly the typed part: with "  sel" and the cursor at column 5, the word has 3
    // characters and columns 2 to 5 are replaced. With an empty word the selection is empty and
    // the entry is simply inserted.
    FEditor->setSelection(line, index - int(word.size()), line, index);
    FEditor->replaceSelectedText(aEntry);
}

// ---------------------------------------------------------------------------------------------
// TvqAddTextTemplatesMenu

const QStringList TvqAddTextTemplatesMenu::DefaultSQLStatements = {
    QStringLiteral("SELECT \r  ? \r\nFROM \rWHERE "),
    QStringLiteral("  LEFT JOIN ? ON ( = .ID) \r"),
    QStringLiteral("GROUP BY ?\r"),
    QStringLiteral("HAVING ?\r"),
    QStringLiteral("-"),
    QStringLiteral("COALESCE(? , 0) AS \"\",  \r"),
    QStringLiteral("IF(? THEN  ELSE ) AS \"\", \r"),
    // The server's own form of the one above.
    QStringLiteral("IF(? ,  , ) AS \"\", \r"),
    QStringLiteral("CAST(? AS ) AS \"\", \r"),
    QStringLiteral("EXTRACT(? FROM ) AS \"\",  \r"),
    QStringLiteral("REPLACE('?' WITH '' IN  ) AS \"\",  \r"),
    // The server's own form of the one above.
    QStringLiteral("REPLACE( , '?', '') AS \"\",  \r"),
    QStringLiteral("SUBSTRING(? FROM  FOR ) AS \"\",  \r"),
    QStringLiteral("-"),
    QStringLiteral("WHERE ?DateDone BETWEEN DATE [MinDate] AND DATE [MaxDate] \r"),
    QStringLiteral("WHERE ?DateDone >= Current_Date - INTERVAL '1' MONTH \r"),
    QStringLiteral("WHERE (?DateDone BETWEEN CAST([MinDate] AS TIMESTAMP) AND CAST([MaxDate] AS TIMESTAMP)"),
    QStringLiteral("WHERE ?TimeDone >= Current_Timestamp - INTERVAL '1' MONTH  \r"),
    QStringLiteral("WHERE ?ID = %d  \r"),
    QStringLiteral("WHERE ?ID IN   \r      (SELECT \r       FROM \r      )"),
    QStringLiteral("-"),
    QStringLiteral("CREATE PROCEDURE \"?\" (IN aID INTEGER)\rBEGIN\r\rEND"),
    QStringLiteral("   DECLARE Crsr CURSOR FOR Stmt;"),
    // The server declares a cursor over a SELECT of its own.
    QStringLiteral("   DECLARE Crsr CURSOR FOR SELECT ?;"),
    QStringLiteral("   DECLARE Result VARCHAR; "),
    // The server needs the length.
    QStringLiteral("   DECLARE Result VARCHAR(200); "),
    QStringLiteral(
        " CREATE TABLE \"?\" \r( \r\"ID\" INTEGER DEFAULT UID() NOT NULL, \rCONSTRAINT \"PrimaryKey\" "
        "PRIMARY KEY (\"ID\"), \r)"),
    // The server's form: the ID's default comes from the table's insert trigger.
    QStringLiteral(" CREATE TABLE \"?\" \r( \r\"ID\" INT NOT NULL DEFAULT 0, \rCONSTRAINT \"PrimaryKey\" "
                   "PRIMARY KEY (\"ID\") \r)"),
};

// An entry that is exactly "-" becomes a separator in the menu. The question marks are markers
// inside the template that Caption leaves out of the visible text.
const QStringList TvqAddTextTemplatesMenu::DefaultHTMLStatements = {
    QStringLiteral("\r<p>?&nbsp;</p>\r"),
    QStringLiteral("<h1>?&nbsp;</h1>\r"),
    QStringLiteral("<h2>?&nbsp;</h2>\r"),
    QStringLiteral("<h3>?&nbsp;</h3>\r"),
    QStringLiteral("<h4>?&nbsp;</h4>\r"),
    QStringLiteral("-"),
    QStringLiteral("<p class=\"tip\">?&nbsp;</p>\r"),
    QStringLiteral("<p class=\"ImgCaption\">?&nbsp;</p>\r"),
    QStringLiteral("<p class=\"SQLScript\">?v</p>\r"),
    QStringLiteral("-"),
    QStringLiteral("<p><img src=\"ID=?\">&nbsp;</p>\r"),
    QStringLiteral(
        "<table class=\"TwoColTable\"><tbody>\r<tr><td><p>?&nbsp;</p></td>\r<td><p>&nbsp;</p></td></tr>"
        "\r</tbody></table>\r\r"),
    QStringLiteral("<tr><td><p>?&nbsp;</p></td>\r<td><p>&nbsp;</p></td></tr>\r"),
    QStringLiteral("<ol>\r<li>?&nbsp;</li>\r</ol>\r"),
    QStringLiteral("<ul>\r<li>?&nbsp;</li>\r</ul>\r"),
};

const QStringList TvqAddTextTemplatesMenu::DefaultPascalStatements = {
    QStringLiteral("for i:= 0 to  do \r  begin \r    \r  end; \r"),
    QStringLiteral("for i:= 0 to DM.RecordCount - 1 do \r  begin \r    \r    Q.Next;\r  end; \r"),
    QStringLiteral("Q.FieldByName('').AsString \r"),
    QStringLiteral("Q.FieldByName('').AsFloat \r"),
    QStringLiteral("Q.FieldByName('').AsInteger \r"),
    QStringLiteral("Q.FieldByName('').AsDateTime \r"),
    QStringLiteral("RunSQL('') \r"),
    QStringLiteral("RunSQL(' UPDATE ') \r      SET  = \r      WHERE ID = "),
};

TvqAddTextTemplatesMenu::TvqAddTextTemplatesMenu(QObject *aOwner)
    : QObject(aOwner), TemplateMenuItem(std::make_unique<QMenu>(QStringLiteral("Add From Template")))
{
    // Set on the menu's own action, which is what represents the menu when it is placed inside
    // another one.
    TemplateMenuItem->menuAction()->setProperty(ImageIndexProperty, 72);
}

TvqAddTextTemplatesMenu::~TvqAddTextTemplatesMenu() = default;

// Changes the list but not the menu, which shows the new entry only after the next RefreshMenu.
// SetOnTemplateItemClick and the AddDefault methods run it.
void TvqAddTextTemplatesMenu::Add(const QString &aText)
{
    List << aText;
}

// The menu keeps its old items until the next RefreshMenu, and their stored indexes no longer fit
// the emptied list.
void TvqAddTextTemplatesMenu::Clear()
{
    List.clear();
}

QString TvqAddTextTemplatesMenu::Caption(const QString &aTemplate)
{
    QString text = aTemplate;
    text.remove(u'?');
    // The dots are added to short templates too: "HAVING ?" followed by its line break becomes
    // "HAVING", the break and " ...". Longer ones are cut to 29 characters first.
    return text.left(29) + QStringLiteral(" ...");
}

// Rebuilds the menu from List. Call it after each change to the list, as the items find their
// template by position.
void TvqAddTextTemplatesMenu::RefreshMenu()
{
    // Also deletes the old actions, which the menu owns, and with them their connections, so a
    // click is not reported twice after a rebuild.
    TemplateMenuItem->clear();
    for (int i = 0; i < List.size(); ++i) {
        if (List[i] == QLatin1String("-")) {
            TemplateMenuItem->addSeparator();
            continue;
        }
        QAction *item = TemplateMenuItem->addAction(Caption(List[i]));
        // The index counts separators as well, so it can be used on List directly. With the
        // default SQL templates alone, the first four items hold 0 to 3, the separator takes 4 and
        // the next item holds 5.
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] {
            // Looked up at the time of the click, so items can be built before a handler is set;
            // until then a click does nothing.
            if (FOnTemplateItemClick)
                FOnTemplateItemClick(item);
        });
    }
}

// Replaces the earlier handler; there is only one at a time. The rebuild also brings in entries
// that Add has put in the list since the last refresh.
void TvqAddTextTemplatesMenu::SetOnTemplateItemClick(TNotifyEvent aHandler)
{
    FOnTemplateItemClick = std::move(aHandler);
    RefreshMenu();
}

// Appends to what is already there, so sets can be combined, and calling it twice shows the
// templates twice. Call Clear first to replace the present ones.
void TvqAddTextTemplatesMenu::AddDefaultSQLStatements()
{
    List += DefaultSQLStatements;
    RefreshMenu();
}

void TvqAddTextTemplatesMenu::AddDefaultHTMLStatements()
{
    List += DefaultHTMLStatements;
    RefreshMenu();
}

void TvqAddTextTemplatesMenu::AddDefaultPascalStatements()
{
    List += DefaultPascalStatements;
    RefreshMenu();
}
