// Replaying prepared report pages: onto any painter (preview, printer, pictures), and into PDF,
// XLSX, HTML, RTF and JPEG files.
#pragma once

#include "views/uReportEngine.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;

// Paints one page with its top left corner at the painter's origin; aPixelsPerMm scales the page.
void PaintReportPage(QPainter &aPainter, const TPreparedReport &aReport, int aPage, double aPixelsPerMm);
// The page as a picture of aDpi dots per inch, on white.
QImage RenderReportPage(const TPreparedReport &aReport, int aPage, double aDpi);

struct TReportFileOptions
{
    QString Author;
    // Page headers only on the first page and page footers only on the last.
    bool SuppressPageHeadersFooters = false;
};

// Each answers false with aError set when the file cannot be written.
bool WriteReportPdf(const TPreparedReport &aReport, const QString &aFileName,
                    const TReportFileOptions &aOptions, QString *aError = nullptr);
// The texts on a cell grid of their tops and of the edges they line up at; numbers stay numbers.
bool WriteReportXlsx(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError = nullptr);
// The same workbook written while its report is laid out: give PageLaidOut() to the engine for
// one Prepare, then Finish with what it prepared (or Discard, and no file is made). Where the
// later pages' texts do not line up as the first page's do, Finish writes the finished pages.
class TXlsxWhileLaidOut
{
  public:
    TXlsxWhileLaidOut(const QString &aFileName, const TReportFileOptions &aOptions);
    ~TXlsxWhileLaidOut();
    TXlsxWhileLaidOut(const TXlsxWhileLaidOut &) = delete;
    TXlsxWhileLaidOut &operator=(const TXlsxWhileLaidOut &) = delete;
    // Empty where the pages cannot be written as they come.
    std::function<void(const TPreparedReport &, int)> PageLaidOut();
    bool Finish(const TPreparedReport &aReport, QString *aError = nullptr);
    void Discard();
    // Whether the last Finish kept what was written during the layout.
    bool WrittenWhileLaidOut = false;

  private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};
QString ReportToHtml(const TPreparedReport &aReport, const TReportFileOptions &aOptions);
QByteArray ReportToRtf(const TPreparedReport &aReport, const TReportFileOptions &aOptions);
bool WriteReportHtml(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError = nullptr);
bool WriteReportRtf(const TPreparedReport &aReport, const QString &aFileName,
                    const TReportFileOptions &aOptions, QString *aError = nullptr);
// One picture a page: the name itself, then name.2.jpg, name.3.jpg, ...
bool WriteReportJpeg(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError = nullptr);
// Prints every page, or aFrom..aTo (1-based) when given. With aKeepPageLayout the printer's paper
// and margins stay as the user set them up and each page is scaled down into the margins when it
// is larger; otherwise every sheet takes the report page's own size, without margins.
bool PrintReport(const TPreparedReport &aReport, QPrinter &aPrinter, int aFrom = 0, int aTo = 0,
                 bool aKeepPageLayout = false);
