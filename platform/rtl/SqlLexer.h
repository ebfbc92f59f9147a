// The one reader of SQL text in the program, with the server's own rules: what is a literal, a
// quoted name, a comment or code. Every routine that looks into SQL text (placeholders, format
// directives, comment removal, script splitting, first keywords) walks these tokens, so none of
// them can read a comment as code or a literal as a comment.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

enum class TSqlTokenKind {
    Word,            // a keyword, name or number: letters, digits, "_" and "$"
    Blank,           // white space
    Symbol,          // any other single character of code
    String,          // '...' (and "..." when double quotes do not quote names)
    QuotedName,      // "..." under ANSI quotes
    BackQuotedName,  // `...`
    LineComment,     // "--" before a blank or control character, or "#", up to the line feed
    BlockComment,    // /* ... */
    ExecutableOpen,  // "/*!" or "/*M!" with its version: the server runs what follows as code
    ExecutableClose, // the "*/" that ends an executable comment
    Separator,       // the script separator named in the options
};

struct TSqlToken
{
    TSqlTokenKind Kind = TSqlTokenKind::Symbol;
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool Unterminated = false; // a literal, name or comment that runs to the end of the text

    qsizetype End() const { return Start + Length; }
    bool IsComment() const
    {
        return Kind == TSqlTokenKind::LineComment || Kind == TSqlTokenKind::BlockComment;
    }
    bool IsQuoted() const
    {
        return Kind == TSqlTokenKind::String || Kind == TSqlTokenKind::QuotedName ||
               Kind == TSqlTokenKind::BackQuotedName;
    }
    // Code the server runs: words, blanks and symbols, in or out of executable comments.
    bool IsCode() const
    {
        return Kind == TSqlTokenKind::Word || Kind == TSqlTokenKind::Blank || Kind == TSqlTokenKind::Symbol;
    }
};

struct TSqlLexOptions
{
    // The session's NO_BACKSLASH_ESCAPES is off: a backslash escapes the next character in strings.
    bool BackslashEscapes = false;
    // ANSI_QUOTES: "..." is a name, not a string.
    bool AnsiQuotes = true;
    // A carriage return ends a line comment too, as stored texts with CR line ends mean it and as
    // the engine has the server read every text (SqlServerLineEnds); the server itself ends one only
    // at a line feed.
    bool CarriageReturnEndsLine = true;
    // Stored scripts head their sections with "--BANNER" lines: "--" that starts a line is a comment
    // there even without a blank after it (SqlServerLineEnds adds the blank the server needs).
    bool BannerComments = false;
    // The statement separator of a script ("!" of stored scripts, ";"), none when null. "!=" is the
    // not-equal operator, never a separator.
    QChar Separator;
};

QList<TSqlToken> SqlTokens(QStringView text, const TSqlLexOptions &options = {});

// The statements between separators, each as written; no part after a final separator.
QStringList SqlSplit(const QString &text, const TSqlLexOptions &options);
// Whether the text holds the options' separator outside literals, names and comments.
bool SqlHasSeparator(const QString &text, const TSqlLexOptions &options);
// The text without its comments (executable comments keep their code); a line comment's line feed
// stays unless takeLineEnd.
QString SqlWithoutComments(const QString &text, bool takeLineEnd = false, const TSqlLexOptions &options = {});
// The text with every carriage return outside literals and quoted names that does not start a CR LF
// made a line feed, so the server ends line comments where the lines end; with BannerComments a
// blank goes after each banner's "--".
QString SqlServerLineEnds(const QString &text, const TSqlLexOptions &options = {});
// The words of the code, upper-cased, in order (executable comments' code included).
QStringList SqlCodeWords(const QString &text, const TSqlLexOptions &options = {});

// The inside of a string literal for the text: quotes doubled, and backslashes doubled too when the
// session reads them as escapes.
QString SqlStringBody(const QString &text, bool backslashEscapes);
