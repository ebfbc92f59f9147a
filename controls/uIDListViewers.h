// Read-mostly editors that show data as HTML: the ID-list viewers (a text field holding record
// IDs of another table, shown as a list of links and edited through a check-list picker), the
// HTML memo and the list view of a resource's rows for the record. They stand on the views
// layer's HTML panel (a plain text browser without it), whose links go to the viewer's handler.
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class IvqHtmlPanel;
class QMenu;
class TDataSet;
class TvqDotButton;
class TvqPopupMenu;

// The record IDs of an ID-list text: whole numbers only, in their order; anything else is left
// out. " 12, 15, 40 " gives 12, 15 and 40; " , " gives none.
QList<int> ParseIDList(const QString &aText);
// The stored form: the IDs joined by ", " with one blank before and one after.
QString IDListText(const QList<int> &aIDs);
// The display SQL of a list script: " WHERE ID IN (%s) " before its "ORDER BY ", else at its end.
QString IDListDisplaySQL(const QString &aListScript);
// A list script narrowed by a WHERE text, put before its "ORDER BY " or at its end.
QString IDListSearchSQL(const QString &aListScript, const QString &aWhereSQL);
// A two-column result (name, ID) as HTML with one link per record, the address being the ID.
QString BOListToHTMLWithLinks(TDataSet &aDataSet);

// The viewers' frame around an HTML panel: the content with a style sheet, links handed to OnLink.
class TvqHtViewer : public QWidget
{
    Q_OBJECT
  public:
    // aSettingsName: the panel's settings name (its zoom is kept under it).
    explicit TvqHtViewer(QWidget *aOwner = nullptr, const QString &aSettingsName = QString());

    QString StyleSheet() const { return FStyleSheet; }
    void SetStyleSheet(const QString &aStyleSheet);
    QString Html() const { return FHtml; }
    void SetContent(const QString &aHtml);
    TvqPopupMenu *PopupMenu() const;
    QWidget *Panel() const;

    // The address of a clicked link, as written in the HTML.
    std::function<void(const QString &aAddress)> OnLink;
    std::function<void()> OnDoubleClick;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    IvqHtmlPanel *FPanel = nullptr;
    QString FStyleSheet;
    QString FHtml;
};

class TvqIDListViewer : public TvqHtViewer
{
    Q_OBJECT
  public:
    TvqIDListViewer(QWidget *aOwner, TDataSource *aDataSource, const QString &aTableName,
                    const QString &aDataField, const QString &aLinkedFieldName);
    ~TvqIDListViewer() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    QString TableName() const { return FTableName; }
    // Raises when the business object has no list script.
    void SetTableName(const QString &aTableName);
    QString SearchListWhereSQL() const { return FSearchListWhereSQL; }
    void SetSearchListWhereSQL(const QString &aWhereSQL);

    virtual void URLClick(const QString &aAddress);
    virtual void ShowLinkedRecords(const QString &aIDs);
    void EditList();
    void Redraw();

    std::function<void(QObject *Sender)> OnBeforeShowLinkedRecords;
    QString SQLStr;            // the display SQL, "%s" for the IDs
    QString SearchListFormSQL; // the picker's list SQL
    TvqDotButton *btnShow = nullptr;

  private:
    TFieldDataLink FDataLink;
    QString FSearchListWhereSQL;
    QString FTableName;
};

class TvqIDListViewerNODB : public TvqHtViewer
{
    Q_OBJECT
  public:
    explicit TvqIDListViewerNODB(QWidget *aOwner);
    ~TvqIDListViewerNODB() override;

    QString IDs() const { return FIDs; }
    void SetIDs(const QString &aIDs);
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &aTableName);

    virtual void URLClick(const QString &aAddress);
    virtual void ShowLinkedRecords(const QString &aIDs);
    void Redraw();

    QString SQLStr;
    QString SearchListFormSQL;
    TvqDotButton *btnShow = nullptr;

  private:
    QString FIDs;
    QString FTableName;
};

class TvqDBHtMemo : public TvqHtViewer
{
    Q_OBJECT
  public:
    explicit TvqDBHtMemo(QWidget *aOwner = nullptr);
    ~TvqDBHtMemo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);

  private:
    void DataChange();
    TFieldDataLink FDataLink;
};

class TvqHtListView : public TvqHtViewer
{
    Q_OBJECT
  public:
    TvqHtListView(QWidget *aOwner, const QString &aResourceName);
    ~TvqHtListView() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &aTableName);

    QString SQLStr; // "%d" for the record ID

  private:
    void DataChange();
    void LinkClicked(const QString &aAddress);
    TFieldDataLink FDataLink;
    QString FTableName;
};

// The style sheets of the viewers.
QString IDListStyleSheet();
QString ListViewStyleSheet();
