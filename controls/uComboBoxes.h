// The framework's combos that pick a record by its ID while showing its name: the drop-down
// base and the unbound ID combo filled from a two-column SQL text through the shared list store.
#pragma once

#include <QComboBox>
#include <QString>

class QMenu;

class TvqBaseComboBox : public QComboBox
{
    Q_OBJECT

  public:
    explicit TvqBaseComboBox(QWidget *aOwner = nullptr);

  protected:
    // The look of every combo of the family; called by the constructor.
    virtual void CreateGUI();
    // Enter closes an open drop-down and opens a closed one.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showPopup() override;
};

class TvqComboBox : public TvqBaseComboBox
{
    Q_OBJECT

  public:
    explicit TvqComboBox(QWidget *aOwner = nullptr, const QString &aSQLStr = QString());

    QString SQLStr() const { return FSQLStr; }
    // Adds "Refresh Data" to the popup menu, keeps the text and fills the items.
    virtual void SetSQLStr(const QString &aSQLStr);
    // Copies the store of the SQL text into the items; the SQL runs again only with NeedsRefresh.
    virtual void RefreshData();

    // The selected item's record ID; -1 with a message when nothing is selected or the item has
    // no record.
    int ID();
    // Selects the (last) item with that record ID.
    void SetID(int aID);

    bool NeedsRefresh = false;
    QMenu *PopupMenu = nullptr;

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    int FID = -1;
    QString FSQLStr;
};
