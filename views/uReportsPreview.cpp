// The shared preview page, the print selector and the designer of the reports unit.
#include "views/uReports.h"

#include "controls/uBaseInputForm.h"
#include "controls/uBaseSyntaxEdit.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uReportExport.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {

// Hands the dialog to the installed modal runner when there is one and falls back to exec().
// Either way the dialog's result code comes back, which PrintClick compares with
// QDialog::Accepted.
int RunModal(QDialog &aDialog)
{
    return InputFormModalRunner() ? InputFormModalRunner()(aDialog) : aDialog.exec();
}

// Pixels per inch of the page picture at zoom 1. Redraw and EditTextAt both turn this into pixels
// per millimetre, so a click lands on the text drawn there as long as the two use the same
// formula.
constexpr double ScreenDpi = 96.0;

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqReportPreview

TvqReportPreview::TvqReportPreview(QWidget *aOwner) : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ReportPreview"));
    // The holder is what gets placed in a tab or another parent; it stacks the toolbar, the
    // message line and this page. The page starts without a parent and is moved into the holder
    // below, so deleting the holder deletes the page with it.
    HolderPanel = new QWidget(aOwner);
    HolderPanel->setObjectName(QStringLiteral("ReportPreviewHolderPanel"));
    auto *outer = new QVBoxLayout(HolderPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ToolBar = new TvqToolbar(HolderPanel);
    outer->addWidget(ToolBar);
    FMessage = new QLabel(HolderPanel);
    FMessage->setObjectName(QStringLiteral("PreviewMessage"));
    FMessage->setContentsMargins(6, 2, 6, 2);
    outer->addWidget(FMessage);
    setParent(HolderPanel);
    outer->addWidget(this, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FThumbnails = new QListWidget(this);
    FThumbnails->setViewMode(QListView::IconMode);
    FThumbnails->setFlow(QListView::TopToBottom);
    FThumbnails->setIconSize(QSize(110, 150));
    FThumbnails->setFixedWidth(150);
    FThumbnails->setMovement(QListView::Static);
    FThumbnails->hide();
    // Row -1 means that no thumbnail is current, and a row equal to FPage is a selection that
    // merely follows the page already shown. Both are ignored, so SetPageNo runs just for a real
    // change of page.
    connect(FThumbnails, &QListWidget::currentRowChanged, this, [this](int aRow) {
        if (aRow >= 0 && aRow != FPage)
            SetPageNo(aRow);
    });
    layout->addWidget(FThumbnails);
    FScroll = new QScrollArea(this);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setBackgroundRole(QPalette::Dark);
    FPageLabel = new QLabel;
    FPageLabel->setObjectName(QStringLiteral("PreviewPage"));
    // The scroll area keeps its default of not resizing its widget, so the label has to be given
    // its size by hand. Redraw does that for each picture.
    FScroll->setWidget(FPageLabel);
    layout->addWidget(FScroll, 1);

    pmEdit = new TvqPopupMenu(this);
    // The handler toggles FEditing and leaves the check mark to SetEditing, which sets it from the
    // state actually reached. With no pages to edit, the mark therefore goes off again.
    FEditItem = pmEdit->AddItem(QStringLiteral("Edit data in this Report"),
                                [this](QObject *) { SetEditing(!FEditing); });
    FEditItem->setCheckable(true);
    // Mouse presses on the picture go to the label, not to this widget; the filter brings them to
    // eventFilter for text editing.
    FPageLabel->installEventFilter(this);
    pmEdit->AddItem(QStringLiteral("Design Report"), [this](QObject *aSender) { DesignClick(aSender); });
    pmEdit->addSeparator();
    // The help entries need a database connection and the HelpItems table. This is decided once,
    // while the page is being built.
    if (DBConnected && BusinessObjectExists(QStringLiteral("HelpItems")) && !FHelpSet) {
        FHelpSet = true;
        (new TvqHelpContext(this))->AddHelp(QStringLiteral("ReportPreview"), pmEdit);
    }

    // The kind passed to ExportTo serves as the file extension and also picks the writer, so a new
    // entry needs a matching branch there.
    pmExport = new TvqPopupMenu(this);
    pmExport->AddItem(
        QStringLiteral("Export Report as &Word RTF File"),
        [this](QObject *) { ExportTo(QStringLiteral("rtf")); }, QStringLiteral("Export as RTF"));
    pmExport->AddItem(
        QStringLiteral("Export Report as &Web Page / HTML File"),
        [this](QObject *) { ExportTo(QStringLiteral("html")); }, QStringLiteral("Export as HTML"));
    pmExport->AddItem(QStringLiteral("Export Report as Acrobat &PDF File"),
                      [this](QObject *) { ExportTo(QStringLiteral("pdf")); });
    pmExport->AddItem(QStringLiteral("Export Report as &Excel Spreadsheet File"),
                      [this](QObject *) { ExportTo(QStringLiteral("xlsx")); });
    pmExport->AddItem(QStringLiteral("Export Report as &Jpg graphic File"),
                      [this](QObject *) { ExportTo(QStringLiteral("jpg")); });

    ToolBar->AddButton(
        QStringLiteral("Refres&h"), 48, [this](QObject *) { RefreshClick(); },
        QStringLiteral("Refresh data in the report with the most up-to-date information from the database"));
    ToolBar->AddButton(
        QStringLiteral("&First"), 113, [this](QObject *) { SetPageNo(0); },
        QStringLiteral("Go to the first page of the report"));
    // Prior on the first page and Next on the last need no check here, because SetPageNo limits
    // the number.
    ToolBar->AddButton(
        QStringLiteral("&Prior"), 117, [this](QObject *) { SetPageNo(FPage - 1); },
        QStringLiteral("Go to the previous page of the report"));
    ToolBar->AddButton(
        QStringLiteral("&Next"), 119, [this](QObject *) { SetPageNo(FPage + 1); },
        QStringLiteral("Go to the next page of the report"));
    ToolBar->AddButton(
        QStringLiteral("&Last"), 115, [this](QObject *) { SetPageNo(PageCount() - 1); },
        QStringLiteral("Go to the last page of the report"));
    ToolBar->AddButton(
        QStringLiteral("&+"), 80, [this](QObject *) { ZoomIn(); }, QStringLiteral("Zoom in on the report"));
    ToolBar->AddButton(
        QStringLiteral("&-"), 80, [this](QObject *) { ZoomOut(); }, QStringLiteral("Zoom out on the report"));
    ToolBar->AddButtonWithWideCaption(
        QStringLiteral("Show &Thumbnails"), 107, [this](QObject *) { ShowThumbnails(!ThumbnailsShown()); },
        QStringLiteral("Show/Hide band on left showing report pages as \"thumbnails\""));
    ToolBar->AddButton(
        QStringLiteral("F&ind"), 28,
        [this](QObject *) {
            // Cancelling gives no value and leaves the page and the search position alone; an
            // accepted but empty text is turned away by Find.
            if (TvqGlobalDialogs *d = GlobalDialogs())
                if (const auto text =
                        d->GetStringInputOrCancel(QString(), QStringLiteral("Find in the report")))
                    Find(*text);
        },
        QStringLiteral("Search for any text in the report"));
    ToolBar->AddDropButton(QStringLiteral("&Edit"), 16, pmEdit,
                           QStringLiteral("Edit or design the report, move and change elements on the page"));
    ToolBar->AddDropButton(QStringLiteral("E&xport"), 12, pmExport,
                           QStringLiteral("Choices to export output to PDF, XLS etc ..."));
    ToolBar->AddButtonWithWideCaption(
        QStringLiteral("Page &Setup"), 70, [this](QObject *) { PageSetupClick(); },
        QStringLiteral("Change the print margins for the report"));
    ToolBar->AddButton(
        QStringLiteral("&Print"), 26, [this](QObject *) { PrintClick(); },
        QStringLiteral("Print the report"));
    // The page must be able to take the keyboard focus, or keyReleaseEvent would not receive the
    // Up and Down keys.
    setFocusPolicy(Qt::StrongFocus);
}

TvqReportPreview::~TvqReportPreview() = default;

// Asks the toolbar and not FTitle, so the text carries the "Previewing Report" wording that
// SetReportTitle puts around the title.
QString TvqReportPreview::ReportTitle() const
{
    return ToolBar->Title();
}

// The bare title is kept beside the decorated one because ExportTo proposes it as the file name.
void TvqReportPreview::SetReportTitle(const QString &aTitle)
{
    FTitle = aTitle;
    ToolBar->SetTitle(Format(QStringLiteral("Previewing Report: \"%s\"  "), {aTitle}));
}

// Moves the whole holder, toolbar included. The layout of the new parent takes it in when there is
// one; otherwise the caller has to place it.
void TvqReportPreview::SetInParent(QWidget *aParent)
{
    HolderPanel->setParent(aParent);
    if (aParent && aParent->layout())
        aParent->layout()->addWidget(HolderPanel);
    // Changing a widget's parent hides it in Qt, so it has to be shown again.
    HolderPanel->show();
}

int TvqReportPreview::PageCount() const
{
    return FReport ? FReport->Prepared().PageCount() : 0;
}

// Expects pages that are already prepared, as nothing here lays them out. The page and the search
// position start over, which is why RefreshClick remembers its page around this call. With null
// the view is emptied, while the run values of the last report stay.
void TvqReportPreview::ShowReport(TvqReport *aReport)
{
    // Copies what the report ran with, because SQLStr, LinkTable and VariableID are public and may
    // change while the pages are still on view. RefreshClick works from these copies.
    if (aReport) {
        FRunSQL = aReport->SQLStr;
        FRunLinkTable = aReport->LinkTable;
        FRunVariableID = aReport->VariableID;
    }
    FReport = aReport;
    FPage = 0;
    FFindPage = 0;
    FFindCommand = -1;
    FMessage->clear();
    // An empty refusal leaves the line blank; otherwise the user sees at once why Print and the
    // exports will decline.
    if (aReport)
        FMessage->setText(aReport->PrintRefusal());
    FillThumbnails();
    Redraw();
}

// Pages count from 0. A number outside the range goes to the nearest page: with 5 pages, 5 becomes
// 4 and -1 becomes 0.
void TvqReportPreview::SetPageNo(int aPage)
{
    // With no pages the upper limit would be -1, below the lower limit of 0, and std::clamp is
    // undefined for that.
    const int count = PageCount();
    if (count == 0)
        return;
    FPage = std::clamp(aPage, 0, count - 1);
    Redraw();
}

void TvqReportPreview::SetZoom(double aZoom)
{
    // Steps of 0.2 stay exact to the percent.
    FZoom = std::clamp(std::round(aZoom * 100) / 100, 0.2, 5.0);
    Redraw();
}

// The list is made visible before it is filled, because FillThumbnails adds nothing to a hidden
// list. Thumbnails thus cost no drawing time until someone asks for them.
void TvqReportPreview::ShowThumbnails(bool aOn)
{
    FThumbnails->setVisible(aOn);
    if (aOn)
        FillThumbnails();
}

// Tests the list's own hidden flag. isVisible() would also be false while the preview lies on a
// tab that is not in front, and the toggle button would then go the wrong way.
bool TvqReportPreview::ThumbnailsShown() const
{
    return !FThumbnails->isHidden();
}

void TvqReportPreview::FillThumbnails()
{
    // Clearing and refilling moves the current row, which would otherwise call SetPageNo in the
    // middle of the fill.
    QSignalBlocker block(FThumbnails);
    // Emptied before the early return, so a hidden list does not hold on to pictures of an earlier
    // report.
    FThumbnails->clear();
    if (!FReport || FThumbnails->isHidden())
        return;
    const TPreparedReport &r = FReport->Prepared();
    // Pictures for at most the first few hundred pages; later ones show their number alone.
    for (int p = 0; p < r.PageCount(); ++p) {
        // The caption counts from 1 while the row, like FPage, counts from 0. The pictures are
        // drawn at 18 dots per inch: a page edge of 254 mm, or 10 inches, gives 180 pixels, which
        // the list fits into its icon size.
        auto *item = new QListWidgetItem(QString::number(p + 1), FThumbnails);
        if (p < 300)
            item->setIcon(QIcon(QPixmap::fromImage(RenderReportPage(r, p, 18))));
    }
    FThumbnails->setCurrentRow(FPage);
}

// Draws page FPage afresh from the prepared commands at the present zoom. Whatever changes the
// page, the zoom, the found text or a command has to call this to be seen; FPage must lie within
// the prepared pages.
void TvqReportPreview::Redraw()
{
    if (!FReport || PageCount() == 0) {
        FPageLabel->clear();
        FPageLabel->resize(0, 0);
        return;
    }
    QImage page = RenderReportPage(FReport->Prepared(), FPage, ScreenDpi * FZoom);
    // The found text stands out.
    if (FFindCommand >= 0 && FFindPage == FPage &&
        FFindCommand < FReport->Prepared().Pages[FPage].Commands.size()) {
        // The mark is painted on the picture and not into the report, so prints and exports do not
        // carry it. Its colour is partly transparent to keep the text beneath readable.
        QPainter painter(&page);
        const QRectF mm = FReport->Prepared().Pages[FPage].Commands[FFindCommand].Rect;
        // Rectangles are held in millimetres, 25.4 to the inch. At zoom 1 a width of 25.4 mm
        // becomes 96 pixels, at zoom 1.5 it becomes 144.
        const double perMm = ScreenDpi * FZoom / 25.4;
        painter.fillRect(QRectF(mm.left() * perMm, mm.top() * perMm, mm.width() * perMm, mm.height() * perMm),
                         QColor(255, 220, 0, 90));
    }
    FPageLabel->setPixmap(QPixmap::fromImage(page));
    FPageLabel->resize(page.size());
    if (!FThumbnails->isHidden()) {
        QSignalBlocker block(FThumbnails);
        FThumbnails->setCurrentRow(FPage);
    }
}

// Remembers the last hit by page and command, so calling again with the same text moves on through
// the hits in the order the prepared report lists them. An empty text or no report returns false
// without a message.
bool TvqReportPreview::Find(const QString &aText)
{
    if (!FReport || aText.isEmpty())
        return false;
    const QList<TReportHit> hits = FReport->Prepared().Find(aText);
    for (const TReportHit &h : hits) {
        if (h.Page > FFindPage || (h.Page == FFindPage && h.Command > FFindCommand) ||
            (FFindCommand < 0 && h.Page >= FPage)) {
            // The position is stored before Redraw, which reads it to mark the hit.
            FFindPage = h.Page;
            FFindCommand = h.Command;
            FPage = h.Page;
            FMessage->clear();
            Redraw();
            return true;
        }
    }
    FMessage->setText(Format(QStringLiteral("\"%s\" was not found"), {aText}));
    // A miss forgets the position, so the next call begins anew. With hits at page 0 command 4 and
    // page 2 command 1, the first two calls stop at these, the third reports a miss and the fourth
    // is back at the first hit.
    FFindCommand = -1;
    FFindPage = 0;
    return false;
}

// Editing goes on only when a report with at least one page is shown; FEditing holds the outcome,
// and the check mark, cursor and message follow it. Switching off clears the message line.
void TvqReportPreview::SetEditing(bool aOn)
{
    FEditing = aOn && FReport && PageCount() > 0;
    if (FEditItem)
        FEditItem->setChecked(FEditing);
    FPageLabel->setCursor(FEditing ? Qt::IBeamCursor : Qt::ArrowCursor);
    FMessage->setText(FEditing
                          ? QStringLiteral("Click a text of the page to change it; the change is printed "
                                           "and exported, and a refresh lays the report out again.")
                          : QString());
}

// Changes the prepared page and neither the template nor the data, so the new text lasts until the
// report is prepared again.
bool TvqReportPreview::EditTextAt(const QPoint &aPixel)
{
    if (!FReport || FPage < 0 || FPage >= PageCount())
        return false;
    TPreparedPage &page = FReport->EditablePrepared().Pages[FPage];
    // The reverse of the scaling in Redraw. At zoom 1 the pixel (96, 192) is the point (25.4,
    // 50.8) in millimetres; at zoom 2 the same pixel is (12.7, 25.4).
    const double perMm = ScreenDpi * FZoom / 25.4;
    const QPointF mm(aPixel.x() / perMm, aPixel.y() / perMm);
    // The text drawn last lies on top.
    for (qsizetype i = page.Commands.size() - 1; i >= 0; --i) {
        TReportCommand &command = page.Commands[i];
        // Commands that are not text are passed over, so a frame or picture drawn above a text
        // does not block the click.
        if (command.Kind != TReportCommand::ckText || !command.Rect.contains(mm))
            continue;
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        const std::optional<QString> text =
            dialogs
                ? dialogs->GetStringInputOrCancel(command.Text, QStringLiteral("Edit the text of the report"))
                : std::nullopt;
        // The topmost text under the point settles the matter: on cancel or an unchanged text,
        // those beneath it are not offered.
        if (!text || *text == command.Text)
            return false;
        command.Text = *text;
        // The user may type anything, such as "n/a" over "12.50", so the command can no longer be
        // taken for a number.
        command.IsNumber = false;
        Redraw();
        return true;
    }
    return false;
}

// Takes left presses on the page picture while editing is on; other events go on to the base
// class.
bool TvqReportPreview::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == FPageLabel && FEditing && aEvent->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(aEvent);
        if (press->button() == Qt::LeftButton) {
            // The position is relative to the label, and Redraw sizes the label to the picture, so
            // it is already a pixel of the page picture. That holds when the view is scrolled too.
            EditTextAt(press->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// Puts the remembered SQL, table and record on the report, reloads and lays out, shows the result
// and then gives the report back the values it had. Failures end up in the message line.
void TvqReportPreview::RefreshClick()
{
    if (!FReport)
        return;
    try {
        // The same rows as when it was shown, whatever the report was given since.
        const QString sql = FReport->SQLStr, linkTable = FReport->LinkTable;
        const int variableID = FReport->VariableID;
        // A destructor does the putting back, so it happens on an exception as well, before the
        // handler below runs. The guarded pointer covers a report deleted in the meantime.
        struct TRestore
        {
            QPointer<TvqReport> Report;
            QString SQL, LinkTable;
            int VariableID;
            ~TRestore()
            {
                if (Report) {
                    Report->SQLStr = SQL;
                    Report->LinkTable = LinkTable;
                    Report->VariableID = VariableID;
                }
            }
        } restore{FReport, sql, linkTable, variableID};
        FReport->SQLStr = FRunSQL;
        FReport->LinkTable = FRunLinkTable;
        FReport->VariableID = FRunVariableID;
        // Rows are fetched again when there is an SQL text and the report reads its own query.
        // When a caller's data set is bound, nothing is queried and the pages are laid out from
        // that data set as it stands.
        if (!FReport->SQLStr.trimmed().isEmpty() && FReport->Bound() == FReport->ReportDataset())
            FReport->RefreshData();
        FReport->Prepare();
        // ShowReport goes to the first page, so the page is kept and set again. If the report
        // became shorter, SetPageNo stops at its end: index 6 with 4 pages left becomes index 3.
        const int page = FPage;
        // Has to run while the remembered values are still on the report, since ShowReport copies
        // them anew. After the putting back it would pick up the other values, and the next
        // refresh would show different rows.
        ShowReport(FReport);
        SetPageNo(page);
    } catch (const std::exception &e) {
        FMessage->setText(QString::fromUtf8(e.what()));
    }
}

// Design asks for the same clearance, from level 20 up. Testing here first puts the refusal in the
// message line in place of a message from the list.
void TvqReportPreview::DesignClick(QObject *Sender)
{
    if (CurrentSecurityLevel() <= 19) {
        FMessage->setText(QStringLiteral("Sorry you do not have security clearance to design reports"));
        return;
    }
    if (FReport)
        if (TvqReportsList *list = ReportsList())
            list->Design(FReport);
}

// The choice is kept with the printer of the reports list and so applies to prints from other
// previews too. The pages on view are neither prepared nor drawn again.
void TvqReportPreview::PageSetupClick()
{
    if (TvqReportsList *list = ReportsList())
        list->ChoosePageLayout(this);
}

// Prints the prepared pages as shown, edited texts included, without running the query again. A
// refusal is told before the print dialog opens.
void TvqReportPreview::PrintClick()
{
    TvqReportsList *list = ReportsList();
    if (!FReport || !list || PageCount() == 0)
        return;
    if (const QString refusal = FReport->PrintRefusal(); !refusal.isEmpty()) {
        FMessage->setText(refusal);
        return;
    }
    // The one printer of the reports list, taken by reference, so what the user picks in the
    // dialog is still set at the next print.
    QPrinter &printer = list->Printer();
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // Both stay 0 unless the user chose a range of pages; the printer's own numbers count from 1,
    // unlike FPage.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    // The flag tells PrintReport whether the user has accepted a page set-up, which decides if the
    // paper and margins chosen there are kept.
    if (!PrintReport(FReport->Prepared(), printer, from, to, list->PageLayoutChosen()))
        FMessage->setText(QStringLiteral("The report could not be printed"));
}

// Writes the prepared pages, edited texts included, in the format aKind names. Returns false when
// there is nothing to write, the report refuses, the user cancels or the writer fails; a refusal
// and the writer's result are told in the message line.
bool TvqReportPreview::ExportTo(const QString &aKind, const QString &aFileName)
{
    if (!FReport || PageCount() == 0)
        return false;
    if (const QString refusal = FReport->PrintRefusal(); !refusal.isEmpty()) {
        FMessage->setText(refusal);
        return false;
    }
    // A name given by the caller is used exactly as it is; the extension is added below just for
    // names the user was asked for.
    QString fileName = aFileName;
    if (fileName.isEmpty()) {
        TvqGlobalDialogs *d = GlobalDialogs();
        if (!d)
            return false;
        // For "pdf" the filter reads "PDF|*.pdf". The title passes through ReportFileNamePart
        // because it may hold characters that do not belong in a file name.
        fileName = d->GetSaveFileName(u'.' + aKind, ReportFileNamePart(FTitle),
                                      aKind.toUpper() + QStringLiteral("|*.") + aKind);
        if (fileName.trimmed().isEmpty())
            return false;
        // "Sales" becomes "Sales.pdf", while "Sales.PDF" is left alone because case is ignored.
        if (!fileName.endsWith(u'.' + aKind, Qt::CaseInsensitive))
            fileName += u'.' + aKind;
    }
    TReportFileOptions options;
    // The author's name is asked for just while the database is connected; without it the file
    // gets an empty author.
    options.Author = DBConnected ? AuthorName() : QString();
    // Page headers and footers once only, except in the web page.
    options.SuppressPageHeadersFooters = aKind != QLatin1String("html");
    const TPreparedReport &r = FReport->Prepared();
    QString error;
    // Stays false for a kind none of the branches knows. The kinds are compared in lower case, so
    // "PDF" would not match.
    bool written = false;
    if (aKind == QLatin1String("pdf"))
        written = WriteReportPdf(r, fileName, options, &error);
    else if (aKind == QLatin1String("xlsx"))
        written = WriteReportXlsx(r, fileName, options, &error);
    else if (aKind == QLatin1String("html"))
        written = WriteReportHtml(r, fileName, options, &error);
    else if (aKind == QLatin1String("rtf"))
        written = WriteReportRtf(r, fileName, options, &error);
    else if (aKind == QLatin1String("jpg"))
        written = WriteReportJpeg(r, fileName, options, &error);
    FMessage->setText(written ? Format(QStringLiteral("Exported to \"%s\""), {fileName})
                              : Format(QStringLiteral("Unable to export to \"%s\": %s"), {fileName, error}));
    return written;
}

// Down goes one page forward and Up one back; SetPageNo stops at both ends.
void TvqReportPreview::CheckPageDown(QObject *Sender, int aKey, Qt::KeyboardModifiers aShift)
{
    if (aKey == Qt::Key_Down)
        SetPageNo(FPage + 1);
    else if (aKey == Qt::Key_Up)
        SetPageNo(FPage - 1);
}

// Acts when the key is let go, then passes the event on to the base class whichever key it was.
void TvqReportPreview::keyReleaseEvent(QKeyEvent *aEvent)
{
    CheckPageDown(this, aEvent->key(), aEvent->modifiers());
    QWidget::keyReleaseEvent(aEvent);
}

QString TvqReportPreview::MessageText() const
{
    return FMessage->text();
}

// Builds a preview and makes it the shared one. With a page control it gets a tab and a Close
// button; without one its holder stays a child of the main form until SetInParent places it.
TvqReportPreview *TvqReportsList::AddReportPreview(const QString &aTitle)
{
    auto *preview = new TvqReportPreview(ApplicationMainForm());
    ReportPreview = preview;
    if (FPageControl) {
        FPageControl->AddTab(aTitle, preview->HolderPanel, 29, QColor(), false);
        // The handler holds a guarded pointer, since the page control may be gone by the time the
        // button is pressed. Close leads back through the page control and does not itself delete
        // the preview.
        preview->ToolBar->AddClose(
            [pc = QPointer<TvqPageControl>(FPageControl)](QObject *aSender) {
                if (pc)
                    pc->ReturnToViewEntities(aSender);
            },
            -1, QStringLiteral("&Close"));
    }
    // Hands the new preview to the loaded reports that have none; a report that already has a
    // preview keeps it. Entries whose report was deleted are empty and skipped.
    for (const auto &e : std::as_const(FList))
        if (e.second && !e.second->Preview)
            e.second->Preview = preview;
    return preview;
}

// ---------------------------------------------------------------------------------------------
// TvqPrintSelector

TvqPrintSelector::TvqPrintSelector(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    setWindowTitle(QStringLiteral("Print Selector"));
    setWindowFlag(Qt::Tool, true);
    SetClientSize(320, 190);
    auto *group = new QGroupBox(QStringLiteral("Select Required Printing Option"), this);
    RadioGroup = group;
    QFont f = group->font();
    f.setPointSize(10);
    f.setBold(false);
    group->setFont(f);
    auto *column = new QVBoxLayout(group);
    column->setSpacing(0);
    Buttons = new QButtonGroup(this);
    // The order is that of TvqPrintChoice, because each button's index becomes its id and
    // PrintChoice casts the id back: index 1 is pcPreview, index 4 pcExportPDF. An option inserted
    // here needs its enumerator at the same place.
    const QStringList options = {QStringLiteral("&Design, enables user to change the report"),
                                 QStringLiteral("P&review, view the report before printing"),
                                 QStringLiteral("&Print, call print dialog box directly"),
                                 QStringLiteral("Print &simple data-table listing grid"),
                                 QStringLiteral("&Export to PDF"),
                                 QStringLiteral("Export to &CSV"),
                                 QStringLiteral("E&xit, without any action.")};
    for (int i = 0; i < options.size(); ++i) {
        auto *button = new QRadioButton(options[i], group);
        Buttons->addButton(button, i);
        column->addWidget(button);
    }
    // The group fills the lower 160 of 190 pixels, leaving a strip of 30 at the top for the title
    // and the OK button.
    Place(group, 0, 190 - 160, 320, 160);
    Anchor(group, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    btnClose = new TvqButton(this);
    btnClose->setText(QStringLiteral("&OK"));
    btnClose->setDefault(true);
    btnClose->setAutoDefault(true);
    Place(btnClose, 208, 4, 75, 24);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    lbTitle = new QLabel(QStringLiteral("Select Print Option"), this);
    Place(lbTitle, 8, 4, 190, 20);
    setTabOrder(group, btnClose);
    // One option is checked from the start, so pressing OK straight away gives a valid choice.
    SetPrintChoice(pcPreview);
}

TvqPrintSelector::~TvqPrintSelector()
{
    DebugLog(QStringLiteral("TvqPrintSelector Destroy"));
}

// checkedId() is -1 when no button is checked, which raises the exception. The upper limit is
// pcNoAction, so that has to remain the last enumerator.
TvqPrintChoice TvqPrintSelector::PrintChoice() const
{
    const int id = Buttons->checkedId();
    if (id < 0 || id > int(pcNoAction))
        throw Exception(QStringLiteral("Print choice is outside the normal range. uReports 1447"));
    return TvqPrintChoice(id);
}

// A value without a button leaves the present choice as it is.
void TvqPrintSelector::SetPrintChoice(TvqPrintChoice aChoice)
{
    if (QAbstractButton *b = Buttons->button(int(aChoice)))
        b->setChecked(true);
}

TvqPrintChoice TvqReportsList::PrintChoice()
{
    // The selector is built at the first call and used again after that, so it opens with the
    // option last checked. The guarded pointer turns null if the main form has deleted it, and a
    // new one is then built.
    if (!PrintSelector) {
        PrintSelector = new TvqPrintSelector(ApplicationMainForm());
        PrintSelector->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    RunModal(*PrintSelector);
    return PrintSelector->PrintChoice();
}

// ---------------------------------------------------------------------------------------------
// The designer

TvqReportDesigner::TvqReportDesigner(TvqReport *aReport, QWidget *aOwner) : QDialog(aOwner), FReport(aReport)
{
    // The designer works on a copy of the template's text in the editor. The report gets that text
    // in SaveClick; until then typing changes nothing but the dialog's own page picture.
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Report Designer: ") + (aReport ? aReport->ReportName() : QString()));
    resize(1400, 860);
    auto *outer = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    outer->addWidget(split, 1);

    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Fields of the query (double click to insert)"), left));
    FieldList = new QListWidget(left);
    if (aReport)
        FieldList->addItems(aReport->FieldNames());
    connect(FieldList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *aItem) { InsertField(aItem->text()); });
    leftLayout->addWidget(FieldList, 1);
    auto *starting = new QPushButton(QStringLiteral("S&tarting Template"), left);
    starting->setToolTip(QStringLiteral("A new template of one column per field"));
    connect(starting, &QPushButton::clicked, this, [this] { StartingTemplateClick(); });
    leftLayout->addWidget(starting);

    auto *editor = new TvqBaseSyntaxEdit(split, stXML);
    FEditor = editor;
    editor->setText(aReport ? aReport->ObjectProperties() : QString());

    auto *scroll = new QScrollArea(split);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PagePicture = new QLabel;
    PagePicture->setObjectName(QStringLiteral("DesignerPage"));
    scroll->setWidget(PagePicture);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 3);

    auto *buttons = new QHBoxLayout;
    Status = new QLabel(this);
    Status->setWordWrap(true);
    buttons->addWidget(Status, 1);
    auto *save = new QPushButton(QStringLiteral("&Save"), this);
    auto *saveAs = new QPushButton(QStringLiteral("Save &As"), this);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(false); });
    connect(saveAs, &QPushButton::clicked, this, [this] { SaveClick(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save);
    buttons->addWidget(saveAs);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // The first page follows the text a moment after the last key stroke.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(500);
    connect(timer, &QTimer::timeout, this, [this] { RefreshPage(); });
    // Each change starts the half second afresh, so a run of typing causes one layout. Changes at
    // 0, 300 and 600 ms lead to a single refresh at 1100 ms.
    connect(editor, &QsciScintilla::textChanged, timer, qOverload<>(&QTimer::start));
    // The editor was filled before the timer was connected, so the first picture has to be asked
    // for here.
    RefreshPage();
}

TvqReportDesigner::~TvqReportDesigner() = default;

// The header knows the editor just as a QWidget; the cast holds because the constructor creates it
// as a TvqBaseSyntaxEdit.
QString TvqReportDesigner::Text() const
{
    return static_cast<TvqBaseSyntaxEdit *>(FEditor)->text();
}

// Replaces the whole text and draws the page at once, without waiting for the typing delay.
void TvqReportDesigner::SetText(const QString &aText)
{
    static_cast<TvqBaseSyntaxEdit *>(FEditor)->setText(aText);
    RefreshPage();
}

// Inserts the bracket expression that reads a field of "frDB" at the cursor. Quotes are removed
// from the name because they delimit it: Unit"Price is inserted as [frDB."UnitPrice"].
void TvqReportDesigner::InsertField(const QString &aField)
{
    QString name = aField;
    name.remove(u'"');
    static_cast<TvqBaseSyntaxEdit *>(FEditor)->insert(QStringLiteral("[frDB.\"%1\"]").arg(name));
}

// Takes the fields from the list, in its order, and replaces all the text in the editor. The
// report keeps its template until a save.
void TvqReportDesigner::StartingTemplateClick()
{
    QStringList fields;
    for (int i = 0; i < FieldList->count(); ++i)
        fields << FieldList->item(i)->text();
    SetText(TReportTemplate::StartingTemplate(FReport ? FReport->ReportName() : QString(), fields));
}

// Lays the text out in an engine of its own, so the report's template and prepared pages, which a
// preview may be showing, are not touched.
void TvqReportDesigner::RefreshPage()
{
    TReportEngine engine;
    QString error;
    // Half-typed XML is normal here, so a failed load just sets the status and leaves the last
    // good picture standing.
    if (!engine.Template.Load(Text(), &error)) {
        Status->setText(QStringLiteral("Not well-formed XML: ") + error);
        return;
    }
    // Reads the data the report is already bound to and runs no query; Design loads it beforehand
    // where it can.
    engine.DataSet = FReport ? FReport->Bound() : nullptr;
    if (FReport)
        engine.DataSets = FReport->NamedDataSets();
    const TPreparedReport &r = engine.Prepare();
    PagePicture->setPixmap(QPixmap::fromImage(RenderReportPage(r, 0, 80)));
    // The scroll area does not resize the label, so it has to take the size of the new picture
    // itself.
    PagePicture->adjustSize();
    // Template errors do not stop the drawing; they are listed under the page count, one to a
    // line.
    Status->setText(r.Errors.isEmpty() ? QStringLiteral("%1 page(s)").arg(r.PageCount())
                                       : QStringLiteral("%1 page(s); not printed as it stands:\n%2")
                                             .arg(r.PageCount())
                                             .arg(r.Errors.join(u'\n')));
}

bool TvqReportDesigner::SaveClick(bool aSaveAs)
{
    if (!FReport)
        return false;
    const QString text = Text();
    FReport->SetObjectProperties(text);
    // SetObjectProperties returns nothing, so reading the text back is how a template that was not
    // accepted is noticed. Save is not reached in that case.
    if (FReport->ObjectProperties() != text) {
        Status->setText(QStringLiteral("Not saved: the template is not well-formed XML"));
        return false;
    }
    const bool saved = FReport->Save(aSaveAs);
    Status->setText(saved ? QStringLiteral("Saved") : QStringLiteral("Not saved"));
    return saved;
}

// The common way into the designer, so the clearance is tested here for callers other than the
// preview too. True means the dialog was shown, not that anything was saved.
bool TvqReportsList::Design(TvqReport *aReport)
{
    if (!aReport)
        return false;
    if (CurrentSecurityLevel() <= 19) {
        ShowMessageOrTrace(QStringLiteral("Sorry you do not have security clearance to design reports"));
        return false;
    }
    // Without bound data the field list and the live page would have nothing to work from, so the
    // report's own query is run first when it has an SQL text and the database is connected.
    if (!aReport->Bound() && !aReport->SQLStr.trimmed().isEmpty() && DBConnected) {
        try {
            aReport->RefreshData();
        } catch (const std::exception &e) {
            // A query that fails is logged and the designer opens all the same, so the template
            // can still be worked on.
            DebugLog(QString::fromUtf8(e.what()));
        }
    }
    // Lives on the stack, as RunModal returns when the dialog has been closed.
    TvqReportDesigner designer(aReport, qobject_cast<QWidget *>(ApplicationMainForm()));
    RunModal(designer);
    return true;
}
