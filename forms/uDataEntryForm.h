// A small dialog that asks for a few named values, one labelled editor each, and with a table name
// and a WHERE text writes them into the matching records with one UPDATE whose values are bound.
#pragma once

#include "platform/engine/Engine.h"

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QVariant>

class QLabel;
class QPushButton;
class TField;

enum TvqDataEntryType {
    detAuto,
    detString,
    detFloat,
    detCurrency,
    detDate,
    detInteger,
    detBoolean,
    detLookup,
    detMemo,
    detStringList
};

// One item: a field name, its kind and its editor on the panel.
class TvqDataEdit : public QObject
{
    Q_OBJECT
  public:
    // aLUString: the resource whose SQL fills a lookup item.
    TvqDataEdit(QWidget *aParent, const QString &aFieldName, TvqDataEntryType aDataType,
                const QString &aLUString = QString());

    QString LUString;
    int FWidth = 180;
    QVariant FDataValue;
    int FTop = 0;
    int FHeight = 21;
    int FLeft = 0;
    QWidget *Parent = nullptr;
    QWidget *FCustomEdit = nullptr;
    QString FieldName;
    TvqDataEntryType DataType = detAuto;

    QVariant DataValue() const { return FDataValue; }
    // Shows the value (null: empty); a value that cannot be shown is ignored.
    void SetDataValue(const QVariant &aValue);
    int Width() const { return FWidth; }
    void SetWidth(int aValue);
    int Left() const { return FLeft; }
    void SetLeft(int aValue);
    int Height() const { return FHeight; }
    void SetHeight(int aValue);
    int Top() const { return FTop; }
    void SetTop(int aValue);
    // The editor's text; a date item's as the engine's date text.
    QString Text() const;
    // The list choices of a list item.
    void SetChoices(const QStringList &aChoices);

  private:
    void Place();
};

class TvqDataEntryPanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqDataEntryPanel(QWidget *aOwner);
    // Frees the items and their labels.
    void Clear();

    QLabel *FLabel = nullptr;
    QFrame *FBevel = nullptr;
    int ItemCount = 0;
};

class TvqDataEntryForm : public QDialog
{
    Q_OBJECT
  public:
    TvqDataEntryForm(QWidget *aOwner, const QString &aWhereClause, const QString &aTableName);

    void AddItem(const QString &aItemName, const QVariant &aDefaultValue, TvqDataEntryType aDataType);
    void AddListItem(const QString &aItemName, const QString &aCommaString);
    // The item's text; "-1" for an unknown name or an empty item.
    QString ItemValue(const QString &aName) const;
    // Items made from the fields of DataSQLStr (formatted with aID when not 0).
    void Execute(int aID);
    // The statement as shown: "UPDATE <table> SET <assignments> <WHERE text>", '' without one.
    QString ResultSQLStr() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool aValue);
    // Modal show through the test runner when one is set.
    int ShowModal();

    void btnOKClick();
    void btnCancelClick();

    QList<TvqDataEdit *> Items;
    QFrame *ControlsHolderPanel = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnOK = nullptr;
    TvqDataEntryPanel *DEPanel = nullptr;
    QString TableName;
    bool DataDone = false;
    QString DataSQLStr;
    bool NoTestOnClose = false;
    QString WhereClause;
    int ID = 0;
    bool FCloseDatasetOnClose = false;

  private:
    struct TAssignments
    {
        QStringList Shown, Bound;
        TEngineParams Params;
        QString Refused; // a number item whose text is not a number
    };
    TAssignments Assignments() const;
    TvqDataEdit *MakeItem(const QString &aItemName, TvqDataEntryType aDataType, int aLabelTop,
                          int aLabelSize);

    bool FReadOnly = false;
};
