// The framework trees: rows of stored SQL texts, or sections of stored static-node texts, shown as
// a hierarchy (each node under the node whose position ID its parent ID names), with a toolbar
// (refresh, expand or collapse, a filter box, a count, a recent list, a close button), the look
// kept per settings name, and running the resource or opening the record that a node names.
#pragma once

#include "data/uMemIni.h"
#include "foundation/uToolbars.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class TDataSet;
class TvqBusinessObject;
class TvqHelpContext;
class TvqImageList;
class TvqQuery;
class TvqRecentList;
class TvqSplitter;

// What each node carries.
struct TvqTreeNodeData
{
    QString PositionID;
    QString ParentID;
    QString Title;
    int BOID = 0;
    QString TableName;
    QString ResourceName;
    QString SearchText;
    bool ReadOnly = false;
    int StateID = -1;
};

// A whole number of a static-node text: decimal, or hexadecimal after "$" or "0x"; anything else
// (the words True and False included) gives the default.
int StaticNodeInteger(const QString &aValue, int aDefault);
// The nodes of a static-node text, in the order of its sections.
QList<TvqTreeNodeData> ParseStaticNodes(const QString &aText);
// A stored text is a static-node text when it holds no "SELECT" and holds "ParentID=".
bool IsStaticNodeText(const QString &aText);
// A stored text runs as SQL when it holds "SELECT" (a match at its very start counts).
bool IsNodeSQLText(const QString &aText);

// The nodes as an item model of one column. Nodes are found by position ID through a hash that
// keeps the first node of each key, so adding a row costs the same however large the tree is.
class TvqTreeModel : public QAbstractItemModel
{
    Q_OBJECT
  public:
    explicit TvqTreeModel(QObject *aOwner = nullptr);
    ~TvqTreeModel() override;

    static constexpr int NodeRole = Qt::UserRole + 1; // the node's TvqTreeNodeData pointer
    static constexpr int SearchRole = Qt::UserRole + 2;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Under the first node of the parent's key; at the top when the parent ID is empty or "0" or
    // names no node added before.
    QModelIndex AddNode(const TvqTreeNodeData &aNode);
    // Adding many nodes at once: one model reset instead of a signal per row.
    void BeginBulk();
    void EndBulk();
    void Clear();
    // Removes the node and its descendants.
    void RemoveNode(const QModelIndex &aIndex);
    void SetNodeData(const QModelIndex &aIndex, const TvqTreeNodeData &aData);

    QModelIndex FindNode(const QString &aPositionID) const;
    QModelIndex FindNodeByName(const QString &aTitle) const;
    const TvqTreeNodeData *Node(const QModelIndex &aIndex) const;
    // Every node in tree order (parents before their children, siblings in order).
    QList<QModelIndex> AllNodes() const;
    int NodeCount() const { return int(FNodes.size()); }
    // The depth of a node: 0 at the top.
    int Level(const QModelIndex &aIndex) const;

    TvqImageList *Images = nullptr;

  private:
    struct TNode;
    TNode *NodeOf(const QModelIndex &aIndex) const;
    QModelIndex IndexOf(TNode *aNode) const;
    void Unindex(TNode *aNode);
    void Reindex(const QString &aKey);

    std::vector<std::unique_ptr<TNode>> FNodes;
    QList<TNode *> FRoots;
    QHash<QString, TNode *> FByKey;
    bool FBulk = false;
};

// Hides nodes below MinimumFilterNodeLevel whose search text lacks the filter; the ancestors of
// a shown node stay shown, and nodes at or above that level are never hidden.
class TvqTreeFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
  public:
    explicit TvqTreeFilterProxy(QObject *aOwner = nullptr);
    void SetFilterText(const QString &aText);
    QString FilterText() const { return FText; }
    int MinimumFilterNodeLevel = 0;

  protected:
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;

  private:
    QString FText;
};

class TvqTreeToolBar : public TvqToolbar
{
    Q_OBJECT
  public:
    explicit TvqTreeToolBar(QWidget *aOwner);
    TvqPopupMenu *pmView = nullptr;
    TvqToolButton *tbRefreshTree = nullptr;
    TvqToolButton *tbView = nullptr;
    TvqToolButton *tbExpandCollapse = nullptr;
};

class TvqVirtualTree : public QTreeView, public ISaveable, public IvqHelpContext
{
    Q_OBJECT
    Q_INTERFACES(ISaveable IvqHelpContext)
  public:
    // Put on the owner under its toolbar. aImages: none for the shared toolbar pictures.
    TvqVirtualTree(QWidget *aOwner, TvqImageList *aImages, const QString &aIniName);
    ~TvqVirtualTree() override;

    // ---- sources
    // Kept by name (the first text of a name only), run in the order of their names.
    void AddSQLStr(const QString &aName, const QString &aText);
    void AddSQLResource(const QString &aName);
    // Every resource whose name begins with the prefix.
    void AddSQLResources(const QString &aPrefix);
    virtual void Refresh();
    void RefreshClick();
    void LoadStaticNodes(const QString &aText);
    QModelIndex AddNode(const QString &aParentID, const QString &aPositionID, const QString &aResourceName,
                        const QString &aTableName, bool aReadOnly, int aStateID, int aBOID,
                        const QString &aTitle);
    void Clear();

    // ---- extras
    void AddFiltering();
    void AddRecentList();
    void AddCloseButton();
    virtual void CloseClick();
    void SetTitle(const QString &aText);
    virtual void FilterTree(const QString &aText);
    void ExpandCollapse();

    // ---- queries
    QModelIndex FindNode(const QString &aPositionID) const;
    bool FindAndSelectNode(const QString &aPositionID);
    QModelIndex FindNodeByName(const QString &aTitle) const;
    // The focused node's data; none without one.
    const TvqTreeNodeData *FocusedNode() const;
    QString FocusedNodeTitle() const;
    QString NodeText() const { return FocusedNodeTitle(); }
    // Its own table, else TargetTableName.
    QString NodeTableName() const;
    QString NodeResource() const;
    int NodeStateID() const;
    int NodeBOID() const;
    bool NodeReadOnly() const;
    // The selected nodes' record IDs, from the last selected to the first.
    QString IDs() const;
    // Selects, focuses and shows the node (a source-model index).
    void SelectNode(const QModelIndex &aSourceIndex);
    // The node's index in the model the view shows.
    QModelIndex ViewIndex(const QModelIndex &aSourceIndex) const;
    QModelIndex SourceIndex(const QModelIndex &aViewIndex) const;

    // ---- opening
    virtual void ExecuteNode(QObject *Sender);
    virtual void ExecuteResource();
    QObject *CurrentResource() const { return FCurrentResource; }
    void SetCurrentResource(QObject *aResource);

    // ---- settings
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;
    TvqHelpContext *GetHelpContext() override;

    // Font size (8 to 16) and node height, as the Ctrl+keypad plus and minus keys change them.
    void ChangeFontSize(int aDelta);
    int NodeHeight() const;

    TvqTreeModel *Model() const { return FModel; }
    TvqTreeFilterProxy *Proxy() const { return FProxy; }
    int RecordCount() const { return FRecordCount; }

    std::unique_ptr<TvqMemIni> FIni;
    QString IniName;
    int MinimumFilterNodeLevel = 0;
    TvqTreeToolBar *ToolBar = nullptr;
    TvqQuery *LocalQ = nullptr;
    QMap<QString, QString> SQLStrs;
    QLineEdit *edtFilterTree = nullptr;
    QAction *actClearFilter = nullptr;
    QLabel *lblTreeRecordCount = nullptr;
    TvqRecentList *RecentList = nullptr;
    bool TreeExpanded = false;
    QString FTitle;
    QString TargetTableName;
    QPointer<QWidget> ResourcePanel;
    TvqPopupMenu *PopupMenu = nullptr;
    QAction *miFont = nullptr, *miColor = nullptr, *miShowHideToolbar = nullptr;
    // Runs when "&Close" is pressed, after the recent list is stored.
    std::function<void(QObject *Sender)> OnClose;

  protected:
    virtual void CreateToolBar();
    virtual void AddNodeFromQuery(TDataSet &aQuery);
    virtual void pmRecentPopup();
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The settings section's text as loaded; descendants add their own values.
    QString ReadRecentListText();

  private:
    void ReleaseCurrentResource();
    void PlaceCurrentResource();
    void ChooseFont();
    void ChooseColour();
    void ApplyColour(const QColor &aColour);
    void UpdateCountLabel();

    TvqTreeModel *FModel = nullptr;
    TvqTreeFilterProxy *FProxy = nullptr;
    class TNodeDelegate *FDelegate = nullptr;
    QPointer<QObject> FCurrentResource;
    TvqHelpContext *FHelpContext = nullptr;
    QList<QPersistentModelIndex> FSelectionOrder;
    int FRecordCount = 0;
    bool FRecentListChanging = false;
};

// A tree on the left of a panel whose right side shows what the nodes open.
class TvqFrameworkTreeview : public TvqVirtualTree
{
    Q_OBJECT
  public:
    TvqFrameworkTreeview(QWidget *aOwner, const QString &aIniName);
    void LoadSettings() override;
    void SaveSettings() override;

    QWidget *HolderPanel() const { return FHolderPanel; }
    TvqSplitter *Splitter = nullptr;

  private:
    TvqFrameworkTreeview(QWidget *aHolder, QWidget *aOwner, const QString &aIniName);
    QPointer<QWidget> FHolderPanel;
    QString FSettingsName;
};
