// Escaping text for HTML content and attribute values.
#pragma once

#include <QString>

// & < > " ' become &amp; &lt; &gt; &quot; &#39;
QString HtmlEscape(const QString &text);
