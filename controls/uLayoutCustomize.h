// The window over a layout's arrangement: drag items to reorder them or move them between groups,
// tick what shows, make, rename and remove groups, and set a group's direction, tabs, caption and
// border. OK applies it to the layout (as the arrangement text the layout loads).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvqLayoutControl;
class TvqMemIni;

class TvqLayoutCustomizeForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqLayoutCustomizeForm(TvqLayoutControl *aLayout);

    // Fills the tree from the layout as it is now.
    void Reload();
    // The tree as arrangement text, and applying it to the layout.
    void WriteArrangement(TvqMemIni &aIni) const;
    void Apply();

    // The tree node of an element, or none.
    QTreeWidgetItem *Node(const QString &aName) const;
    // A new group under the selected group (or the root); its name.
    QString NewGroup(const QString &aCaption);
    bool RenameGroup(const QString &aName, const QString &aCaption);
    bool RemoveGroup(const QString &aName);
    // Moves a node into a group node at an index (-1: the end).
    bool MoveNode(const QString &aName, const QString &aGroupName, int aIndex = -1);

    QTreeWidget *Tree = nullptr;
    QComboBox *cbDirection = nullptr;
    QCheckBox *chkTabbed = nullptr;
    QCheckBox *chkShowCaption = nullptr;
    QCheckBox *chkShowBorder = nullptr;
    QPushButton *btnNewGroup = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnRemove = nullptr;

  private:
    void SelectionChanged();
    void GroupPropertyChanged();
    QTreeWidgetItem *AddNode(QTreeWidgetItem *aParent, const QString &aName, const QString &aText,
                             bool aGroup);
    bool IsGroupNode(const QTreeWidgetItem *aNode) const;
    QTreeWidgetItem *SelectedGroup() const;

    QPointer<TvqLayoutControl> FLayout;
    QStringList FRemoved;
    bool FUpdating = false;
};
