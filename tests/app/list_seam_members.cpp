// Writes the members of every seam as the headers declare them, for the wiring test: each accessor
// of a seam (a free function answering a reference to a struct or to a hook, or a class's static
// hook), then each member, into the structs it holds. A member added to a header is in the list at the next
// build, so the test cannot miss it.
//   list_seam_members <source folder> <members file> <includes file>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QStringList Layers = {QStringLiteral("platform"), QStringLiteral("foundation"), QStringLiteral("data"),
                            QStringLiteral("controls"), QStringLiteral("forms"),      QStringLiteral("views"),
                            QStringLiteral("comms"),    QStringLiteral("tools"),      QStringLiteral("app")};

struct THeader
{
    QString Path; // relative to the source folder
    QString Text; // comments removed
};

QString WithoutComments(const QString &aText)
{
    static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString text = aText;
    return text.replace(comments, QString());
}

// The index just past the bracket that closes the one at aOpen.
qsizetype Closing(const QString &aText, qsizetype aOpen, QChar aIn, QChar aOut)
{
    int depth = 0;
    for (qsizetype i = aOpen; i < aText.size(); ++i) {
        if (aText[i] == aIn)
            ++depth;
        else if (aText[i] == aOut && --depth == 0)
            return i + 1;
    }
    return aText.size();
}

// A declaration with its template arguments taken out, so a function type's brackets stay hidden.
QString OutsideTemplates(const QString &aDecl)
{
    QString out;
    int depth = 0;
    for (const QChar c : aDecl) {
        if (c == u'<')
            ++depth;
        else if (c == u'>' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

struct TMember
{
    QString Type, Name;
};

// The data members of a struct's body: declarations ending in ';' at its own level, with member
// functions, statics, aliases and access labels left out.
QList<TMember> Members(const QString &aBody)
{
    QList<TMember> members;
    QString decl;
    for (qsizetype i = 0; i < aBody.size(); ++i) {
        const QChar c = aBody[i];
        if (c == u'{') {
            const qsizetype end = Closing(aBody, i, u'{', u'}');
            // A function's body ends its declaration; a braced initializer is part of it.
            if (OutsideTemplates(decl).contains(u'(')) {
                decl.clear();
                i = end - 1;
                continue;
            }
            decl += aBody.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c != u';') {
            decl += c;
            continue;
        }
        QString d = decl.simplified();
        decl.clear();
        static const QRegularExpression label(QStringLiteral(R"(^(public|protected|private)\s*:\s*)"));
        d.remove(label);
        if (d.isEmpty() || d.startsWith(QLatin1String("static ")) || d.startsWith(QLatin1String("using ")) ||
            d.startsWith(QLatin1String("friend ")) || d.startsWith(QLatin1String("typedef ")))
            continue;
        // The initializer goes: "= value" or "{value}" after the name.
        const qsizetype eq = d.indexOf(QLatin1String(" = "));
        if (eq > 0)
            d.truncate(eq);
        if (d.endsWith(u'}'))
            d.truncate(d.lastIndexOf(u'{'));
        d = d.trimmed();
        if (OutsideTemplates(d).contains(u'('))
            continue; // a member function
        static const QRegularExpression named(QStringLiteral(R"(^(.*?)\s*\b([A-Za-z_]\w*)$)"));
        const QRegularExpressionMatch m = named.match(d);
        if (m.hasMatch())
            members.append({m.captured(1).trimmed(), m.captured(2)});
    }
    return members;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: list_seam_members <source folder> <members file> <includes file>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    QList<THeader> headers;
    for (const QString &layer : Layers) {
        QDirIterator it(root.filePath(layer), {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            headers.append(
                {root.relativeFilePath(f.fileName()), WithoutComments(QString::fromUtf8(f.readAll()))});
        }
    }
    std::sort(headers.begin(), headers.end(),
              [](const THeader &a, const THeader &b) { return a.Path < b.Path; });

    // Every struct of the headers with its members.
    QHash<QString, QList<TMember>> structs;
    static const QRegularExpression structHead(
        QStringLiteral(R"(\bstruct\s+([A-Za-z_]\w*)\s*(?:final\s*)?\{)"));
    for (const THeader &h : headers) {
        auto it = structHead.globalMatch(h.Text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype open = m.capturedEnd() - 1;
            const qsizetype end = Closing(h.Text, open, u'{', u'}');
            structs.insert(m.captured(1), Members(h.Text.mid(open + 1, end - open - 2)));
        }
    }

    // The accessors: "T &Name();" of a struct at file level, and a class's "static std::function<...>
    // &Name();" hooks.
    struct TRoot
    {
        QString Expression, Type, Header;
    };
    QList<TRoot> roots;
    static const QRegularExpression accessor(QStringLiteral(R"(^([A-Za-z_]\w*)\s*&\s*([A-Za-z_]\w*)\(\);)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression classHead(QStringLiteral(R"(^class\s+(?:\w+\s+)?([A-Za-z_]\w*)\b[^;]*$)"),
                                              QRegularExpression::MultilineOption);
    // A hook of its own: "std::function<...> &Name();", or a name given to such a type.
    static const QRegularExpression hookAccessor(
        QStringLiteral(R"(^(?:std::function<.*>|([A-Za-z_]\w*))\s*&\s*([A-Za-z_]\w*)\(\);)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression hookAlias(
        QStringLiteral(R"(\busing\s+([A-Za-z_]\w*)\s*=\s*std::function<)"));
    QSet<QString> hookTypes;
    for (const THeader &h : headers)
        for (auto it = hookAlias.globalMatch(h.Text); it.hasNext();)
            hookTypes.insert(it.next().captured(1));
    static const QRegularExpression staticHook(
        QStringLiteral(R"(^\s+static\s+std::function<.*>\s*&\s*([A-Za-z_]\w*)\(\);)"),
        QRegularExpression::MultilineOption);
    for (const THeader &h : headers) {
        for (auto it = accessor.globalMatch(h.Text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (structs.contains(m.captured(1)))
                roots.append({m.captured(2) + QStringLiteral("()"), m.captured(1), h.Path});
        }
        for (auto it = hookAccessor.globalMatch(h.Text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).isEmpty() || hookTypes.contains(m.captured(1)))
                roots.append({m.captured(2) + QStringLiteral("()"), QString(), h.Path});
        }
        for (auto it = staticHook.globalMatch(h.Text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The class the hook belongs to: the last one opened before it.
            QString owner;
            for (auto c = classHead.globalMatch(h.Text.left(m.capturedStart())); c.hasNext();)
                owner = c.next().captured(1);
            if (!owner.isEmpty())
                roots.append(
                    {owner + QStringLiteral("::") + m.captured(1) + QStringLiteral("()"), QString(), h.Path});
        }
    }

    QStringList lines;
    QSet<QString> includes;
    std::function<void(const QString &, const QString &, int)> expand =
        [&](const QString &aPath, const QString &aType, int aDepth) {
            if (aType.isEmpty() || !structs.contains(aType) || aDepth > 8) {
                lines << QStringLiteral("SEAM_MEMBER(\"%1\", %1)").arg(aPath);
                return;
            }
            for (const TMember &m : structs.value(aType))
                expand(aPath + u'.' + m.Name, m.Type, aDepth + 1);
        };
    for (const TRoot &r : roots) {
        includes.insert(r.Header);
        expand(r.Expression, r.Type, 0);
    }
    QStringList includeLines;
    for (const QString &h : includes)
        includeLines << QStringLiteral("#include \"%1\"").arg(h);
    includeLines.sort();

    const auto write = [](const char *aFile, const QStringList &aLines) {
        QFile out(QString::fromLocal8Bit(aFile));
        // Written only when changed, so the test is not rebuilt for nothing.
        const QByteArray text = (aLines.join(u'\n') + u'\n').toUtf8();
        if (out.open(QIODevice::ReadOnly) && out.readAll() == text)
            return true;
        out.close();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return out.write(text) == text.size();
    };
    if (roots.isEmpty() || !write(argv[2], lines) || !write(argv[3], includeLines)) {
        std::fprintf(stderr, "list_seam_members: no seams found or the files could not be written\n");
        return 1;
    }
    return 0;
}
