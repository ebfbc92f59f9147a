#include "forms/uForms.h"

#include "data/uDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The private message a named form posts itself before it shows.
const QEvent::Type JustBeforeShowEvent = QEvent::Type(QEvent::User + 1);

QPointer<QWidget> &MainFormRef()
{
    static QPointer<QWidget> form;
    return form;
}

bool Connected()
{
    TvqDBObject *db = DBObject();
    return db && db->Connected();
}

QString ClassName(const QObject *aObject)
{
    return QString::fromLatin1(aObject->metaObject()->className());
}

} // namespace

QWidget *ApplicationMainForm()
{
    return MainFormRef();
}

void SetApplicationMainForm(QWidget *aMainForm)
{
    MainFormRef() = aMainForm;
}

TvqFormModalRunner &FormModalRunner()
{
    static TvqFormModalRunner runner;
    return runner;
}

bool &WindowsSessionEnding()
{
    static bool ending = false;
    return ending;
}

// ---------------------------------------------------------------------------------------------

TvqNamedForm::TvqNamedForm(QWidget *aOwner, const QString &aName)
    : QWidget(aOwner, Qt::Window), IniName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aName))
{
    setObjectName(IniName);
}

TvqNamedForm::~TvqNamedForm()
{
    DebugLog(ClassName(this) + QStringLiteral(" destructor") + IniName);
}

void TvqNamedForm::showEvent(QShowEvent *event)
{
    QCoreApplication::postEvent(this, new QEvent(JustBeforeShowEvent));
    QWidget::showEvent(event);
}

void TvqNamedForm::customEvent(QEvent *event)
{
    if (event->type() == JustBeforeShowEvent) {
        if (OnJustBeforeShow)
            OnJustBeforeShow(this);
        return;
    }
    QWidget::customEvent(event);
}

// ---------------------------------------------------------------------------------------------

TvqForm::TvqForm(QWidget *aOwner, const QString &aIniName)
    : TvqNamedForm(aOwner, aIniName), FIni(std::make_unique<TvqMemIni>())
{
    setToolTip(QStringLiteral(" "));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MainToolbar = new TvqToolbar(this);
    MainToolbar->AddClose([this](QObject *Sender) { tbCloseClick(Sender); }, -1, QStringLiteral("&Close"));
    column->addWidget(MainToolbar);
    FClientLayout = column;
    setMinimumSize(50, 50);
    DebugLog(QStringLiteral("\"%1\" %2: Out of TvqForm Create").arg(ClassName(this), aIniName));
}

TvqForm::~TvqForm()
{
    DebugLog(QStringLiteral("Into TvqForm destructor, \"%1\" destroy").arg(ClassName(this)));
    FIni.reset();
    DebugLog(QStringLiteral("Through TvqForm destructor, \"%1\" destroy").arg(ClassName(this)));
}

void TvqForm::CreateGUI()
{
    DebugLog(QStringLiteral("\"%1\" %2: Start of TvqForm CreateGUI, first virtual call.")
                 .arg(ClassName(this), IniName));
    delete PopupMenu;
    PopupMenu = new TvqPopupMenu(this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu,
            [this](const QPoint &p) { PopupMenu->popup(mapToGlobal(p)); });
}

void TvqForm::DoCloseQuery(bool &aCanClose)
{
    aCanClose = true;
    if (!Connected())
        return;
    try {
        SaveSettings();
    } catch (...) {
        // A failed save never keeps the window open.
    }
}

void TvqForm::LoadSettings()
{
    DebugLog(QStringLiteral("\"%1\" %2: Start of TvqForm LoadSettings.").arg(ClassName(this), IniName));
    if (!Connected()) {
        DebugLog(QStringLiteral(
            "System attempted to load settings for TvqForm, database not connected. uForms line 656."));
        return;
    }
    if (IniName.trimmed().isEmpty())
        IniName = objectName();
    if (!IniName.isEmpty()) {
        FIni->LoadFromConfigSettings(IniName, QStringLiteral("FormSettings"), false);
        QColor fallback = SystemSettings() ? SystemSettings()->ListFormsColor : QColor();
        const int colour = FIni->ReadInteger(
            IniName, QStringLiteral("Color"),
            fallback.isValid() ? TColorFromColor(fallback) : TColorFromColor(palette().window().color()));
        QPalette p = palette();
        if (ColorFromTColor(colour).isValid()) {
            p.setColor(QPalette::Window, ColorFromTColor(colour));
            setPalette(p);
        }
        const int top = FIni->ReadInteger(IniName, QStringLiteral("Top"), y());
        const int left = FIni->ReadInteger(IniName, QStringLiteral("Left"), x());
        const int height = FIni->ReadInteger(IniName, QStringLiteral("Height"), this->height());
        const int width = FIni->ReadInteger(IniName, QStringLiteral("Width"), this->width());
        move(left, top);
        resize(width, height);
    }
    SettingsLoaded = true;
}

void TvqForm::SaveSettings()
{
    if (!Connected() || !SettingsLoaded || IniName.isEmpty())
        return;
    FIni->WriteInteger(IniName, QStringLiteral("Color"), TColorFromColor(palette().window().color()));
    FIni->WriteInteger(IniName, QStringLiteral("Top"), y());
    FIni->WriteInteger(IniName, QStringLiteral("Left"), x());
    FIni->WriteInteger(IniName, QStringLiteral("Height"), height());
    FIni->WriteInteger(IniName, QStringLiteral("Width"), width());
    FIni->Save();
}

void TvqForm::tbCloseClick(QObject *)
{
    close();
}

void TvqForm::AddDeActivation()
{
    FCloseOnDeactivate = true;
}

void TvqForm::SetPosition(int aTop, int aLeft, int aWidth, int aHeight)
{
    move(x(), aTop);
    move(aLeft, y());
    resize(width(), aHeight);
    resize(aWidth, height());
}

void TvqForm::MainToolBarClick(QObject *)
{
    QApplication::beep();
}

void TvqForm::ShowModal()
{
    if (FormModalRunner()) {
        FormModalRunner()(*this);
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    FModalLoop = &loop;
    show();
    loop.exec();
    FModalLoop = nullptr;
    setWindowModality(Qt::NonModal);
}

void TvqForm::hideEvent(QHideEvent *event)
{
    TvqNamedForm::hideEvent(event);
    if (FModalLoop)
        FModalLoop->quit();
}

void TvqForm::showEvent(QShowEvent *event)
{
    TvqNamedForm::showEvent(event);
    DebugLog(QStringLiteral("\"%1\" %2: Start of TvqForm DoShow").arg(ClassName(this), IniName));
    if (!SettingsLoaded) {
        SettingsLoaded = true;
        CreateGUI();
        if (Connected())
            LoadSettings();
    }
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        int top = y(), left = x();
        if (top > area.height() || top < 0)
            top = 100;
        if (left > area.width())
            left = 100;
        if (left < 0)
            left = 0;
        if (top != y() || left != x())
            move(left, top);
    }
    if (MainToolbar) {
        const int options = MainToolbar->TextOptions();
        MainToolbar->SetTextOptions(0);
        MainToolbar->SetTextOptions(options);
    }
    DebugLog(QStringLiteral("\"%1\" %2: End of TvqForm DoShow").arg(ClassName(this), IniName));
}

void TvqForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    DoCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TvqForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && FCloseOnDeactivate && !isActiveWindow() && isVisible())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    TvqNamedForm::changeEvent(event);
}
