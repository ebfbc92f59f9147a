// The framework's HTML panels: a rich-text browser with a style sheet, a zoom kept per user,
// pictures served from the database or the shared image lists, and links that never leave the
// program; and the data viewers, which show a statement's rows as linked paragraphs and follow a
// clicked link to a record, a new record, a file, a resource or a dashboard.
#pragma once

#include "controls/uControlsHooks.h"
#include "forms/uForms.h"
#include "foundation/uToolbars.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QVariantList>
#include <memory>

class TvqHelpContext;
class TvqSysIni;

enum TDataviewerImageType { ditImagesDB = 0, ditIcon = 1 };
enum TDataviewerContentType { dctMultiLine = 0, dctSingleLine = 1 };

// ---------------------------------------------------------------------------------------------
// Link targets: what a clicked href means. Pure text rules, apart from which tables are business
// objects.

enum class TLinkKind {
    None,
    NewRecord,  // "New Record" / "No Records"
    WebPage,    // shown, never opened
    FileName,   // "FileName=<path>", blanks written as U+0014
    File,       // "File=<path>", the converter's own file links
    ResourceID, // "ResourcesID=<n>"
    Resource,   // "Resource=<dashboard name>"
    TableAndID, // a business-object table and an ID, in either order
    BareID      // an ID of the viewer's own table
};
struct TLinkTarget
{
    TLinkKind Kind = TLinkKind::None;
    int ID = -1;
    QString TableName; // TableAndID: the table; Resource: the name; File kinds: the path
};
// -1 for an empty text, a "FileName" text or one holding U+0014; else the digits of the text read
// as one number (-1 when there are none or they do not fit).
int LinkTargetID(const QString &aTarget);
// The text without blanks, separators and digits ('' for the same texts as above).
QString LinkTargetTableName(const QString &aTarget);
// aIsBusinessObject: whether a table name is a registered business object; aViewerTable: the
// viewer's own TableName.
TLinkTarget ClassifyLinkTarget(const QString &aTarget,
                               const std::function<bool(const QString &)> &aIsBusinessObject,
                               const QString &aViewerTable);

// ---------------------------------------------------------------------------------------------
// HTML panel

class TvqBaseHtPanel : public QTextBrowser, public IvqHtmlPanel
{
    Q_OBJECT
  public:
    // aAlign: 0 fills the owner (its layout takes the panel when it has one).
    TvqBaseHtPanel(QWidget *aOwner, const QString &aIniName, Qt::Alignment aAlign,
                   TDataviewerImageType aImageType);
    ~TvqBaseHtPanel() override;

    virtual void LoadSettings();
    virtual void SaveSettings();

    // The panel as the controls see it.
    QWidget *PanelWidget() override { return this; }
    void SetPanelContent(const QString &aHTML) override { SetContent(aHTML); }
    void SetPanelStyleSheet(const QString &aStyleSheet) override { SetStyleSheet(aStyleSheet); }
    TvqPopupMenu *PanelMenu() override { return PopupMenu; }

    // The style sheet, two carriage returns and the HTML text.
    QString Content() const;
    void SetContent(const QString &aHTML);
    QString HTML() const { return FHTML; }
    QString StyleSheet() const { return FStyleSheet; }
    void SetStyleSheet(const QString &aStyleSheet);
    TvqSysIni *Ini();
    void SetIni(TvqSysIni *aIni);
    TDataviewerImageType ImageManagementType() const { return FImageManagementType; }
    void SetImageManagementType(TDataviewerImageType aType) { FImageManagementType = aType; }
    int Zoom() const { return FZoom; }
    void SetZoom(int aPercent);

    void SaveContentsClick();
    void ZoomClick();

    // The picture bytes of an img src, as the panel resolves them ("ID=" + number or a number).
    QByteArray PictureData(const QString &aSrc) const;
    // The hidden text shown while the pointer is over the paragraph at that point ('' for none).
    QString HiddenTextAt(const QPoint &aViewportPos) const;

    QString IniName;
    TDataviewerContentType ContentType = dctSingleLine;
    QString Title;
    Qt::Alignment Align;
    TvqPopupMenu *PopupMenu = nullptr;

  signals:
    // A link was clicked: its href text exactly as written.
    void LinkClicked(const QString &aTarget);

  protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    // Called for every click on a link; the base only signals it.
    virtual void HotSpotClick(const QString &aTarget);

  private:
    void Render();

    QString FHTML;
    QString FStyleSheet;
    QPointer<TvqSysIni> FIni;
    TDataviewerImageType FImageManagementType;
    int FZoom = 100;
    qreal FBaseFontSize = 0;
    QString FPressedAnchor;
    QStringList FHiddenTexts; // by marker number
};

// ---------------------------------------------------------------------------------------------
// Data viewer

class TvqDataviewer : public TvqBaseHtPanel
{
    Q_OBJECT
  public:
    TvqDataviewer(QWidget *aOwner, const QString &aIniName = QString(), Qt::Alignment aAlign = {},
                  TDataviewerImageType aImageType = ditIcon);
    ~TvqDataviewer() override;

    void LoadSettings() override;
    void SaveSettings() override {}

    QString TableName() const { return FTableName; }
    virtual void SetTableName(const QString &aTableName);
    virtual void Execute(const QString &aSQLStr);
    void Execute(const QString &aFormat, const QVariantList &aArgs);
    virtual void Refresh();
    int ID() const { return FID; }
    void SetID(int aID);
    // Follows a link target (the link grammar).
    virtual void URLClick(const QString &aTarget);
    void LoadRawContentFromResources(const QString &aName);
    TvqHelpContext *HelpContext();

    bool SettingsLoaded = false;
    QString CurrentlyOpenTableName;
    int LinkID = 0;
    QString LinkTableName;
    int SaveID = 0;
    QString SQLStr;

  protected:
    void HotSpotClick(const QString &aTarget) override;
    // The link-table dataset of T gets this viewer's parent record before a record of T opens.
    void PrepareLinkTable(const QString &aTable);
    void OpenRecord(const QString &aTable, int aID);
    void OpenFile(const QString &aPath, const QString &aTarget);

  private:
    QPointer<TvqHelpContext> FHelpContext;
    int FID = 0;
    QString FTableName;
    // The text an ID write formats, and what it gave: a new record formats the text again.
    QString FIDSQLStr;
    QString FFormattedSQLStr;
};

// A data viewer with record-independent actions: the Q_INVOKABLE methods its own class declares
// whose names hold "_" become menu items.
class TvqLiveDataviewer : public TvqDataviewer
{
    Q_OBJECT
  public:
    using TvqDataviewer::TvqDataviewer;
    virtual void AfterCreate() {}
    QAction *AddAction(const QString &aCaption, int aImageIndex, TvqNotifyEvent aHandler);
    void AddRttiMethods();
    // Runs the method whose name is the caption with blanks turned into "_".
    void RunRttiMethod(const QString &aCaption);
};

// ---------------------------------------------------------------------------------------------
// Data viewer window

class TvqDataviewerForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqDataviewerForm(QWidget *aOwner = nullptr);

    // A SELECT ... FROM text runs as a statement; anything else is shown as HTML. Not modal.
    void Execute(const QString &aSQLOrContentStr);
    // Shows the content under that caption, modally.
    void Execute(const QString &aTitle, const QString &aContent);
    void Execute(const QString &aSQLOrContentStr, const QVariantList &aArgs);
    QString TableName() const;
    void SetTableName(const QString &aTableName);
    QString Title() const { return windowTitle(); }
    void SetTitle(const QString &aTitle) { setWindowTitle(aTitle); }

    TvqDataviewer *Dataviewer = nullptr;
};
