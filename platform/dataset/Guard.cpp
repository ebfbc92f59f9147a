/*
 * Runs an action and turns what it throws into a message and a false result. GuardedCall catches,
 * and ReportCurrentException rethrows to sort the exception by type. Both the message display and
 * the verdict on engine errors come from callbacks in one shared seam.
 */
#include "platform/dataset/Guard.h"

#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QtDebug>
#include <exception>

namespace {

void ShowError(const QString &message)
{
    if (const auto &show = PlatformSeam().ShowError) {
        try {
            show(message);
            return;
        } catch (...) {
            // A failing error box must not hide the error itself.
        }
    }
    qWarning().noquote() << message;
}

} // namespace

TPlatformSeam &PlatformSeam()
{
    // Built on the first call, so callers need not care about static initialization order.
    static TPlatformSeam seam;
    return seam;
}

void ReportCurrentException()
{
    try {
        // With no exception being handled, this rethrow terminates the program.
        throw;
    } catch (const EAbort &) {
        // Silent by design.
    } catch (const EEngineError &e) {
        bool handled = false;
        if (const auto &triage = PlatformSeam().EngineErrorTriage) {
            try {
                handled = triage(e);
            } catch (const EAbort &) {
                handled = true;
            } catch (const std::exception &inner) {
                // handled stays false here, so the triage's own failure is shown first and the
                // engine error after it.
                ShowError(QString::fromUtf8(inner.what()));
            }
        }
        if (!handled)
            ShowError(e.Message());
    } catch (const Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("An unknown error occurred."));
    }
}

bool GuardedCall(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}
