// Scripted answers for the dialog service: records what the routines tell the user and answers
// the save dialog; puts the previous responder and seam back when it goes out of scope.
#pragma once

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/rtl/Seam.h"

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

// Answers the dialog service in place of a person for its lifetime: records the messages and the
// save dialogs it was asked for, says yes to every question, and collects the application hints.
struct ScriptedPrompts : TvqDialogResponder
{
    QStringList Messages;
    QStringList TimedMessages;
    QStringList Hints;
    QStringList SaveFilters;
    QStringList SaveDefaultNames;
    QString SaveAnswer;

    ScriptedPrompts() : m_seam(FoundationSeam()), m_scope(*this)
    {
        m_seam->ApplicationHint = [this](const QString &h) { Hints << h; };
    }
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    QVariant Respond(const TvqDialogRequest &request) override
    {
        switch (request.Kind) {
        case TvqDialogKind::Message:
            Messages << request.Text;
            return QVariant();
        case TvqDialogKind::TimedMessage:
            TimedMessages << request.Text;
            return QVariant();
        case TvqDialogKind::Check:
            return true;
        case TvqDialogKind::SaveFile:
            SaveFilters << request.Items.value(1);
            SaveDefaultNames << request.Text;
            return SaveAnswer;
        default:
            return QVariant();
        }
    }

  private:
    TScopedSeam<TvqFoundationSeam> m_seam;
    TvqScopedResponder m_scope;
};
