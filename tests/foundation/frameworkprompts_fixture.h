// Scripted answers for the user-prompt seam: records what the routines tell the user and
// answers the save dialog; restores the seam when it goes out of scope.
#pragma once

#include "foundation/uFrameworkHooks.h"

#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

struct ScriptedPrompts
{
    QStringList Messages;
    QStringList TimedMessages;
    QStringList Hints;
    QStringList SaveFilters;
    QStringList SaveDefaultNames;
    QString SaveAnswer;

    ScriptedPrompts() : m_saved(UserPrompts())
    {
        TvqUserPrompts &p = UserPrompts();
        p.ShowMessage = [this](const QString &m) { Messages << m; };
        p.ShowTimedMessage = [this](const QString &m, int) { TimedMessages << m; };
        p.ApplicationHint = [this](const QString &h) { Hints << h; };
        p.SimpleCheck = [](const QString &) { return true; };
        p.SaveFileName = [this](const QString &, const QString &filter, const QString &name) {
            SaveFilters << filter;
            SaveDefaultNames << name;
            return SaveAnswer;
        };
    }
    ~ScriptedPrompts() { UserPrompts() = m_saved; }
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

private:
    TvqUserPrompts m_saved;
};
