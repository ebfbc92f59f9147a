#include "data/uDBBackup.h"

#include "data/uDB.h"
#include "data/uFileStores.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SqlLexer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A value of an option file: quoted, with backslashes and quotes escaped.
QString OptionValue(const QString &aValue)
{
    QString v = aValue;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + v + u'"';
}

const QString WorkFolderPrefix = QStringLiteral("halden-backup-");
// How a database's comment starts while a restore into it has not finished.
const QString IncompleteMark = QStringLiteral("Incomplete:");

// The work folders of runs that were killed: a folder is named after its program's process, so one
// whose process is gone is left over.
void RemoveLeftWorkFolders()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &info :
         temp.entryInfoList({WorkFolderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = info.fileName().mid(WorkFolderPrefix.size()).section(u'-', 0, 0).toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid() || info.ownerId() != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(info.filePath()).removeRecursively();
    }
}

// The login's options reach the tool through a pipe it inherits, so the password is never in a file.
class TClientOptions
{
  public:
    explicit TClientOptions(const TvqClientLogin &aLogin)
        : FFolder(QDir::tempPath() + u'/' + WorkFolderPrefix +
                  QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"))
    {
        RemoveLeftWorkFolders();
        if (!FFolder.isValid())
            throw Exception(
                QStringLiteral("No temporary folder for the backup: %1").arg(FFolder.errorString()));
        QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString text = QStringLiteral("[client]\nuser=%1\npassword=%2\n")
                           .arg(OptionValue(aLogin.User), OptionValue(aLogin.Password));
        if (!aLogin.Socket.isEmpty())
            text += QStringLiteral("socket=%1\nprotocol=socket\n").arg(OptionValue(aLogin.Socket));
        else
            text += QStringLiteral("host=%1\nport=%2\nprotocol=tcp\n")
                        .arg(OptionValue(aLogin.Host))
                        .arg(aLogin.Port);
        text += QStringLiteral("default-character-set=utf8mb4\n");
        const QByteArray bytes = text.toUtf8();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw Exception(QStringLiteral("Cannot pass the client options: %1")
                                .arg(QString::fromLocal8Bit(strerror(errno))));
        FRead = fds[0];
        // A few hundred bytes fit the pipe's buffer: the write never waits for the reader.
        const bool written = ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fds[1]);
        if (!written)
            throw Exception(QStringLiteral("Cannot pass the client options"));
    }
    ~TClientOptions()
    {
        if (FRead >= 0)
            ::close(FRead);
    }
    TClientOptions(const TClientOptions &) = delete;
    TClientOptions &operator=(const TClientOptions &) = delete;

    // The tool's first argument; the process must be started with Inherit().
    QString OptionsArgument() const { return QStringLiteral("--defaults-file=/dev/fd/%1").arg(FRead); }
    // Lets the tool (and only the tool) inherit the pipe; the tool dies with the program, so a
    // killed program leaves no client writing into a database unwatched.
    void Inherit(QProcess &aProcess) const
    {
        const int fd = FRead;
        const pid_t parent = ::getpid();
        aProcess.setChildProcessModifier([fd, parent] {
            ::fcntl(fd, F_SETFD, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
        });
    }
    QString Path(const QString &aName) const { return FFolder.filePath(aName); }

  private:
    QTemporaryDir FFolder;
    int FRead = -1;
};

QString Tool(const QString &aName)
{
    QString path = QStandardPaths::findExecutable(aName);
    if (path.isEmpty())
        throw Exception(QStringLiteral("The MariaDB client tool \"%1\" is not installed").arg(aName));
    return path;
}

// Empty when the tool ran to its end, else what stopped it in a line a person can read.
QString RunTool(QProcess &aProcess)
{
    aProcess.start();
    if (!aProcess.waitForStarted())
        return QStringLiteral("the program did not start: ") + aProcess.errorString();
    aProcess.waitForFinished(-1);
    if (aProcess.exitStatus() == QProcess::NormalExit && aProcess.exitCode() == 0)
        return QString();
    if (aProcess.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program was ended before it finished");
    // The tool's first line says what failed; a statement it quotes after that is cut short.
    QString reason = QString::fromUtf8(aProcess.readAllStandardError()).trimmed().section(u'\n', 0, 0);
    if (reason.size() > 300)
        reason = reason.left(300) + QStringLiteral("...");
    return reason.isEmpty() ? QStringLiteral("the program stopped with code %1").arg(aProcess.exitCode())
                            : reason;
}

void Run(QProcess &aProcess, const QString &aWhat)
{
    if (const QString failed = RunTool(aProcess); !failed.isEmpty())
        throw Exception(QStringLiteral("%1 failed: %2").arg(aWhat, failed));
}

// The database a dump was made of, as its head names it; '' when it names none.
QString DumpSource(QFile &aIn)
{
    QString source;
    for (int i = 0; i < 10 && !aIn.atEnd() && source.isEmpty(); ++i) {
        const QString line = QString::fromUtf8(aIn.readLine());
        const qsizetype at = line.indexOf(QLatin1String("Database: "));
        if (line.startsWith(QLatin1String("-- Host: ")) && at > 0)
            source = line.mid(at + 10).trimmed();
    }
    aIn.seek(0);
    return source;
}

// A dump names its own database in the head of each trigger; into another database the names go.
void RenameDumpDatabase(const QString &aDumpFile, const QString &aDatabase)
{
    QFile in(aDumpFile);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the backup: %1").arg(in.errorString()));
    const QString source = DumpSource(in);
    if (source.isEmpty() || source == aDatabase)
        return;
    QSaveFile out(aDumpFile + QStringLiteral(".renamed"));
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the backup: %1").arg(out.errorString()));
    const QByteArray quoted = TEngineConnection::QuoteIdentifier(source).toUtf8() + '.';
    const QByteArray ticked = '`' + QByteArray(source.toUtf8()).replace("`", "``") + "`.";
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.startsWith("/*!50003 CREATE*/"))
            line.replace(quoted, QByteArray()).replace(ticked, QByteArray());
        out.write(line);
    }
    if (!out.commit())
        throw Exception(QStringLiteral("Cannot write the backup: %1").arg(out.errorString()));
    in.close();
    QFile::remove(aDumpFile);
    QFile::rename(aDumpFile + QStringLiteral(".renamed"), aDumpFile);
}

// ---------------------------------------------------------------------------------------------
// The restore file read as the client and the server read it

// The modes a dump's statements are read in: what a quote and a backslash mean.
struct TDumpMode
{
    bool AnsiQuotes = false;
    bool BackslashEscapes = true;
};

TDumpMode ModeOf(const QString &aMode)
{
    const QStringList flags = aMode.toUpper().split(u',', Qt::SkipEmptyParts);
    TDumpMode mode;
    mode.AnsiQuotes = flags.contains(QLatin1String("ANSI_QUOTES")) || flags.contains(QLatin1String("ANSI"));
    mode.BackslashEscapes = !flags.contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
    return mode;
}

// The mode the client's session starts in (its init command), so the first statements are read
// the same way by the check and the server.
const QString DumpStartMode = QStringLiteral("NO_AUTO_VALUE_ON_ZERO");

TSqlLexOptions OptionsOf(const TDumpMode &aMode)
{
    TSqlLexOptions options;
    options.AnsiQuotes = aMode.AnsiQuotes;
    options.BackslashEscapes = aMode.BackslashEscapes;
    // The client hands the dump to the server as it is: a line comment ends at a line feed only.
    options.CarriageReturnEndsLine = false;
    return options;
}

QString NameText(const QString &aText, const TSqlToken &aToken)
{
    return SqlNameText(aText, aToken);
}

bool IsName(const TSqlToken &aToken)
{
    return aToken.Kind == TSqlTokenKind::Word || aToken.Kind == TSqlTokenKind::QuotedName ||
           aToken.Kind == TSqlTokenKind::BackQuotedName;
}

// The character sets in which no character holds the byte of a quote or a backslash.
bool SafeCharset(const QString &aName)
{
    const QString n = aName.toLower();
    for (const char *cs : {"utf8mb4", "utf8mb3", "utf8", "latin1", "ascii", "binary"})
        if (n == QLatin1String(cs) || n.startsWith(QLatin1String(cs) + u'_'))
            return true;
    return false;
}

// Reads a dump statement by statement, split where the command-line client splits it (its
// DELIMITER lines followed), each read with the program's SQL lexer in the mode the server is in.
class TDumpCheck
{
  public:
    TDumpCheck(const QString &aTarget, const QStringList &aOthers, const QSet<QString> &aOwnBodies)
        : FTarget(aTarget), FOthers(aOthers), FOwnBodies(aOwnBodies)
    {
    }

    QString Check(QIODevice &aDump)
    {
        QString pending;
        bool blank = true; // pending holds no more than blanks
        qint64 line = 0, startLine = 1;
        while (!aDump.atEnd()) {
            const QString text = QString::fromUtf8(aDump.readLine());
            ++line;
            const QString t = text.trimmed();
            if (blank) {
                startLine = line;
                // At a statement's start the client reads its DELIMITER command.
                if (t.startsWith(QLatin1String("delimiter"), Qt::CaseInsensitive) &&
                    (t.size() == 9 || t.at(9).isSpace())) {
                    const QString d = t.mid(9).trimmed();
                    if (d.isEmpty() || d.contains(u'\\') || d.contains(u' '))
                        return Where(line, QStringLiteral("a DELIMITER the check cannot follow"));
                    FDelimiter = d;
                    pending.clear();
                    continue;
                }
            }
            pending += text;
            blank = blank && t.isEmpty();
            if (pending.size() > MaxStatement)
                return Where(startLine, QStringLiteral("a statement longer than the server takes"));
            // A statement can end only in a line that ends with the delimiter; one whose delimiter
            // has a comment after it is read with the next such line.
            if (!t.endsWith(FDelimiter))
                continue;
            for (;;) {
                const QList<TSqlToken> tokens = SqlTokens(pending, OptionsOf(FMode));
                if (!tokens.isEmpty() && tokens.last().Unterminated)
                    break;
                const qsizetype end = DelimiterAt(pending, tokens);
                if (end < 0)
                    break;
                if (const QString why = Statement(pending.left(end)); !why.isEmpty())
                    return Where(startLine, why);
                pending.remove(0, end + FDelimiter.size());
                startLine = line;
                if (pending.trimmed().isEmpty()) {
                    pending.clear();
                    blank = true;
                    break;
                }
            }
        }
        if (!blank)
            if (const QString why = Statement(pending); !why.isEmpty())
                return Where(startLine, why);
        return QString();
    }

  private:
    static constexpr qsizetype MaxStatement = 64 * 1024 * 1024;

    static QString Where(qint64 aLine, const QString &aWhy)
    {
        return QStringLiteral("line %1 holds %2").arg(aLine).arg(aWhy);
    }

    // Where the first delimiter outside literals, names and comments starts; -1 when none does.
    qsizetype DelimiterAt(const QString &aText, const QList<TSqlToken> &aTokens) const
    {
        const qsizetype size = FDelimiter.size();
        const auto code = [](const TSqlToken &t) {
            return t.Kind == TSqlTokenKind::Word || t.Kind == TSqlTokenKind::Symbol;
        };
        for (qsizetype t = 0; t < aTokens.size(); ++t) {
            if (!code(aTokens.at(t)))
                continue;
            for (qsizetype p = aTokens.at(t).Start; p < aTokens.at(t).End(); ++p) {
                if (QStringView(aText).mid(p, size) != FDelimiter)
                    continue;
                // The whole delimiter must be code.
                bool whole = true;
                for (qsizetype u = t; u < aTokens.size() && aTokens.at(u).Start < p + size; ++u)
                    whole = whole && code(aTokens.at(u));
                if (whole)
                    return p;
            }
        }
        return -1;
    }

    // Why the statement may not run in a restore; empty when it stays inside the target.
    QString Statement(const QString &aText)
    {
        const QList<TSqlToken> all = SqlTokens(aText, OptionsOf(FMode));
        // The tokens the server reads: no comments, no blanks, nothing of an executable comment no
        // server runs (the dump's "/*M!999999\- ...*/" line for the client).
        QList<TSqlToken> s;
        bool never = false;
        for (const TSqlToken &t : all) {
            if (t.Kind == TSqlTokenKind::ExecutableOpen) {
                const QString open = aText.mid(t.Start, t.Length);
                never = open.mid(open.indexOf(u'!') + 1).toLongLong() >= 999999;
                continue;
            }
            if (t.Kind == TSqlTokenKind::ExecutableClose) {
                never = false;
                continue;
            }
            if (never || t.IsComment() || t.Kind == TSqlTokenKind::Blank)
                continue;
            if (t.Kind == TSqlTokenKind::Symbol && aText.at(t.Start) == u'\\')
                return QStringLiteral("a client command");
            if ((t.Kind == TSqlTokenKind::QuotedName || t.Kind == TSqlTokenKind::BackQuotedName) &&
                aText.mid(t.Start, t.Length).contains(u'\\'))
                return QStringLiteral("a name with a backslash, which the client reads as an escape");
            s.append(t);
        }
        if (s.isEmpty())
            return QString();
        const auto text = [&](qsizetype i) {
            return i < s.size() ? aText.mid(s[i].Start, s[i].Length) : QString();
        };
        const auto word = [&](qsizetype i) {
            return i < s.size() && s[i].Kind == TSqlTokenKind::Word ? text(i).toUpper() : QString();
        };
        const auto symbol = [&](qsizetype i, QChar c) {
            return i < s.size() && s[i].Kind == TSqlTokenKind::Symbol && aText.at(s[i].Start) == c;
        };
        const QString first = word(0);
        const QString shown = aText.simplified().left(80);

        if (first == QLatin1String("SET"))
            return SetStatement(aText, s, shown);
        static const QStringList objects{"TABLE",    "VIEW",  "TRIGGER",  "PROCEDURE",
                                         "FUNCTION", "EVENT", "SEQUENCE", "INDEX"};
        static const QStringList kinds =
            objects +
            QStringList{"DATABASE", "SCHEMA", "USER", "ROLE", "SERVER", "TABLESPACE", "LOGFILE", "PACKAGE"};
        QString kind;
        if (first == QLatin1String("CREATE") || first == QLatin1String("DROP") ||
            first == QLatin1String("ALTER")) {
            for (qsizetype i = 1; i < s.size() && kind.isEmpty(); ++i)
                if (kinds.contains(word(i)))
                    kind = word(i);
            const bool database = kind == QLatin1String("DATABASE") || kind == QLatin1String("SCHEMA");
            // A dump may set its own database's character set around its routines.
            const bool ownDatabase = first == QLatin1String("ALTER") && database && s.size() > 2 &&
                                     IsName(s[2]) && NameText(aText, s[2]) == FTarget;
            if (!objects.contains(kind) && !ownDatabase)
                return QStringLiteral("a statement that reaches beyond the database: %1").arg(shown);
        } else if (!QStringList{"INSERT", "REPLACE", "LOCK", "UNLOCK", "COMMIT", "START", "ROLLBACK"}
                        .contains(first)) {
            return QStringLiteral("a statement a restore does not run: %1").arg(shown);
        }

        static const QStringList tableWords{
            "FROM",       "JOIN",     "INTO",  "UPDATE",   "TABLE",    "TABLES",       "EXISTS", "ON",
            "REFERENCES", "CALL",     "LIKE",  "DELETE",   "TRUNCATE", "TO",           "VIEW",   "TRIGGER",
            "PROCEDURE",  "FUNCTION", "EVENT", "SEQUENCE", "INDEX",    "STRAIGHT_JOIN"};
        static const QStringList refused{"OUTFILE", "DUMPFILE", "LOAD_FILE", "DIRECTORY", "CONNECTION"};
        static const QStringList engines{"INNODB", "ARIA", "MYISAM", "MEMORY", "HEAP", "SEQUENCE"};
        const bool create = first == QLatin1String("CREATE");
        const bool event = kind == QLatin1String("EVENT") && first != QLatin1String("DROP");
        // A routine's, view's or trigger's body is stored, not run by the restore, but runs later: its
        // names are read as the head's are. Only the head says what a table is made of.
        qsizetype head = s.size();
        for (qsizetype i = 1; create && i < s.size() && head == s.size(); ++i) {
            if ((kind == QLatin1String("VIEW") && word(i) == QLatin1String("AS")) ||
                ((kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION")) &&
                 symbol(i, u'(')) ||
                (kind == QLatin1String("TRIGGER") && word(i) == QLatin1String("ROW")))
                head = i;
        }
        // A body the server already holds in another database is the program's own (its routines read
        // the system database and run update files): what it names is not the file's doing.
        qsizetype ownFrom = aText.size();
        if (create && head < s.size()) {
            const QStringView code = QStringView(aText).left(s.last().End());
            for (const QString &body : FOwnBodies)
                if (!body.isEmpty() && code.endsWith(body))
                    ownFrom = std::min(ownFrom, code.size() - body.size());
        }
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QString w = word(i);
            if (s[i].Start >= ownFrom)
                break;
            if (refused.contains(w))
                return QStringLiteral("a statement that reaches files or other servers: %1").arg(shown);
            if (event && (w == QLatin1String("PREPARE") || w == QLatin1String("EXECUTE") ||
                          w == QLatin1String("CALL")))
                return QStringLiteral("an event that runs statements the check cannot read: %1").arg(shown);
            if (i > head && (w == QLatin1String("PREPARE") || w == QLatin1String("EXECUTE")))
                return QStringLiteral("a body that runs statements the check cannot read: %1").arg(shown);
            if (w == QLatin1String("ENGINE") && i < head) {
                const qsizetype v = symbol(i + 1, u'=') ? i + 2 : i + 1;
                if (!engines.contains(word(v)))
                    return QStringLiteral("a table of the engine %1: %2").arg(text(v), shown);
            }
            if (!IsName(s[i]) || !symbol(i + 1, u'.') || i + 2 >= s.size() || !IsName(s[i + 2]) ||
                (i > 0 && symbol(i - 1, u'.')))
                continue;
            const QString qualifier = NameText(aText, s[i]);
            if (qualifier == FTarget)
                continue;
            const bool threeParts = symbol(i + 3, u'.') && i + 4 < s.size() && IsName(s[i + 4]);
            const bool call = symbol(i + 3, u'(');
            const bool tablePlace = i > 0 && tableWords.contains(word(i - 1));
            const bool database = std::any_of(FOthers.cbegin(), FOthers.cend(), [&](const QString &d) {
                return d.compare(qualifier, Qt::CaseInsensitive) == 0;
            });
            if (threeParts || call || tablePlace || database)
                return QStringLiteral("a name in the database \"%1\": %2").arg(qualifier, shown);
        }

        // Nothing the file defines may run during the restore: rows are plain values (no query, which
        // could read a view), none after the file's routines (a value could call one), none into a
        // view or into a table after its trigger.
        const auto lastName = [&](qsizetype i) {
            // The table of a (perhaps qualified) name at i.
            return symbol(i + 1, u'.') && i + 2 < s.size() ? NameText(aText, s[i + 2])
                                                           : NameText(aText, s[i]);
        };
        const auto nameAfter = [&](const QString &aWord) {
            for (qsizetype i = 1; i + 1 < s.size(); ++i)
                if (word(i) == aWord && IsName(s[i + 1]))
                    return lastName(i + 1);
            return QString();
        };
        if (create && (kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION") ||
                       kind == QLatin1String("EVENT")))
            FDefinitions = true;
        if (create && kind == QLatin1String("TRIGGER"))
            FTriggered.insert(nameAfter(QStringLiteral("ON")));
        if (create && kind == QLatin1String("VIEW"))
            FViews.insert(nameAfter(QStringLiteral("VIEW")));
        const bool rows = first == QLatin1String("INSERT") || first == QLatin1String("REPLACE");
        if (rows || (create && kind == QLatin1String("TABLE")))
            for (qsizetype i = 1; i < s.size(); ++i)
                if (word(i) == QLatin1String("SELECT"))
                    return QStringLiteral("rows made by a query: %1").arg(shown);
        if (rows) {
            if (FDefinitions)
                return QStringLiteral("rows written after the file's routines: %1").arg(shown);
            qsizetype i = 1;
            while (
                QStringList{"INTO", "IGNORE", "LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY"}.contains(word(i)))
                ++i;
            if (i < s.size() && IsName(s[i]) &&
                (FTriggered.contains(lastName(i)) || FViews.contains(lastName(i))))
                return QStringLiteral("rows written where the file's trigger or view would run: %1")
                    .arg(shown);
        }
        return QString();
    }

    // A SET statement: session settings only, and a mode or character set the check can follow.
    QString SetStatement(const QString &aText, const QList<TSqlToken> &s, const QString &aShown)
    {
        const auto text = [&](qsizetype i) {
            return i < s.size() ? aText.mid(s[i].Start, s[i].Length) : QString();
        };
        const auto upper = [&](qsizetype i) {
            return i < s.size() && s[i].Kind == TSqlTokenKind::Word ? text(i).toUpper() : QString();
        };
        const auto symbol = [&](qsizetype i, QChar c) {
            return i < s.size() && s[i].Kind == TSqlTokenKind::Symbol && aText.at(s[i].Start) == c;
        };
        if (QStringList{"GLOBAL", "PASSWORD", "ROLE", "DEFAULT", "STATEMENT"}.contains(upper(1)))
            return QStringLiteral("a setting beyond the session: %1").arg(aShown);
        // The assignments, split at commas outside parentheses.
        QList<std::pair<qsizetype, qsizetype>> parts;
        int depth = 0;
        qsizetype from = 1;
        for (qsizetype i = 1; i <= s.size(); ++i) {
            if (i == s.size() || (depth == 0 && symbol(i, u','))) {
                parts.append({from, i});
                from = i + 1;
            } else if (symbol(i, u'(')) {
                ++depth;
            } else if (symbol(i, u')')) {
                --depth;
            }
        }
        for (const auto &[a, b] : parts) {
            qsizetype eq = -1;
            for (qsizetype i = a; i < b && eq < 0; ++i)
                if (symbol(i, u'='))
                    eq = i;
            qsizetype t = a;
            while (t < b && QStringList{"SESSION", "LOCAL"}.contains(upper(t)))
                ++t;
            if (upper(t) == QLatin1String("NAMES") || upper(t) == QLatin1String("CHARSET") ||
                (upper(t) == QLatin1String("CHARACTER") && upper(t + 1) == QLatin1String("SET"))) {
                const qsizetype v = upper(t) == QLatin1String("CHARACTER") ? t + 2 : t + 1;
                QString name = text(v);
                if (v < s.size() && s[v].Kind == TSqlTokenKind::String)
                    name = name.mid(1, name.size() - 2);
                if (!SafeCharset(name))
                    return QStringLiteral("a character set the check cannot read: %1").arg(aShown);
                continue;
            }
            if (eq < 0)
                return QStringLiteral("a setting the check cannot read: %1").arg(aShown);
            // The target: @user, @@[session.]name or [SESSION] name.
            QString user, system;
            if (symbol(t, u'@') && symbol(t + 1, u'@')) {
                t += 2;
                if (QStringList{"SESSION", "LOCAL"}.contains(upper(t)) && symbol(t + 1, u'.'))
                    t += 2;
                else if (upper(t) == QLatin1String("GLOBAL"))
                    return QStringLiteral("a setting beyond the session: %1").arg(aShown);
                system = text(t).toLower();
            } else if (symbol(t, u'@')) {
                user = text(t + 1).toLower();
            } else {
                system = text(t).toLower();
            }
            // The value: a literal, a word, @user or @@name.
            const qsizetype v = eq + 1;
            QString copied;
            if (symbol(v, u'@') && symbol(v + 1, u'@')) {
                qsizetype n = v + 2;
                if (QStringList{"SESSION", "LOCAL"}.contains(upper(n)) && symbol(n + 1, u'.'))
                    n += 2;
                copied = text(n).toLower();
            }
            if (!user.isEmpty()) {
                FCopies.remove(user);
                FSavedModes.remove(user);
                if (!copied.isEmpty())
                    FCopies.insert(user, copied);
                if (copied == QLatin1String("sql_mode"))
                    FSavedModes.insert(user, FMode);
                continue;
            }
            const bool fromUser = symbol(v, u'@') && !symbol(v + 1, u'@');
            const QString fromName = fromUser ? text(v + 1).toLower() : QString();
            const bool single = b - v == (fromUser ? 2 : 1);
            if (system == QLatin1String("sql_mode")) {
                if (single && s[v].Kind == TSqlTokenKind::String) {
                    const QString literal = text(v);
                    FMode = ModeOf(literal.mid(1, literal.size() - 2));
                } else if (single && fromUser && FSavedModes.contains(fromName)) {
                    FMode = FSavedModes.value(fromName);
                } else {
                    return QStringLiteral("a mode the check cannot follow: %1").arg(aShown);
                }
            } else if (system.startsWith(QLatin1String("character_set_")) ||
                       system == QLatin1String("collation_connection")) {
                QString value = text(v);
                if (v < s.size() && s[v].Kind == TSqlTokenKind::String)
                    value = value.mid(1, value.size() - 2);
                const bool copy =
                    fromUser && FCopies.value(fromName).startsWith(QLatin1String("character_set_"));
                const bool copyOfCollation =
                    fromUser && FCopies.value(fromName) == QLatin1String("collation_connection");
                if (!single || !(copy || copyOfCollation || (!fromUser && SafeCharset(value))))
                    return QStringLiteral("a character set the check cannot read: %1").arg(aShown);
            }
        }
        return QString();
    }

    QString FTarget;
    QStringList FOthers;
    QSet<QString> FOwnBodies;
    QString FDelimiter = QStringLiteral(";");
    TDumpMode FMode = ModeOf(DumpStartMode);
    QHash<QString, QString> FCopies;       // user variable -> the session variable it copied
    QHash<QString, TDumpMode> FSavedModes; // user variable -> the mode it saved
    QSet<QString> FTriggered;              // tables the file has made triggers on
    QSet<QString> FViews;                  // views the file has made
    bool FDefinitions = false;             // the file has made routines, views or events
};

} // namespace

TvqClientLogin ClientLoginOf(const TvqDBObject &aDB)
{
    TvqClientLogin login;
    if (!aDB.Sess)
        throw Exception(QStringLiteral("The database is not connected"));
    login.User = aDB.Sess->LoginUser.isEmpty() ? TEngineConnection::EngineUser : aDB.Sess->LoginUser;
    login.Password = aDB.Sess->LoginPassword;
    if (aDB.Sess->SessionType == stLocal) {
        login.Socket = TLocalServer::PathsFor(aDB.Sess->LocalConfigPath).Socket;
    } else {
        login.Host = aDB.Sess->RemoteAddress;
        login.Port = aDB.Sess->RemotePort;
    }
    return login;
}

void BackupDatabaseToStore(const TvqClientLogin &aLogin, const QString &aDatabase, const QString &aStore,
                           const QString &aFileName)
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connection())
        throw Exception(QStringLiteral("The database is not connected"));
    TClientOptions options(aLogin);
    const QString dump = options.Path(QStringLiteral("backup.sql"));
    QProcess process;
    process.setProgram(Tool(QStringLiteral("mariadb-dump")));
    QStringList args = {options.OptionsArgument(),
                        QStringLiteral("--single-transaction"),
                        QStringLiteral("--routines"),
                        QStringLiteral("--triggers"),
                        QStringLiteral("--events"),
                        QStringLiteral("--hex-blob"),
                        QStringLiteral("--result-file=") + dump};
    // The system database's backup goes into its own store: the stores' files (the earlier backups
    // among them) stay out of it, and a restore leaves them as they are.
    if (aDatabase == SystemDBName)
        for (const char *table : {"StoreFiles", "StoreFileParts"})
            args << QStringLiteral("--ignore-table=%1.%2").arg(aDatabase, QLatin1String(table));
    args << QStringLiteral("--") << aDatabase;
    process.setArguments(args);
    options.Inherit(process);
    Run(process, QStringLiteral("The backup of \"%1\"").arg(aDatabase));
    TvqFileStores stores(*db->Connection(), SystemDBName);
    stores.CreateStore(aStore);
    stores.PutFile(aStore, aFileName, dump);
}

QString SqlNameText(const QString &aText, const TSqlToken &aToken)
{
    QString t = aText.mid(aToken.Start, aToken.Length);
    if (aToken.Kind == TSqlTokenKind::QuotedName)
        return t.mid(1, t.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (aToken.Kind == TSqlTokenKind::BackQuotedName)
        return t.mid(1, t.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
    return t;
}

QString DumpLeavesDatabase(QIODevice &aDump, const QString &aTarget, const QStringList &aOtherDatabases,
                           const QSet<QString> &aOwnBodies)
{
    return TDumpCheck(aTarget, aOtherDatabases, aOwnBodies).Check(aDump);
}

QSet<QString> StoredBodies(TEngineConnection &aConnection, const QString &aExcept)
{
    QSet<QString> bodies;
    const TEngineResult r = aConnection.Query(
        QStringLiteral("SELECT \"ROUTINE_DEFINITION\" FROM information_schema.\"ROUTINES\" WHERE "
                       "\"ROUTINE_SCHEMA\" NOT IN (:Except, 'mysql', 'sys') "
                       "UNION SELECT \"ACTION_STATEMENT\" FROM information_schema.\"TRIGGERS\" WHERE "
                       "\"TRIGGER_SCHEMA\" NOT IN (:Except, 'mysql', 'sys') "
                       "UNION SELECT \"VIEW_DEFINITION\" FROM information_schema.\"VIEWS\" WHERE "
                       "\"TABLE_SCHEMA\" NOT IN (:Except, 'mysql', 'sys')"),
        {{QStringLiteral("Except"), aExcept}});
    for (const QVector<QVariant> &row : r.Rows)
        if (!row.value(0).isNull())
            bodies.insert(row.value(0).toString());
    return bodies;
}

QString IncompleteRestoreMark(TEngineConnection &aConnection, const QString &aDatabase)
{
    const QString comment =
        aConnection
            .Query(QStringLiteral("SELECT \"SCHEMA_COMMENT\" FROM information_schema.\"SCHEMATA\" "
                                  "WHERE \"SCHEMA_NAME\" = :Name"),
                   {{QStringLiteral("Name"), aDatabase}})
            .Rows.value(0)
            .value(0)
            .toString();
    return comment.startsWith(IncompleteMark) ? comment : QString();
}

void RemoveLeftBackupFolders()
{
    RemoveLeftWorkFolders();
}

void RestoreDatabaseFromStore(const TvqClientLogin &aLogin, const QString &aStore, const QString &aFileName,
                              const QString &aDatabase, const QString &aSource)
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connection())
        throw Exception(QStringLiteral("The database is not connected"));
    TClientOptions options(aLogin);
    const QString dump = options.Path(QStringLiteral("restore.sql"));
    TvqFileStores(*db->Connection(), SystemDBName).GetFile(aStore, aFileName, dump);
    TEngineConnection &c = *db->Connection();
    const QString refused =
        QStringLiteral("The restore of \"%1\" into \"%2\" was refused: %3. Nothing was loaded.");
    if (!aSource.isEmpty()) {
        QFile in(dump);
        if (!in.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read the backup: %1").arg(in.errorString()));
        const QString source = DumpSource(in);
        if (source != aSource)
            throw Exception(refused.arg(
                aFileName, aDatabase,
                source.isEmpty() ? QStringLiteral("it is not a backup of the database \"%1\"").arg(aSource)
                                 : QStringLiteral("it is a backup of the database \"%1\", not of \"%2\"")
                                       .arg(source, aSource)));
    }
    RenameDumpDatabase(dump, aDatabase);
    // Every statement of the file must stay inside the new database.
    {
        QStringList others;
        for (const auto &row :
             c.Query(QStringLiteral("SELECT \"SCHEMA_NAME\" FROM information_schema.\"SCHEMATA\"")).Rows)
            if (row.value(0).toString() != aDatabase)
                others << row.value(0).toString();
        QFile in(dump);
        if (!in.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read the backup: %1").arg(in.errorString()));
        if (const QString why = DumpLeavesDatabase(in, aDatabase, others, StoredBodies(c, aDatabase));
            !why.isEmpty())
            throw Exception(refused.arg(aFileName, aDatabase, why));
    }
    const bool existed =
        !c.Query(QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :Name"),
                 {{QStringLiteral("Name"), aDatabase}})
             .Rows.isEmpty();
    const QString name = TEngineConnection::QuoteIdentifier(aDatabase);
    c.Exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
               .arg(name));
    // Marked until the load is whole: a run stopped by anything (the program killed too) leaves a
    // database that says so.
    const auto mark = [&](const QString &aText) {
        c.Exec(QStringLiteral("ALTER DATABASE %1 COMMENT = %2").arg(name, c.QuoteLiteral(aText)));
    };
    mark(IncompleteMark + QStringLiteral(" the restore of \"%1\" has not finished").arg(aFileName));
    QProcess process;
    process.setProgram(Tool(QStringLiteral("mariadb")));
    // Client commands are off but DELIMITER (binary mode), and the sandbox refuses the rest; the
    // session starts in the mode the check read the file in; routines keep their comments.
    process.setArguments({options.OptionsArgument(), QStringLiteral("--sandbox"),
                          QStringLiteral("--binary-mode"), QStringLiteral("--batch"),
                          QStringLiteral("--comments"),
                          QStringLiteral("--init-command=SET SESSION sql_mode = '%1'").arg(DumpStartMode),
                          QStringLiteral("--database=") + aDatabase});
    process.setStandardInputFile(dump);
    options.Inherit(process);
    const QString failed = RunTool(process);
    if (failed.isEmpty()) {
        mark(QString());
        return;
    }
    // A database the restore made is removed again; one that was there stays marked as incomplete.
    QString state;
    try {
        if (!existed) {
            c.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            state = QStringLiteral("The half-restored database was removed.");
        } else {
            mark(IncompleteMark + QStringLiteral(" the restore of \"%1\" stopped part-way").arg(aFileName));
            state = QStringLiteral("The database \"%1\" is incomplete and is marked so.").arg(aDatabase);
        }
    } catch (const std::exception &e) {
        state = QStringLiteral("The database \"%1\" is incomplete: %2").arg(aDatabase, ExceptionMessage(e));
    }
    throw Exception(QStringLiteral("The restore of \"%1\" into \"%2\" stopped part-way: %3. %4")
                        .arg(aFileName, aDatabase, failed, state));
}
