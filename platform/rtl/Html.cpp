/*
 * Escapes text for HTML and supplies the resources of a stored document. loadResource() asks the
 * given loader first, then decodes a data: URL itself, and for an image that neither provides it
 * returns a blank picture instead of an invalid result.
 */
#include "platform/rtl/Html.h"

#include <QImage>

QString HtmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HtmlEscapeLines(const QString &text)
{
    // Escaping comes first, or the br tags added below would be escaped too. CR LF is replaced
    // before the single characters, or it would give two breaks.
    QString html = HtmlEscape(text);
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(u'\r', QStringLiteral("<br>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

TStoredHtmlDocument::TStoredHtmlDocument(QObject *parent, TLoader loader)
    : QTextDocument(parent), m_loader(std::move(loader))
{
}

QVariant TStoredHtmlDocument::loadResource(int type, const QUrl &name)
{
    if (m_loader)
        if (QVariant r = m_loader(type, name); r.isValid())
            return r;
    QVariant r;
    // A data: URL holds its bytes ("data:image/png;base64,...").
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        // mid(5) drops "data:". What stands before the comma only decides whether the payload is
        // base64; percent codes are decoded in either case.
        const QByteArray text = name.toString(QUrl::FullyEncoded).toLatin1().mid(5);
        const qsizetype comma = text.indexOf(',');
        if (comma >= 0) {
            const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
            r = text.left(comma).endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
        }
    }
    // Other resources may come back invalid, but image bytes must decode or the blank is used.
    if (type != QTextDocument::ImageResource || (r.isValid() && !QImage::fromData(r.toByteArray()).isNull()))
        return r;
    // The layout loads a picture it was given none for from the file of its name itself: an empty
    // one of icon size stands in its place.
    QImage none(16, 16, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
}
