// Editors for integer fields whose values come from a fixed vocabulary of the framework (a
// record's state from Status, a typed value from Types, a day of the week, an image index) and
// for fields that name a business object. The state and type combos read the shared caches each
// time they drop down and leave the caches' filters as they found them.
#pragma once

#include "controls/uComboBoxes.h"
#include "controls/uTextCombos.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <functional>

class TvqImageList;

// (name, ID) pairs as the combos hold them.
using TvqValueList = QList<QPair<QString, int>>;

// What the state and type combos share: the items of a shared cache, read again when the list
// opens and from the "Refresh" entry of their menu, and the "View" button for the chosen row.
class TvqCachedListCombo : public TvqBaseDBCombo
{
    Q_OBJECT
  public:
    TvqValueList ValueList() const;
    void SetValueList(const TvqValueList &aList);

  protected:
    // The menu aMenuName's "Refresh" (hint aRefreshHint) runs aRefreshCache, then reloads.
    TvqCachedListCombo(QWidget *aOwner, int aColour, const QString &aMenuName, const QString &aRefreshHint,
                       std::function<void()> aRefreshCache);
    // The "View" button and the signals; once the combo knows what it lists.
    void ConnectCombo();
    void InitPopup() override;
    virtual void ValueChanged();
    virtual void ReloadItems() = 0;
    virtual void ViewClick() = 0;
};

class TvqStatusCombo : public TvqCachedListCombo
{
    Q_OBJECT
  public:
    TvqStatusCombo(QWidget *aOwner, const QString &aLinkTable, const QString &aDataField);

    QString LinkTable() const { return FLinkTable; }
    // Reloads the items from the status cache.
    void SetLinkTable(const QString &aLinkTable);
    // Shows the state's full name in the state's colour.
    void SetID(int aValue) override;
    // The states of a link table as the cache holds them, the cache left as it was.
    static TvqValueList StatesOf(const QString &aLinkTable);

  protected:
    void CloseUp() override;
    void ReloadItems() override;
    void ViewClick() override;

  private:
    QString FLinkTable;
};

class TvqTypesCombo : public TvqCachedListCombo
{
    Q_OBJECT
  public:
    // A blank shared ID field makes the data field the link field.
    TvqTypesCombo(QWidget *aOwner, const QString &aLinkTable, const QString &aDataField,
                  const QString &aSharedIDField);

    QString LinkTable() const { return FLinkTable; }
    void SetLinkTable(const QString &aLinkTable);
    QString LinkField() const { return FLinkField; }
    void SetLinkField(const QString &aLinkField);
    void SetID(int aValue) override;
    // The types of a table and column as the cache holds them, the cache left as it was.
    static TvqValueList TypesOf(const QString &aLinkTable, const QString &aLinkField);

  protected:
    void CloseUp() override;
    void ReloadItems() override;
    void ViewClick() override;

  private:
    QString FLinkTable;
    QString FLinkField;
};

// Monday 1 to Sunday 7; blank is stored as NULL (a stored -1 or 0 shows blank too).
class TvqDOWCombo : public TvqBaseDBCombo
{
    Q_OBJECT
  public:
    explicit TvqDOWCombo(QWidget *aOwner = nullptr);

    void SetDataField(const QString &aField) override;
    void SetID(int aValue) override;
    // -1 for any text that is no day's name.
    static int DayNumber(const QString &aText);
    static QString DayName(int aNumber);

  protected:
    void CloseUp() override;
    void WriteID(TField &aField) override;
};

// An image index of the framework image list; the first image (0) cannot be stored.
class TvqDBIconsCombo : public QComboBox
{
    Q_OBJECT
  public:
    explicit TvqDBIconsCombo(QWidget *aOwner = nullptr, TvqImageList *aImages = nullptr);
    ~TvqDBIconsCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    TvqImageList *Images() const { return FImages; }
    void SetImages(TvqImageList *aImages);
    TFieldDataLink &DataLink() { return FDataLink; }

    bool DataModified = false;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    void DataChange();
    void UserPicked(int aIndex);
    TFieldDataLink FDataLink;
    TvqImageList *FImages = nullptr;
    bool FShowing = false;
};

// The name of a business object, with a "View" button that opens its BusinessObjects row.
class TvqDBBusObjCombo : public TvqDBSearchableTextCombo
{
    Q_OBJECT
  public:
    TvqDBBusObjCombo(QWidget *aOwner, const QString &aDataField);

    TvqSaveablePanel *HolderPanel();
    QPushButton *ViewButton() const { return FViewButton; }
    void ViewClick();

  private:
    QPointer<QPushButton> FViewButton;
    QPointer<TvqSaveablePanel> FHolderPanel;
};

// A plain data-aware combo of texts.
class TvqSimpleDBCombo : public QComboBox
{
    Q_OBJECT
  public:
    explicit TvqSimpleDBCombo(QWidget *aOwner = nullptr);
    ~TvqSimpleDBCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);

  protected:
    void focusOutEvent(QFocusEvent *event) override;

  private:
    TFieldDataLink FDataLink;
    bool FShowing = false;
};
