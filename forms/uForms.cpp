/*
 * Gives the framework's windows their shared life cycle: construction makes only an empty settings
 * store and a toolbar, and the first show builds the controls, then reads the stored colour and
 * place. A close runs the other way, through DoCloseQuery into SaveSettings, before the base class
 * sees the event. Loading and saving go through two free functions that work on a plain QWidget,
 * and both are skipped without a database connection. The main window pointer and the
 * session-ending flag are kept here as process-wide state.
 */
#include "forms/uForms.h"

#include "controls/uBaseInputForm.h"
#include "data/uDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// AppExiting is tested first, so DBObject() isn't called once the program is shutting down.
bool DatabaseConnected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

// metaObject() is virtual, so during construction or destruction it names the class whose
// constructor or destructor is running, not the descendant's. The destructor logs therefore read
// "TvqNamedForm" or "TvqForm" for every descendant.
QString ClassNameOf(const QObject *aObject)
{
    return QString::fromLatin1(aObject->metaObject()->className());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqNamedForm

TvqNamedForm::TvqNamedForm(QWidget *aOwner, const QString &aName) : QDialog(aOwner)
{
    IniName = TvqFrameworkFunctions::RemoveSpacesCommasStops(aName);
    setObjectName(IniName);
}

TvqNamedForm::~TvqNamedForm()
{
    DebugLog(ClassNameOf(this) + QStringLiteral(" destructor") + IniName);
}

void TvqNamedForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the show's own pending work, like a message posted to oneself.
    QTimer::singleShot(0, this, [self = QPointer<TvqNamedForm>(this)] {
        if (self && self->OnJustBeforeShow)
            self->OnJustBeforeShow(self);
    });
}

void TvqNamedForm::keyPressEvent(QKeyEvent *event)
{
    if (!isWindow()) {
        // QDialog's handler would take Escape as reject and hide the docked panel; QWidget's
        // leaves the key unaccepted, so it travels on to the parent.
        QWidget::keyPressEvent(event); // NOLINT(bugprone-parent-virtual-call): no dialog keys when docked
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TvqForm

TvqForm::TvqForm(QWidget *aOwner, const QString &aIniName) : TvqNamedForm(aOwner, aIniName)
{
    FIni = std::make_unique<TvqMemIni>();
    setToolTip(QStringLiteral(" "));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainToolbar = new TvqToolbar(this);
    layout->addWidget(MainToolbar);
    MainToolbar->AddClose([this](QObject *Sender) { tbCloseClick(Sender); }, 0, QStringLiteral("&Close"));
    setMinimumSize(50, 50);
    DebugLog(Format(QStringLiteral("\"%s\" %s: Out of TvqForm Create"), {ClassNameOf(this), aIniName}));
}

TvqForm::~TvqForm()
{
    DebugLog(Format(QStringLiteral("Into TvqForm destructor, \"%s\" destroy"), {ClassNameOf(this)}));
    FIni.reset();
    DebugLog(Format(QStringLiteral("Through TvqForm destructor, \"%s\" destroy"), {ClassNameOf(this)}));
}

// Takes ownership and destroys the previous store, so pointers got earlier from Ini() or GetIni()
// dangle. LoadSettings and SaveSettings dereference the store, so it must not be null when they
// run.
void TvqForm::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
}

void TvqForm::CreateGUI()
{
    DebugLog(Format(QStringLiteral("\"%s\" %s: Start of TvqForm CreateGUI, first virtual call."),
                    {ClassNameOf(this), IniName}));
    // A menu a descendant has already set is kept.
    if (!PopupMenu)
        PopupMenu = new TvqPopupMenu(this);
}

// Works on each axis separately, and a coordinate equal to the screen's size still passes. On a
// 1920 by 1080 screen, (2000, -5) becomes (100, 100) and (-20, 300) becomes (0, 300).
QPoint TvqForm::OnScreen(QPoint aTopLeft, QSize aScreen)
{
    QPoint p = aTopLeft;
    if (p.y() > aScreen.height() || p.y() < 0)
        p.setY(100);
    if (p.x() > aScreen.width())
        p.setX(100);
    else if (p.x() < 0)
        p.setX(0);
    return p;
}

void TvqForm::showEvent(QShowEvent *event)
{
    TvqNamedForm::showEvent(event);
    DebugLog(Format(QStringLiteral("\"%s\" %s: Start of TvqForm DoShow"), {ClassNameOf(this), IniName}));
    if (!SettingsLoaded) {
        // Set before the building starts, so a further show event can't build the controls twice.
        // CreateGUI comes before LoadSettings so that an override of the latter finds its controls
        // in place.
        SettingsLoaded = true;
        CreateGUI();
        if (DatabaseConnected())
            LoadSettings();
    }
    // Runs after the settings are read, because a stored place may lie off the present screen. A
    // docked form is left alone: its position is relative to its parent.
    if (isWindow()) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QPoint place = OnScreen(pos(), screen->size());
            if (place != pos())
                move(place);
        }
    }
    if (MainToolbar) {
        const int options = MainToolbar->TextOptions();
        MainToolbar->SetTextOptions(0);
        MainToolbar->SetTextOptions(options);
    }
    DebugLog(Format(QStringLiteral("\"%s\" %s: End of TvqForm DoShow"), {ClassNameOf(this), IniName}));
}

void TvqForm::LoadSettings()
{
    DebugLog(
        Format(QStringLiteral("\"%s\" %s: Start of TvqForm LoadSettings."), {ClassNameOf(this), IniName}));
    if (!DatabaseConnected()) {
        DebugLog(QStringLiteral(
            "System attempted to load settings for TvqForm, database not connected. uForms line 656."));
        return;
    }
    if (IniName.trimmed().isEmpty())
        IniName = objectName();
    if (!IniName.isEmpty())
        LoadFormSettings(*this, *FIni, IniName);
    SettingsLoaded = true;
}

void TvqForm::SaveSettings()
{
    // A form that was never shown or loaded still has its default geometry, and saving that would
    // overwrite the stored one.
    if (!DatabaseConnected() || !SettingsLoaded || IniName.isEmpty())
        return;
    SaveFormSettings(*this, *FIni, IniName, MinimumSavedWidth);
}

void LoadFormSettings(QWidget &aWindow, TvqMemIni &aIni, const QString &aIniName)
{
    aIni.LoadFromConfigSettings(aIniName, QStringLiteral("FormSettings"), false);
    // The colour is chosen in three steps: the stored value, else a valid ListFormsColor, else the
    // window's present palette colour.
    QColor defaultColour = aWindow.palette().color(QPalette::Window);
    if (TvqSystemSettings *settings = SystemSettings(); settings && settings->ListFormsColor.isValid())
        defaultColour = settings->ListFormsColor;
    SetWidgetColour(&aWindow, ColorFromTColor(aIni.ReadInteger(aIniName, QStringLiteral("Color"),
                                                               TColorFromColor(defaultColour))));
    // Each default is the window's present value, so a missing key leaves that side as it is.
    const int top = aIni.ReadInteger(aIniName, QStringLiteral("Top"), aWindow.y());
    const int left = aIni.ReadInteger(aIniName, QStringLiteral("Left"), aWindow.x());
    const int height = aIni.ReadInteger(aIniName, QStringLiteral("Height"), aWindow.height());
    const int width = aIni.ReadInteger(aIniName, QStringLiteral("Width"), aWindow.width());
    if (aWindow.isWindow()) {
        aWindow.move(left, top);
        aWindow.resize(width, height);
    }
}

void SaveFormSettings(const QWidget &aWindow, TvqMemIni &aIni, const QString &aIniName, int aMinimumWidth)
{
    aIni.WriteInteger(aIniName, QStringLiteral("Color"),
                      TColorFromColor(aWindow.palette().color(QPalette::Window)));
    aIni.WriteInteger(aIniName, QStringLiteral("Top"), aWindow.y());
    aIni.WriteInteger(aIniName, QStringLiteral("Left"), aWindow.x());
    aIni.WriteInteger(aIniName, QStringLiteral("Height"), aWindow.height());
    // With a minimum of 400, a width of 120 is stored as 400 and one of 650 as 650; the default
    // minimum of 0 changes nothing.
    aIni.WriteInteger(aIniName, QStringLiteral("Width"), std::max(aWindow.width(), aMinimumWidth));
    aIni.Save();
}

int TvqForm::ShowModal()
{
    if (const auto &runner = InputFormModalRunner())
        return runner(*this);
    return exec();
}

void TvqForm::DoCloseQuery(bool &aCanClose)
{
    aCanClose = true;
    if (!DatabaseConnected())
        return;
    try {
        SaveSettings();
    } catch (...) {
        // A failed save never keeps the window open.
    }
}

void TvqForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // An override of DoCloseQuery can set the flag to false; the event is then ignored and the
    // window stays open.
    DoCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    TvqNamedForm::closeEvent(event);
}

bool TvqForm::event(QEvent *event)
{
    // The close is queued, so it runs after the deactivation has been handled, and a form already
    // hidden isn't closed again.
    if (event->type() == QEvent::WindowDeactivate && FCloseOnDeactivate && isVisible())
        QTimer::singleShot(0, this, &QWidget::close);
    return TvqNamedForm::event(event);
}

void TvqForm::tbCloseClick(QObject *)
{
    close();
}

void TvqForm::AddDeActivation()
{
    FCloseOnDeactivate = true;
}

// Top comes before left here, the reverse of move(): SetPosition(10, 20, 300, 200) puts the left
// edge at 20 and the top at 10.
void TvqForm::SetPosition(int aTop, int aLeft, int aWidth, int aHeight)
{
    move(aLeft, aTop);
    resize(aWidth, aHeight);
}

void TvqForm::MainToolBarClick(QObject *)
{
    QApplication::beep();
}

// ---------------------------------------------------------------------------------------------
// The main window and the session's end

namespace {

// The QPointer turns null when the main window is destroyed, so ApplicationMainForm() then answers
// null and not a dangling pointer.
QPointer<QWidget> &MainFormRef()
{
    static QPointer<QWidget> form;
    return form;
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

// Answers a reference, so callers set the flag by assigning to the call's result.
bool &WindowsSessionEnding()
{
    static bool ending = false;
    return ending;
}
