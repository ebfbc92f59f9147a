// A long "!"-separated SQL script seen as a tree: every statement classified by its first words
// into a kind (CREATE, INSERT ...), an object (TABLE, VIEW ...) and a target, grouped by position,
// kind or object, with the chosen statement's text in a read-only SQL editor beside the tree.
// The lexical helpers below are shared with the SQL editors.
#pragma once

#include "platform/rtl/StringList.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <memory>
#include <vector>

class QFrame;
class QMenu;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class TvqSyntaxEdit;

// ---------------------------------------------------------------------------------------------
// Lexical helpers on the program's SQL lexer (platform/rtl/SqlLexer.h); a line ends at CR or LF.
// Comments and separators count only outside literals and quoted names; "/*! */" is code.

// Removes "/* */" blocks (and "{ }" blocks when aBraces), and line comments up to the next line end,
// that line end included when aTakeLineEnd. An unterminated block stays as written.
QString RemoveSQLComments(const QString &aText, bool aBraces, bool aTakeLineEnd);
// The parts of a script between separators; no part after a final separator.
QStringList SplitSQLScript(const QString &aScript, QChar aSeparator = u'!');
// Whether the character occurs outside literals, quoted names and comments.
bool ContainsSQLSeparator(const QString &aText, QChar aSeparator = u'!');
// The text as the server reads it, comments kept: a line comment ends where the editor's line does
// (CR alone too), and a banner's "--" gets the blank the server needs.
QString SQLForServer(const QString &aText);

// ---------------------------------------------------------------------------------------------
// Analysis of one statement

struct TvqSQLScriptDef
{
    static const QString SQLKindsList;
    static const QString SQLObjectsList;
    static const QString EmptyStatement; // "- EMPTY STATEMENT"

    // Classifies the text; nothing happens when it equals the statement last analysed.
    void Analyse(const QString &aText);
    // The parser's comment removal (braces and block comments, then line comments with their line
    // end, leading blanks and line breaks trimmed before and after).
    static QString RemoveComments(const QString &aText);

    QString ProcessedStatement;
    QString SQLKind;
    QString SQLObject;
    QString SQLTarget;

    int PossibleErrorCount() const { return FPossibleErrorCount; }

  private:
    QString FSQLStatement;
    int FPossibleErrorCount = 0;
};

class TvqSQLStatementData
{
  public:
    QString SQLStatement() const { return FSQLStatement; }
    void SetSQLStatement(const QString &aValue);

    QString Name() const;
    QString SQLKind() const { return SQLDef.SQLKind; }
    QString SQLObject() const { return SQLDef.SQLObject; }
    QString SQLTarget() const { return SQLDef.SQLTarget; }

    TvqSQLScriptDef SQLDef;
    int PossibleErrorCount = 0;
    int PositionID = 0;
    QString Parent;

  private:
    QString FSQLStatement;
};

using TvqSQLStatementList = std::vector<std::unique_ptr<TvqSQLStatementData>>;

// The positions of a substring in a text, overlapping hits included.
class TPositionCounter : public TStringList
{
  public:
    void AddPosition(const QString &aSubString, int aPosition);
    // -1 when the entry does not exist or has no position.
    int GetPosition(int aIndex) const;
    // Every position (from 1) of aSubString in aText, each added.
    void CountPositions(const QString &aSubString, const QString &aText);
};

struct TNodeData
{
    QString ID;
    QString NodeLabel;
    int PositionID = 0;
    QString ParentID;
    QString SQLText;
    int StateID = 0;
};

enum TvqSQLTreeOrdering { stoPosition, stoSQLKind, stoSQLObject };

enum TvqPanelAlign { paClient, paTop, paBottom, paLeft, paRight };

// ---------------------------------------------------------------------------------------------
// The browser

class TvqVirtualSQLTree : public QTreeView
{
    Q_OBJECT
  public:
    TvqVirtualSQLTree(QWidget *aOwner, TvqPanelAlign aAlign);
    ~TvqVirtualSQLTree() override;

    QString SQLScript() const;
    void SetSQLScript(const QString &aScript);
    int SQLStatementCount() const { return FSQLStrings.Count(); }
    void AddTreeNodes();

    TvqPanelAlign PanelAlign() const { return FPanelAlign; }
    void SetPanelAlign(TvqPanelAlign aAlign);
    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int aHeight);

    TvqSQLTreeOrdering SQLTreeOrdering = stoSQLKind;
    const TvqSQLStatementList &Statements() const { return SQLStatementList; }
    // The data of the node at the index (a default node for an invalid index).
    TNodeData NodeData(const QModelIndex &aIndex) const;
    // Puts the focused node's text into the editor.
    void ShowFocusedStatement();

    QFrame *HolderPanel = nullptr;
    QSplitter *Splitter = nullptr;
    TvqSyntaxEdit *SynEdit = nullptr;
    QMenu *pMenu = nullptr;
    TStringList SQLKinds;
    TStringList SQLObjects;

  protected:
    virtual void CreateGUI();
    void keyPressEvent(QKeyEvent *aEvent) override;
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

  private:
    QStandardItem *AddNode(QStandardItem *aParent, const TNodeData &aData);
    QStandardItem *FindNode(const QString &aID) const;
    void AddGroupedNodes(bool aKindFirst);
    void ApplyPanelAlign();

    TStringList FSQLStrings;
    TvqSQLStatementList SQLStatementList;
    TvqPanelAlign FPanelAlign = paClient;
    int FPanelHeight = 0;
    QStandardItemModel *FModel = nullptr;
    QHash<QString, QStandardItem *> FFirstByID;
    QSet<QString> FNodeKeys;
    bool FSized = false;
};
