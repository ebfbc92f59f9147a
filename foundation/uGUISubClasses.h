// The framework's own subclasses of a few standard controls: the saveable holder panel and the
// type-to-filter lists (a single-choice list and a check list) that every picker stands on.
#pragma once

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TMemIniFile;
class TDataSet;
class TvqIDStore;

// ---------------------------------------------------------------------------------------------
// Saveable panel

// Hands a held control the panel's INI text and, after a save, gives back the control's text.
// The layer that knows the settings interface fills it; answers false for a control that keeps
// no settings. Unset: the panel passes nothing on.
using TvqSaveableExchange = std::function<bool(QObject *child, QString &iniText, bool save)>;
TvqSaveableExchange &SaveableExchange();

class TvqSaveablePanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqSaveablePanel(QWidget *aOwner = nullptr);
    ~TvqSaveablePanel() override;

    TMemIniFile *Ini() const { return FIni.get(); }
    // Takes the INI, freeing the one it held.
    void SetIni(std::unique_ptr<TMemIniFile> aIni);
    // Each held control that keeps settings loads them from the panel's text, in child order.
    virtual void LoadSettings();
    // Each saves into the text the one before it left, so their sections accumulate.
    virtual void SaveSettings();

    QPointer<QWidget> MainControl;

  private:
    std::unique_ptr<TMemIniFile> FIni;
};

// ---------------------------------------------------------------------------------------------
// Searchable lists

// What the two lists share: the (text, ID) entries of a store, the search typed so far and the
// refill after a pause in typing.
class TvqSearchableListBase : public QListWidget
{
    Q_OBJECT
  public:
    // Rebuilds the shown items from the store with the current search text.
    void FillItems();
    // Selects the first item of that ID; -1 clears the selection.
    void Find(int aID);
    // The ID of the current item, -1 when none.
    int ID() const;
    QString CommaText() const;
    void AddToCommaText(const QString &aText);
    // True when every entry of the store is shown.
    bool ListNotSearched() const;
    // The refill timer's tick.
    void ListTimerTimer();
    // The entry ID an item carries; -1 without one.
    static int ItemID(const QListWidgetItem *item);

    QTimer *ListTimer = nullptr;
    QLabel *SearchLabel = nullptr;
    std::function<void(QObject *Sender)> OnPressReturn;
    // The entries shown: a shared store of the list store, or the list's own copy.
    TvqIDStore *IDStore = nullptr;
    bool Filled = false;
    TvqSaveablePanel *HolderPanel = nullptr;
    QString SearchText;
    QString SQLStr;

  protected:
    TvqSearchableListBase(QWidget *aParent, int aInterval, bool aAcceptsBlank);
    ~TvqSearchableListBase() override;
    void BuildHolder(QWidget *aOwner);
    void RefreshFromStore(bool aNewData);
    // Replaces the entries by a copy of the list's own, so the shared store stays as it is.
    TvqIDStore *OwnStore();
    // An accepted search character, Backspace or Escape: appended and the refill started.
    bool HandleSearchKey(QKeyEvent *event);
    void StartTimer();
    virtual void AddShownItem(const QString &aText, int aID);
    QListWidgetItem *NewItem(const QString &aText, int aID);
    void SetItemsFromCommaText(const QString &aText);

  private:
    std::unique_ptr<TvqIDStore> FOwnStore;
    bool FAcceptsBlank;
};

class TvqSearchableList : public TvqSearchableListBase
{
    Q_OBJECT
  public:
    // aOwner becomes the holder when it is a panel or a window; nothing is fetched yet.
    TvqSearchableList(QWidget *aOwner, const QString &aSQLStr);

    void Refresh(bool aNewData);
    using TvqSearchableListBase::Find;
    // A blank text clears the selection; otherwise the first item of exactly that text.
    void Find(const QString &aText);
    void SetID(int aID) { Find(aID); }
    QString Selected() const;
    // Replaces the items (and the list's own copy of the entries) by a comma text.
    void SetCommaText(const QString &aText);
    void ListBoxKeyDown(QKeyEvent *event);

    QPointer<QWidget> HolderControl;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void CloseHolder();
};

class TvqSearchableCheckList : public TvqSearchableListBase
{
    Q_OBJECT
  public:
    TvqSearchableCheckList(QWidget *aOwner, const QString &aSQLStr, bool aMultiSelect);

    void Refresh(bool aNeedsNewData);
    bool MultiSelect() const { return FMultiSelect; }
    // Selects and checks the first item of that ID.
    void SetID(int aID);
    // The IDs of every checked entry, shown or filtered out, in list order: "12, 15, 40".
    QString SelectedIDs() const;
    void SetSelectedIDs(const QString &aValue);
    // Checked texts joined by ", "; in single selection the current item's text.
    QString SelectedItems() const;
    // Checks the entries named by a comma text, each compared whole.
    void SetSelectedItems(const QString &aValue);
    int SelectedCount() const;
    QStringList SelectedItemsStringList() const;
    QStringList SelectedIDsStringList() const;
    void CheckAnItem(const QString &aText);
    void Add(const QString &aText, int aID);
    // Fills the list from an open dataset's first two fields.
    void AddDataManually(TDataSet &aDataSet);
    void SetCommaText(const QString &aText);
    void UncheckAll();

    QPointer<QWidget> HolderForm;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void AddShownItem(const QString &aText, int aID) override;

  private:
    using TEntryKey = std::pair<QString, int>;
    struct TEntry
    {
        QString Text;
        int ID;
    };
    // Every entry in list order, the filtered-out ones of the store included.
    QList<TEntry> AllEntries() const;
    void SetChecked(QListWidgetItem *item, bool on);
    void CloseHolderForm();

    bool FMultiSelect;
    // The checked entries, kept over refills.
    QSet<TEntryKey> FChecked;
};
