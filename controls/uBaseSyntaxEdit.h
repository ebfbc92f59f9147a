// The framework's editor for SQL, XML, HTML and script text on QScintilla: highlighting per kind of
// text, find and replace, a popup with printing and text templates, the completion list, and on
// request the SQL commands (run one or many "!"-separated statements, load, save, clear, the parser
// window). It also owns the rules by which an editor's SQL text is cut into statements.
#pragma once

#include "foundation/uFrameworkHooks.h"
#include "platform/engine/EngineMode.h"

#include <QByteArray>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <memory>

class QAction;
class QsciLexer;
class QsciLexerHTML;
class QsciLexerJavaScript;
class QsciLexerXML;
class QsciMacro;
class QsciPrinter;
class TEngineConnection;
class TvqConfirmReplaceDialog;
class TvqFindDialog;
class TvqReplaceDialog;
class TvqTextFindDialog;
class TvqAddTextTemplatesMenu;
class TvqSynAutoComplete;
class TvqVirtualSQLTree;

enum TvqSyntaxType : int { stSQL, stXML, stHTML, stPascal };

// The SQL highlighter with the framework's colours and two word lists of the current database: table
// and view names (blue), function and procedure names (teal, bold).
class TvqSQLLexer : public QsciLexerSQL
{
    Q_OBJECT
  public:
    explicit TvqSQLLexer(QObject *aParent = nullptr);

    const char *keywords(int aSet) const override;
    QStringList TableNames() const { return FTableNames; }
    void SetTableNames(const QStringList &aNames);
    QStringList FunctionNames() const { return FFunctionNames; }
    void SetFunctionNames(const QStringList &aNames);
    // Both lists from comma texts (blank entries dropped).
    static QStringList NamesOf(const QString &aCommaText);

    static constexpr int TableNameStyle = KeywordSet5;
    static constexpr int FunctionNameStyle = KeywordSet6;

  private:
    QStringList FTableNames;
    QStringList FFunctionNames;
    QByteArray FTableWords;
    QByteArray FFunctionWords;
};

// Runs a statement on a named database of the database object's session: the session's current
// database is switched for the life of the object, and afterwards the session is put back as the
// program left it (TEngineSessionScope: database, character set, autocommit, no transaction the
// statements began, no locks they took). An empty name, or the one already current, switches
// nothing. Raises when the session is not open or the name is unknown.
class TvqDatabaseScope
{
  public:
    TvqDatabaseScope(const QString &aDatabaseName, const QString &aSessionName);
    ~TvqDatabaseScope();
    TvqDatabaseScope(const TvqDatabaseScope &) = delete;
    TvqDatabaseScope &operator=(const TvqDatabaseScope &) = delete;

    TEngineConnection &Connection() const { return *FConnection; }
    // Puts the session back now; what a person should be told of it (a transaction rolled back).
    QString Restore();

  private:
    TEngineConnection *FConnection = nullptr;
    std::unique_ptr<TEngineSessionScope> FSession;
};

// What lets the system's search actions serve the QScintilla editors (StartControls() puts it in
// the foundation's seam).
TvqSearchTargets SyntaxEditSearchTargets();

// What a search asks: the last search of a dialog is kept for Find Next / Previous.
struct TvqSearchRequest
{
    QString SearchText;
    QString ReplaceText;
    bool Replace = false;
    bool Backwards = false;
    bool CaseSensitive = false;
    bool WholeWord = false;
};

class TvqBaseSyntaxEdit : public QsciScintilla
{
    Q_OBJECT
  public:
    TvqBaseSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType);
    ~TvqBaseSyntaxEdit() override;

    QString DatabaseName() const { return FDatabaseName; }
    QString SessionName() const { return FSessionName; }
    TvqSyntaxType SyntaxType() const { return FSyntaxType; }
    virtual void SetDatabaseName(const QString &aValue);
    virtual void SetSessionName(const QString &aValue);

    virtual void AddExecuteAndSave();
    QString SQLToRun();
    QStringList Statements();
    virtual QString ExecSQL(const QString &aSQL);
    void ExecSQLStatementsClick();
    void AddTextToEditor(const QString &aScript);
    void LoadSQLToEdit(QObject *aSender);
    void SaveSQLFromEdit(QObject *aSender);
    void ClearSQLClick();
    void PrintContentsClick();
    void ShowParserFormClick();
    void SplitTagsClick();
    void PopupMenuPopup();
    void TemplateItemClick(QObject *aSender);

    // Block and "--" comments removed, outside literals and quoted names only.
    static QString StripSQLComments(const QString &aText);

    // Search commands.
    void ShowFindDialog();
    void ShowReplaceDialog();
    bool SearchNext(bool aBackwards);
    // Answers whether anything was found.
    bool DoSearchReplace(const TvqSearchRequest &aRequest);
    const TvqSearchRequest &LastSearch() const { return FLastSearch; }

    // Character offsets (from 0) of the whole text, as QString counts them.
    int CaretOffset() const;
    void SetCaretOffset(int aOffset);
    int SelectionStartOffset() const;

    QMenu *PopupMenu() const { return FPopupMenu; }
    // The item of the popup with that caption ("&" ignored), or none.
    QAction *FindItem(const QString &aCaption) const;
    QsciLexer *SQLLexer() const;
    TvqVirtualSQLTree *ParserTree() const;
    QWidget *ParserForm() const { return FParserForm; }

    TvqSynAutoComplete *AutoComplete = nullptr;
    bool Modified = false;
    QString SaveFileName;
    TvqAddTextTemplatesMenu *TemplatesList = nullptr;
    bool GoodToContinueExecSQL = true;

    QAction *actSearch = nullptr;
    QAction *actSearchNext = nullptr;
    QAction *actSearchPrev = nullptr;
    QAction *actSearchReplace = nullptr;

  protected:
    // The data-aware editor's set-up: its own font and print item, completion with the DML words,
    // no HTML templates, no script highlighting.
    TvqBaseSyntaxEdit(QWidget *aOwner, TvqSyntaxType aSyntaxType, bool aDataAware);
    bool DataAware() const { return FDataAware; }
    virtual void SetSyntaxType(TvqSyntaxType aValue);
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    QAction *AddItem(const QString &aCaption, int aImageIndex, std::function<void()> aClick);
    void UseSQLHighlighting();
    void UseXMLHighlighting();
    void UseHTMLHighlighting();
    void UseScriptHighlighting();
    void CreateSearchActions();
    void UpdateSearchActions();

    QPointer<QMenu> FPopupMenu;
    TvqSQLLexer *SynSQL = nullptr;
    QsciLexerXML *SynXML = nullptr;
    QsciLexerHTML *SynHTML = nullptr;
    QsciLexerJavaScript *SynPasSyn = nullptr;
    QsciMacro *MacroRecorder = nullptr;
    std::unique_ptr<QsciPrinter> SynPrinter;

  private:
    QString FDatabaseName;
    QString FSessionName;
    TvqSyntaxType FSyntaxType = stSQL;
    QPointer<QWidget> FParserForm;
    QPointer<TvqVirtualSQLTree> FParserTree;
    // Confirms one replacement beside the occurrence: Yes, No, Cancel or Yes to all.
    int ConfirmReplace(const QString &aSearchText);

    TvqSearchRequest FLastSearch;
    bool FSearchUsed = false;
    QPointer<TvqFindDialog> FindDlg;
    QPointer<TvqReplaceDialog> ReplaceDlg;
    QPointer<TvqConfirmReplaceDialog> ConfirmReplaceDialog;
    bool FPopupRulesInstalled = false;
    bool FRecording = false;
    bool FDataAware = false;
};
