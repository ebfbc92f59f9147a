// Two editors of INI texts kept in the database: the settings editor (one tab per section, one
// edit per key, the edited text given back after "&Save"), and the static-node editor of tree
// resources (the nodes of a tree built and arranged by hand, saved as the tree's static-node text).
#pragma once

#include "forms/uForms.h"
#include "forms/uTrees.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TvqPageControl;
class TvqSplitter;
class TvqToolButton;

class TvqIniSettingsForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqIniSettingsForm(QWidget *aOwner, const QString &aIniName);

    // Writing loads the text and builds the pages; reading gives the text as given until "&Save"
    // was pressed, then the edited text with every section and key under its own name.
    QString IniString() const;
    void SetIniString(const QString &aText);

    void SaveClick();

    // The settings editor as the data layer asks for it: the edited text, or none when the user
    // closed it without saving.
    static std::optional<QString> Execute(const QString &aSettingsName, const QString &aText);

    bool ChangesMade = false;
    TvqPageControl *PageControl = nullptr;
    TvqToolButton *tbSave = nullptr;

    // One edit per key, with the names it stands for.
    struct TKeyEdit
    {
        QString Section;
        QString Key;
        QLineEdit *Edit = nullptr;
    };
    QList<TKeyEdit> Edits;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ClearPages();
    QString FGiven;
};

class TvqStaticTableCreationForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqStaticTableCreationForm(QWidget *aOwner);

    QString IniStr() const { return FIniStr; }
    void SetIniStr(const QString &aText);

    void AddNodeClick();
    void DeleteNodesClick();
    void UpdateNodeClick();
    void SaveClick();
    void tbCloseClick(QObject *Sender) override;

    // The static-node text of the tree as it stands, in tree order.
    QString NodesText() const;

    std::function<void(QObject *Sender)> OnSaveClick;

    TvqVirtualTree *VirtualTree = nullptr;
    QWidget *TablePropertiesLayout = nullptr;
    TvqSplitter *Splitter = nullptr;
    TvqToolButton *tbAddNode = nullptr, *tbDeleteNodes = nullptr, *tbUpdateNode = nullptr, *tbSave = nullptr;
    QLineEdit *edtParentID = nullptr, *edtPositionID = nullptr, *edtTitle = nullptr, *edtTableName = nullptr,
              *edtResourceName = nullptr;
    QSpinBox *edtID = nullptr, *edtStateID = nullptr;
    QCheckBox *cbReadOnly = nullptr;

  private:
    void ShowFocusedNode();
    TvqTreeNodeData LayoutNode() const;
    QString FIniStr;
};
