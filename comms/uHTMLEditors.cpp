/*
 * Edits HTML in a Qt text document and writes it back with the classes and picture styles that Qt
 * itself would lose. Loading turns block classes into numbers held in the block user state and
 * hangs table classes and picture styles on the formats as extra properties; writing walks the
 * frames and turns them back into attributes. An unmodified document returns the loaded text
 * untouched, so code that changes content has to leave the modified flag set. The data editors
 * carry that text to and from a table or a linked field. A separate window edits a copy that is
 * taken back when it closes.
 */
#include "comms/uHTMLEditors.h"

#include "comms/uHTMLConverter.h"
#include "controls/uInputDialogs.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QSlider>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>
#include <hunspell/hunspell.h>

// ---------------------------------------------------------------------------------------------
// Reading and writing HTML with the elements' classes kept

namespace {

// The classes met so far, each by its number; a block carries the number as its user state.
QStringList &ClassNames()
{
    // The list is shared by the editors of the whole program and nothing here removes an entry, so
    // a number given once keeps its meaning until the program ends. The numbers mean nothing
    // outside the running program and must not be stored.
    static QStringList names;
    return names;
}

// Returns the class's place in the list plus one, adding an unknown class at the end: the first
// class met gets 1, the second 2. Zero is not given out, so BlockClass can read values below 1 as
// "no class". The comparison is case-sensitive, which makes "tip" and "Tip" two classes.
int ClassNumber(const QString &aClass)
{
    QStringList &names = ClassNames();
    qsizetype i = names.indexOf(aClass);
    if (i < 0) {
        names.append(aClass);
        i = names.size() - 1;
    }
    return int(i) + 1;
}

// Own properties on Qt's formats, taken from the range Qt leaves to applications. Qt carries them
// along without acting on them; WriteTable and WriteBlockContent read them back. The two numbers
// must stay different from each other and from later additions.
constexpr int TableClassProperty = QTextFormat::UserProperty + 1;
constexpr int ImageStyleProperty = QTextFormat::UserProperty + 2;

// Matches opening tags: group 1 is the name, group 2 the attributes with their leading space, or
// nothing. Closing tags do not match, because a letter must follow the bracket directly.
const QRegularExpression &ElementRe()
{
    static const QRegularExpression re(QStringLiteral("<([A-Za-z][A-Za-z0-9]*)(\\s[^<>]*)?>"));
    return re;
}

// The value may stand in double quotes, in single quotes or bare, which are groups 2, 3 and 4. One
// of them is filled at a time, so Prepare can simply join the three. The white space in front
// keeps names such as "data-class" from matching.
const QRegularExpression &ClassAttrRe()
{
    static const QRegularExpression re(QStringLiteral("\\sclass\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Group 1 is the value with its quotes, groups 2 and 3 the value without them. Prepare relies on
// group 1 starting at the quote to find the place for its insertion.
const QRegularExpression &StyleAttrRe()
{
    static const QRegularExpression re(QStringLiteral("\\sstyle\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool IsBlockTag(const QString &aTag)
{
    // Tables are left out on purpose of the code below: Prepare handles them before it asks this
    // function, since a table has no block to carry a user state.
    static const QStringList blocks = {
        QStringLiteral("p"),  QStringLiteral("h1"),  QStringLiteral("h2"),        QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"),  QStringLiteral("h6"),        QStringLiteral("div"),
        QStringLiteral("li"), QStringLiteral("pre"), QStringLiteral("blockquote")};
    return blocks.contains(aTag.toLower());
}

struct TPrepared
{
    QString Html;
    QStringList TableClasses; // each table's class in document order
};

// Each block element's class becomes its user state, which Qt's reader keeps; tables' classes are
// listed in order and put on the tables once the document is made.
TPrepared Prepare(const QString &aHtml)
{
    TPrepared out;
    QString html;
    // Room for a few inserted states, so that most texts are built without growing the string
    // again.
    html.reserve(aHtml.size() + 64);
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = ElementRe().globalMatch(aHtml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString tag = m.captured(1).toLower();
        QString attrs = m.captured(2);
        QString klass;
        // The class attribute itself stays in the tag, so the style sheet's class rules still
        // match when Qt reads the text.
        if (const QRegularExpressionMatch c = ClassAttrRe().match(attrs); c.hasMatch())
            klass = c.captured(2) + c.captured(3) + c.captured(4);
        if (tag == QLatin1String("table")) {
            // A table without a class adds an empty entry, since ApplyTableClasses pairs entries
            // and tables by position. With two tables of which the second has "TwoColTable", the
            // list is an empty string followed by "TwoColTable".
            out.TableClasses.append(klass);
            continue;
        }
        // A tag that is left as it is needs no copying here: "last" does not move, so the tag goes
        // out with the stretch before the next rewritten tag, or with the rest after the loop.
        if (klass.isEmpty() || !IsBlockTag(tag))
            continue;
        const QString state = QStringLiteral("-qt-user-state:%1;").arg(ClassNumber(klass));
        if (const QRegularExpressionMatch s = StyleAttrRe().match(attrs); s.hasMatch()) {
            // One past the opening quote, so the state becomes the first declaration of the
            // existing value: "color:red" on an element with class number 1 becomes
            // "-qt-user-state:1;color:red". A second style attribute is avoided this way.
            const qsizetype at = s.capturedStart(1) + 1;
            attrs.insert(at, state);
        } else {
            attrs += QStringLiteral(" style=\"") + state + u'"';
        }
        // Copies what lies between the last rewritten tag and this one, then the rebuilt tag;
        // "last" moves behind the tag so that its old form is not copied as well.
        html += QStringView(aHtml).mid(last, m.capturedStart(0) - last);
        html += u'<' + m.captured(1) + attrs + u'>';
        last = m.capturedEnd(0);
    }
    html += QStringView(aHtml).mid(last);
    out.Html = html;
    return out;
}

void ApplyTableClasses(QTextDocument &aDocument, const QStringList &aClasses, int aFrom = 0)
{
    // Index of the next unused class. It advances with each table that takes an entry, including
    // an empty one, and stops when the list is used up.
    int i = 0;
    // Tables in document order: the frames of the root frame and of the cells, depth first.
    std::function<void(QTextFrame *)> walk = [&](QTextFrame *frame) {
        for (QTextFrame *child : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                // Tables that begin before aFrom were in the document before an insertion. They
                // are passed over without using up an entry, so the first inserted table gets the
                // first class of the inserted text.
                if (table->firstPosition() >= aFrom && i < aClasses.size()) {
                    QTextTableFormat f = table->format();
                    if (!aClasses.at(i).isEmpty())
                        f.setProperty(TableClassProperty, aClasses.at(i));
                    table->setFormat(f);
                    ++i;
                }
            }
            // Going into the child after handling it gives the outer table its entry before the
            // tables in its cells, the order in which Prepare met their opening tags.
            walk(child);
        }
    };
    walk(aDocument.rootFrame());
}

QString Attr(const QString &aName, const QString &aValue)
{
    // The leading space lets callers append the result straight to a tag name. The value is
    // escaped here, so callers must pass it raw; escaping it beforehand would turn an ampersand
    // into a doubled escape.
    return u' ' + aName + QStringLiteral("=\"") + HtmlDocumentText::EscapeAttribute(aValue) + u'"';
}

void WriteFragmentText(QString &aOut, const QString &aText)
{
    // Goes character by character because a few of them need their own markup. The halves of a
    // surrogate pair pass through the escaping unchanged and stand side by side again in the
    // output.
    for (const QChar ch : aText) {
        switch (ch.unicode()) {
        case 0x00A0:
            aOut += QStringLiteral("&nbsp;");
            break;
        // Qt holds a line break inside a paragraph as the line separator 0x2028, so it becomes a
        // break tag and does not start a new paragraph.
        case 0x2028:
        case 0x2029:
            aOut += QStringLiteral("<br>");
            break;
        case u'\t':
            aOut += u'\t';
            break;
        default:
            aOut += HtmlDocumentText::EscapeText(QString(ch));
        }
    }
}

void WriteBlockContent(QString &aOut, const QTextBlock &aBlock)
{
    // Headings are bold in the document as a matter of course. Writing that weight too would put a
    // bold tag inside each heading and grow the markup on a round trip.
    const bool heading = aBlock.blockFormat().headingLevel() > 0;
    for (QTextBlock::iterator it = aBlock.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat cf = frag.charFormat();
        if (cf.isImageFormat()) {
            const QTextImageFormat img = cf.toImageFormat();
            aOut += QStringLiteral("<img") + Attr(QStringLiteral("src"), img.name());
            // A style kept by KeepImageStyles or set by the picture commands replaces the size
            // attributes. The plain width and height are the fallback for pictures without a
            // style, and a size of zero counts as not given.
            const QString style = img.property(ImageStyleProperty).toString();
            if (!style.isEmpty())
                aOut += Attr(QStringLiteral("style"), style);
            else {
                if (img.width() > 0)
                    aOut += Attr(QStringLiteral("width"), QString::number(int(img.width())));
                if (img.height() > 0)
                    aOut += Attr(QStringLiteral("height"), QString::number(int(img.height())));
            }
            aOut += u'>';
            continue;
        }
        // Opening tags are appended and closing tags prepended, so they nest properly: a bold
        // italic link opens a, b, i and closes i, b, a. Each fragment closes what it opens, and no
        // tag reaches over a fragment's end.
        QString open;
        QString close;
        if (cf.isAnchor() && !cf.anchorHref().isEmpty()) {
            open += QStringLiteral("<a") + Attr(QStringLiteral("href"), cf.anchorHref()) + u'>';
            close.prepend(QStringLiteral("</a>"));
        }
        // A heading's own weight is its tag's.
        if (!heading && cf.fontWeight() >= QFont::Bold) {
            open += QStringLiteral("<b>");
            close.prepend(QStringLiteral("</b>"));
        }
        if (cf.fontItalic()) {
            open += QStringLiteral("<i>");
            close.prepend(QStringLiteral("</i>"));
        }
        // Qt's reader underlines links itself, so a link's underline is not taken for the text's
        // own.
        if (cf.fontUnderline() && !cf.isAnchor()) {
            open += QStringLiteral("<u>");
            close.prepend(QStringLiteral("</u>"));
        }
        aOut += open;
        WriteFragmentText(aOut, frag.text());
        aOut += close;
    }
}

QString BlockTag(const QTextBlock &aBlock)
{
    // The tag comes from the heading level alone. Levels 1 to 6 give h1 to h6; a block with level
    // 0 is written as p, whatever element it was read from.
    const int level = aBlock.blockFormat().headingLevel();
    if (level > 0 && level <= 6)
        return QStringLiteral("h%1").arg(level);
    return QStringLiteral("p");
}

void WriteBlock(QString &aOut, const QTextBlock &aBlock)
{
    const QString tag = BlockTag(aBlock);
    aOut += u'<' + tag;
    const QString klass = HtmlDocumentText::BlockClass(aBlock);
    if (!klass.isEmpty())
        aOut += Attr(QStringLiteral("class"), klass);
    // The mask drops the vertical bits. Left alignment gets no attribute, as it is what a reader
    // assumes without one.
    const Qt::Alignment align = aBlock.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        aOut += QStringLiteral(" align=\"center\"");
    else if (align & Qt::AlignRight)
        aOut += QStringLiteral(" align=\"right\"");
    else if (align & Qt::AlignJustify)
        aOut += QStringLiteral(" align=\"justify\"");
    aOut += u'>';
    WriteBlockContent(aOut, aBlock);
    aOut += QStringLiteral("</") + tag + QStringLiteral(">");
}

// WriteTable and WriteFrame call each other for tables inside cells and frames, so one has to be
// declared ahead.
void WriteFrame(QString &aOut, QTextFrame *aFrame);

void WriteTable(QString &aOut, QTextTable *aTable)
{
    aOut += QStringLiteral("<table");
    const QString klass = aTable->format().property(TableClassProperty).toString();
    if (!klass.isEmpty())
        aOut += Attr(QStringLiteral("class"), klass);
    aOut += QStringLiteral(">\n");
    // Rows before this count are written with th cells and the rest with td; a count of 0 gives td
    // throughout.
    const int headers = aTable->format().headerRowCount();
    for (int r = 0; r < aTable->rows(); ++r) {
        aOut += QStringLiteral("<tr>");
        for (int c = 0; c < aTable->columns(); ++c) {
            const QTextTableCell cell = aTable->cellAt(r, c);
            // For a grid place under a span, cellAt returns the spanning cell with its own top
            // left position. With a cell two columns wide at row 0, column 0, the place at column
            // 1 reports column 0 and is skipped, so the cell is written once.
            if (cell.row() != r || cell.column() != c)
                continue; // covered by a span
            const QString tag = r < headers ? QStringLiteral("th") : QStringLiteral("td");
            aOut += u'<' + tag;
            if (cell.rowSpan() > 1)
                aOut += Attr(QStringLiteral("rowspan"), QString::number(cell.rowSpan()));
            if (cell.columnSpan() > 1)
                aOut += Attr(QStringLiteral("colspan"), QString::number(cell.columnSpan()));
            aOut += u'>';
            // A cell of one plain block holds its text alone.
            QTextFrame::iterator it = cell.begin();
            // A first pass over the cell gathers its blocks and notes nested frames, before it is
            // decided whether the paragraph tags can be left out.
            QList<QTextBlock> blocks;
            bool nested = false;
            for (; !it.atEnd(); ++it) {
                if (it.currentFrame())
                    nested = true;
                else if (it.currentBlock().isValid())
                    blocks.append(it.currentBlock());
            }
            // All four conditions are needed to drop the paragraph tag: a nested frame, a second
            // block, a class or a heading level would be lost without a tag to carry it.
            if (!nested && blocks.size() == 1 && HtmlDocumentText::BlockClass(blocks.first()).isEmpty() &&
                blocks.first().blockFormat().headingLevel() == 0)
                WriteBlockContent(aOut, blocks.first());
            else
                for (QTextFrame::iterator ci = cell.begin(); !ci.atEnd(); ++ci) {
                    // Within a cell the iterator yields either a child frame or a block. Testing
                    // for the frame first sends nested tables back into WriteTable.
                    if (QTextFrame *f = ci.currentFrame()) {
                        if (auto *t = qobject_cast<QTextTable *>(f))
                            WriteTable(aOut, t);
                        else
                            WriteFrame(aOut, f);
                    } else if (ci.currentBlock().isValid()) {
                        WriteBlock(aOut, ci.currentBlock());
                    }
                }
            aOut += QStringLiteral("</") + tag + u'>';
        }
        aOut += QStringLiteral("</tr>\n");
    }
    aOut += QStringLiteral("</table>");
}

void WriteFrame(QString &aOut, QTextFrame *aFrame)
{
    // The list whose tag is open at the moment, or null. Qt has no frame for a list: its items are
    // ordinary blocks that point to a shared list object, so the list tags have to be worked out
    // from the changes between neighbouring blocks.
    QTextList *list = nullptr;
    auto closeList = [&] {
        if (list) {
            // The test must stay the same as the one that writes the opening tag below, or an
            // ordered list could be closed with the wrong tag. Decimal numbering gives ol, other
            // styles ul.
            aOut += list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("</ol>\n")
                                                                           : QStringLiteral("</ul>\n");
            list = nullptr;
        }
    };
    for (QTextFrame::iterator it = aFrame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            // A table or frame ends the open list first, so its markup does not land between list
            // items.
            closeList();
            if (auto *table = qobject_cast<QTextTable *>(child))
                WriteTable(aOut, table);
            else
                WriteFrame(aOut, child);
            aOut += u'\n';
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        if (QTextList *l = block.textList()) {
            // A different list object means a new list even without a paragraph in between, so two
            // neighbouring lists stay two.
            if (l != list) {
                closeList();
                list = l;
                aOut += l->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("<ol>\n")
                                                                            : QStringLiteral("<ul>\n");
            }
            aOut += QStringLiteral("<li>");
            WriteBlockContent(aOut, block);
            aOut += QStringLiteral("</li>\n");
            continue;
        }
        closeList();
        WriteBlock(aOut, block);
        aOut += u'\n';
    }
    // A list that reaches the end of the frame has no later block to close it.
    closeList();
}

// The picture styles written in the text ("height:..; width:..", floats): Qt keeps only sizes.
void KeepImageStyles(QTextDocument &aDocument, const QString &aHtml, int aFrom = 0)
{
    static const QRegularExpression imgRe(QStringLiteral("<img\\s[^<>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList styles;
    QRegularExpressionMatchIterator it = imgRe.globalMatch(aHtml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QRegularExpressionMatch s = StyleAttrRe().match(m.captured(0));
        // A picture without a style adds an empty entry, which keeps entry number i belonging to
        // picture number i. Leaving it out would move later styles to the wrong pictures.
        styles.append(s.hasMatch() ? s.captured(2) + s.captured(3) : QString());
    }
    int i = 0;
    for (QTextBlock b = aDocument.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            // Pictures before aFrom are passed over and do not count, in the same way as the
            // tables in ApplyTableClasses.
            if (frag.position() < aFrom || !frag.charFormat().isImageFormat())
                continue;
            // One fragment per picture character.
            for (int k = 0; k < frag.length() && i < styles.size(); ++k, ++i) {
                if (styles.at(i).isEmpty())
                    continue;
                QTextCursor c(&aDocument);
                // Selects exactly one character, the one that stands for the picture, so that the
                // style goes to this picture and not to its neighbours in the same fragment.
                c.setPosition(frag.position() + k);
                c.setPosition(frag.position() + k + 1, QTextCursor::KeepAnchor);
                QTextImageFormat fmt = frag.charFormat().toImageFormat();
                fmt.setProperty(ImageStyleProperty, styles.at(i));
                c.setCharFormat(fmt);
            }
        }
}

} // namespace

namespace HtmlDocumentText {

QString StyleSheetCss(const QString &aStyleSheet)
{
    // The settings keep the sheet as HTML ("<style>" with a comment before it); the document takes
    // the rules alone.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression style(QStringLiteral("<style[^>]*>(.*?)</style>"),
                                          QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::CaseInsensitiveOption);
    // A rule's bold is the look of its class, not part of the text: drawn at 600 it stays apart
    // from the text's own bold (700 and above), which alone the writer writes as "<b>".
    static const QRegularExpression bold(QStringLiteral("font-weight\\s*:\\s*(bold(er)?|[6-9]00)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = aStyleSheet;
    // Comments go first, so that a style tag mentioned inside one is not taken for the real one.
    text.remove(comment);
    QString css;
    if (!text.contains(QLatin1String("<style"), Qt::CaseInsensitive)) {
        // Text without a style tag is taken as bare rules. This is the path of
        // HtmlPrintStyleSheet, which returns rules alone.
        css = text;
    } else {
        // Several style elements are joined in their order, each ended by a line feed so that the
        // last rule of one and the first of the next stay apart.
        QRegularExpressionMatchIterator it = style.globalMatch(text);
        while (it.hasNext())
            css += it.next().captured(1) + u'\n';
    }
    // Both "font-weight: bold" and "font-weight:700" become "font-weight: 600". WriteBlockContent
    // asks for QFont::Bold, which is 700, so text that is bold through its class alone gets no
    // bold tag.
    return css.replace(bold, QStringLiteral("font-weight: 600"));
}

void Load(QTextDocument &aDocument, const QString &aHtml, const QString &aStyleSheet)
{
    const TPrepared p = Prepare(aHtml);
    // The sheet has to be set before the text: Qt applies it while reading and does not restyle a
    // document that is already there. That is why a change of sheet goes through a reload.
    aDocument.setDefaultStyleSheet(StyleSheetCss(aStyleSheet));
    aDocument.setHtml(p.Html);
    // Table classes and picture styles can be set only now that the tables and pictures exist.
    // Both steps change formats and so may mark the document as modified, which is why the flag is
    // cleared last.
    ApplyTableClasses(aDocument, p.TableClasses);
    KeepImageStyles(aDocument, aHtml);
    aDocument.setModified(false);
}

void InsertAtCursor(QTextEdit &aEditor, const QString &aHtml)
{
    const TPrepared p = Prepare(aHtml);
    QTextCursor c = aEditor.textCursor();
    // Splitting the block, resetting its format and inserting the fragment form one undo step.
    c.beginEditBlock();
    // Paragraphs go in as paragraphs of their own, in an empty plain block, never merged into the
    // text at the caret.
    static const QRegularExpression blockStart(QStringLiteral("^\\s*<(p|h[1-6]|div|table|ul|ol|pre)[\\s>]"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Inside a table cell the fragment goes in at the caret without any splitting. Text that
    // begins with an inline element, such as a link, also joins the paragraph it is inserted into.
    if (blockStart.match(aHtml).hasMatch() && !c.currentTable()) {
        if (!c.block().text().isEmpty()) {
            // At the start of a filled block the new block pushes the text down, and the cursor
            // steps back into the empty one above it.
            if (c.atBlockStart()) {
                c.insertBlock();
                c.movePosition(QTextCursor::PreviousBlock);
            } else if (c.atBlockEnd()) {
                c.insertBlock();
            } else {
                // In the middle of a block two breaks are needed: "ab" and "cd" around the caret
                // become "ab", an empty block and "cd", and the cursor goes back to the empty one.
                c.insertBlock();
                c.insertBlock();
                c.movePosition(QTextCursor::PreviousBlock);
            }
        }
        // A new block takes over the format of the one it was split from. Without the reset, text
        // inserted next to a heading would start out as a heading.
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(QTextCharFormat());
        // The empty block may be one that already had a class, which must not pass to the inserted
        // text.
        SetBlockClass(c.block(), QString());
    }
    // Noted before the insertion, because the cursor then moves behind the new text; it marks
    // where the inserted tables begin.
    const int from = c.position();
    // The markup prepared above goes in here, not the caller's text, so block classes arrive as
    // user states. References in the text are resolved through the editor's own document.
    c.insertFragment(QTextDocumentFragment::fromHtml(p.Html, aEditor.document()));
    c.endEditBlock();
    ApplyTableClasses(*aEditor.document(), p.TableClasses, from);
    aEditor.setTextCursor(c);
}

QString Write(const QTextDocument &aDocument)
{
    // The result holds the body alone. No head is written and the style sheet is not included,
    // since it is kept apart from the text and given to the document on loading.
    QString out = QStringLiteral("<html><body>\n");
    WriteFrame(out, aDocument.rootFrame());
    out += QStringLiteral("</body></html>");
    return out;
}

QString BlockClass(const QTextBlock &aBlock)
{
    // Qt reports -1 for a block without a state. That, zero and numbers beyond the list all give
    // an empty class, so the list is not read outside its bounds.
    const int n = aBlock.userState();
    return n > 0 && n <= ClassNames().size() ? ClassNames().at(n - 1) : QString();
}

void SetBlockClass(QTextBlock aBlock, const QString &aClass)
{
    // An empty class is stored as -1, Qt's own value for "no state", and uses up no number in the
    // class list.
    aBlock.setUserState(aClass.isEmpty() ? -1 : ClassNumber(aClass));
}

QString EscapeText(const QString &aText)
{
    return aText.toHtmlEscaped();
}

QString EscapeAttribute(const QString &aText)
{
    // The double quote is escaped by toHtmlEscaped. The single quote is added here, so the value
    // fits into an attribute with either kind of quotes.
    QString s = aText.toHtmlEscaped();
    s.replace(u'\'', QStringLiteral("&#39;"));
    return s;
}

} // namespace HtmlDocumentText

using namespace HtmlDocumentText;

// ---------------------------------------------------------------------------------------------
// Spelling

namespace {

// Owns one hunspell dictionary from the first use to the end of the program. Copying is ruled out
// because two owners would destroy the same handle. A null handle means that no dictionary was
// found, and the functions below treat this as a normal state.
struct THunspell
{
    Hunhandle *Handle = nullptr;
    bool Utf8 = true;
    THunspell()
    {
        // The names are tried in this order: the system's language, then British and American
        // English. A language counts when both its word list and its affix file exist and the
        // library opens them; the first success ends the search.
        QStringList names{QLocale::system().name(), QStringLiteral("en_GB"), QStringLiteral("en_US")};
        for (const QString &n : names) {
            const QString base = QStringLiteral("/usr/share/hunspell/") + n;
            if (QFile::exists(base + QStringLiteral(".dic")) &&
                QFile::exists(base + QStringLiteral(".aff"))) {
                Handle = Hunspell_create(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                         QFile::encodeName(base + QStringLiteral(".dic")).constData());
                if (Handle) {
                    // The library takes words in the dictionary's own encoding, so it is asked
                    // once here and used for each word in SpellingWordCorrect.
                    Utf8 = QByteArray(Hunspell_get_dic_encoding(Handle)).toUpper() == "UTF-8";
                    break;
                }
            }
        }
    }
    ~THunspell()
    {
        if (Handle)
            Hunspell_destroy(Handle);
    }
    THunspell(const THunspell &) = delete;
    THunspell &operator=(const THunspell &) = delete;
};

THunspell &Speller()
{
    // Made on the first question about spelling and not again. A dictionary installed while the
    // program runs is therefore not noticed until the next start.
    static THunspell speller;
    return speller;
}

const QRegularExpression &WordRe()
{
    // A word is a run of letters with apostrophes allowed between letters: "don't" is one word,
    // while quotes around a word and digits stay outside the match.
    static const QRegularExpression re(QStringLiteral("\\p{L}+(?:['’]\\p{L}+)*"));
    return re;
}

} // namespace

bool SpellingAvailable()
{
    return Speller().Handle != nullptr;
}

bool SpellingWordCorrect(const QString &aWord)
{
    THunspell &s = Speller();
    // Without a dictionary words count as correct, so a missing one leads to no marks at all
    // instead of marks everywhere.
    if (!s.Handle)
        return true;
    QString w = aWord;
    // The typographic apostrophe becomes the plain one before the lookup, so both spellings of
    // "don’t" are treated alike.
    w.replace(QChar(0x2019), u'\'');
    const QByteArray bytes = s.Utf8 ? w.toUtf8() : w.toLatin1();
    return Hunspell_spell(s.Handle, bytes.constData()) != 0;
}

class TvqSpellHighlighter : public QSyntaxHighlighter
{
  public:
    explicit TvqSpellHighlighter(QTextDocument *aDocument) : QSyntaxHighlighter(aDocument) {}

  protected:
    // Marks unknown words in red for display. The highlighter's formats lie in the layout and not
    // in the text, so the marks do not reach the written HTML. It must not call
    // setCurrentBlockState: that value is the block user state, which holds the number of the
    // block's class here.
    void highlightBlock(const QString &aText) override
    {
        if (!SpellingAvailable())
            return;
        QTextCharFormat mark;
        mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        mark.setUnderlineColor(Qt::red);
        QRegularExpressionMatchIterator it = WordRe().globalMatch(aText);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!SpellingWordCorrect(m.captured(0)))
                setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), mark);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// The editor window

TvqHtmlEditorWindowMaker &HtmlEditorWindowMaker()
{
    // Empty until the application assigns its own maker. OpenEditorWindow then falls back to
    // PlainEditorWindow, which keeps this code free of a dependency on the real window.
    static TvqHtmlEditorWindowMaker maker;
    return maker;
}

namespace {

// Until the application tools give their window: a plain one holding an editor of the class.
QWidget *PlainEditorWindow(QWidget *aOwner, const TvqHtmlEditorFormProperties &aProperties)
{
    auto *window = new QDialog(aOwner);
    window->setWindowTitle(QStringLiteral("HTML Editor"));
    window->resize(900, 700);
    auto *layout = new QVBoxLayout(window);
    // The caller's properties may name an editor class, which lets a data editor get one of its
    // own kind in the window; otherwise it is a plain editor.
    TvqHtmlEditor *editor =
        aProperties.EditorClass ? aProperties.EditorClass(window) : new TvqHtmlEditor(window);
    editor->setParent(window);
    editor->SetReadOnly(aProperties.ReadOnly);
    layout->addWidget(editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The button closes the window instead of rejecting the dialog, because TCloseWatch waits for
    // a close event to take over the edited text.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    return window;
}

// Tells the owning editor when its window closes.
class TCloseWatch : public QObject
{
  public:
    TCloseWatch(QObject *aParent, std::function<void()> aOnClose)
        : QObject(aParent), FOnClose(std::move(aOnClose))
    {
    }

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override
    {
        // Runs before the window has handled the event, while its editor still holds the text. The
        // event is then passed on as usual, so the watcher cannot stop the window from closing.
        if (aEvent->type() == QEvent::Close && FOnClose)
            FOnClose();
        return QObject::eventFilter(aWatched, aEvent);
    }

  private:
    std::function<void()> FOnClose;
};

TvqHtmlEditor *WindowEditor(QWidget *aWindow)
{
    // The editor is searched for by type, so this works with the application's window and with the
    // plain one. Without a window or an editor the answer is null, which callers have to check.
    return aWindow ? aWindow->findChild<TvqHtmlEditor *>() : nullptr;
}

QString WithHtmlExtension(const QString &aFileName)
{
    return aFileName.contains(QLatin1String("html"), Qt::CaseInsensitive)
               ? aFileName
               : aFileName + QStringLiteral(".html");
}

const QString HintReadOnly = QStringLiteral(
    "Read only display for data, DOUBLE-CLICK to open editor window\nIf you have adequate security "
    "to allow editing.");

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqHtmlEditor

TvqHtmlEditor::TvqHtmlEditor(QWidget *aOwner) : QTextEdit(aOwner)
{
    // An editor starts read-only, with just the window and scale items in its menu. SetReadOnly
    // adds the remaining items on its first calls, so a user of this class should call it once
    // even when the editor is to stay read-only.
    setReadOnly(true);
    FReadOnly = true;
    setAcceptRichText(true);
    setTabChangesFocus(false);
    TvqSystemSettings *settings = SystemSettings();
    // Without a settings object the built-in sheets are used, so an editor can be made before the
    // system settings exist.
    StyleSheetStandard = settings ? settings->HTMLStyleSheet() : TvqSystemSettings::BuiltInHTMLStyleSheet();
    StyleSheetDark =
        settings ? settings->HTMLStyleSheetDark() : TvqSystemSettings::BuiltInHTMLStyleSheetDark();
    // The stored choice of light or dark is read when there is a connection and a settings store;
    // otherwise the member keeps its initial value.
    if (DBConnected && SysIni())
        FShowDarkStyle = SysIni()->ReadBool(QStringLiteral("Globals"),
                                            QStringLiteral("HTMLEditorDarkStyleSheetLoaded"), false, true);
    // Set already here so that HTML inserted before the first load meets the same rules as loaded
    // HTML.
    document()->setDefaultStyleSheet(StyleSheetCss(CurrentStyleSheet()));
    FSpelling = new TvqSpellHighlighter(document());

    HTMLMenu = new TvqPopupMenu(this);
    miOpenEditorWindow = HTMLMenu->AddItem(
        QStringLiteral("Open Editor Window"), [this](QObject *) { OpenEditorWindow(); }, QString(), 16);
    HTMLMenu->AddItem(
        QStringLiteral("Set Scale / Magnification"), [this](QObject *) { AskScale(); }, QString(), 178);
    EditorFormProperties.EditorClass = [](QWidget *aOwner) { return new TvqHtmlEditor(aOwner); };
    ImageMenu = new TvqPopupMenu(this);
}

TvqHtmlEditor::~TvqHtmlEditor()
{
    if (EditorForm)
        EditorForm->removeEventFilter(this);
}

void TvqHtmlEditor::AddTableAction(TvqPopupMenu *aMenu, const QString &aCaption, int aImage, int aKind)
{
    // The action is kept in FEditActions, through which SetReadOnly switches the editing items on
    // and off. An item added without being listed there would stay usable in a read-only editor.
    FEditActions.append(aMenu->AddItem(
        aCaption, [this, aKind](QObject *) { TableAction(aKind); }, aCaption, aImage));
}

void TvqHtmlEditor::SetReadOnly(bool aReadOnly)
{
    // Safe to call repeatedly: the two flags below make sure that menu items are added once, while
    // the interaction mode, the hint and the enabled state of the items are set on each call.
    FReadOnly = aReadOnly;
    setReadOnly(aReadOnly);
    if (!FReadOnlyItemsAdded) {
        FReadOnlyItemsAdded = true;
        HTMLMenu->AddItem(
            QStringLiteral("Switch Style Light / Dark"), [this](QObject *) { SwitchStyle(); }, QString(),
            295);
        HTMLMenu->AddItem(
            QStringLiteral("Save document to external file"), [this](QObject *) { SaveDocumentToFile(); },
            QString(), 60);
        HTMLMenu->addSeparator();
    }
    if (aReadOnly) {
        setToolTip(QString());
        // This has to follow setReadOnly, which sets interaction flags of its own and would
        // overwrite these. In read-only mode, text can be selected and links followed by mouse and
        // keyboard.
        setTextInteractionFlags(Qt::TextBrowserInteraction);
    } else {
        // The editing items are made when the editor first becomes writable. One that stays
        // read-only does not have them, and one that returns to read-only gets them disabled at
        // the end of this method.
        if (!FEditItemsAdded) {
            FEditItemsAdded = true;
            const QString imgHint = QStringLiteral("Select a file from disk to add to this document");
            HTMLMenu->addSeparator();
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("Add Image from disk"), [this](QObject *) { AddImageFromDisk(); }, imgHint,
                56));
            // Whether the item for the Images table exists is decided once, at this moment. A
            // connection made later does not add it.
            const TvqBusinessObjectList *registry = BusinessObjectList();
            if (DBConnected && registry && registry->BusinessObjectByName(QStringLiteral("Images")))
                FEditActions.append(HTMLMenu->AddItem(
                    QStringLiteral("Add Image from Images data-table"),
                    [this](QObject *) { AddImageFromImagesTable(); }, imgHint, 56));
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("Add Link at the Cursor"), [this](QObject *) { AddLinkAtCursor(); }, QString(),
                275));
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("Import Document"), [this](QObject *) { ImportDocument(); }, QString(), 272));
            HTMLMenu->addSeparator();
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("View / Edit Document Markup"), [this](QObject *) { ViewEditMarkup(); },
                QString(), 155));
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("View / Edit Style-Sheet"), [this](QObject *) { ViewEditStyleSheet(); },
                QString(), 155));
            HTMLMenu->addSeparator();
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("Insert table into document"), [this](QObject *) { InsertTable(); }, QString(),
                276));
            AddTableAction(HTMLMenu, QStringLiteral("Insert table row"), 278, 0);
            AddTableAction(HTMLMenu, QStringLiteral("Delete table row"), 280, 1);
            AddTableAction(HTMLMenu, QStringLiteral("Insert table column"), 277, 2);
            AddTableAction(HTMLMenu, QStringLiteral("Delete table column"), 279, 3);
            HTMLMenu->addSeparator();
            FEditActions.append(HTMLMenu->AddItem(
                QStringLiteral("Add Space at the bottom of the document"),
                [this](QObject *) { AddSpaceAtBottom(); }, QString(), 69));
            ImageMenu->AddItem(
                QStringLiteral("Right Align"), [this](QObject *) { ImageAlign(QStringLiteral("right")); },
                QString(), 145);
            ImageMenu->AddItem(
                QStringLiteral("Left Align"), [this](QObject *) { ImageAlign(QStringLiteral("left")); },
                QString(), 146);
            ImageMenu->AddItem(
                QStringLiteral("Resize"), [this](QObject *) { ImageResize(); }, QString(), 167);
            ImageMenu->AddItem(
                QStringLiteral("Delete Image"), [this](QObject *) { DeleteImage(); }, QString(), 146);
        }
        // The usual editing flags do not make links clickable, so the mouse access to them is
        // added.
        setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
        setTabChangesFocus(false);
        setToolTip(HintReadOnly);
    }
    // An editor made read-only again offers no editing items.
    for (QAction *a : std::as_const(FEditActions))
        a->setEnabled(!aReadOnly);
}

void TvqHtmlEditor::ShowPostItem(bool aOn, const std::function<void()> &aPost)
{
    // The item is made when posting is first switched on, and later calls just enable or disable
    // it. The action given on that first call stays in use; a different one passed later is
    // ignored.
    if (aOn && !miPost) {
        HTMLMenu->addSeparator();
        miPost = HTMLMenu->AddItem(
            QStringLiteral("Post data to database"), [aPost](QObject *) { aPost(); }, QString(), 6);
    }
    if (miPost)
        miPost->setEnabled(aOn);
}

void TvqHtmlEditor::SetSpelling(bool aOn)
{
    // Taking the highlighter off the document removes its marks, and putting it back checks the
    // text afresh.
    FSpelling->setDocument(aOn ? document() : nullptr);
}

void TvqHtmlEditor::SetShowDarkStyle(bool aDark)
{
    if (aDark == FShowDarkStyle)
        return;
    // Text and flag are taken before the reload, which clears the flag and makes the text it is
    // given the new original. Afterwards the flag is restored, so a change of style alone does not
    // count as an edit.
    const QString html = HTML();
    const bool modified = document()->isModified();
    FShowDarkStyle = aDark;
    const QString original = FOriginal;
    Reload(html);
    if (!modified)
        FOriginal = original;
    document()->setModified(modified);
}

void TvqHtmlEditor::SetFileName(const QString &aFileName)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // If the file cannot be opened, the old document and the old file name remain.
        ShowTimedMessage(QStringLiteral("Unable to open file: \"%1\"").arg(aFileName));
        return;
    }
    FFileName = aFileName;
    SetHTML(QString::fromUtf8(f.readAll()));
}

// Returns the text as it was loaded while the document is unmodified, and markup written from the
// document otherwise. Opening and storing a record without an edit therefore leaves its markup
// untouched, character for character. Code that changes the content without the modified flag set
// would lose its change here.
QString TvqHtmlEditor::HTML() const
{
    if (!document()->isModified())
        return FOriginal;
    return Write(*document());
}

void TvqHtmlEditor::SetHTML(const QString &aHtml)
{
    // Differs from a bare Reload by the signal at the end, from which the toolbar refills its
    // table of contents. Changes to the same document, such as a new style sheet, use Reload and
    // send no signal.
    Reload(aHtml);
    FOriginal = aHtml;
    emit DocumentReplaced();
}

void TvqHtmlEditor::Reload(const QString &aHtml)
{
    // Loading resets the view, so the scroll position is put back afterwards. If the new text is
    // shorter, the scroll bar limits the value to its own range.
    const int pos = verticalScrollBar()->value();
    Load(*document(), aHtml, CurrentStyleSheet());
    FOriginal = aHtml;
    verticalScrollBar()->setValue(pos);
}

void TvqHtmlEditor::AddStyleAtCursor(const QString &aOpening, const QString &aClosing)
{
    QTextCursor c = textCursor();
    QString text = c.selectedText();
    // An empty or blank selection becomes a non-breaking space, so that the new element has
    // content to stand on; real text is escaped, since it goes back in as HTML.
    text = text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : EscapeText(text);
    // A closing tag is given separately when the opening one has attributes: with 'p class="tip"'
    // as the opening, the closing is "p". Left blank, the opening is used for both.
    const QString closing = aClosing.trimmed().isEmpty() ? aOpening : aClosing;
    // The start is noted before the text is removed, and the caret returns to it after the
    // insertion has moved it to the end.
    const int start = c.selectionStart();
    c.removeSelectedText();
    setTextCursor(c);
    InsertAtCursor(*this, QStringLiteral("<%1>%2</%3>").arg(aOpening, text, closing));
    c = textCursor();
    c.setPosition(start);
    setTextCursor(c);
}

bool TvqHtmlEditor::FindNext(bool aFromStart)
{
    if (SearchEditText.isEmpty())
        return false;
    // The editor's cursor has the last hit selected, and Qt searches on from the end of a
    // selection, so repeated calls step from hit to hit. The search ends at the end of the
    // document and does not wrap around.
    QTextCursor from = textCursor();
    if (aFromStart)
        from.movePosition(QTextCursor::Start);
    const QTextCursor found = document()->find(SearchEditText, from);
    if (found.isNull()) {
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
        ShowTimedMessage(QStringLiteral("\"%1\" not found").arg(SearchEditText));
        return false;
    }
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

void TvqHtmlEditor::FindClick()
{
    // The text is asked for when none is set, for instance after F2 has cleared it. A new text
    // makes the search begin at the top, and clearing NewSearch afterwards lets the next click go
    // on from the hit.
    if (SearchEditText.trimmed().isEmpty()) {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        if (!dialogs)
            return;
        SearchEditText = dialogs->GetStringInput(QString(), QStringLiteral("Find text:"));
        NewSearch = true;
        if (SearchEditText.trimmed().isEmpty())
            return;
    }
    FindNext(NewSearch);
    NewSearch = false;
}

void TvqHtmlEditor::RemoveEditorFormAccess()
{
    // Hiding the menu item is not enough, since a double click opens the window too; the flag
    // stops both ways.
    FEditorFormAccess = false;
    miOpenEditorWindow->setVisible(false);
}

void TvqHtmlEditor::SaveToPDFFile(const QString &aFileName)
{
    if (aFileName.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No \"filename\" supplied to save file"));
        return;
    }
    SaveHTMLToPDFFile(HTML(), aFileName);
}

void TvqHtmlEditor::SaveHTMLToPDFFile(const QString &aHtml, const QString &aFileName)
{
    if (aHtml.trimmed().isEmpty())
        return;
    // The renderer resolves "ID=" pictures; its document is then printed with the paper style.
    TvqHtmlPDFRenderer renderer;
    // The paper sheet must be in place before SetHTML, because a sheet given later would not
    // restyle the text.
    renderer.StyleSheetStandard = HtmlPrintStyleSheet();
    renderer.SetHTML(aHtml);
    QTextDocument *doc = renderer.document();
    doc->setDefaultFont(QFont(QStringLiteral("Tahoma"), 9));
    // Pictures are embedded: each resolved image is put in the document as its resource.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (cf.isImageFormat()) {
                const QString name = cf.toImageFormat().name();
                // The resource is stored under the same name that the picture format uses, which
                // is how the document finds it while printing. The name goes through the
                // renderer's loadResource, so the rules for permitted pictures hold for paper as
                // well.
                doc->addResource(QTextDocument::ImageResource, QUrl(name),
                                 renderer.loadResource(QTextDocument::ImageResource, QUrl(name)));
            }
        }
    // The file is opened here, so a folder that cannot be written is told, never "saved as".
    QSaveFile out(aFileName);
    bool saved = out.open(QIODevice::WriteOnly);
    if (saved) {
        // QSaveFile writes beside the target and puts the result in its place on commit, so a
        // failed save leaves an existing PDF as it was. The writer lives in this inner scope and
        // is gone before the commit.
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // At 96 dots per inch, a pixel in the sheet is a 96th of an inch on paper. An A4 page of
        // 210 mm less two margins of 15 mm leaves 180 mm, or about 680 pixels, and the document is
        // laid out to that width in the next line.
        writer.setResolution(96);
        doc->setPageSize(QSizeF(writer.width(), writer.height()));
        doc->print(&writer);
    }
    saved = saved && out.commit();
    if (!saved) {
        const QString message =
            QStringLiteral("The PDF file \"%1\" could not be saved: %2").arg(aFileName, out.errorString());
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(message);
        else
            ShowTimedMessage(message);
        return;
    }
    ShowTimedMessage(QStringLiteral("Current Content saved as file: \"%1\" ").arg(aFileName));
}

void TvqHtmlEditor::SetScale(int aPercent)
{
    aPercent = std::clamp(aPercent, 25, 500);
    if (aPercent == FScale)
        return;
    QFont f = document()->defaultFont();
    // The unscaled size is worked out from the current font and the current scale, so steps do not
    // pile up: 9 points go to 13.5 at 150 percent, and a change to 50 percent first gets back to 9
    // and then gives 4.5. FScale must not change before this line.
    const qreal base = f.pointSizeF() * 100.0 / FScale;
    FScale = aPercent;
    f.setPointSizeF(std::max<qreal>(1.0, base * FScale / 100.0));
    document()->setDefaultFont(f);
}

void TvqHtmlEditor::AskScale()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    const int v = dialogs->GetIntegerFromUser(
        QStringLiteral("Pick a magnification-level for the text and images"), FScale, 500, 25);
    // An answer outside the range is dropped here, where SetScale would pull it to the nearest
    // limit.
    if (v >= 25 && v <= 500)
        SetScale(v);
}

void TvqHtmlEditor::ChangeBlockTag(const QString &aTag)
{
    QTextCursor c = textCursor();
    // A table cell keeps its blocks.
    if (c.currentTable())
        return;
    // "h2" gives level 2. A tag that is not an h with one digit leaves the level at 0, which makes
    // the block a plain paragraph.
    int level = 0;
    if (aTag.size() == 2 && aTag.at(0) == u'h')
        level = aTag.mid(1).toInt();
    c.beginEditBlock();
    QTextBlockFormat bf = c.blockFormat();
    bf.setHeadingLevel(level);
    c.setBlockFormat(bf);
    // The new tag starts without a class, so the old one's look does not stay on the block.
    SetBlockClass(c.block(), QString());
    // The heading's look, as the reader gives it to a heading.
    QTextCursor whole(c.block());
    // A format is merged into the selection, so the whole block is selected on a second cursor.
    // The user's own selection stays as it is.
    whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat cf;
    // Indexed by heading level: h1 gets 3 steps above the normal size, h2 gets 2, h3 gets 1 and h4
    // none. Levels above 4 use 0 as well.
    static const int sizes[] = {0, 3, 2, 1, 0};
    if (level > 0) {
        cf.setFontWeight(QFont::Bold);
        cf.setProperty(QTextFormat::FontSizeAdjustment, level <= 4 ? sizes[level] : 0);
    } else {
        cf.setFontWeight(QFont::Normal);
        cf.setProperty(QTextFormat::FontSizeAdjustment, 0);
    }
    // Merging changes weight and size and leaves the characters' other properties, such as italics
    // and links, in place.
    whole.mergeCharFormat(cf);
    c.endEditBlock();
    document()->setModified(true);
}

void TvqHtmlEditor::SwitchStyle()
{
    // The document is restyled in any case, but the choice is remembered for later editors just
    // when a settings store can be reached.
    SetShowDarkStyle(!FShowDarkStyle);
    if (DBConnected && SysIni())
        SysIni()->WriteBool(QStringLiteral("Globals"), QStringLiteral("HTMLEditorDarkStyleSheetLoaded"),
                            FShowDarkStyle, true);
}

void TvqHtmlEditor::SaveDocumentToFile()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    auto choose = [&]() -> QString {
        const QString name =
            dialogs->GetSaveFileName(QStringLiteral("html"), QString(), QStringLiteral("HTML|*.html"));
        return name.isEmpty() ? QString() : WithHtmlExtension(name);
    };
    // A document that came from a file or was saved before goes back there after a question.
    // Answering no leads to the choice of another name, and an empty name ends the save without
    // writing.
    QString target = FFileName;
    if (target.isEmpty())
        target = choose();
    else if (!dialogs->SimpleCheck(QStringLiteral("File already exists, overwrite?")))
        target = choose();
    if (target.isEmpty())
        return;
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dialogs->ShowMessage(QStringLiteral("Unable to write file: \"%1\"").arg(target));
        return;
    }
    f.write(HTML().toUtf8());
    // The name is kept so that the next save offers the same file. The modified flag is left
    // alone, so the text still counts as changed for the database.
    FFileName = target;
}

void TvqHtmlEditor::AddImageFromDisk()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    const QString name = dialogs ? dialogs->GetPictureFileName() : QString();
    // Reading the picture checks that the file holds one and gives its size. What goes into the
    // document below are the file's own bytes, so the picture is not compressed a second time.
    QImageReader reader(name);
    const QImage image = name.isEmpty() ? QImage() : reader.read();
    if (image.isNull()) {
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
        return;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
        return;
    }
    const QByteArray bytes = f.readAll();
    const QString mime =
        QStringLiteral("image/") + QString::fromLatin1(reader.format().isEmpty() ? "jpeg" : reader.format());
    const QString src =
        QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
    // The decoded picture is registered under its data URL, so the document has it at hand and
    // need not decode the URL for the first drawing.
    document()->addResource(QTextDocument::ImageResource, QUrl(src), image);
    QTextImageFormat fmt;
    fmt.setName(src);
    fmt.setWidth(image.width());
    fmt.setHeight(image.height());
    // A picture 800 wide and 600 high gets "height:600; width:800". WriteBlockContent writes this
    // style in place of the width and height attributes.
    fmt.setProperty(ImageStyleProperty,
                    QStringLiteral("height:%1; width:%2").arg(image.height()).arg(image.width()));
    textCursor().insertImage(fmt);
}

void TvqHtmlEditor::AddImageFromImagesTable()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    TvqBusinessObjectList *registry = BusinessObjectList();
    TvqBusinessObject *images = registry ? registry->BusinessObjectByName(QStringLiteral("Images")) : nullptr;
    if (images && images->Visible() && images->DataPresent() &&
        dialogs->SimpleCheck(QStringLiteral("Insert link to the Currently-open Images record?"))) {
        // The text stores a reference such as "ID=12" and not the picture itself. loadResource
        // fetches the picture by that number when the document is drawn, so the record has to stay
        // for the text to keep its picture.
        const int id = images->FieldByName(QStringLiteral("ID"))->AsInteger();
        const QString name = images->FieldByName(QStringLiteral("Name"))->AsString();
        InsertAtCursor(*this,
                       QStringLiteral("<p><img src=\"ID=%1\"></p>\r<p class=\"ImgCaption\">%2 &nbsp;</p>")
                           .arg(id)
                           .arg(EscapeText(name)));
        return;
    }
    TvqWebLinkForm form(this);
    // The address entered may be an ID as well as a URL. It is escaped as an attribute value and
    // the caption as text, because both are typed by the user.
    form.setWindowTitle(QStringLiteral("Enter an ID for the Image, and an optional caption"));
    if (form.ShowModal() != QDialog::Accepted || form.URL().trimmed().isEmpty())
        return;
    QString html = QStringLiteral("<p><img src=\"%1\"></p>").arg(EscapeAttribute(form.URL().trimmed()));
    if (!form.URLLinkDescription().isEmpty())
        html += QStringLiteral(" <p class=\"ImgCaption\">%1</p>").arg(EscapeText(form.URLLinkDescription()));
    else
        html += QStringLiteral("\r<p>&nbsp;</p>");
    InsertAtCursor(*this, html);
}

void TvqHtmlEditor::AddLinkAtCursor()
{
    TvqWebLinkForm form(this);
    if (form.ShowModal() != QDialog::Accepted)
        return;
    const QString url = form.URL().trimmed();
    const QString text = form.URLLinkDescription();
    // A link needs both its address and its text; with either missing nothing is inserted.
    if (url.isEmpty() || text.isEmpty())
        return;
    InsertAtCursor(
        *this,
        QStringLiteral("<a href=\"%1\">%2</a><p>&nbsp;</p>").arg(EscapeAttribute(url), EscapeText(text)));
}

void TvqHtmlEditor::ImportDocument()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs ||
        !dialogs->SimpleCheck(QStringLiteral("Import new content into this editor, from a file on-disk?\n"
                                             "Take care, existing content will be over-written!")))
        return;
    const QString name = dialogs->GetFileName(QStringLiteral("HTML|*.html"));
    if (name.isEmpty())
        return;
    SetFileName(name);
    // SetFileName goes through SetHTML, which leaves the document unmodified. The imported text
    // differs from the stored record, so the flag is set again to let closing and posting see the
    // change.
    document()->setModified(true);
}

void TvqHtmlEditor::ShowMarkupWindow(bool aStyleSheet)
{
    QDialog window(this);
    window.setWindowTitle(aStyleSheet ? QStringLiteral("Style-Sheet") : QStringLiteral("Document Markup"));
    window.resize(900, 650);
    auto *layout = new QVBoxLayout(&window);
    auto *memo = new TvqSyntaxEdit(&window, aStyleSheet ? stXML : stHTML);
    memo->setObjectName(QStringLiteral("SyntaxMemo"));
    // The text shown is kept for comparison when the window closes. Without a difference nothing
    // is reloaded, and a data editor does not post.
    const QString before = aStyleSheet ? CurrentStyleSheet() : HTML();
    memo->setText(before);
    memo->setReadOnly(FReadOnly);
    layout->addWidget(memo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs until the window is closed, so the lines after it see the final text. There is no
    // cancel: closing takes over what was changed.
    window.exec();
    if (!FReadOnly && memo->text() != before)
        MarkupFormCloseQuery(memo->text(), aStyleSheet);
}

void TvqHtmlEditor::ViewEditMarkup()
{
    ShowMarkupWindow(false);
}

void TvqHtmlEditor::ViewEditStyleSheet()
{
    ShowMarkupWindow(true);
}

void TvqHtmlEditor::MarkupFormCloseQuery(const QString &aText, bool aStyleSheet)
{
    if (FReadOnly)
        return;
    if (aStyleSheet) {
        StyleSheetEdited = true;
        (FShowDarkStyle ? StyleSheetDark : StyleSheetStandard) = aText;
        // The sheet is stored for the style in use, light or dark, and the other one is left
        // alone. It goes to the system settings, so it is not part of this document.
        if (TvqSystemSettings *settings = SystemSettings())
            settings->SetHTMLStyleSheet(aText, FShowDarkStyle);
        // The new sheet acts only on text that is read again, so the document is reloaded with its
        // own content. Its modified flag is carried over, because the content has not changed.
        const QString html = HTML();
        const bool modified = document()->isModified();
        Reload(html);
        document()->setModified(modified);
        return;
    }
    // TvqDataHtmlEditor looks at this flag after calling this method, to decide whether to post
    // the text.
    MarkupEdited = true;
    Reload(aText);
    document()->setModified(true);
}

void TvqHtmlEditor::InsertTable()
{
    TvqHTMLTableDialog dialog(this);
    if (dialog.ShowModal() != QDialog::Accepted || dialog.UserCancelled)
        return;
    // The dialog's boxes are read crosswise, as it has always been read.
    const int rows = std::max(1, dialog.TableColCount());
    // A count below 1 is raised to 1, so the table has at least one cell to stand in.
    const int cols = std::max(1, dialog.TableRowCount());
    const int headers = dialog.TableHeaderCount();
    QString html = QStringLiteral("<table class=\"TwoColTable\">");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        // Each cell holds a non-breaking space to give it a line of height. Rows before the header
        // count are made of th cells: with 3 rows and 1 header, the first row is th and the other
        // two are td.
        for (int c = 0; c < cols; ++c)
            html += r < headers ? QStringLiteral("<th>&nbsp;</th>") : QStringLiteral("<td>&nbsp;</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p>&nbsp;</p>");
    InsertAtCursor(*this, html);
    if (QTextTable *t = textCursor().currentTable(); t && headers > 0) {
        QTextTableFormat f = t->format();
        f.setHeaderRowCount(headers);
        t->setFormat(f);
    }
}

// Changes the table around the caret: 0 inserts a row below, 1 removes the row, 2 inserts a column
// to the right and 3 removes the column. The numbers are the ones SetReadOnly passes to
// AddTableAction. Outside a table nothing happens, and the document is not marked as changed.
void TvqHtmlEditor::TableAction(int aKind)
{
    QTextCursor c = textCursor();
    QTextTable *t = c.currentTable();
    if (!t)
        return;
    const QTextTableCell cell = t->cellAt(c);
    switch (aKind) {
    case 0:
        t->insertRows(cell.row() + 1, 1);
        break;
    case 1:
        t->removeRows(cell.row(), 1);
        break;
    case 2:
        t->insertColumns(cell.column() + 1, 1);
        break;
    case 3:
        t->removeColumns(cell.column(), 1);
        break;
    default:
        break;
    }
    document()->setModified(true);
}

void TvqHtmlEditor::AddSpaceAtBottom()
{
    QString html = HTML();
    // The end tags are taken out and put back behind the added paragraphs, so the new space lies
    // inside the body. Removing a tag that is not there does no harm.
    html.remove(QStringLiteral("</body>"), Qt::CaseInsensitive);
    html.remove(QStringLiteral("</html>"), Qt::CaseInsensitive);
    html += QStringLiteral("<p>&nbsp;</p>\r<p>&nbsp;</p>\r</body></html>");
    Reload(html);
    document()->setModified(true);
}

bool TvqHtmlEditor::ImageAt(const QPoint &aPos, int &aPosition) const
{
    // The position under the mouse is a place between characters, and with a click on the right
    // half of a picture it lies behind it. So the character after the position is tried first and
    // then the one before.
    const QTextCursor c = cursorForPosition(aPos);
    for (int p : {c.position(), c.position() - 1}) {
        if (p < 0)
            continue;
        QTextCursor probe(document());
        probe.setPosition(p);
        probe.setPosition(p + 1, QTextCursor::KeepAnchor);
        // Both tests are made, the format and the placeholder character, so that ordinary text
        // next to a picture is not taken for one.
        if (probe.charFormat().isImageFormat() &&
            probe.selectedText() == QString(QChar::ObjectReplacementCharacter)) {
            aPosition = p;
            return true;
        }
    }
    return false;
}

namespace {

QTextCursor ImageCursor(QTextDocument *aDocument, int aPosition)
{
    QTextCursor c(aDocument);
    // Selects the single character at the position, which is the picture. The position must come
    // from ImageAt with no edit in between.
    c.setPosition(aPosition);
    c.setPosition(aPosition + 1, QTextCursor::KeepAnchor);
    return c;
}

} // namespace

void TvqHtmlEditor::ImageAlign(const QString &aFloat)
{
    // ImageElement is the position that contextMenuEvent noted before it opened the picture menu;
    // a negative value means that no picture was chosen.
    if (ImageElement < 0)
        return;
    QTextCursor c = ImageCursor(document(), ImageElement);
    QTextImageFormat f = c.charFormat().toImageFormat();
    QString style = f.property(ImageStyleProperty).toString();
    style += QStringLiteral("float: %1;").arg(aFloat);
    f.setProperty(ImageStyleProperty, style);
    c.setCharFormat(f);
    document()->setModified(true);
}

void TvqHtmlEditor::ImageResize()
{
    if (ImageElement < 0)
        return;
    QTextCursor c = ImageCursor(document(), ImageElement);
    QTextImageFormat f = c.charFormat().toImageFormat();
    TvqHeightWidthForm form(this);
    form.SetSelectedHeight(int(f.height()));
    form.SetSelectedWidth(int(f.width()));
    if (form.exec() != QDialog::Accepted)
        return;
    // The size goes into the format for the display and into the style for the written text, since
    // the writer prefers a style to the plain sizes.
    f.setHeight(form.SelectedHeight());
    f.setWidth(form.SelectedWidth());
    QString style = f.property(ImageStyleProperty).toString();
    style += QStringLiteral("height: %1; width: %2;").arg(form.SelectedHeight()).arg(form.SelectedWidth());
    f.setProperty(ImageStyleProperty, style);
    c.setCharFormat(f);
    document()->setModified(true);
}

void TvqHtmlEditor::DeleteImage()
{
    if (ImageElement < 0)
        return;
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || !dialogs->SimpleCheck(QStringLiteral("Delete Image, are you sure?")))
        return;
    ImageCursor(document(), ImageElement).removeSelectedText();
    // After the deletion the old position points at another character, so it is dropped before a
    // further picture command could use it.
    ImageElement = -1;
    document()->setModified(true);
}

void TvqHtmlEditor::OpenEditorWindow()
{
    if (!FEditorFormAccess)
        return;
    // The window is made at the first opening and used again later. Its text is handed over on
    // each opening, so it starts from this editor's present content.
    if (!EditorForm) {
        const TvqHtmlEditorWindowMaker &maker = HtmlEditorWindowMaker();
        EditorForm = maker ? maker(this, EditorFormProperties, QStringLiteral("HTMLEditor"))
                           : PlainEditorWindow(this, EditorFormProperties);
        if (!EditorForm)
            return;
        // The window has this editor as its owner and would otherwise be shown as a child inside
        // it. Changing the flag hides a widget, so show has to follow.
        EditorForm->setWindowFlag(Qt::Window, true);
        // The watcher belongs to the window and goes with it. When the window closes, its text
        // comes back through EditorFormCloseQuery.
        EditorForm->installEventFilter(new TCloseWatch(EditorForm, [this] {
            if (EditorForm)
                EditorFormCloseQuery(WindowEditor(EditorForm));
        }));
    }
    if (TvqHtmlEditor *e = WindowEditor(EditorForm)) {
        e->SetReadOnly(EditorFormProperties.ReadOnly);
        // HTML gives the current text with unsaved edits, while SetHTML leaves the copy
        // unmodified. A modified copy on closing therefore means an edit made in the window.
        e->SetHTML(HTML());
    }
    EditorForm->show();
    EditorForm->raise();
}

void TvqHtmlEditor::EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor)
{
    if (FReadOnly || !aWindowEditor || !aWindowEditor->document()->isModified())
        return;
    const QString html = aWindowEditor->HTML();
    Reload(html);
    // Reload clears the flag, but the text taken over differs from what is stored, so it is marked
    // as changed.
    document()->setModified(true);
}

void TvqHtmlEditor::EditorKeyUp(QKeyEvent *aEvent)
{
    const int key = aEvent->key();
    if (key == Qt::Key_F2) {
        SearchEditText.clear();
        NewSearch = true;
        return;
    }
    if (key == Qt::Key_F3) {
        FindNext(NewSearch);
        NewSearch = false;
        return;
    }
    // Keys other than F2 and F3 make the next search start at the top again, so F3 steps on from
    // hit to hit only as long as it is pressed in a row.
    NewSearch = true;
    const Qt::KeyboardModifiers mods = aEvent->modifiers();
    if (!(mods & Qt::ControlModifier) || !(mods & Qt::ShiftModifier) || FReadOnly)
        return;
    // The digit whatever the keyboard made of it with Shift held.
    static const QString shifted = QStringLiteral(")!@#$%^&*");
    // With Shift held, the 2 key can arrive as the digit or, on a US layout, as "@". The place of
    // the character in the string is the digit: "@" stands at index 2. The native key code is the
    // last resort.
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        digit = key - Qt::Key_0;
    else if (key < 0x80 && shifted.contains(QChar(key)))
        digit = int(shifted.indexOf(QChar(key)));
    else if (aEvent->nativeVirtualKey() >= '0' && aEvent->nativeVirtualKey() <= '9')
        digit = int(aEvent->nativeVirtualKey()) - '0';
    // 0 makes a paragraph and 1 to 4 a heading; 5 to 8 insert a tip, a table, a caption and a
    // script block. 9 and the -1 of an unrecognised key do nothing.
    switch (digit) {
    case 0:
        ChangeBlockTag(QStringLiteral("p"));
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        ChangeBlockTag(QStringLiteral("h%1").arg(digit));
        break;
    case 5:
        InsertAtCursor(*this, QStringLiteral("<p class=\"tip\">&nbsp;</p><p>&nbsp;</p>"));
        break;
    case 6:
        InsertTable();
        break;
    case 7: {
        QTextCursor c = textCursor();
        // The selection is lifted out of the text and becomes the caption. Without a selection the
        // caption is a non-breaking space, ready to be typed over.
        const QString text = c.selectedText();
        c.removeSelectedText();
        setTextCursor(c);
        InsertAtCursor(*this, QStringLiteral("<p class=\"ImageCaption\">%1</p>")
                                  .arg(text.isEmpty() ? QStringLiteral("&nbsp;") : EscapeText(text)));
        break;
    }
    case 8:
        InsertAtCursor(*this, QStringLiteral("<p class=\"SQLScript\">&nbsp;</p><p>&nbsp;</p>"));
        break;
    default:
        break;
    }
}

namespace {

// The picture a "data:" URL carries; none when it holds no picture.
// What stands for a picture that is not loaded: a frame with a cross. Never an empty answer, or
// the document would read the name as a file itself.
QImage MissingPicture()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0xC0, 0x40, 0x40));
    p.drawRect(0, 0, 15, 15);
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return image;
}

QVariant DataPicture(const QUrl &aName)
{
    const QString text = aName.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return QVariant();
    // The five characters skipped are "data:". For "data:image/png;base64,..." the comma is at
    // index 21, and the 16 characters between are "image/png;base64".
    const QString meta = text.mid(5, comma - 5);
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    // The URL is taken in its encoded form, so percent escapes are undone before the base64 step.
    // Data without the base64 mark is percent-encoded bytes and needs that first step alone.
    const QByteArray bytes = meta.endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    QImage image;
    if (image.loadFromData(bytes))
        return image;
    return MissingPicture();
}

} // namespace

QVariant TvqHtmlEditor::loadResource(int aType, const QUrl &aName)
{
    // Only the program's own pictures and those the text carries: a path, a file: URL or a device
    // named in a text would be read into the page (or block the program) otherwise. Every answer
    // holds a value: on an empty one the document reads the name as a file itself.
    if (aType != QTextDocument::ImageResource)
        return aType == QTextDocument::StyleSheetResource ? QVariant(QString()) : QVariant(QByteArray());
    if (aName.scheme().compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0)
        return DataPicture(aName);
    if (FUseDBImages) {
        QString ref = aName.toString();
        // Both "ID=12" and a bare "12" lead to record 12. Names that are not a positive number
        // fall through to the placeholder, and so do a missing record and bytes that hold no
        // picture.
        ref.remove(QRegularExpression(QStringLiteral("^ID="), QRegularExpression::CaseInsensitiveOption));
        bool ok = false;
        const int id = ref.trimmed().toInt(&ok);
        if (ok && id > 0 && DBConnected) {
            const QByteArray bytes =
                TvqHTMLConverter::ReturnImageData(id, QStringLiteral("Image"), QStringLiteral("Images"));
            QImage image;
            if (!bytes.isEmpty() && image.loadFromData(bytes))
                return image;
        }
    }
    return MissingPicture();
}

void TvqHtmlEditor::keyReleaseEvent(QKeyEvent *aEvent)
{
    QTextEdit::keyReleaseEvent(aEvent);
    // Runs on release, after Qt has handled the key, so the commands find the text and the caret
    // in their final state.
    EditorKeyUp(aEvent);
}

void TvqHtmlEditor::contextMenuEvent(QContextMenuEvent *aEvent)
{
    int pos = -1;
    if (!FReadOnly && ImageAt(aEvent->pos(), pos)) {
        // Noted before the menu opens, because the menu's actions have no other way to know which
        // picture was clicked.
        ImageElement = pos;
        ImageMenu->exec(aEvent->globalPos());
        return;
    }
    HTMLMenu->exec(aEvent->globalPos());
}

void TvqHtmlEditor::mouseDoubleClickEvent(QMouseEvent *aEvent)
{
    // In a read-only editor, a double click opens the window in place of selecting a word. Where
    // the window is barred, or the editor is writable, Qt's own behaviour stays.
    if (FReadOnly && FEditorFormAccess) {
        OpenEditorWindow();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(aEvent);
}

void TvqHtmlEditor::mouseReleaseEvent(QMouseEvent *aEvent)
{
    QTextEdit::mouseReleaseEvent(aEvent);
    if (!FUseHelpItemsLinks)
        return;
    // Help pages link to each other with the bare number of the target page as the address. Text
    // that is not a positive number is no such link and is left alone.
    const QString href = anchorAt(aEvent->pos());
    bool ok = false;
    const int id = href.trimmed().toInt(&ok);
    if (!ok || id <= 0 || !DBConnected)
        return;
    // On the converter's query, so help pages follow their links in the database they came from.
    TvqSensitiveQuery &q = TvqHTMLConverter::Query();
    QString content, title;
    try {
        // The query is shared with the converter, so what it last ran is closed before the new
        // statement is set, and it is closed again at the end even when reading failed.
        q.CloseUnprepare();
        // The title gets its order number with two digits in front, so that order 7 gives "07. "
        // and order 12 gives "12. " before the title. The page number itself is bound as a
        // parameter.
        q.SetSQL(QStringLiteral(
            "SELECT \"Content\", CONCAT(IF(\"Order\" > 9, CAST(\"Order\" AS CHAR(2)), CONCAT('0', "
            "CAST(\"Order\" AS CHAR(2)))), '. ', \"Title\") FROM \"HelpItems\" WHERE \"ID\" = :ID"));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        q.Open();
        if (!q.IsEmpty()) {
            content = q.Fields()[0]->AsString();
            title = q.Fields()[1]->AsString();
        }
    } catch (const std::exception &e) {
        // A failed read is logged and leaves the content empty, so the present page stays on the
        // screen.
        DebugLog(QStringLiteral("Help page %1 not read: %2").arg(id).arg(ExceptionMessage(e)));
    }
    q.CloseUnprepare();
    if (content.isEmpty())
        return;
    SetHTML(content);
    if (RecentList)
        RecentList->Add(title, id, false);
}

// ---------------------------------------------------------------------------------------------
// TvqDataHtmlEditor

TvqDataHtmlEditor::TvqDataHtmlEditor(QWidget *aOwner, const QString &aTableName, const QString &aDataField)
    : TvqHtmlEditor(aOwner), TableName(aTableName), Datafield(aDataField)
{
    LocalQ = std::make_unique<TvqSensitiveQuery>();
    // Table and field names cannot be parameters, so they are quoted as identifiers; the ID is
    // bound when a record is loaded. COALESCE turns a null field into an empty page.
    LocalQ->SetSQL(QStringLiteral(" SELECT COALESCE(%1, '<html></html>') FROM %2 WHERE ID = :ID ")
                       .arg(TEngineConnection::QuoteIdentifier(aDataField),
                            TEngineConnection::QuoteIdentifier(aTableName)));
    SetShowDarkStyle(false);
    // The names are copied into the function, so the window's editor gets a query of its own for
    // the same table and field.
    EditorFormProperties.EditorClass = [aTableName, aDataField](QWidget *aWindow) {
        return new TvqDataHtmlEditor(aWindow, aTableName, aDataField);
    };
    EditorFormProperties.DataField = aDataField;
    EditorFormProperties.TableName = aTableName;
    EditorFormProperties.PostDirectToDatabase = true;
    EditorFormProperties.ReadOnly = false;
}

TvqDataHtmlEditor::~TvqDataHtmlEditor() = default;

void TvqDataHtmlEditor::SetID(int aID)
{
    // This comes before the new ID is set: closing the window brings its edits back and may post
    // them, and they belong to the record that FID still names.
    if (EditorForm)
        EditorForm->close();
    FID = aID;
    if (aID > 0 && DBConnected) {
        LocalQ->Close();
        LocalQ->ParamByName(QStringLiteral("ID"))->SetValue(aID);
        LocalQ->Open();
        // A record that does not exist shows as an empty page, just as a null field does.
        SetHTML(LocalQ->IsEmpty() ? QStringLiteral("<html></html>") : LocalQ->Fields()[0]->AsString());
        LocalQ->Close();
        if (FPostDirectToDatabase)
            SetReadOnly(false);
    } else {
        // Without a record or a connection there is nowhere to post to, so an editor that posts
        // directly becomes read-only until a record is chosen.
        SetHTML(QStringLiteral("<html></html>"));
        if (FPostDirectToDatabase)
            SetReadOnly(true);
    }
    DataModified = false;
}

void TvqDataHtmlEditor::SetPostDirectToDatabase(bool aOn)
{
    FPostDirectToDatabase = aOn;
    // The read-only state follows the posting mode, so a caller that wants another combination has
    // to call SetReadOnly afterwards.
    SetReadOnly(!aOn);
    ShowPostItem(aOn, [this] { PostToDatabase(); });
    if (aOn)
        setToolTip(HintReadOnly);
    else
        setToolTip(QString());
}

bool TvqDataHtmlEditor::PostToDatabase()
{
    const QString html = HTML();
    // Posting needs a table, a field and a positive ID. The check is made before the statement, so
    // an incomplete setting gives a message and false, not a database error.
    if (TableName.isEmpty() || Datafield.isEmpty() || FID <= 0) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(
                QStringLiteral("Table-name, Data-field or \"ID\" to post data has not been set, exiting"));
        return false;
    }
    const bool ok = ExecQStatement(QStringLiteral(" UPDATE %1 SET %2 = :Content WHERE ID = :ID ")
                                       .arg(TEngineConnection::QuoteIdentifier(TableName),
                                            TEngineConnection::QuoteIdentifier(Datafield)),
                                   {{QStringLiteral("Content"), html}, {QStringLiteral("ID"), FID}});
    if (ok) {
        // The same text that was sent is noted as the stored one. After a failure neither this nor
        // DataModified changes, so the edit still counts as unposted.
        MarkStored(html);
        DataModified = false;
    }
    return ok;
}

void TvqDataHtmlEditor::OpenEditorWindow()
{
    TvqHtmlEditor::OpenEditorWindow();
    if (auto *e = qobject_cast<TvqDataHtmlEditor *>(WindowEditor(EditorForm))) {
        // The ID is set directly and not through SetID, which would load the stored text and
        // overwrite the unsaved edits that the base method has just handed over.
        e->FID = FID;
        e->SetReadOnly(false);
    }
}

void TvqDataHtmlEditor::EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor)
{
    TvqHtmlEditor::EditorFormCloseQuery(aWindowEditor);
    // The window's own flag is asked, as it tells whether something was edited there. The base
    // method has by then taken the text into this editor, and that is the text PostToDatabase
    // reads.
    if (aWindowEditor && aWindowEditor->document()->isModified()) {
        DataModified = true;
        if (FPostDirectToDatabase)
            PostToDatabase();
    }
}

void TvqDataHtmlEditor::MarkupFormCloseQuery(const QString &aText, bool aStyleSheet)
{
    TvqHtmlEditor::MarkupFormCloseQuery(aText, aStyleSheet);
    // A changed style sheet belongs to the settings and is not posted with the record.
    if (!aStyleSheet && MarkupEdited && FPostDirectToDatabase)
        PostToDatabase();
}

void TvqDataHtmlEditor::EditorKeyUp(QKeyEvent *aEvent)
{
    TvqHtmlEditor::EditorKeyUp(aEvent);
    if (document()->isModified())
        DataModified = true;
}

// ---------------------------------------------------------------------------------------------
// TvqDBHtmlEditor

TvqDBHtmlEditor::TvqDBHtmlEditor(QWidget *aOwner, bool aReadOnly) : TvqHtmlEditor(aOwner)
{
    SetShowDarkStyle(false);
    EditorFormProperties.EditorClass = [](QWidget *aWindow) { return new TvqHtmlEditor(aWindow); };
    EditorFormProperties.PostDirectToDatabase = !aReadOnly;
    EditorFormProperties.ReadOnly = aReadOnly;
    SetReadOnly(aReadOnly);
    FPostDirectToDatabase = !aReadOnly;
    setToolTip(aReadOnly ? QString() : QStringLiteral("Double-click to open dedicated editor window"));
    // These functions tie the editor to its field: Show puts a field's content on the screen,
    // Write puts the editor's text into the field, and OnWritable follows whether the field may be
    // changed.
    FLink.Show = [this](TField *f) { ShowField(f); };
    FLink.Write = [this](TField &f) { f.SetAsString(HTML()); };
    // Qt's setReadOnly is used here and not SetReadOnly, so the editor's own setting is kept and
    // can be combined anew with the state of the data.
    FLink.OnWritable = [this](bool w) { setReadOnly(ReadOnly() || !w); };
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // Loading a field or taking over a window's text changes the document too. The two flags
        // keep such changes from being reported as typing, which would put the data set into
        // editing without the user.
        if (!FLoading && !FInternalSet && document()->isModified())
            FLink.UserChanged();
    });
}

TvqDBHtmlEditor::~TvqDBHtmlEditor()
{
    // The functions hold a pointer to this editor, so they are removed before its parts are taken
    // down and the link can no longer call into it.
    FLink.Show = nullptr;
    FLink.OnWritable = nullptr;
    FLink.Write = nullptr;
}

void TvqDBHtmlEditor::ShowField(TField *aField)
{
    // Set around the whole method, since SetHTML changes the document and the change must not come
    // back as an edit of the field.
    FLoading = true;
    if (!aField) {
        SetHTML(QString());
        FMemoLoaded = false;
    } else if (FAutoDisplay || (aField->DataType() != ftBlob && aField->DataType() != ftMemo)) {
        const QString t = aField->AsString();
        SetHTML(t.isEmpty() ? NewDocumentTemplate : t);
        FMemoLoaded = true;
    } else {
        // With automatic display off, a memo or blob field shows its label in brackets, such as
        // "(Notes)", instead of its content. FMemoLoaded stays false, which makes keyPressEvent
        // refuse typing, so the label cannot be written over the real text.
        SetHTML(QStringLiteral("(%1)").arg(EscapeText(aField->DisplayLabel())));
        FMemoLoaded = false;
    }
    FLoading = false;
}

void TvqDBHtmlEditor::SetAutoDisplay(bool aOn)
{
    FAutoDisplay = aOn;
    if (aOn)
        LoadMemo();
}

void TvqDBHtmlEditor::LoadMemo()
{
    // A text that is already loaded is left alone, as reading it again would throw away what the
    // user has typed since.
    if (FMemoLoaded)
        return;
    TField *f = FLink.Field();
    if (!f)
        return;
    FLoading = true;
    const QString t = f->AsString();
    SetHTML(t.isEmpty() ? NewDocumentTemplate : t);
    FMemoLoaded = true;
    FLoading = false;
}

void TvqDBHtmlEditor::SetPostDirectToDatabase(bool aOn)
{
    FPostDirectToDatabase = aOn;
    SetReadOnly(!aOn);
    ShowPostItem(aOn, [this] { PostToDatabase(); });
}

void TvqDBHtmlEditor::PostToDatabase()
{
    TField *f = FLink.Field();
    TDataSet *ds = f ? f->DataSet() : nullptr;
    if (!f || !ds)
        return;
    // A field can be set only while its data set is editing or inserting. A record being inserted
    // stays in that state, so it is posted as a new one.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    f->SetAsString(HTML());
    ds->Post();
}

void TvqDBHtmlEditor::EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor)
{
    if (ReadOnly() || !aWindowEditor || !aWindowEditor->document()->isModified())
        return;
    TField *f = FLink.Field();
    TDataSet *ds = f ? f->DataSet() : nullptr;
    // The record is put into editing before its text arrives. The new text is set in the field at
    // the end but not posted here; that is left to whoever posts the record.
    if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    const QString html = aWindowEditor->HTML();
    // The base method replaces the document and marks it as modified. The flag keeps this from
    // being reported as typing, since the field is set directly below.
    FInternalSet = true;
    TvqHtmlEditor::EditorFormCloseQuery(aWindowEditor);
    FInternalSet = false;
    if (f)
        f->SetAsString(html);
}

void TvqDBHtmlEditor::EditorKeyUp(QKeyEvent *aEvent)
{
    if (aEvent->key() == Qt::Key_Escape) {
        // Escape gives up the edit through the link, and the base method is not called, so the key
        // does not touch the search.
        FLink.Reset();
        return;
    }
    TvqHtmlEditor::EditorKeyUp(aEvent);
}

void TvqDBHtmlEditor::keyPressEvent(QKeyEvent *aEvent)
{
    if (!FMemoLoaded && (aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter)) {
        // Enter on an unloaded memo loads it and is used up by that; it does not add a line.
        LoadMemo();
        return;
    }
    // Typing edits the field only when it may change.
    if (!aEvent->text().isEmpty() && !(aEvent->modifiers() & Qt::ControlModifier) &&
        (ReadOnly() || !FMemoLoaded || !FLink.CanModify())) {
        // The beep tells that the field refuses the change. A read-only editor and an unloaded
        // memo swallow the key without a sound.
        if (!ReadOnly() && FMemoLoaded)
            QApplication::beep();
        return;
    }
    TvqHtmlEditor::keyPressEvent(aEvent);
}

void TvqDBHtmlEditor::focusOutEvent(QFocusEvent *aEvent)
{
    TvqHtmlEditor::focusOutEvent(aEvent);
    // The text goes to the field when the editor loses the focus, so an edit does not depend on a
    // separate save key.
    FLink.Commit();
}

// ---------------------------------------------------------------------------------------------
// TvqHtmlEdToolbar

TvqHtmlEdToolbar::TvqHtmlEdToolbar(QWidget *aOwner, TvqHtmlEditor *aEditor)
    : QWidget(aOwner), HtmlEditor(aEditor)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    // The stretch stays the last item and pushes the tools to the left. Append counts on it being
    // there.
    layout->addStretch(1);
}

namespace {

QToolButton *ToolButton(QWidget *aOwner, const QString &aName, int aImage, const QString &aHint)
{
    auto *b = new QToolButton(aOwner);
    b->setObjectName(aName);
    b->setText(aName);
    if (const TvqImageList *images = ImageResources() ? ImageResources()->ToolbarImages : nullptr)
        b->setIcon(images->Icon(aImage));
    b->setToolTip(aHint);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

void Append(QWidget *aBar, QWidget *aChild)
{
    auto *layout = static_cast<QHBoxLayout *>(aBar->layout());
    // The index count minus one is the place of the stretch, so a new tool lands after the earlier
    // ones and before the stretch.
    layout->insertWidget(layout->count() - 1, aChild);
}

} // namespace

void TvqHtmlEdToolbar::CreateReadOnlyUI()
{
    // May be called more than once, also by way of CreateReadWriteUI, without doubling the tools.
    if (FReadOnlyUI)
        return;
    FReadOnlyUI = true;
    TOCBox = new QComboBox(this);
    TOCBox->setObjectName(QStringLiteral("TOC"));
    TOCBox->setFixedWidth(50);
    TOCBox->setStyleSheet(QStringLiteral("QComboBox { background: white; }"));
    TOCBox->setToolTip(
        QStringLiteral("Table Of Contents Jump Box\nClick on arrow to open list, then click on an "
                       "item to jump to it"));
    TOCBox->view()->setMinimumWidth(400);
    connect(TOCBox, QOverload<int>::of(&QComboBox::activated), this, &TvqHtmlEdToolbar::JumpTo);
    TOCBox->installEventFilter(this);
    // The list is the document's headings at the moment it opens.
    connect(TOCBox, &QComboBox::highlighted, this, [] {});
    Append(this, TOCBox);
    auto *tocFill = ToolButton(this, QStringLiteral("TOCRefresh"), 48, QString());
    tocFill->hide();
    SearchBox = new QLineEdit(this);
    SearchBox->setObjectName(QStringLiteral("Search"));
    SearchBox->setFixedWidth(120);
    SearchBox->setToolTip(
        QStringLiteral("Type text to highlight in document. Click \"Find\" button to find / find next"));
    connect(SearchBox, &QLineEdit::textChanged, this, [this](const QString &aText) {
        if (!HtmlEditor)
            return;
        HtmlEditor->SearchEditText = aText.toLower();
        HtmlEditor->NewSearch = true;
        QList<QTextEdit::ExtraSelection> marks;
        if (!aText.isEmpty()) {
            QTextCursor c(HtmlEditor->document());
            // Each hit is the starting point of the next search, and a null cursor ends the loop.
            // The empty text is kept out above, as there is nothing to step over. The marks are
            // extra selections, drawn over the text without being part of it, so they do not make
            // the document modified.
            while (!(c = HtmlEditor->document()->find(aText, c)).isNull()) {
                QTextEdit::ExtraSelection s;
                s.cursor = c;
                s.format.setBackground(QColor(255, 255, 0));
                marks.append(s);
            }
        }
        HtmlEditor->setExtraSelections(marks);
    });
    SearchBox->installEventFilter(this);
    Append(this, SearchBox);
    auto *find = ToolButton(this, QStringLiteral("Find"), 64, SearchBox->toolTip());
    connect(find, &QToolButton::clicked, this, [this] {
        if (HtmlEditor)
            HtmlEditor->FindClick();
    });
    Append(this, find);
    ZoomBar = new QSlider(Qt::Horizontal, this);
    ZoomBar->setObjectName(QStringLiteral("Zoom"));
    ZoomBar->setRange(25, 400);
    // Set before the signal is connected, so making the toolbar does not change the editor's
    // scale. The slider's range lies within the 25 to 500 that SetScale accepts.
    ZoomBar->setValue(100);
    ZoomBar->setTickInterval(20);
    ZoomBar->setTickPosition(QSlider::TicksBelow);
    ZoomBar->setFixedWidth(150);
    ZoomBar->setToolTip(
        QStringLiteral("Track bar for viewer\nmove position of cursor to shrink / expand font sizes"));
    connect(ZoomBar, &QSlider::valueChanged, this, [this](int v) {
        if (HtmlEditor)
            HtmlEditor->SetScale(v);
    });
    Append(this, ZoomBar);
    auto *pdf = ToolButton(this, QStringLiteral("Save as PDF"), 271,
                           QStringLiteral("Save current content as a PDF File on disk"));
    connect(pdf, &QToolButton::clicked, this, &TvqHtmlEdToolbar::SaveAsPDFClick);
    Append(this, pdf);
    connect(TOCBox, &QComboBox::textActivated, this, [] {});
    // Filled at once for a document that is already loaded, and again when SetHTML announces a new
    // one.
    FillTOC();
    if (HtmlEditor)
        connect(HtmlEditor, &TvqHtmlEditor::DocumentReplaced, this, &TvqHtmlEdToolbar::FillTOC);
}

void TvqHtmlEdToolbar::CreateReadWriteUI()
{
    // The writing tools come after the reading ones, which have to exist first.
    CreateReadOnlyUI();
    if (FReadWriteUI)
        return;
    FReadWriteUI = true;
    auto *actions = ToolButton(this, QStringLiteral("Actions"), 30, QString());
    actions->setPopupMode(QToolButton::InstantPopup);
    if (HtmlEditor)
        actions->setMenu(HtmlEditor->HTMLMenu);
    Append(this, actions);
    auto *numbered = ToolButton(this, QStringLiteral("NumberedList"), 273,
                                QStringLiteral("Add a numbered list in the document"));
    numbered->setFixedWidth(32);
    // The read-only state is asked at the click and not when the button is made, because it can
    // change while the toolbar exists.
    connect(numbered, &QToolButton::clicked, this, [this] {
        if (HtmlEditor && !HtmlEditor->ReadOnly())
            HtmlEditor->textCursor().createList(QTextListFormat::ListDecimal);
    });
    Append(this, numbered);
    auto *bullets = ToolButton(this, QStringLiteral("BulletList"), 274,
                               QStringLiteral("Add a bulleted / un-ordered list"));
    bullets->setFixedWidth(32);
    connect(bullets, &QToolButton::clicked, this, [this] {
        if (HtmlEditor && !HtmlEditor->ReadOnly())
            HtmlEditor->textCursor().createList(QTextListFormat::ListDisc);
    });
    Append(this, bullets);
    auto *url = ToolButton(this, QStringLiteral("URL"), 275,
                           QStringLiteral("Add a \"URL\" external web-address link"));
    connect(url, &QToolButton::clicked, this, [this] {
        if (HtmlEditor && !HtmlEditor->ReadOnly())
            HtmlEditor->AddLinkAtCursor();
    });
    Append(this, url);
    StylesBox = new QComboBox(this);
    StylesBox->setObjectName(QStringLiteral("Styles"));
    StylesBox->setFixedWidth(80);
    StylesBox->addItems(
        {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")});
    StylesBox->view()->setMinimumWidth(400);
    Append(this, StylesBox);
}

void TvqHtmlEdToolbar::FillTOC()
{
    if (!TOCBox || !HtmlEditor)
        return;
    // FTOC and the box are filled in step, so the index chosen in the box is also the index in
    // FTOC, on which JumpTo relies. Headings without text are left out of both.
    FTOC.clear();
    TOCBox->clear();
    for (QTextBlock b = HtmlEditor->document()->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level > 0 && !b.text().trimmed().isEmpty()) {
            FTOC.append({b.position(), b.text().trimmed()});
            // Two spaces per level below the first show the structure: an h1 stands at the margin
            // and an h3 is indented by four.
            TOCBox->addItem(QString(2 * (level - 1), u' ') + b.text().trimmed());
        }
    }
}

void TvqHtmlEdToolbar::JumpTo(int aIndex)
{
    if (!HtmlEditor || aIndex < 0 || aIndex >= FTOC.size())
        return;
    QTextCursor c(HtmlEditor->document());
    c.setPosition(FTOC.at(aIndex).first);
    HtmlEditor->setTextCursor(c);
    // The heading stands at the top.
    const QRect r = HtmlEditor->cursorRect(c);
    QScrollBar *bar = HtmlEditor->verticalScrollBar();
    // The rectangle is measured from the top of the visible part, so its top is the distance still
    // to scroll: with the bar at 200 and the heading 350 below the top, the bar goes to 550. Near
    // the end of the document the bar's range limits this.
    bar->setValue(bar->value() + r.top());
    TOCBox->setEditText(FTOC.at(aIndex).second);
}

void TvqHtmlEdToolbar::SaveAsPDFClick()
{
    if (!HtmlEditor)
        return;
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    QString name =
        dialogs ? dialogs->GetSaveFileName(QStringLiteral("pdf"), QString(), QStringLiteral("PDF|*.pdf"))
                : QString();
    if (name.isEmpty()) {
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
        return;
    }
    // "report" becomes "report.pdf", while "report.PDF" stays, as the ending is compared without
    // regard to case.
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    HtmlEditor->SaveToPDFFile(name);
}

// ---------------------------------------------------------------------------------------------

TvqHtmlPDFRenderer::TvqHtmlPDFRenderer(QWidget *aOwner) : TvqHtmlEditor(aOwner)
{
    // Spelling marks are for the screen, never the page.
    SetSpelling(false);
    resize(10, 10);
    hide();
    // Needed for pictures referred to as "ID=" and a number; without it loadResource would answer
    // them with the placeholder.
    SetUseDBImages(true);
}

QString HtmlPrintStyleSheet()
{
    // Bare rules without a style tag, which StyleSheetCss takes as they are, apart from turning
    // the bold of h4 into 600. Class names match by case, so the spellings are listed side by
    // side; ImgCaption, ImageCaption, TwoColTable, tip and SQLScript are the ones the editor's own
    // commands insert.
    return QStringLiteral(
        "body { font-family: Tahoma; font-size: 12px; max-width: 800px; }\n"
        "p { margin-top: 2px; margin-bottom: 4px; }\n"
        "h1 { font-size: 20px; color: #1f3a5f; }\n"
        "h2 { font-size: 17px; color: #1f3a5f; }\n"
        "h3 { font-size: 14px; color: #1f3a5f; }\n"
        "h4 { font-size: 12px; font-weight: bold; }\n"
        ".imgCaption, .ImgCaption, .ImageCaption { font-size: 10px; font-style: italic; color: #444444; }\n"
        ".twoColTable, .TwoColTable { border-collapse: collapse; }\n"
        "td, th { border: 1px solid #999999; padding: 3px; }\n"
        ".tip { background-color: #eef6e0; border: 1px solid #8ab34a; padding: 4px; }\n"
        ".SQLScript { font-family: monospace; background-color: #f2f2f2; }\n");
}
