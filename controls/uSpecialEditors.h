// Editors and labels for fields with a special role: the record heading, a foreign key shown as
// text, a link to a record of any table, a file name, long text with tag links, pictures, colours
// and percentages.
#pragma once

#include "controls/uEditControls.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <memory>

class QMenu;
class QPushButton;
class TvqIDStore;
class TvqQuery;

// The heading look: bold, centred, a dark single border on grey.
class TvqTopLabel : public QLabel
{
    Q_OBJECT
  public:
    explicit TvqTopLabel(QWidget *aOwner = nullptr);
};

// The record heading for the ID field: "<table>: data <field>: <ID>".
class TvqIDLabel : public TvqTopLabel
{
    Q_OBJECT
  public:
    TvqIDLabel(QWidget *aOwner, const QString &aTableName);
    ~TvqIDLabel() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource) { FDataLink.SetDataSource(aSource); }
    QMenu *PopupMenu() const { return FMenu; }
    void CopyID();

    QString TableName;

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void DataChange();
    TFieldDataLink FDataLink;
    QMenu *FMenu = nullptr;
};

// A foreign key shown read-only as the text its lookup finds.
class TvqROLULabel : public QLineEdit
{
    Q_OBJECT
  public:
    // aResource: an SQL text (it contains "ELECT"), the name of a Resources row, or "AuthorLU".
    TvqROLULabel(QWidget *aOwner, const QString &aResource);
    ~TvqROLULabel() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource) { FDataLink.SetDataSource(aSource); }
    int ID() const { return FID; }
    void SetID(int aValue);

    static TvqROLULabel *GetAuthorLookup(QWidget *aOwner, const QString &aField, TDataSource *aDataSource);

    QString SQLStr;

  private:
    void DataChange();
    TFieldDataLink FDataLink;
    int FID = 0;
};

// A link from a record to any record of any table: one field holds the table name, another the ID.
class TvqLinkTableCombo : public QLineEdit
{
    Q_OBJECT
  public:
    TvqLinkTableCombo(QWidget *aOwner, bool aAddViewButton, const QString &aTableField,
                      const QString &aIDField);
    ~TvqLinkTableCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource) { FDataLink.SetDataSource(aSource); }
    // Made on first request; the combo then lives in it.
    QFrame *HolderPanel();
    // Gives the combo another parent; once the holder exists, the holder moves instead.
    void SetParentControl(QWidget *aParent);

    void ViewClick();
    void PickClick();
    // The pick menu as it is when it opens (rebuilt each time).
    QMenu *BuildPickMenu();
    // What choosing a recent record does.
    void Relink(const QString &aTable, int aID);

    QString BusinessObjectTableName;
    QString LinkTableSQLStr;
    QString TableFieldName;
    QPushButton *ViewButton = nullptr;
    QPushButton *PickButton = nullptr;

  private:
    void DataChange();
    QString LinkedTable() const;
    int LinkedID() const;
    TFieldDataLink FDataLink;
    QPointer<QMenu> pmPickRecent;
    QPointer<QFrame> FHolderPanel;
};

// A field holding a file path: F2 (or the first button) opens the file, F3 (or the second) picks one.
class TvqDBFileNameEdit : public QLineEdit, public TvqFieldEditor
{
    Q_OBJECT
  public:
    TvqDBFileNameEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

    void ShowFile();
    void LinkFile();

    QToolButton *ShowFileButton = nullptr;
    QToolButton *LinkFileButton = nullptr;

  protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A memo for long text; with tag searching, its menu lists the [tags] in the text and can open
// the record a selected "[Table ID]" names.
class TvqDBCLOBEditor : public QPlainTextEdit, public TvqFieldEditor
{
    Q_OBJECT
  public:
    explicit TvqDBCLOBEditor(QWidget *aOwner = nullptr);
    ~TvqDBCLOBEditor() override;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool aReadOnly);
    bool TagSearching() const { return FTagSearching; }
    void SetTagSearching(bool aOn);

    // The menu as it is when it opens.
    QMenu *BuildMenu();
    // Fills TagsList from the text: each tag with the 1-based position of its "[".
    void FindTags();
    // Whether the selection is "Table ID" of a registered table; fills DynamicTableName/ID.
    bool SelectionNamesRecord();
    void OpenSelected();
    void SelectTag(int aIndex);

    int DynamicID = 0;
    QString DynamicTableName;
    QAction *miOpenLink = nullptr;
    std::unique_ptr<TvqIDStore> TagsList;

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    TDataSource *FOwnSource = nullptr;
    QMenu *FMenu = nullptr;
    QPointer<QAction> FFind;
    QPointer<QAction> FFindNext;
    QPointer<QAction> FReplace;
    bool FReadOnly = false;
    bool FTagSearching = false;
};

// A picture field (JPEG).
class TvqDBImage : public QLabel, public TvqFieldEditor
{
    Q_OBJECT
  public:
    explicit TvqDBImage(QWidget *aOwner = nullptr);

    // Names the image field too.
    void SetDataField(const QString &aField);
    const QImage &Picture() const { return FPicture; }
    // Stores a new picture in the field (as JPEG).
    void SetPicture(const QImage &aImage);

    QString ImageFieldName;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void ShowPicture();
    QImage FPicture;
};

enum class TvqAlign { None, Top, Bottom, Left, Right, Client, Custom };

// The bar between a panel and the rest of its window; dragging it resizes the panel.
class TvqSplitterBar : public QFrame
{
    Q_OBJECT
  public:
    TvqSplitterBar(QWidget *aParent, QWidget *aTarget, TvqAlign aAlign);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    QPointer<QWidget> m_target;
    TvqAlign m_align;
    QPoint m_start;
    QSize m_startSize;
};

// The picture of a record kept in the Images table, beside its descriptions.
class TvqDBImageWithSplitter : public QLabel
{
    Q_OBJECT
  public:
    TvqDBImageWithSplitter(QWidget *aOwner, const QString &aImageField, TvqAlign aAlign, bool aWithSplitter);
    ~TvqDBImageWithSplitter() override;

    void Execute(int aID);
    void ClearImage();
    const QImage &Picture() const { return FPicture; }

    QFrame *HolderPanel = nullptr;
    TvqSplitterBar *Splitter = nullptr;
    QString DataField;
    int ID = 0;

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Place();
    QLabel *FCaption = nullptr;
    QImage FPicture; // the JPEG picture shown
    std::unique_ptr<TvqQuery> PhotoQ;
    TvqAlign FAlign;
    QPointer<QWidget> FOwner;
};

// The drop-down palette of the colour edit.
class TvqColourPalettePopup : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqColourPalettePopup(QWidget *aParent = nullptr);
    static QList<QColor> Colours();
    std::function<void(const QColor &)> OnPick;
    void Pick(const QColor &aColour);
};

// A colour field (a Windows colour value): a swatch with a drop-down palette; the right-click menu
// offers the standard colour dialog.
class TvqColourEdit : public QToolButton, public TvqFieldEditor
{
    Q_OBJECT
  public:
    explicit TvqColourEdit(QWidget *aOwner = nullptr);

    bool ReadOnly() const { return FReadOnly || !FLink.CanModify(); }
    void SetReadOnly(bool aReadOnly) { FReadOnly = aReadOnly; }
    QColor Colour() const { return FColour; }
    QMenu *PopupMenu() const { return FMenu; }

    void NonStandardColoursClick();
    void OpenPalette();
    // Writes a chosen colour into the field.
    void Choose(const QColor &aColour);

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void ShowColour(const QColor &aColour);
    QMenu *FMenu = nullptr;
    QPointer<TvqColourPalettePopup> FPalette;
    QColor FColour;
    bool FReadOnly = false;
};

// A percentage field as a bar; values outside 0..100 turn it dark red with bold white text.
class TvqDBProgressBar : public QProgressBar, public TvqFieldEditor
{
    Q_OBJECT
  public:
    explicit TvqDBProgressBar(QWidget *aOwner = nullptr);

    int Percent() const { return FPercent; }
    void SetPercent(int aValue);
    QColor BarColour() const { return FBarColour; }
    QColor TextColour() const { return FTextColour; }
    bool TextBold() const { return font().bold(); }
    int Segments = 100;
    QString text() const override;

  private:
    int FPercent = 0;
    QColor FBarColour;
    QColor FTextColour;
};
