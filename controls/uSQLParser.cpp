/*
 * Splits an SQL script into statements, classifies each by its first words and shows them as a
 * tree beside a read-only editor. SetSQLScript drives it: the lexer splits the text, a
 * TvqSQLStatementData is made for each part, and AddTreeNodes builds the model in the chosen
 * ordering. Nodes carry their own copy of the statement's text, which ShowFocusedStatement puts
 * into the editor. The comment and separator helpers at the top share one set of lexer options, so
 * they agree on where a comment or a line ends. A new ordering only rebuilds the nodes; the script
 * is not parsed again.
 */
#include "controls/uSQLParser.h"

#include "controls/uSyntaxEdit.h"
#include "data/uHelpContext.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/SqlLexer.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>

namespace {

bool IsLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

QString TrimLeadingBreaks(const QString &aText)
{
    // Spaces, CR and LF are skipped; a tab ends the run.
    qsizetype i = 0;
    while (i < aText.size() && (aText[i] == u' ' || IsLineEnd(aText[i])))
        ++i;
    return aText.mid(i);
}

constexpr int NodeDataRole = Qt::UserRole + 1;

QString NodeKey(const TNodeData &d)
{
    // The unit separator keeps joined fields apart: "AB" with "C" and "A" with "BC" give different
    // keys.
    return d.ID + QChar(0x1F) + d.NodeLabel + QChar(0x1F) + d.ParentID;
}

QVariantList NodeToVariant(const TNodeData &d)
{
    // NodeData reads these fields back by position and expects exactly six, so both must change
    // together.
    return {d.ID, d.NodeLabel, d.PositionID, d.ParentID, d.SQLText, d.StateID};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lexical helpers

// The editor's texts end their lines with CR alone as often as with LF: either ends a line comment.
TSqlLexOptions EditorOptions(QChar aSeparator = QChar())
{
    TSqlLexOptions options;
    options.CarriageReturnEndsLine = true;
    options.BannerComments = true;
    options.Separator = aSeparator;
    return options;
}

QString RemoveSQLComments(const QString &aText, bool aBraces, bool aTakeLineEnd)
{
    // The text is rebuilt from its tokens: each piece is copied as written unless it is a comment
    // to drop. A comment mark inside a literal is part of the literal's token and so survives.
    const QList<TSqlToken> tokens = SqlTokens(aText, EditorOptions());
    QString out;
    out.reserve(aText.size());
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const TSqlToken &token = tokens[t];
        const QStringView piece = QStringView(aText).mid(token.Start, token.Length);
        if (token.Kind == TSqlTokenKind::LineComment) {
            if (aTakeLineEnd && t + 1 < tokens.size() && tokens[t + 1].Kind == TSqlTokenKind::Blank &&
                IsLineEnd(aText[tokens[t + 1].Start])) {
                // The comment's line end goes with it (CR LF as one).
                const TSqlToken &blank = tokens[t + 1];
                // For a blank of CR, LF and two spaces, skip becomes 2 and the two spaces are
                // still copied. A lone CR or LF skips 1. Stepping t past the blank keeps it from
                // being copied twice.
                qsizetype skip = 1;
                if (aText[blank.Start] == u'\r' && blank.Length > 1 && aText[blank.Start + 1] == u'\n')
                    skip = 2;
                out += QStringView(aText).mid(blank.Start + skip, blank.Length - skip);
                ++t;
            }
            continue;
        }
        // An unterminated block falls through to the copy below, so the rest of the text is not
        // lost.
        if (token.Kind == TSqlTokenKind::BlockComment && !token.Unterminated)
            continue;
        if (aBraces && token.Kind == TSqlTokenKind::Symbol && piece == u"{") {
            // An old-style "{ }" comment, closed in the code after it.
            qsizetype close = t + 1;
            // Only a "}" that is a symbol of its own closes the block, not one within a literal or
            // a comment. The first one found ends it, so blocks do not nest. Without one, the "{"
            // is copied as ordinary code.
            while (close < tokens.size() &&
                   !(tokens[close].Kind == TSqlTokenKind::Symbol && aText[tokens[close].Start] == u'}'))
                ++close;
            if (close < tokens.size()) {
                t = close;
                continue;
            }
        }
        out += piece;
    }
    return out;
}

QStringList SplitSQLScript(const QString &aScript, QChar aSeparator)
{
    return SqlSplit(aScript, EditorOptions(aSeparator));
}

bool ContainsSQLSeparator(const QString &aText, QChar aSeparator)
{
    return SqlHasSeparator(aText, EditorOptions(aSeparator));
}

QString SQLForServer(const QString &aText)
{
    return SqlServerLineEnds(aText, EditorOptions());
}

// ---------------------------------------------------------------------------------------------
// TvqSQLScriptDef

const QString TvqSQLScriptDef::SQLKindsList = QStringLiteral(
    " ALTER, BACKUP, CREATE, DROP, DELETE, DISABLE, ENABLE, EXPORT FROM, GRANT, INSERT,  INTO, "
    "IMPORT, RESTORE, REVOKE, RENAME, RESET, SELECT, UPDATE ");
const QString TvqSQLScriptDef::SQLObjectsList =
    QStringLiteral(" DATABASE, FUNCTION, INDEX, JOB, PROCEDURE, ROLE, SESSION, STORE, TABLE, TRIGGER, USER, "
                   "VIEW, PRIVILEGES, MODULE, TEXT FILTER, WORD GENERATOR, MIGRATOR");
const QString TvqSQLScriptDef::EmptyStatement = QStringLiteral("- EMPTY STATEMENT");

QString TvqSQLScriptDef::RemoveComments(const QString &aText)
{
    // Blank text comes back unchanged. Otherwise the trim follows the removal, so that a statement
    // below a heading comment starts with its first word; trailing blanks stay.
    if (aText.trimmed().isEmpty())
        return aText;
    return TrimLeadingBreaks(RemoveSQLComments(aText, true, true));
}

void TvqSQLScriptDef::Analyse(const QString &aText)
{
    // The results of the last call still hold for the same text. Empty text goes on, because a
    // fresh object also holds an empty statement and has no kind yet.
    if (aText == FSQLStatement && !aText.isEmpty())
        return;
    if (aText.trimmed().isEmpty()) {
        FSQLStatement = aText;
        SQLKind = EmptyStatement;
        SQLObject.clear();
        SQLTarget.clear();
        return;
    }
    FPossibleErrorCount = 0;
    FSQLStatement = aText;
    ProcessedStatement = RemoveComments(aText);
    ProcessedStatement.replace(u'\r', u' ');
    // What is left after the comments are gone decides: "-- note" leaves nothing and counts as
    // empty, as does any remainder of up to five characters.
    if (ProcessedStatement.size() <= 5) {
        SQLKind = EmptyStatement;
        SQLObject.clear();
        SQLTarget.clear();
        return;
    }
    TStringList words;
    words.SetCommaText(ProcessedStatement);
    // A missing word reads as empty, so "DROP TABLE" gets an empty target instead of an index out
    // of range.
    auto word = [&](int i) { return i < words.Count() ? words[i] : QString(); };
    SQLKind = word(0);
    // The target's place depends on the kind: "UPDATE T" has it second, "INSERT INTO T", "DELETE
    // FROM T" and "CREATE TABLE T" third. The first three name no object type, so TABLE is filled
    // in.
    if (SQLKind == QLatin1String("UPDATE")) {
        SQLObject = QStringLiteral("TABLE");
        SQLTarget = word(1);
    } else if (SQLKind == QLatin1String("INSERT") || SQLKind == QLatin1String("DELETE")) {
        SQLObject = QStringLiteral("TABLE");
        SQLTarget = word(2);
    } else {
        SQLObject = word(1);
        SQLTarget = word(2);
    }
    // This is a case-sensitive search within the list's text: EXPORT is found through "EXPORT
    // FROM", while "create" becomes UNKNOWN. An empty object is found in any text and stays empty.
    if (!SQLKindsList.contains(SQLKind))
        SQLKind = QStringLiteral("UNKNOWN");
    if (!SQLObjectsList.contains(SQLObject))
        SQLObject = QStringLiteral("UNKNOWN");
}

// ---------------------------------------------------------------------------------------------
// TvqSQLStatementData

void TvqSQLStatementData::SetSQLStatement(const QString &aValue)
{
    PossibleErrorCount = 0;
    // An ignored value leaves the former statement and its classification in place.
    if (aValue == FSQLStatement || aValue.isEmpty() || aValue == QLatin1String(" ") ||
        aValue == QLatin1String("\r"))
        return;
    FSQLStatement = aValue;
    SQLDef.Analyse(aValue);
    PossibleErrorCount = SQLDef.PossibleErrorCount();
}

QString TvqSQLStatementData::Name() const
{
    // Positions count from 0 and are shown from 1: the first statement may read "1: CREATE TABLE
    // T".
    return QString::number(PositionID + 1) + QStringLiteral(": ") + SQLKind() + u' ' + SQLObject() + u' ' +
           SQLTarget();
}

// ---------------------------------------------------------------------------------------------
// TPositionCounter

void TPositionCounter::AddPosition(const QString &aSubString, int aPosition)
{
    AddObject(aSubString, aPosition);
}

int TPositionCounter::GetPosition(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        return -1;
    const QVariant v = Objects(aIndex);
    return v.isValid() ? v.toInt() : -1;
}

void TPositionCounter::CountPositions(const QString &aSubString, const QString &aText)
{
    // An empty substring would match at every position.
    if (aSubString.isEmpty())
        return;
    // The search goes on one character after each hit, not after its end, so "aa" in "aaaa" gives
    // 1, 2 and 3.
    for (qsizetype p = aText.indexOf(aSubString); p >= 0; p = aText.indexOf(aSubString, p + 1))
        AddPosition(aSubString, int(p) + 1);
}

// ---------------------------------------------------------------------------------------------
// TvqVirtualSQLTree

TvqVirtualSQLTree::TvqVirtualSQLTree(QWidget *aOwner, TvqPanelAlign aAlign)
{
    // The owner holds the panel, the panel the splitter, and the splitter this tree and the
    // editor. The tree is therefore not a direct child of aOwner, and placing or sizing the whole
    // means working on HolderPanel.
    HolderPanel = new QFrame(aOwner);
    HolderPanel->setObjectName(QStringLiteral("HolderPanel"));
    FPanelAlign = aAlign;
    auto *layout = new QHBoxLayout(HolderPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new TvqSplitter(HolderPanel, Qt::AlignLeft);
    // The check keeps the splitter from being added to the layout twice.
    if (layout->indexOf(Splitter) < 0)
        layout->addWidget(Splitter);
    setParent(Splitter);
    Splitter->addWidget(this);

    FModel = new QStandardItemModel(this);
    setModel(FModel);
    // Sorted and without duplicates, the two lists act as sets: each kind or object gives one
    // group at the top of the tree, in sorted order.
    SQLKinds.SetSorted(true);
    SQLKinds.SetDuplicates(dupIgnore);
    SQLKinds.SetCaseSensitive(true);
    SQLObjects.SetSorted(true);
    SQLObjects.SetDuplicates(dupIgnore);
    SQLObjects.SetCaseSensitive(true);
    FSQLStrings.SetDelimiter(u'!');
    FSQLStrings.SetStrictDelimiter(true);
    // Although virtual, CreateGUI called from the constructor runs this class's version, even when
    // a derived object is being made.
    CreateGUI();
    ApplyPanelAlign();
}

TvqVirtualSQLTree::~TvqVirtualSQLTree() = default;

void TvqVirtualSQLTree::CreateGUI()
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAnimated(true);
    setHeaderHidden(true);
    setWordWrap(true);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setExpandsOnDoubleClick(true);
    setMinimumSize(30, 30);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoExpandDelay(400);
    setStyleSheet(QStringLiteral("QTreeView { background: #D3E4F8; }"));
    header()->setSectionResizeMode(QHeaderView::Interactive);

    SynEdit = new TvqSyntaxEdit(Splitter, stSQL);
    SynEdit->setParent(Splitter);
    Splitter->addWidget(SynEdit);
    SynEdit->setReadOnly(true);
    // Index 0 is the tree and 1 the editor, in the order they were added; extra width goes to the
    // editor.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);

    pMenu = new TvqPopupMenu(this);
    const QStringList captions = {QStringLiteral("Order by Statement Position"),
                                  QStringLiteral("Order by SQL \"Kind\""),
                                  QStringLiteral("Order by SQL \"Object\"")};
    // The tag is cast to TvqSQLTreeOrdering, so the captions must keep the order of that enum:
    // position, kind, object.
    for (int tag = 0; tag < captions.size(); ++tag) {
        QAction *item = pMenu->addAction(captions[tag]);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] {
            SQLTreeOrdering = TvqSQLTreeOrdering(tag);
            AddTreeNodes();
        });
    }
    connect(this, &QTreeView::clicked, this, [this] { ShowFocusedStatement(); });
}

void TvqVirtualSQLTree::SetPanelAlign(TvqPanelAlign aAlign)
{
    FPanelAlign = aAlign;
    ApplyPanelAlign();
}

void TvqVirtualSQLTree::SetPanelHeight(int aHeight)
{
    // The height counts only when the panel is aligned to the top or bottom, and only above zero.
    FPanelHeight = aHeight;
    ApplyPanelAlign();
}

void TvqVirtualSQLTree::ApplyPanelAlign()
{
    QWidget *owner = HolderPanel->parentWidget();
    if (!owner)
        return;
    auto *box = qobject_cast<QBoxLayout *>(owner->layout());
    // An owner without a layout gets a vertical one; one with a box layout has the panel placed in
    // that, whatever its direction.
    if (!box) {
        if (owner->layout())
            return; // the owner arranges its children itself
        box = new QVBoxLayout(owner);
        box->setContentsMargins(0, 0, 0, 0);
    }
    // The panel is taken out first, so a repeated call moves it within the box. Top and left put
    // it first, the others last, and only paClient gets a share of the spare room.
    box->removeWidget(HolderPanel);
    const bool vertical = FPanelAlign == paTop || FPanelAlign == paBottom;
    if (vertical && FPanelHeight > 0)
        HolderPanel->setFixedHeight(FPanelHeight);
    else
        HolderPanel->setMaximumHeight(QWIDGETSIZE_MAX);
    if (FPanelAlign == paTop || FPanelAlign == paLeft)
        box->insertWidget(0, HolderPanel, FPanelAlign == paClient ? 1 : 0);
    else
        box->addWidget(HolderPanel, FPanelAlign == paClient ? 1 : 0);
}

QString TvqVirtualSQLTree::SQLScript() const
{
    QString script;
    // Every part is followed by "!", the last included: "A!B" comes back as "A!B!". Splitting that
    // again gives the same parts, as nothing is made of the end after a final separator.
    for (int i = 0; i < FSQLStrings.Count(); ++i)
        script += FSQLStrings[i] + u'!';
    return script;
}

void TvqVirtualSQLTree::SetSQLScript(const QString &aScript)
{
    FSQLStrings.Clear();
    for (const QString &part : SplitSQLScript(aScript))
        FSQLStrings.Add(part);
    SQLStatementList.clear();
    SQLKinds.Clear();
    SQLObjects.Clear();
    for (int i = 0; i < FSQLStrings.Count(); ++i) {
        auto statement = std::make_unique<TvqSQLStatementData>();
        statement->PositionID = i;
        // A part of ten characters or fewer is not analysed: it keeps its position and its node,
        // but its kind, object, target and text stay empty.
        if (FSQLStrings[i].size() > 10)
            statement->SetSQLStatement(FSQLStrings[i]);
        SQLKinds.Add(statement->SQLKind());
        SQLObjects.Add(statement->SQLObject());
        SQLStatementList.push_back(std::move(statement));
    }
    AddTreeNodes();
}

QStandardItem *TvqVirtualSQLTree::AddNode(QStandardItem *aParent, const TNodeData &aData)
{
    // appendRow passes the item to the model, which deletes it. A null parent puts the node at the
    // top level.
    auto *item = new QStandardItem(aData.NodeLabel);
    item->setData(NodeToVariant(aData), NodeDataRole);
    item->setEditable(false);
    (aParent ? aParent : FModel->invisibleRootItem())->appendRow(item);
    // Parents are found by ID: the first node of an ID is the one the tree's search would meet first
    // (groups are added level by level).
    if (!FFirstByID.contains(aData.ID))
        FFirstByID.insert(aData.ID, item);
    FNodeKeys.insert(NodeKey(aData));
    return item;
}

TNodeData TvqVirtualSQLTree::NodeData(const QModelIndex &aIndex) const
{
    TNodeData d;
    const QVariantList v = aIndex.data(NodeDataRole).toList();
    // An invalid index or an item without this data gives an empty list, and the default node is
    // returned.
    if (v.size() == 6) {
        d.ID = v[0].toString();
        d.NodeLabel = v[1].toString();
        d.PositionID = v[2].toInt();
        d.ParentID = v[3].toString();
        d.SQLText = v[4].toString();
        d.StateID = v[5].toInt();
    }
    return d;
}

QStandardItem *TvqVirtualSQLTree::FindNode(const QString &aID) const
{
    return FFirstByID.value(aID);
}

void TvqVirtualSQLTree::AddGroupedNodes(bool aKindFirst)
{
    // The tree is built level by level, so that each parent exists when FindNode looks for it.
    // With the kind first, "CREATE TABLE T" as first statement ends up as "CREATE", below it
    // "TABLE", below that "T (1)".
    const TStringList &groups = aKindFirst ? SQLKinds : SQLObjects;
    for (int i = 0; i < groups.Count(); ++i) {
        TNodeData d;
        d.ID = groups[i];
        d.NodeLabel = groups[i];
        AddNode(nullptr, d);
    }
    for (const auto &s : SQLStatementList) {
        const QString first = aKindFirst ? s->SQLKind() : s->SQLObject();
        const QString second = aKindFirst ? s->SQLObject() : s->SQLKind();
        TNodeData d;
        d.ID = first + second;
        d.NodeLabel = second;
        d.ParentID = first;
        d.PositionID = s->PositionID;
        // Statements that share kind and object share this node; it keeps the position of the
        // first of them. It has no SQL text, so choosing it empties the editor.
        if (!FNodeKeys.contains(NodeKey(d)))
            AddNode(FindNode(first), d);
    }
    for (const auto &s : SQLStatementList) {
        const QString first = aKindFirst ? s->SQLKind() : s->SQLObject();
        const QString second = aKindFirst ? s->SQLObject() : s->SQLKind();
        TNodeData d;
        // The statement's number tells apart several statements on one target, such as "T (1)" and
        // "T (5)".
        d.NodeLabel = s->SQLTarget() + QStringLiteral(" (") + QString::number(s->PositionID + 1) + u')';
        d.ID = d.NodeLabel;
        d.ParentID = first + second;
        d.PositionID = s->PositionID;
        d.SQLText = s->SQLStatement();
        AddNode(FindNode(first + second), d);
    }
}

void TvqVirtualSQLTree::AddTreeNodes()
{
    // clear() deletes the items that FFirstByID points to, so the lookups must be emptied along
    // with the model.
    FModel->clear();
    FFirstByID.clear();
    FNodeKeys.clear();
    if (SQLTreeOrdering == stoPosition) {
        for (const auto &s : SQLStatementList) {
            TNodeData d;
            d.NodeLabel = s->Name();
            d.ID = d.NodeLabel;
            d.PositionID = s->PositionID;
            d.SQLText = s->SQLStatement();
            AddNode(nullptr, d);
        }
    } else {
        AddGroupedNodes(SQLTreeOrdering == stoSQLKind);
    }
}

void TvqVirtualSQLTree::ShowFocusedStatement()
{
    if (SynEdit)
        SynEdit->setText(currentIndex().isValid() ? NodeData(currentIndex()).SQLText : QString());
}

void TvqVirtualSQLTree::keyPressEvent(QKeyEvent *aEvent)
{
    // The keypad flag is masked out so that the rest can be compared exactly: Ctrl or Ctrl+Shift,
    // with no other modifier.
    const Qt::KeyboardModifiers mods = aEvent->modifiers() & ~Qt::KeypadModifier;
    if ((aEvent->modifiers() & Qt::KeypadModifier) &&
        (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        QFont f = font();
        if (aEvent->key() == Qt::Key_Plus) {
            // The size moves by one point and stops at 16 going up and 8 going down. At a limit
            // the key is still accepted, so the tree does not treat it as navigation.
            if (f.pointSize() < 16) {
                f.setPointSize(f.pointSize() + 1);
                setFont(f);
            }
            aEvent->accept();
            return;
        }
        if (aEvent->key() == Qt::Key_Minus) {
            if (f.pointSize() > 8) {
                f.setPointSize(f.pointSize() - 1);
                setFont(f);
            }
            aEvent->accept();
            return;
        }
    }
    // The base class moves the current node first; only then does the editor get the new node's
    // text. The mouse handler below keeps the same order.
    QTreeView::keyPressEvent(aEvent);
    if (aEvent->key() == Qt::Key_Up || aEvent->key() == Qt::Key_Down)
        ShowFocusedStatement();
}

void TvqVirtualSQLTree::keyReleaseEvent(QKeyEvent *aEvent)
{
    QTreeView::keyReleaseEvent(aEvent);
    if (aEvent->key() == Qt::Key_Up || aEvent->key() == Qt::Key_Down)
        ShowFocusedStatement();
}

void TvqVirtualSQLTree::mousePressEvent(QMouseEvent *aEvent)
{
    QTreeView::mousePressEvent(aEvent);
    ShowFocusedStatement();
}

void TvqVirtualSQLTree::showEvent(QShowEvent *aEvent)
{
    QTreeView::showEvent(aEvent);
    // The sizes are set once, at the first show in which the panel has a width, so a later show
    // keeps the user's splitter position.
    if (FSized || HolderPanel->width() <= 0)
        return;
    // Half the panel, at most 300 pixels; the editor takes the rest.
    FSized = true;
    // A panel 500 wide gives the tree 250. At 1000 with a handle of 5, the tree gets 300 and the
    // editor 695.
    const int tree = qMin(HolderPanel->width() / 2, 300);
    Splitter->setSizes({tree, qMax(0, HolderPanel->width() - tree - Splitter->handleWidth())});
}

void TvqVirtualSQLTree::contextMenuEvent(QContextMenuEvent *aEvent)
{
    pMenu->popup(aEvent->globalPos());
}
