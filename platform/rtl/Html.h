// Escaping text for HTML content and attribute values.
#pragma once

#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <functional>

// & < > " ' become &amp; &lt; &gt; &quot; &#39;
QString HtmlEscape(const QString &text);
// Plain text as HTML: escaped, each line end (CR LF, CR or LF) a <br>.
QString HtmlEscapeLines(const QString &text);

// A document of HTML a user or a stored row wrote. Its resources come from its viewer's own loader
// (images by ID) and data: URLs; it never opens a file its text names, as a plain document does: a
// path may name a file the user must not see, or a device or pipe whose read never ends.
class TStoredHtmlDocument : public QTextDocument
{
  public:
    using TLoader = std::function<QVariant(int type, const QUrl &name)>;
    explicit TStoredHtmlDocument(QObject *parent, TLoader loader = {});

  protected:
    QVariant loadResource(int type, const QUrl &name) override;

  private:
    TLoader m_loader;
};
