// The saved searches of a business object in a drop-down on the view grid's toolbar: the list of
// searches, an input for every bracket placeholder of the chosen one, and the finished WHERE text
// handed to the grid when the user presses "Search".
#pragma once

#include "forms/uBracketInputs.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <functional>

class QDateEdit;
class QFormLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TvqAction;
class TvqPopupMenu;

class TvqGridSearchesPanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqGridSearchesPanel(QWidget *aOwner = nullptr);

    // Lists the searches of the business object of that table.
    void AddItems(const QString &aTableName);
    void AddSearch(int aID, const QString &aName, const QString &aSQLStr, const QString &aDescription);
    void Clear();
    // Sizes and shows the panel.
    void Execute();

    QString CurrentSearchStr() const;
    int CurrentID() const;
    QString SelectedSearchName() const;
    // The list shows names and descriptions in two columns: the names' width in a row of that width.
    int NameColumnWidth(int aRowWidth) const;
    // 20 per listed search, the inputs and the buttons.
    int PanelHeight() const;
    // Ticks the row (the click in the list: at most that row stays ticked) and rebuilds the inputs.
    void ChooseRow(int aRow);
    // The current search's WHERE text filled from the inputs; none when a value is refused.
    std::optional<QString> FilledSearch();
    QWidget *InputByKey(const QString &aKey) const { return FControls->InputByKey(aKey); }

    void SearchClick();
    void ClearSearchClick();

    QListWidget *SearchCheckList = nullptr;
    QWidget *SearchFieldsHolder = nullptr;
    QPushButton *SearchButton = nullptr;
    QPushButton *ClearSearchButton = nullptr;
    QPointer<QDateEdit> MinDatePicker, MaxDatePicker;
    int ControlsHeight = 108;
    QString TableName;
    // Search name, WHERE text, settings text, save ID.
    std::function<void(const QString &, const QString &, const QString &, int)> OnSearchDone;
    std::function<void()> OnControlsChanged;

  private:
    void RebuildControls();
    int CheckedRow() const;
    TvqAction *ActionOf(int aRow) const;

    QFormLayout *FFields = nullptr;
    TvqBracketControls *FControls = nullptr;
};

class TvqGridSearchPopupEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TvqGridSearchPopupEdit(QWidget *aOwner = nullptr);

    QString SearchViewName() const { return FSearchViewName; }
    void SetSearchViewName(const QString &aName);
    QString CurrentSearch() const
    {
        return FCurrentSearch.trimmed().isEmpty() ? DefaultSearch() : FCurrentSearch;
    }
    static QString DefaultSearch() { return QString(); }
    void CheckSearchItem(const QString &aSearchName);
    void AddSearch(const QString &aName, const QString &aDescription, const QString &aSQLStr);

    void DropDown();
    void CloseUp();
    TvqGridSearchesPanel *SearchesPanel() const { return FPanel; }
    TvqPopupMenu *Menu() const { return FMenu; }

    void RefreshListClick();
    void EditSearchClick();
    void AddNewSearchClick();
    void ResetSettingsClick();

  protected:
    void mousePressEvent(QMouseEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    void focusOutEvent(QFocusEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    TvqGridSearchesPanel *FPanel = nullptr;
    // Enter went down here: its release runs the search (not the release of an Enter that
    // answered a question elsewhere).
    bool FEnterPressed = false;
    TvqPopupMenu *FMenu = nullptr;
    QString FSearchViewName;
    QString FCurrentSearch;
};
