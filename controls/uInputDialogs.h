// The small code-built dialogs: a web link, an orderable list, a check-box list, the HTML table
// settings and the user's mailbox details.
#pragma once

#include "controls/uBaseInputForm.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TStringList;

// The section and keys of the mailbox details.
inline constexpr char UserDetailsSection[] = "UserDetails";
inline constexpr char EmailPasswordKey[] = "EmailPassword";
inline constexpr char EmailAddressKey[] = "EmailAddress";

// The mail password as kept in the store, and back. A value stored in plain text by an earlier
// version is read as it stands; it is written back protected at the next save.
QString EmailPasswordForStore(const QString &aPlain);
QString EmailPasswordFromStore(const QString &aStored);

class TvqWebLinkForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqWebLinkForm(QWidget *aOwner = nullptr);

    QString URLLinkDescription() const;
    void SetURLLinkDescription(const QString &aText);
    QString URL() const;
    void SetURL(const QString &aURL);

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lbText = nullptr;
    QLineEdit *edtText = nullptr;
    QLabel *lbURL = nullptr;
    QLineEdit *edtURL = nullptr;

  protected:
    void CreateGUI() override;
};

class TvqOrderableListForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqOrderableListForm(QWidget *aOwner = nullptr);

    void Add(const QString &aText, const QVariant &aObject = QVariant());
    void Clear();
    int ItemCount() const;
    // The item texts and their objects in the list's present order.
    QStringList Items() const;
    QVariant ItemObject(int aIndex) const;

    void MoveUp();
    void MoveDown();
    // A drag within the list: its start remembers the selected item; a drop on an item moves the
    // remembered item there; a drop beside the items (aTargetIndex < 0) does nothing.
    void StartDrag();
    void DropOn(int aTargetIndex);

    std::function<void(QObject *aSender)> OnNeedToSaveChanges;
    bool Changed = false;
    int ChosenItemIndex = -1;
    QListWidget *MainList = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnMoveUp = nullptr;
    QPushButton *btnMoveDown = nullptr;

  protected:
    void CreateGUI() override;
    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TvqCheckBoxListForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqCheckBoxListForm(QWidget *aOwner = nullptr);

    void AddItems(const QStringList &aItems);
    void AddItems(const TStringList &aItems);
    void Clear();
    // Shows modally; OKClicked.
    bool Execute();
    bool GetSelected(int aIndex) const;
    void SetSelected(int aIndex, bool aValue);

    int Count = 0;
    bool OKClicked = false;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  private:
    QList<QCheckBox *> m_boxes;
};

class TvqHTMLTableDialog : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqHTMLTableDialog(QWidget *aOwner = nullptr);

    int TableHeaderCount() const;
    // As the HTML editor has always read them: the row count comes from the column box and the
    // column count from the row box, and the editor swaps them back.
    int TableRowCount() const;
    int TableColCount() const;
    int TableWidth() const;

    QSpinBox *spnRowCount = nullptr;
    QSpinBox *spnColCount = nullptr;
    QCheckBox *cbIncludeHeader = nullptr;
    QLabel *lblRowCount = nullptr;
    QLabel *lblColCount = nullptr;
    QSpinBox *spnTableWidth = nullptr;
    QLabel *lblTableWidthPercent = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    bool UserCancelled = false;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void ButtonClick(QPushButton *aButton);
};

class TvqUserEmailDetailsForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqUserEmailDetailsForm(QWidget *aOwner = nullptr);

    QString EmailAddress() const;
    void SetEmailAddress(const QString &aValue);
    QString Password() const;
    void SetPassword(const QString &aValue);
    // Writes the password (protected) and the address to the user's settings, then closes.
    void Save();

    QLabel *lblEmailAddress = nullptr;
    QLabel *lblPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLineEdit *edtEmailAddress = nullptr;
    QLineEdit *edtPassword = nullptr;

  protected:
    void CreateGUI() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
