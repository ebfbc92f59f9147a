// The editable list of the names a table keeps for one link table (and link field), the way the
// system edits the Types and Status entries of a table: inserted, edited in place and deleted with
// the keyboard, saved as statements in one transaction. It runs its own queries, so it stands
// here above the data layer rather than beside the foundation's other framework controls.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class TvqQuery;

// The foundation panel's settings exchange (filled in by StartControls()): a held control that
// keeps its settings in an INI takes part in the panel's text.
bool ExchangeSaveableSettings(QObject *aChild, QString &aIniText, bool aSave);

class TvqLinkTableLinkFieldList : public QListWidget
{
    Q_OBJECT
  public:
    explicit TvqLinkTableLinkFieldList(QWidget *aOwner);
    ~TvqLinkTableLinkFieldList() override;

    void Fetch();
    void Insert();
    void Edit();
    void Delete();
    void Save();
    void Add(const QString &aText, int aID);

    int SelCount() const;
    QString SelectedItems() const;
    QString SelectedIDs() const;
    int ID() const;
    void SetID(int aID);
    bool Modified() const { return FModified; }
    void SetModified(bool aValue);
    // The entry of an item: its row's ID (-1 before it is saved) and whether it must be written.
    static int ItemID(const QListWidgetItem *item);
    static bool ItemModified(const QListWidgetItem *item);

    int EditPos = -1;
    bool Inserting = false;
    bool Editing = false;
    TvqQuery *LocalQuery = nullptr;
    QPointer<QWidget> OwningForm;
    std::function<void()> OnModified;
    QLineEdit *edtEdit = nullptr;
    QLineEdit *edtInsert = nullptr;
    QString LinkFieldValue;
    QString LinkTable;
    QString TableName;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Commits pending in-place edits.
    void CommitEdits();
    void PlaceBoxes();
    static void SetItemModified(QListWidgetItem *item, bool on);

    bool FModified = false;
};
