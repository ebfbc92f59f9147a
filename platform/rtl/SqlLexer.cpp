/*
 * Cuts SQL text into tokens that lie end to end and together cover it, then answers questions
 * about the text by walking them. SqlTokens runs a one-use TLexer: Run looks at the next few
 * characters, picks a token kind, and leaves it to Add to store the token and move the position
 * on. Tokens hold offsets instead of text, so each helper cuts its pieces from the same string it
 * passed in. SqlStringBody is the exception and works on plain characters.
 */
#include "platform/rtl/SqlLexer.h"

namespace {

// Combining marks count, so a letter written as base plus accent does not break a word in two.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.isMark();
}

class TLexer
{
  public:
    // Keeps a view, not a copy: the text must outlive the lexer.
    TLexer(QStringView text, const TSqlLexOptions &options) : m_text(text), m_options(options) {}

    // The order of the tests matters. Quotes and comments come before the separator, so a
    // separator inside them is swallowed with the rest of their token.
    QList<TSqlToken> Run()
    {
        const qsizetype n = m_text.size();
        while (m_at < n) {
            const QChar c = m_text[m_at];
            const QChar next = At(m_at + 1);
            if (c == u'\'' || (c == u'"' && !m_options.AnsiQuotes)) {
                Quoted(TSqlTokenKind::String, c, m_options.BackslashEscapes);
            } else if (c == u'"') {
                Quoted(TSqlTokenKind::QuotedName, c, false);
            } else if (c == u'`') {
                Quoted(TSqlTokenKind::BackQuotedName, c, false);
            } else if (c == u'#' || (c == u'-' && next == u'-' &&
                                     (m_at + 2 >= n || At(m_at + 2).unicode() <= 32 || AtLineStart()))) {
                // In "1--1" the third character is above 32, so both dashes become symbols unless
                // a banner may start here. The line break is left out of the comment and opens the
                // next Blank token, which SqlWithoutComments relies on.
                qsizetype end = m_at;
                while (end < n && m_text[end] != u'\n' &&
                       !(m_options.CarriageReturnEndsLine && m_text[end] == u'\r'))
                    ++end;
                Add(TSqlTokenKind::LineComment, end - m_at);
            } else if (c == u'/' && next == u'*') {
                Comment();
            } else if (c == u'*' && next == u'/' && m_executable) {
                m_executable = false;
                Add(TSqlTokenKind::ExecutableClose, 2);
            } else if (!m_options.Separator.isNull() && c == m_options.Separator &&
                       !(c == u'!' && next == u'=')) {
                Add(TSqlTokenKind::Separator, 1);
            } else if (c.isSpace()) {
                qsizetype end = m_at + 1;
                while (end < n && m_text[end].isSpace())
                    ++end;
                Add(TSqlTokenKind::Blank, end - m_at);
            } else if (IsWordChar(c)) {
                qsizetype end = m_at + 1;
                while (end < n && IsWordChar(m_text[end]))
                    ++end;
                Add(TSqlTokenKind::Word, end - m_at);
            } else {
                // A surrogate pair stays one symbol.
                Add(TSqlTokenKind::Symbol, c.isHighSurrogate() && At(m_at + 1).isLowSurrogate() ? 2 : 1);
            }
        }
        // A member is not moved on return by itself; the move saves copying the list and leaves
        // the lexer good for one run.
        return std::move(m_tokens);
    }

  private:
    // Past the end this gives a null character, which matches no quote or comment sign, so
    // lookahead needs no bounds check.
    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    bool AtLineStart() const { return m_options.BannerComments && m_lineStart; }

    // Call it while m_at is still at the token's start. A blank without a line break leaves
    // m_lineStart alone, so an indented "--BANNER" still counts as starting its line.
    void Add(TSqlTokenKind kind, qsizetype length, bool unterminated = false)
    {
        m_tokens.append(TSqlToken{kind, m_at, length, unterminated});
        if (kind != TSqlTokenKind::Blank)
            m_lineStart = false;
        else if (m_text.mid(m_at, length).contains(u'\n') || m_text.mid(m_at, length).contains(u'\r'))
            m_lineStart = true;
        m_at += length;
    }

    void Quoted(TSqlTokenKind kind, QChar quote, bool backslash)
    {
        const qsizetype n = m_text.size();
        qsizetype i = m_at + 1;
        while (i < n) {
            const QChar c = m_text[i];
            if (backslash && c == u'\\') {
                // Can step past the end when the text stops at a backslash; the unterminated token
                // is therefore measured from n, not from i.
                i += 2;
                continue;
            }
            if (c == quote) {
                // For 'it''s' the quote at offset 3 is followed by another, so the scan goes on at
                // 5 and closes at 6, one token of 7 characters.
                if (At(i + 1) == quote) {
                    i += 2; // a doubled quote stays inside
                    continue;
                }
                Add(kind, i + 1 - m_at);
                return;
            }
            ++i;
        }
        Add(kind, n - m_at, true);
    }

    void Comment()
    {
        const qsizetype n = m_text.size();
        // "/*!50100" and "/*M!100100": the server reads the inside as code.
        qsizetype i = m_at + 2;
        if (At(i) == u'M' && At(i + 1) == u'!')
            ++i;
        if (At(i) == u'!' && !m_executable) {
            ++i;
            while (i < n && m_text[i].isDigit())
                ++i;
            m_executable = true;
            Add(TSqlTokenKind::ExecutableOpen, i - m_at);
            return;
        }
        const qsizetype close = m_text.indexOf(QLatin1String("*/"), m_at + 2);
        if (close < 0)
            Add(TSqlTokenKind::BlockComment, n - m_at, true);
        else
            Add(TSqlTokenKind::BlockComment, close + 2 - m_at);
    }

    QStringView m_text;
    TSqlLexOptions m_options;
    qsizetype m_at = 0;
    bool m_executable = false;
    bool m_lineStart = true; // only blanks since the last line end
    QList<TSqlToken> m_tokens;
};

} // namespace

QList<TSqlToken> SqlTokens(QStringView text, const TSqlLexOptions &options)
{
    return TLexer(text, options).Run();
}

// Empty parts between separators are kept: with ';', "a;;b;" gives "a", "" and "b". Empty text
// gives an empty list.
QStringList SqlSplit(const QString &text, const TSqlLexOptions &options)
{
    QStringList parts;
    qsizetype start = 0;
    for (const TSqlToken &t : SqlTokens(text, options))
        if (t.Kind == TSqlTokenKind::Separator) {
            parts << text.mid(start, t.Start - start);
            start = t.End();
        }
    if (start < text.size())
        parts << text.mid(start);
    return parts;
}

bool SqlHasSeparator(const QString &text, const TSqlLexOptions &options)
{
    for (const TSqlToken &t : SqlTokens(text, options))
        if (t.Kind == TSqlTokenKind::Separator)
            return true;
    return false;
}

QString SqlWithoutComments(const QString &text, bool takeLineEnd, const TSqlLexOptions &options)
{
    QString out;
    out.reserve(text.size());
    bool dropLineFeed = false;
    for (const TSqlToken &t : SqlTokens(text, options)) {
        QStringView piece = QStringView(text).mid(t.Start, t.Length);
        // The line feed belongs to the Blank after the comment, so the wish to drop it is carried
        // over to the next token and no further.
        if (dropLineFeed && t.Kind == TSqlTokenKind::Blank && piece.startsWith(u'\n'))
            piece = piece.mid(1);
        dropLineFeed = false;
        if (t.Kind == TSqlTokenKind::LineComment) {
            dropLineFeed = takeLineEnd;
            continue;
        }
        if (t.Kind == TSqlTokenKind::BlockComment) {
            // Two words either side of a comment stay two words.
            if (!out.isEmpty() && !out.back().isSpace())
                out += u' ';
            continue;
        }
        if (t.Kind == TSqlTokenKind::ExecutableOpen || t.Kind == TSqlTokenKind::ExecutableClose) {
            out += u' ';
            continue;
        }
        out += piece;
    }
    return out;
}

QString SqlServerLineEnds(const QString &text, const TSqlLexOptions &options)
{
    if (!text.contains(u'\r') && !(options.BannerComments && text.contains(u"--")))
        return text;
    // Comments must end at a carriage return here even if the caller's options say otherwise. If
    // not, a literal on the next line would be taken as part of the comment and its own carriage
    // returns would be changed.
    TSqlLexOptions lines = options;
    lines.CarriageReturnEndsLine = true;
    QString out;
    out.reserve(text.size() + 16);
    for (const TSqlToken &t : SqlTokens(text, lines)) {
        const QStringView piece = QStringView(text).mid(t.Start, t.Length);
        if (t.IsQuoted()) {
            out += piece;
            continue;
        }
        qsizetype from = 0;
        // The lexer accepts a printable character straight after "--" just for banners, so this
        // test needs no look at the options. "--HEAD" becomes "-- HEAD".
        if (t.Kind == TSqlTokenKind::LineComment && piece.startsWith(u"--") && piece.size() > 2 &&
            piece[2].unicode() > 32) {
            out += u"-- ";
            from = 2;
        }
        for (qsizetype i = from; i < piece.size(); ++i)
            out += piece[i] == u'\r' && (i + 1 >= piece.size() || piece[i + 1] != u'\n') ? u'\n' : piece[i];
    }
    return out;
}

// Numbers count as words; literals and quoted names do not, so "select `a` from t" gives SELECT,
// FROM, T.
QStringList SqlCodeWords(const QString &text, const TSqlLexOptions &options)
{
    QStringList words;
    for (const TSqlToken &t : SqlTokens(text, options))
        if (t.Kind == TSqlTokenKind::Word)
            words << text.mid(t.Start, t.Length).toUpper();
    return words;
}

// The caller puts the outer quotes around the result. "it's" becomes "it''s".
QString SqlStringBody(const QString &text, bool backslashEscapes)
{
    QString out = text;
    if (backslashEscapes)
        out.replace(u'\\', QLatin1String("\\\\"));
    return out.replace(u'\'', QLatin1String("''"));
}
