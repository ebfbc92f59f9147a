// The scripted responder of the tests, installed with TvqScopedResponder so that no test waits on
// a window.
#pragma once

#include "foundation/uFrameworkDialogs.h"

#include <QList>
#include <QVariant>
#include <optional>

// Answers in the order given and keeps a record of what was asked. Prompts that only inform
// (messages, beeps, splash, progress) take an answer only when one tagged with their kind
// is next in line.
class TvqScriptedResponder : public TvqDialogResponder
{
  public:
    TvqScriptedResponder &Answer(const QVariant &value)
    {
        m_answers.append({std::nullopt, value});
        return *this;
    }
    TvqScriptedResponder &AnswerFor(TvqDialogKind kind, const QVariant &value)
    {
        m_answers.append({kind, value});
        return *this;
    }
    TvqScriptedResponder &Cancel() { return Answer(QVariant()); }
    // Drops the answers no prompt has taken yet.
    void ClearAnswers() { m_answers.clear(); }

    QVariant Respond(const TvqDialogRequest &request) override
    {
        Asked.append(request);
        switch (request.Kind) {
        case TvqDialogKind::TimedMessage:
        case TvqDialogKind::Message:
        case TvqDialogKind::Beep:
        case TvqDialogKind::Splash:
        case TvqDialogKind::Progress:
            if (!m_answers.isEmpty() && m_answers.front().Kind == request.Kind)
                return m_answers.takeFirst().Value;
            return QVariant();
        default:
            break;
        }
        if (m_answers.isEmpty() || (m_answers.front().Kind && *m_answers.front().Kind != request.Kind)) {
            Unanswered.append(request);
            return QVariant();
        }
        return m_answers.takeFirst().Value;
    }

    QList<TvqDialogRequest> Asked;
    QList<TvqDialogRequest> Unanswered; // prompts that wanted an answer and found none, or the wrong kind
    int Pending() const { return int(m_answers.size()); }
    // Only the prompts of one kind, in order.
    QList<TvqDialogRequest> AskedOf(TvqDialogKind kind) const
    {
        QList<TvqDialogRequest> out;
        for (const TvqDialogRequest &r : Asked)
            if (r.Kind == kind)
                out.append(r);
        return out;
    }

  private:
    struct Queued
    {
        std::optional<TvqDialogKind> Kind;
        QVariant Value;
    };
    QList<Queued> m_answers;
};
