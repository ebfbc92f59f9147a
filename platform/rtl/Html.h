// Escaping text for HTML content and attribute values.
#pragma once

#include <QString>

// & < > " ' become &amp; &lt; &gt; &quot; &#39;
QString HtmlEscape(const QString &text);
// Plain text as HTML: escaped, each line end (CR LF, CR or LF) a <br>.
QString HtmlEscapeLines(const QString &text);
