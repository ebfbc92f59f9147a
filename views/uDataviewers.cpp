/*
 * Shows HTML, usually built from an SQL query, in a Qt text browser and turns clicks on its links
 * into application actions. The base panel keeps the raw HTML, the style sheet and the zoom, and
 * rebuilds the document when one of them changes. The viewer on top of it resolves its SQL text,
 * has a converter from ViewsSeam turn that into HTML and passes the result to SetContent; the
 * window class wraps one such viewer. A click runs from the mouse or key handler through
 * HotSpotClick to URLClick, which lets ClassifyLinkTarget choose the kind of link and then acts on
 * it. Table name, link table and link ID are read at the moment of a query or click, so they must
 * be set beforehand.
 */
#include "views/uDataviewers.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uHelpContext.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "views/uViewsHooks.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QChar BlankMark(0x14); // how senders write a blank inside a file path
// Prefix of the anchor names that Render writes and HiddenTextAt reads back. The number after it
// is an index into FHiddenTexts, so "halden-hidden-2" stands for the third text.
const QString HiddenMarker = QStringLiteral("halden-hidden-");

// Uses the run-time class. Inside the base panel's constructor and destructor that is not yet, or
// no longer, the derived class, so the trace lines written there do not show the derived name.
QString ClassName(const QObject *aObject)
{
    return QString::fromLatin1(aObject->metaObject()->className());
}

void Trace(const char *aFormat, const QObject *aObject, const QString &aName)
{
    DebugLog(Format(QString::fromLatin1(aFormat), {ClassName(aObject), aName}));
}

bool Connected()
{
    TvqDBObject *db = DBObject();
    return db && db->Connected();
}

// The CSS of a style sheet text: the bodies of its <style> elements, or the whole text when it
// has none; HTML comment marks dropped.
QString CssOf(const QString &aStyleSheet)
{
    // The lazy group stops at the first closing tag, so two style elements give two matches
    // instead of one that swallows the markup between them.
    static const QRegularExpression style(QStringLiteral("<style[^>]*>(.*?)</style\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    QString css;
    auto it = style.globalMatch(aStyleSheet);
    bool any = false;
    while (it.hasNext()) {
        css += it.next().captured(1) + u'\n';
        any = true;
    }
    // Text without a style element counts as bare CSS only if it holds no opening angle bracket;
    // other markup gives an empty result.
    if (!any && !aStyleSheet.contains(u'<'))
        css = aStyleSheet;
    css.remove(QStringLiteral("<!--"));
    css.remove(QStringLiteral("-->"));
    return css;
}

// Font sizes of the CSS scaled by the zoom (Qt does not scale fixed sizes itself).
QString ZoomedCss(const QString &aCss, int aZoom)
{
    if (aZoom == 100)
        return aCss;
    // Matches sizes in pt and px; other units stay as written. At zoom 150, "font-size: 10pt"
    // becomes "font-size: 15.0pt".
    static const QRegularExpression size(QStringLiteral("(font-size\\s*:\\s*)([0-9.]+)(\\s*(?:pt|px))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = size.globalMatch(aCss);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged; last marks how far
        // the input has been consumed, and the return line adds the tail.
        out += aCss.mid(last, m.capturedStart() - last);
        out +=
            m.captured(1) + QString::number(m.captured(2).toDouble() * aZoom / 100.0, 'f', 1) + m.captured(3);
        last = m.capturedEnd();
    }
    return out + aCss.mid(last);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Link targets

int LinkTargetID(const QString &aTarget)
{
    // Digits in a file path are not a record ID, so targets that carry a path are refused before
    // any digit is collected.
    if (aTarget.isEmpty() || (QStringLiteral(" ") + aTarget).contains(QStringLiteral("FileName")) ||
        aTarget.contains(BlankMark))
        return -1;
    QString digits;
    // Digits are joined wherever they stand in the target: "Orders=1,204" gives 1204.
    for (const QChar c : aTarget)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // The conversion fails on a target without digits and on a number too large for an int; both
    // give -1, which callers rule out with their id > 0 tests.
    bool ok = false;
    const int id = digits.toInt(&ok);
    return ok ? id : -1;
}

// Counterpart of LinkTargetID: it drops digits, blanks and separators and keeps the rest, so
// "Orders=12" gives "Orders". The result is just a candidate name; ClassifyLinkTarget still checks
// that such a business object exists.
QString LinkTargetTableName(const QString &aTarget)
{
    if (aTarget.isEmpty() || (QStringLiteral(" ") + aTarget).contains(QStringLiteral("FileName=")) ||
        aTarget.contains(BlankMark))
        return QString();
    QString name;
    for (const QChar c : aTarget) {
        if (c == QChar(0) || c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u',' ||
            (c >= u'0' && c <= u'9') || c == u':' || c == u';' || c == u'=')
            continue;
        name += c;
    }
    return name;
}

// The first matching rule wins, so the order of the tests is part of the behaviour: the marked
// forms come before the looser table and number forms. A target that fits no rule returns t as it
// was constructed.
TLinkTarget ClassifyLinkTarget(const QString &aTarget,
                               const std::function<bool(const QString &)> &aIsBusinessObject,
                               const QString &aViewerTable)
{
    TLinkTarget t;
    if (aTarget == QLatin1String("New Record") || aTarget == QLatin1String("No Records")) {
        t.Kind = TLinkKind::NewRecord;
        t.TableName = aViewerTable;
        return t;
    }
    // Tested before the path and ID rules because a web address may contain digits or a FileName
    // parameter. The address is not stored in t; URLClick takes it from the original target.
    if (aTarget.contains(QLatin1String("http://")) || aTarget.contains(QLatin1String("https://")) ||
        aTarget.contains(QLatin1String("www."))) {
        t.Kind = TLinkKind::WebPage;
        return t;
    }
    if (aTarget.contains(QLatin1String("FileName="))) {
        t.Kind = TLinkKind::FileName;
        QString path = aTarget;
        path.remove(QStringLiteral("FileName="));
        path.replace(BlankMark, u' ');
        t.TableName = path;
        return t;
    }
    // The converter links a FileName column as "File=<path>": opened like the rule above.
    if (aTarget.startsWith(QLatin1String("File="))) {
        // Unlike the FileName rule, the path is taken exactly as written after the five characters
        // of "File=".
        t.Kind = TLinkKind::File;
        t.TableName = aTarget.mid(5);
        return t;
    }
    const int id = LinkTargetID(aTarget);
    // Needs a positive number: "ResourcesID=7" gives ID 7, while the same text without digits
    // falls through to the rules below.
    if (aTarget.contains(QLatin1String("ResourcesID=")) && id > 0) {
        t.Kind = TLinkKind::ResourceID;
        t.ID = id;
        return t;
    }
    if (aTarget.contains(QLatin1String("Resource="))) {
        t.Kind = TLinkKind::Resource;
        QString name = aTarget;
        // The contains test above guarantees a hit, so the index is valid; 9 is the length of
        // "Resource=". "Resource=Sales" leaves "Sales".
        const qsizetype at = name.indexOf(QLatin1String("Resource="), 0, Qt::CaseInsensitive);
        name.remove(at, 9);
        t.TableName = name;
        return t;
    }
    const QString table = LinkTargetTableName(aTarget);
    // "Orders=12" opens record 12 of Orders only if the callback knows that name. With no callback
    // given, this rule is skipped.
    if (id > 0 && !table.isEmpty() && aIsBusinessObject && aIsBusinessObject(table)) {
        t.Kind = TLinkKind::TableAndID;
        t.ID = id;
        t.TableName = table;
        return t;
    }
    // Last resort: a number without a known table refers to the viewer's own table, so "12" in a
    // viewer on Orders means record 12 of Orders.
    if (id > 0 && !aViewerTable.isEmpty()) {
        t.Kind = TLinkKind::BareID;
        t.ID = id;
        t.TableName = aViewerTable;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// HTML panel

TvqBaseHtPanel::TvqBaseHtPanel(QWidget *aOwner, const QString &aIniName, Qt::Alignment aAlign,
                               TDataviewerImageType aImageType)
    : QTextBrowser(aOwner), IniName(aIniName), Align(aAlign), FImageManagementType(aImageType)
{
    Trace("%s constructor IniName: %s", this, aIniName);
    // An empty ini name would leave panels indistinguishable by object name, so a unique one is
    // generated from the class name.
    setObjectName(aIniName.isEmpty() ? ClassName(this) + TvqFrameworkFunctions::GetUniqueName()
                                     : TvqFrameworkFunctions::RemoveSpacesCommasStops(aIniName));
    // Links are ours: Qt never follows one, and nothing is read from disk or the network.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The document sends its resource requests back to this panel. The qualified call binds to the
    // base version of loadResource, so an override in a derived class is not reached through this
    // path.
    setDocument(new TStoredHtmlDocument(
        this, [this](int aType, const QUrl &aName) { return TvqBaseHtPanel::loadResource(aType, aName); }));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Without tracking, Qt reports moves only while a button is held, and hidden texts would not
    // appear on hovering.
    viewport()->setMouseTracking(true);
    // Kept as the fixed base for zooming, so repeated zooms do not compound. Qt returns -1 for a
    // font sized in pixels; Render then leaves the document font's size alone.
    FBaseFontSize = font().pointSizeF();
    if (aOwner && aOwner->layout() && !aAlign)
        aOwner->layout()->addWidget(this);
    // Created here in the base constructor because the derived viewer adds its own entries to it
    // in its constructor and later.
    PopupMenu = new TvqPopupMenu(this);
    PopupMenu->AddItem(
        QStringLiteral("Save contents to File"), [this](QObject *) { SaveContentsClick(); }, QString(), 168);
    PopupMenu->AddItem(
        QStringLiteral("Zoom In or Out"), [this](QObject *) { ZoomClick(); }, QString(), 177);
}

TvqBaseHtPanel::~TvqBaseHtPanel()
{
    Trace("Into %s destroy IniName: %s", this, objectName());
}

void TvqBaseHtPanel::LoadSettings()
{
    Trace("%s LoadSettings IniName: %s", this, IniName);
    if (TvqSysIni *ini = Connected() ? Ini() : nullptr)
        SetZoom(ini->ReadInteger(IniName, QStringLiteral("PanelScale"), FZoom, true));
    // A style sheet set before the settings are loaded wins over the stored one, as with the sheet
    // TvqDataviewerForm sets in its constructor. Without a connection the system default is used.
    if (FStyleSheet.isEmpty()) {
        const QString standard = SystemSettings() ? SystemSettings()->DataviewerStyleSheet() : QString();
        TvqSysIni *ini = Connected() && DBConnected ? Ini() : nullptr;
        SetStyleSheet(ini ? ini->ReadString(IniName, QStringLiteral("StyleSheet"), standard, true)
                          : standard);
    }
}

// Nothing is stored here; ZoomClick writes the zoom as soon as the user changes it.
void TvqBaseHtPanel::SaveSettings() {}

// Returns the source rather than the rendered document: unzoomed CSS first, then the HTML with its
// hidden parts still in place and without the markers Render inserts.
QString TvqBaseHtPanel::Content() const
{
    return FStyleSheet + QStringLiteral("\r\r") + FHTML;
}

void TvqBaseHtPanel::SetContent(const QString &aHTML)
{
    Trace("Start of %s SetContent IniName: %s", this, IniName);
    FHTML = aHTML;
    Render();
    Trace("End of %s SetContent IniName: %s", this, IniName);
}

void TvqBaseHtPanel::SetStyleSheet(const QString &aStyleSheet)
{
    FStyleSheet = aStyleSheet;
    // Qt applies a default style sheet while it parses HTML, so existing content has to be
    // rendered again to take on the new rules.
    Render();
}

TvqSysIni *TvqBaseHtPanel::Ini()
{
    if (!FIni)
        FIni = new TvqSysIni(this);
    return FIni;
}

// Takes ownership of the new object and deletes the old one. The equality test matters: without
// it, setting the current object again would delete it and keep its address. After a null, Ini()
// creates a fresh object on its next call.
void TvqBaseHtPanel::SetIni(TvqSysIni *aIni)
{
    if (FIni == aIni)
        return;
    delete FIni.data();
    FIni = aIni;
    if (aIni)
        aIni->setParent(this);
}

void TvqBaseHtPanel::SetZoom(int aPercent)
{
    // Keeps the zoom within 20 to 500 percent, whether it comes from the settings or the user; 5
    // becomes 20.
    aPercent = qBound(20, aPercent, 500);
    if (aPercent == FZoom)
        return;
    FZoom = aPercent;
    Render();
}

// Rebuilds the whole document from FHTML, FStyleSheet and FZoom without altering them, so it can
// run any number of times with the same result.
void TvqBaseHtPanel::Render()
{
    // Hidden parts are not drawn: a marker on the paragraph before each finds its text when the
    // pointer comes over that paragraph.
    static const QRegularExpression hidden(
        QStringLiteral("<div\\s+class\\s*=\\s*\"Hidden\"\\s*>(.*?)</div>\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Marker numbers start at 0 on each run, so the texts of the previous content must go first.
    FHiddenTexts.clear();
    QString html;
    qsizetype last = 0;
    auto it = hidden.globalMatch(FHTML);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        html += FHTML.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // Searches the output built so far, which ends just before the hidden part, so the last
        // paragraph tag found is the one preceding it.
        const qsizetype p = html.lastIndexOf(QLatin1String("<p"), -1, Qt::CaseInsensitive);
        const qsizetype close = p >= 0 ? html.indexOf(u'>', p) : -1;
        // With no paragraph before it there is nothing to hover over: the hidden part is still cut
        // out, but its text is not recorded.
        if (close < 0)
            continue;
        // The zero-width space gives the anchor a character to sit on without showing anything.
        // The current list size is the index the text gets when it is appended below, so insertion
        // has to come first.
        html.insert(
            close + 1,
            QStringLiteral("<a name=\"%1%2\">&#8203;</a>").arg(HiddenMarker).arg(FHiddenTexts.size()));
        FHiddenTexts << m.captured(1);
    }
    html += FHTML.mid(last);
    const QString css = CssOf(FStyleSheet);
    // Must precede setHtml, which reads the default style sheet during parsing.
    document()->setDefaultStyleSheet(ZoomedCss(css, FZoom));
    // Qt's rich text leaves the body's background to the widget.
    static const QRegularExpression bodyBackground(
        QStringLiteral("body\\s*\\{[^}]*background-color\\s*:\\s*([^;}\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // A missing or invalid body colour falls back to the application's palette, not the panel's
    // own, so a colour from an earlier style sheet does not linger.
    const QRegularExpressionMatch bg = bodyBackground.match(css);
    QPalette p = palette();
    p.setColor(QPalette::Base, bg.hasMatch() && QColor(bg.captured(1)).isValid()
                                   ? QColor(bg.captured(1))
                                   : QApplication::palette().color(QPalette::Base));
    setPalette(p);
    QFont f = document()->defaultFont();
    // A base size of 10 points at zoom 150 gives 15. This covers text without a size in the CSS;
    // fixed CSS sizes are handled by ZoomedCss.
    if (FBaseFontSize > 0)
        f.setPointSizeF(FBaseFontSize * FZoom / 100.0);
    document()->setDefaultFont(f);
    setHtml(html);
}

QString TvqBaseHtPanel::HiddenTextAt(const QPoint &aViewportPos) const
{
    if (FHiddenTexts.isEmpty())
        return QString();
    // Qt returns the nearest text position even when the pointer is beside or below the text,
    // hence the check against the block's rectangle further down.
    const QTextCursor cursor = cursorForPosition(aViewportPos);
    const QTextBlock block = cursor.block();
    const QRectF box = document()->documentLayout()->blockBoundingRect(block);
    // The layout works in document coordinates, so the scroll offset is added: a pointer at y 10
    // with the view scrolled by 200 is at 210 in the document.
    const QPointF docPos =
        aViewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!box.contains(docPos))
        return QString();
    for (auto frag = block.begin(); !frag.atEnd(); ++frag)
        for (const QString &name : frag.fragment().charFormat().anchorNames())
            if (name.startsWith(HiddenMarker)) {
                // The rest of the anchor name is the index; value() returns an empty string if it
                // is out of range.
                const int index = name.mid(HiddenMarker.size()).toInt();
                return FHiddenTexts.value(index);
            }
    return QString();
}

// Accepts "ID=42" as well as "42". Anything that is not a positive number yields no data, so a
// file path or web address as image source shows no picture.
QByteArray TvqBaseHtPanel::PictureData(const QString &aSrc) const
{
    QString rest = aSrc;
    rest.remove(QStringLiteral("ID="), Qt::CaseInsensitive);
    bool ok = false;
    const int id = rest.trimmed().toInt(&ok);
    if (!ok || id <= 0)
        return {};
    const TvqHTMLPages &pages = ViewsSeam().HTMLPages;
    if (FImageManagementType == ditImagesDB)
        return pages.ReturnImageData
                   ? pages.ReturnImageData(id, QStringLiteral("Image"), QStringLiteral("Images"))
                   : QByteArray();
    // An installed icon function has the final word, even if it returns nothing; the built-in
    // images serve only when none is installed.
    if (pages.ReturnIconData)
        return pages.ReturnIconData(id);
    const TJPEGImage *jpg = ImageResources() ? ImageResources()->FrameworkImageJPG(id) : nullptr;
    return jpg ? jpg->Data() : QByteArray();
}

QVariant TvqBaseHtPanel::loadResource(int type, const QUrl &name)
{
    // Requests for other resources, such as linked style sheets, get an empty answer here instead
    // of Qt's own file lookup.
    if (type != QTextDocument::ImageResource)
        return {};
    const QImage image = QImage::fromData(PictureData(name.toString()));
    return image.isNull() ? QVariant() : QVariant(image);
}

void TvqBaseHtPanel::mousePressEvent(QMouseEvent *event)
{
    // Remembered so that the release can tell a click on one link from a drag that started
    // elsewhere.
    FPressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->pos()) : QString();
    QTextBrowser::mousePressEvent(event);
}

void TvqBaseHtPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const QString anchor = event->button() == Qt::LeftButton ? anchorAt(event->pos()) : QString();
    // Press and release must hit the same link with no text selected, so selecting text across a
    // link does not open it.
    const bool click = !anchor.isEmpty() && anchor == FPressedAnchor && !textCursor().hasSelection();
    FPressedAnchor.clear();
    QTextBrowser::mouseReleaseEvent(event);
    // Comes last, after Qt has finished with the release, because the action may open a dialog or
    // replace the document. The local copy of the anchor stays valid through that.
    if (click)
        HotSpotClick(anchor);
}

void TvqBaseHtPanel::mouseMoveEvent(QMouseEvent *event)
{
    QTextBrowser::mouseMoveEvent(event);
    const QString text = HiddenTextAt(event->pos());
    if (text.isEmpty()) {
        // The property records that the visible tooltip came from this panel, so tooltips of other
        // widgets are not hidden.
        if (QToolTip::isVisible() && property("HiddenShown").toBool()) {
            QToolTip::hideText();
            setProperty("HiddenShown", false);
        }
        return;
    }
    QToolTip::showText(
        event->globalPosition().toPoint(),
        QStringLiteral("<table bgcolor=\"#333333\" cellpadding=\"8\"><tr><td><font color=\"white\"><b>%1"
                       "</b></font></td></tr></table>")
            .arg(text),
        this);
    setProperty("HiddenShown", true);
}

bool TvqBaseHtPanel::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on a link acts like a click, and returning true keeps the key from QTextBrowser.
        // Elsewhere in the text the key takes its normal course.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString href = textCursor().charFormat().anchorHref();
            if (!href.isEmpty()) {
                HotSpotClick(href);
                return true;
            }
        }
    }
    return QTextBrowser::event(event);
}

void TvqBaseHtPanel::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu->popup(event->globalPos());
}

// Common end of the mouse and keyboard paths. Here it just announces the link; TvqDataviewer
// extends it with the action itself.
void TvqBaseHtPanel::HotSpotClick(const QString &aTarget)
{
    emit LinkClicked(aTarget);
}

void TvqBaseHtPanel::SaveContentsClick()
{
    if (GlobalDialogs()->SimpleCheck(
            QStringLiteral("Save contents of this window to a permanent file on disk?")))
        TvqFrameworkFunctions::SaveTextFile(Content(), QStringLiteral("htm"),
                                            QStringLiteral("Viewer Content"), false);
}

void TvqBaseHtPanel::ZoomClick()
{
    const int zoom =
        GlobalDialogs()->GetIntegerFromUser(QStringLiteral("Enter \"Zoom\" level:"), FZoom, 500, 20);
    SetZoom(zoom);
    // Stores FZoom rather than the number entered, so the saved value is the one SetZoom accepted.
    // It uses the same key that LoadSettings reads.
    if (Connected())
        Ini()->WriteInteger(IniName, QStringLiteral("PanelScale"), FZoom, true);
}

// ---------------------------------------------------------------------------------------------
// Data viewer

TvqDataviewer::TvqDataviewer(QWidget *aOwner, const QString &aIniName, Qt::Alignment aAlign,
                             TDataviewerImageType aImageType)
    : TvqBaseHtPanel(aOwner, aIniName, aAlign, aImageType)
{
    // Help entries depend on the HelpItems business object, so they are left out without a
    // connection or without that object.
    if (Connected() && BusinessObjectByName(QStringLiteral("HelpItems")) && !HelpContext()->SetUpDone) {
        HelpContext()->AddHelp(this, PopupMenu);
        PopupMenu->AddSpacer();
    }
}

TvqDataviewer::~TvqDataviewer() = default;

TvqHelpContext *TvqDataviewer::HelpContext()
{
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqDataviewer::SetTableName(const QString &aTableName)
{
    // An unknown name leaves the previous table in place. For a known one the business object's
    // actions are added to the popup menu, one group for each action type.
    TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    if (!bo)
        return;
    FTableName = aTableName;
    if (!bo->ActionsList)
        return;
    for (const TvqActionType type : {atNew, atAction, atReport, atDashboard}) {
        PopupMenu->AddSpacer();
        bo->ActionsList->AssignActions(PopupMenu, atEntity, type);
    }
}

void TvqDataviewer::Execute(const QString &aSQLStr)
{
    // The search is case-sensitive, so the keyword must be in capitals. A refused text leaves
    // SQLStr and the displayed content as they were.
    if (!(QStringLiteral(" ") + aSQLStr).contains(QLatin1String("SELECT"))) {
        GlobalDialogs()->ShowMessage(QStringLiteral("SQL Str incorrectly formatted:\r") + aSQLStr);
        Trace("End of Execute of %s IniName: %s", this, IniName);
        return;
    }
    SQLStr = aSQLStr;
    // The record placeholders of the parent record, else of the open record of the table.
    for (const QString &table : {LinkTableName, FTableName}) {
        if (table.isEmpty())
            continue;
        // A positive LinkID is used as it stands; otherwise the business object's current ID is
        // taken, and with no ID the text is left alone. The resolved text is stored back in
        // SQLStr, so a plain Refresh repeats the query with the same IDs.
        int id = LinkID;
        if (id < 1) {
            TvqBusinessObject *bo = BusinessObjectByName(table);
            id = bo ? bo->ID() : 0;
        }
        if (id > 0)
            SQLStr = TvqQuery::ReplaceBOText(SQLStr, id, table);
    }
    Trace("In Execute of %s about to process content from data IniName: %s", this, IniName);
    const TvqHTMLPages &pages = ViewsSeam().HTMLPages;
    const auto &render =
        ContentType == dctMultiLine ? pages.DatasetToHTMLWithLinksLinePerField : pages.DatasetToHTMLWithLinks;
    if (render)
        SetContent(render(SQLStr, Title));
    else
        DebugLog(QStringLiteral("No HTML converter installed for ") + objectName());
    // Settings are loaded once, after the first query, because LoadSettings adds the refresh entry
    // only if SQLStr already holds a query.
    if (!SettingsLoaded) {
        SettingsLoaded = true;
        LoadSettings();
    }
    Trace("End of Execute of %s IniName: %s", this, IniName);
}

void TvqDataviewer::Execute(const QString &aFormat, const QVariantList &aArgs)
{
    Execute(FormatSQL(aFormat, aArgs));
}

void TvqDataviewer::Refresh()
{
    if (SQLStr.trimmed().isEmpty())
        ShowTimedMessage(QStringLiteral("no SQL to use to refresh"));
    else if (FID < 2)
        Execute(SQLStr);
    else
        SetID(FID);
}

void TvqDataviewer::SetID(int aID)
{
    if (aID <= 0)
        return;
    FID = aID;
    if (SQLStr.isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No SQL Str"));
        return;
    }
    // The text with its placeholder is kept, so the next record formats it again.
    if (FIDSQLStr.isEmpty() || SQLStr != FFormattedSQLStr)
        FIDSQLStr = SQLStr;
    Execute(FormatSQL(FIDSQLStr, {aID}));
    // Read after Execute, not before, because Execute may replace record placeholders and so
    // change SQLStr once more.
    FFormattedSQLStr = SQLStr;
}

void TvqDataviewer::LoadSettings()
{
    TvqBaseHtPanel::LoadSettings();
    // The caption lookup keeps a second load of the settings from adding the entry twice.
    if ((QStringLiteral(" ") + SQLStr).contains(QLatin1String("SELECT")) &&
        !PopupMenu->ItemByCaption(QStringLiteral("Refresh data")))
        PopupMenu->AddItem(
            QStringLiteral("Refresh data"), [this](QObject *) { Refresh(); },
            QStringLiteral("Fetch data from the database ... "), 164);
}

void TvqDataviewer::LoadRawContentFromResources(const QString &aName)
{
    // The resource's SQLStr field is shown as HTML here, not run as a query. Without a connection
    // or a matching resource the panel is emptied.
    TvqResource *res = Connected() ? ResourceByName(aName) : nullptr;
    SetContent(res ? res->SQLStr : QString());
}

void TvqDataviewer::HotSpotClick(const QString &aTarget)
{
    TvqBaseHtPanel::HotSpotClick(aTarget);
    URLClick(aTarget);
}

// Gives a link-table dataset its parent table and ID. Callers run it before they insert or open a
// record, so the dataset already knows its parent by then. A missing linkage is logged but does
// not stop the call.
void TvqDataviewer::PrepareLinkTable(const QString &aTable)
{
    if (!Connected() || aTable.isEmpty())
        return;
    if (TvqBusinessObject *bo = BusinessObjectByName(aTable))
        if (auto *q = qobject_cast<TvqLinkTableQ *>(bo->Dataset())) {
            if (LinkTableName.isEmpty() || LinkID <= 0)
                DebugLog(Format(
                    QStringLiteral("ERROR ATTEMPTING TO SET UP LinkTable Dataset \"%s\" WITHOUT LINKAGES"),
                    {FTableName}));
            q->SetLinkTable(LinkTableName);
            q->LinkID = LinkID;
        }
    CurrentlyOpenTableName = aTable;
}

void TvqDataviewer::OpenRecord(const QString &aTable, int aID)
{
    TvqBusinessObject *bo = BusinessObjectByName(aTable);
    if (!bo)
        return;
    PrepareLinkTable(aTable);
    bo->SetID(aID);
    bo->SetParent(nullptr);
}

void TvqDataviewer::OpenFile(const QString &aPath, const QString &aTarget)
{
    if (aPath.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("No valid filename included in link:\r\"%s\""), {aTarget}));
        return;
    }
    QString path = aPath;
    // The path is tried as written first, so real underscores keep working. Only if that fails are
    // all underscores turned into blanks: "My_Files/a_b.txt" becomes "My Files/a b.txt".
    if (!QFileInfo::exists(path) && path.contains(u'_')) {
        path.replace(u'_', u' ');
        if (!QFileInfo::exists(path)) {
            GlobalDialogs()->ShowMessage(Format(
                QStringLiteral(
                    "Unable to find file: \"%s\" inclusion of under-score characters in the file name may "
                    "have confused the system."),
                {aPath}));
            return;
        }
    }
    if (!QFileInfo::exists(path)) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("The specified file or link was not found: \r\"%s\""), {path}));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // If no opener is installed this counts as not opened, and the user gets the message below.
    const bool opened = ControlsSeam().OpenUrl ? ControlsSeam().OpenUrl(url) : false;
    if (!opened)
        GlobalDialogs()->ShowMessage(Format(
            QStringLiteral("There is no application associated with the given filename extension.\r\"%s\""),
            {path}));
}

void TvqDataviewer::URLClick(const QString &aTarget)
{
    const TLinkTarget t = ClassifyLinkTarget(
        aTarget, [](const QString &aName) { return BusinessObjectByName(aName) != nullptr; }, FTableName);
    switch (t.Kind) {
    case TLinkKind::None:
        break;
    case TLinkKind::NewRecord:
        // A viewer without a table has nowhere to insert, so the click does nothing.
        if (!FTableName.isEmpty()) {
            GlobalDialogs()->ShowMessage(
                Format(QStringLiteral("Insert new record into: \"%s\""), {FTableName}));
            PrepareLinkTable(FTableName);
            if (TvqBusinessObject *bo = BusinessObjectByName(FTableName))
                bo->Insert();
        }
        break;
    case TLinkKind::WebPage:
        GlobalDialogs()->ShowMessage(Format(QStringLiteral("Navigate to web-page: \"%s\""), {aTarget}));
        break;
    case TLinkKind::FileName:
    case TLinkKind::File:
        OpenFile(t.TableName, aTarget);
        break;
    case TLinkKind::ResourceID:
        if (TvqResource *res = Connected() ? ResourceByID(t.ID) : nullptr; res && res->Populated) {
            // The resource gets the viewer's table and current record before it runs, since these
            // are the context it executes in.
            res->LinkTable = FTableName;
            res->SetVariableID(FID);
            res->Execute(nullptr);
        }
        break;
    case TLinkKind::Resource: {
        TvqResourcesQ *resources = Connected() ? ResourcesQ() : nullptr;
        if (resources && resources->ResExists(t.TableName)) {
            if (ViewsSeam().RunDashboard)
                ViewsSeam().RunDashboard(t.TableName, FTableName, FID);
            else
                DebugLog(QStringLiteral("No dashboards to show ") + t.TableName);
        } else {
            GlobalDialogs()->ShowMessage(
                Format(QStringLiteral("Request to show dashboard / resource: \"%s\", but no "
                                      "resource of this name was found in the Resources data-table"),
                       {t.TableName}));
        }
        break;
    }
    // Both kinds arrive with a table name filled in; for a bare ID the classifier has already put
    // in the viewer's own table.
    case TLinkKind::TableAndID:
    case TLinkKind::BareID:
        OpenRecord(t.TableName, t.ID);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Live data viewer

QAction *TvqLiveDataviewer::AddAction(const QString &aCaption, int aImageIndex, TvqNotifyEvent aHandler)
{
    return PopupMenu->AddItem(aCaption, std::move(aHandler), QString(), aImageIndex);
}

void TvqLiveDataviewer::AddRttiMethods()
{
    const QMetaObject *meta = metaObject();
    // Starting at methodOffset limits the scan to methods declared in the object's own class, not
    // inherited ones. Call it from the derived class's constructor or later, as before that
    // metaObject() still describes a base class.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QString name = QString::fromLatin1(m.name());
        // Picks invokable methods, not signals or slots, that take no parameters and have an
        // underscore in the name. Print_All becomes the menu entry "Print All".
        if (m.methodType() != QMetaMethod::Method || m.parameterCount() != 0 || !name.contains(u'_'))
            continue;
        QString caption = name;
        caption.replace(u'_', u' ');
        AddAction(caption, 30, [this, caption](QObject *) { RunRttiMethod(caption); });
    }
}

void TvqLiveDataviewer::RunRttiMethod(const QString &aCaption)
{
    QString name = aCaption;
    // Reverses the caption made by AddRttiMethods. This is exact because a C++ name holds no
    // blanks, so each blank was an underscore.
    name.replace(u' ', u'_');
    if (!QMetaObject::invokeMethod(this, name.toLatin1().constData(), Qt::DirectConnection))
        GlobalDialogs()->ShowMessage(Format(QStringLiteral("Unable to find method %s"), {name}));
}

// ---------------------------------------------------------------------------------------------
// Data viewer window

TvqDataviewerForm::TvqDataviewerForm(QWidget *aOwner)
    : TvqForm(aOwner ? aOwner : ApplicationMainForm(),
              QStringLiteral("Dataviewer") + TvqFrameworkFunctions::GetUniqueName())
{
    Dataviewer = new TvqDataviewer(this, IniName + QStringLiteral("Viewer"), Qt::Alignment(), ditIcon);
    layout()->addWidget(Dataviewer);
    // Set before the first query, so the viewer's LoadSettings finds a style sheet in place and,
    // unless this one is empty, keeps it.
    if (SystemSettings())
        Dataviewer->SetStyleSheet(SystemSettings()->HTMLStyleSheet());
    resize(800, 600);
}

void TvqDataviewerForm::Execute(const QString &aSQLOrContentStr)
{
    {
        // Lives only in this inner block, so the busy state ends before the window is shown.
        TvqBusyCursor cursor;
        const QString text = QStringLiteral(" ") + aSQLOrContentStr;
        // Both keywords, in capitals, are needed for the text to run as a query; HTML that
        // contains just one of them is displayed as it is.
        if (text.contains(QLatin1String("SELECT")) && text.contains(QLatin1String("FROM")))
            Dataviewer->Execute(aSQLOrContentStr);
        else
            Dataviewer->SetContent(aSQLOrContentStr);
    }
    show();
    raise();
}

void TvqDataviewerForm::Execute(const QString &aTitle, const QString &aContent)
{
    setWindowTitle(aTitle);
    // This overload does not look for SQL: the content is shown as given, and the window is modal,
    // unlike with the other overloads.
    Dataviewer->SetContent(aContent);
    ShowModal();
}

void TvqDataviewerForm::Execute(const QString &aSQLOrContentStr, const QVariantList &aArgs)
{
    Execute(FormatSQL(aSQLOrContentStr, aArgs));
}

QString TvqDataviewerForm::TableName() const
{
    return Dataviewer->TableName();
}

void TvqDataviewerForm::SetTableName(const QString &aTableName)
{
    Dataviewer->SetTableName(aTableName);
}
