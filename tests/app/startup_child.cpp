// The child of the start-up tests: the program's own start (RunProgram) with every prompt answered
// by the scripted responder. It reports on stdout, one line each, every prompt it is shown
// ("ASKED <kind> <text>"), every modal window it opens ("WINDOW <class>") and every window shown
// ("SHOWN <class>"); texts are percent-encoded, so a line is always one line.
// The first argument says what the log-on window does: "cancel" (closed), "wait" (stays up until
// the program is told to stop), "throw" (an exception leaves it); "admin" answers the first
// administrator's questions. The arguments after it are the program's own.
#include "app/uProgramMain.h"
#include "controls/uBaseInputForm.h"
#include "tests/support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

void Report(const char *aWhat, const QByteArray &aText)
{
    std::printf("%s %s\n", aWhat, aText.toPercentEncoding().constData());
    std::fflush(stdout);
}

class TReportingResponder : public TvqScriptedResponder
{
  public:
    QVariant Respond(const TvqDialogRequest &aRequest) override
    {
        Report("ASKED", QByteArray::number(int(aRequest.Kind)) + ' ' + aRequest.Text.toUtf8());
        return TvqScriptedResponder::Respond(aRequest);
    }
};

TReportingResponder &Responder()
{
    static TReportingResponder responder;
    return responder;
}

class TWindowWatch : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject *aObject, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Show && aObject->isWidgetType() &&
            static_cast<QWidget *>(aObject)->isWindow())
            Report("SHOWN", aObject->metaObject()->className());
        return false;
    }
};

// Runs inside the application object's construction, before the program's first prompt.
void WatchTheStart()
{
    GlobalDialogs()->SetResponder(&Responder());
    GlobalDialogs()->SetZeroWait(true);
    QCoreApplication::instance()->installEventFilter(new TWindowWatch(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(WatchTheStart)

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("cancel");
    if (mode == "admin")
        Responder()
            .AnswerFor(TvqDialogKind::Check, true)
            .Answer(QStringLiteral("Anna Smith"))
            .Answer(QStringLiteral("Secret#1"))
            .Answer(QStringLiteral("Secret#1"));
    InputFormModalRunner() = [mode](QDialog &aDialog) {
        Report("WINDOW", aDialog.metaObject()->className());
        if (mode == "wait")
            return aDialog.exec();
        if (mode == "throw")
            throw std::runtime_error("thrown at the first window");
        return int(QDialog::Rejected);
    };
    // The mode is the child's own; what follows it is the program's command line.
    std::vector<char *> program{argv[0]};
    for (int i = 2; i < argc; ++i)
        program.push_back(argv[i]);
    program.push_back(nullptr);
    return RunProgram(int(program.size()) - 1, program.data());
}
