// The banded report engine: a template of our own XML (a page with bands of text, line, box,
// picture and cross-tab objects), prepared once against a dataset into pages of drawing commands,
// which the painters, the printer and the file writers (ReportExport.h) replay.
//
// Template, in millimetres:
//   <report name="...">
//     <page paper="A4" orientation="portrait|landscape" width="210" height="297"
//           left="10" top="10" right="10" bottom="10">
//       <band type="title|pageheader|groupheader|data|groupfooter|summary|pagefooter" height="8"
//             condition="[frDB."Region"]" (group headers) rows="1" (a data band without data)>
//         <text left top width height font size bold italic underline color fill frame
//               align="left|center|right" valign="top|center|bottom" stretch="1" wrap="0"
//               format="#,##0.00">Total [SUM(frDB."Amount")] on page [Page] of [TotalPages]</text>
//         (a bracket holds a name - Date, Time, Now, Page, TotalPages, Line - or arithmetic: numbers,
//         fields of any of the report's data sets, + - * /, parentheses and SUM, COUNT, AVG, MIN,
//         MAX of such arithmetic; the format applies to the result)
//         <line left top width height color thickness/>   <box ... color fill thickness/>
//         <picture left top width height field="frDB.&quot;Photo&quot;" data="base64"
//               image="Logo.jpg" (a picture beside the program)/>
//         <crosstab left top width size font dataset="frDB2"/>   (one column per field, one row per
//               record, of the named data set or the report's own)
//       </band>
//     </page>
//   </report>
// Group footers close the groups innermost first. Elements the engine does not know are kept in
// the text unchanged and drawn as marked boxes; a bracket it cannot read prints nothing and is
// told in TPreparedReport::Errors. A text that may wrap (the default) grows its band.
#pragma once

#include <QColor>
#include <QDomDocument>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TDataSet;

enum class TReportBandKind : quint8 {
    Title,
    PageHeader,
    GroupHeader,
    Data,
    GroupFooter,
    Summary,
    PageFooter
};

struct TReportStyle
{
    QFont Font;
    QColor Color = Qt::black;
    QColor Fill;             // invalid: none
    QColor Frame;            // invalid: none
    double FrameWidth = 0.2; // mm
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    bool Wrap = true;
    QString NumberFormat; // the text's display format, carried into a workbook's cells
};

struct TReportCommand
{
    enum TKind : quint8 { ckText, ckLine, ckBox, ckPicture, ckMarked };
    TKind Kind = ckText;
    TReportBandKind Band = TReportBandKind::Data;
    bool IsNumber = false; // a text showing one number, kept for the spreadsheet's cells
    int Style = 0;         // into TPreparedReport::Styles
    int PictureIndex = -1; // into TPreparedReport::Pictures
    int Wrapped = 0;       // the same number on each line of one text laid out over lines; 0: none
    QRectF Rect;           // mm from the page's top left corner
    QString Text;
    double Number = 0;
};

// Moved in memory when the page's list grows, never copied.
Q_DECLARE_TYPEINFO(TReportCommand, Q_RELOCATABLE_TYPE);

struct TPreparedPage
{
    QSizeF Size; // mm
    QVector<TReportCommand> Commands;
};

struct TReportHit
{
    int Page = 0;
    int Command = 0;
};

class TPreparedReport
{
  public:
    QVector<TPreparedPage> Pages;
    QVector<TReportStyle> Styles;
    QVector<QImage> Pictures;
    QString Title;
    // Whole texts laid out over lines: each line's command shows its part of one without a copy.
    QStringList WrappedTexts;
    // The brackets the engine could not read or compute, each once: what the designer shows and a
    // document is not printed with.
    QStringList Errors;
    int PageCount() const { return int(Pages.size()); }
    // Texts holding aText, in page and drawing order.
    QList<TReportHit> Find(const QString &aText, Qt::CaseSensitivity aCase = Qt::CaseInsensitive) const;
    // Every text of the report, page by page, for tests and searches.
    QString PlainText() const;
};

class TReportTemplate
{
  public:
    TReportTemplate();
    // False for text that is not well-formed XML: the template stays as it was and aError says why.
    bool Load(const QString &aXml, QString *aError = nullptr);
    QString Xml() const { return m_xml; }
    bool IsEmpty() const { return m_xml.trimmed().isEmpty(); }
    // The root is ours ("report"); other templates are kept but shown as one marked box.
    bool Understood() const;
    const QDomDocument &Document() const { return m_doc; }
    // A starting template: a title, a page header of the field names, one column per field in the
    // data band, and page numbers in the footer.
    static QString StartingTemplate(const QString &aTitle, const QStringList &aFieldNames);

  private:
    QString m_xml;
    QDomDocument m_doc;
};

class TReportEngine
{
  public:
    TReportEngine();
    ~TReportEngine();
    TReportEngine(const TReportEngine &) = delete;
    TReportEngine &operator=(const TReportEngine &) = delete;

    TReportTemplate Template;
    // The data set the template's "frDB" names; may be none (bands of data then print nothing).
    TDataSet *DataSet = nullptr;
    QString DataSetName = QStringLiteral("frDB");
    // Further data sets a template's tables name (a report of several parts).
    QList<QPair<QString, TDataSet *>> DataSets;
    // The data set of that name, case aside; a blank name or DataSetName: DataSet.
    TDataSet *DataSetByName(const QString &aName) const;
    // Font families a template names and the machine lacks.
    static void SubstituteFonts();

    // Told of each page once it is laid out, on the thread that lays it out, so that a writer may
    // work while the layout goes on: the page's commands no longer move or change, but for the
    // texts of numbers, made once every page is. Not told at all when a text shows the page count.
    std::function<void(const TPreparedReport &aReport, int aPage)> PageLaidOut;

    // Lays the report out; the pages replace any earlier ones.
    const TPreparedReport &Prepare();
    const TPreparedReport &Prepared() const { return m_prepared; }
    // The pages as laid out, for the preview's editor: a change lasts until the next Prepare.
    TPreparedReport &EditablePrepared() { return m_prepared; }
    bool IsPrepared() const { return m_isPrepared; }
    void ClearPrepared();

  private:
    TPreparedReport m_prepared;
    bool m_isPrepared = false;
};

// Millimetres per typographic point.
constexpr double MmPerPoint = 25.4 / 72.0;
