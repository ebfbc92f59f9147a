/*
 * Puts one SQL editor in a form and gives it a toolbar. The constructor makes and lays out the
 * editor, the first show adds the drop-down and font buttons, and SetUpForUtility adds file, run
 * and close buttons whose work is done by the editor or by the caller's callback.
 */
#include "tools/uDisconnSyntaxEditForm.h"

#include "controls/uSyntaxEdit.h"
#include "foundation/uToolbars.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

TvqDisconnSyntaxEditForm::TvqDisconnSyntaxEditForm(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("SyntaxEditingForm"))
{
    setWindowTitle(QStringLiteral("Changes Editor"));
    // Without a primary screen a 1600 by 1000 area stands in: the window is then 900 wide at left
    // 350, and 750 high at top 125.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1600, 1000);
    setGeometry(screen.left() + (screen.width() - 900) / 2, screen.top() + screen.height() / 8, 900,
                screen.height() * 3 / 4);
    SyntaxMemo = new TvqSyntaxEdit(this, stSQL);
    SyntaxMemo->setObjectName(QStringLiteral("SyntaxMemo"));
    SyntaxMemo->setReadOnly(false);
    SyntaxMemo->AddExecuteAndSave();
    layout()->addWidget(SyntaxMemo);
    // A background colour set on the editor lasts only until the text next changes, which turns it
    // white again.
    connect(SyntaxMemo, &QsciScintilla::textChanged, this,
            [this] { SetSyntaxEditBackground(SyntaxMemo, QColor(Qt::white)); });
}

void TvqDisconnSyntaxEditForm::showEvent(QShowEvent *event)
{
    // A form can be shown many times, but its buttons must be added once. The flag is set before
    // the call so that a show raised during CreateGUI doesn't build them twice.
    if (!FGUIBuilt) {
        FGUIBuilt = true;
        CreateGUI();
    }
    TvqForm::showEvent(event);
}

void TvqDisconnSyntaxEditForm::CreateGUI()
{
    TvqForm::CreateGUI();
    if (SyntaxMemo->SyntaxType() == stSQL)
        MainToolbar->AddDropButton(QStringLiteral("SQL"), 32, SyntaxMemo->PopupMenu());
    TvqToolButton *larger =
        MainToolbar->AddButton(QStringLiteral("FontLarger"), 178, [this](QObject *) { FontLarger(); });
    TvqToolButton *smaller =
        MainToolbar->AddButton(QStringLiteral("FontSmaller"), 179, [this](QObject *) { FontSmaller(); });
    for (TvqToolButton *b : {larger, smaller})
        if (b)
            b->setText(QString());
}

void TvqDisconnSyntaxEditForm::FontLarger()
{
    SyntaxMemo->zoomIn(1);
}

void TvqDisconnSyntaxEditForm::FontSmaller()
{
    SyntaxMemo->zoomOut(1);
}

void TvqDisconnSyntaxEditForm::SetUpForUtility(const std::function<void()> &aCloseAndReconnect)
{
    // aRun is captured by value because the button's handler runs after this call has returned.
    // The width is the caption's own plus 30 pixels.
    const auto add = [this](const QString &aCaption, int aImage, const std::function<void()> &aRun) {
        TvqToolButton *b = MainToolbar->AddButton(aCaption, aImage, [aRun](QObject *) { aRun(); });
        if (b)
            b->setMinimumWidth(QFontMetrics(b->font()).horizontalAdvance(aCaption) + 30);
    };
    add(QStringLiteral("Load from Disk"), 58, [this] { SyntaxMemo->LoadSQLToEdit(this); });
    add(QStringLiteral("Save to Disk"), 60, [this] { SyntaxMemo->SaveSQLFromEdit(this); });
    MainToolbar->AddSpacer(20);
    add(QStringLiteral("Execute SQL Statement(s)"), 30, [this] { SyntaxMemo->ExecSQLStatementsClick(); });
    MainToolbar->AddClose([aCloseAndReconnect](QObject *) { aCloseAndReconnect(); }, 0,
                          QStringLiteral("Close and Reconnect"));
    if (MainToolbar->tbClose)
        MainToolbar->tbClose->setText(QStringLiteral("Close and Reconnect"));
}
