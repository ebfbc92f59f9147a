/*
 * Gives small dialogs built in code a common frame: window flags, design size, colour, font, a
 * drawn logo and controls anchored to edges. The public constructor delegates to the deferred one,
 * which sets the fixed resource look, and then runs CreateGUI, which repaints the form in the
 * configured colour; a descendant using the deferred constructor has to call CreateGUI itself. A
 * resize by code and one by the window system both end in ApplyAnchors. Modal display passes
 * through one runner shared by the whole program.
 */
#include "controls/uBaseInputForm.h"

#include "data/uSystemSettings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>

namespace {

// The form resource's client area, colour and font.
constexpr int ResourceWidth = 643;
constexpr int ResourceHeight = 491;
const QColor ResourceColour(0xF3, 0xDD, 0xAF);

// The maker's logo: a white B on a rounded blue square.
QPixmap MakerLogo(int size)
{
    // The pixmap is allocated in device pixels but painted in logical ones: at ratio 2 a logo of
    // size 48 holds 96 by 96 pixels.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(int(size * ratio), int(size * ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(1, 1, size - 2, size - 2), 9, 9);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(0x2E, 0x5E, 0x9E));
    fill.setColorAt(1, QColor(0x17, 0x37, 0x4F));
    p.fillPath(square, fill);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(size * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("B"));
    return pm;
}

} // namespace

QColor DialogFormsColor()
{
    // An invalid colour counts as unset and, like missing settings, falls through to the resource
    // colour.
    if (const TvqSystemSettings *settings = SystemSettings();
        settings && settings->DialogFormsColor.isValid())
        return settings->DialogFormsColor;
    return ResourceColour;
}

TvqModalRunner &InputFormModalRunner()
{
    // Built on the first call and handed out by reference, so assigning to the result installs a
    // runner for later ShowModal calls.
    static TvqModalRunner runner;
    return runner;
}

void SetWidgetColour(QWidget *aWidget, const QColor &aColour)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Window, aColour);
    aWidget->setPalette(p);
    // Without auto-fill a child widget would not paint the palette's Window colour itself.
    aWidget->setAutoFillBackground(true);
}

TvqBaseInputForm::TvqBaseInputForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

TvqBaseInputForm::TvqBaseInputForm(QWidget *aOwner, TDeferGUI) : QDialog(aOwner)
{
    SetUpFromResource();
}

TvqBaseInputForm::~TvqBaseInputForm() = default;

void TvqBaseInputForm::SetUpFromResource()
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetClientSize(ResourceWidth, ResourceHeight);
    SetWidgetColour(this, ResourceColour);
    SetFormFont(QStringLiteral("Tahoma"), 8);
    imgBrevanLogo = new QLabel(this);
    imgBrevanLogo->setObjectName(QStringLiteral("imgBrevanLogo"));
    imgBrevanLogo->setScaledContents(true);
    imgBrevanLogo->setPixmap(MakerLogo(48));
    // The top is 491 - 48 - 8 = 435, which leaves 8 pixels below the logo.
    Place(imgBrevanLogo, 8, ResourceHeight - 48 - 8, 48, 48);
    Anchor(imgBrevanLogo, Qt::LeftEdge | Qt::BottomEdge);
}

void TvqBaseInputForm::CreateGUI()
{
    SetWidgetColour(this, DialogFormsColor());
}

int TvqBaseInputForm::ShowModal()
{
    if (const auto &runner = InputFormModalRunner())
        return runner(*this);
    return exec();
}

void TvqBaseInputForm::SetClientSize(int aWidth, int aHeight)
{
    resize(aWidth, aHeight);
    ApplyAnchors(); // a hidden window gets its resize event only when shown
}

void TvqBaseInputForm::Place(QWidget *aChild, int aLeft, int aTop, int aWidth, int aHeight)
{
    aChild->setGeometry(aLeft, aTop, aWidth, aHeight);
}

void TvqBaseInputForm::Anchor(QWidget *aChild, Qt::Edges aEdges)
{
    m_anchors.Add(this, aChild, aEdges);
}

void TvqBaseInputForm::SetFormFont(const QString &aName, int aPointSize)
{
    QFont f = font();
    f.setFamily(aName);
    f.setPointSize(aPointSize);
    setFont(f);
}

void TvqBaseInputForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring happens once, so a dialog that is hidden and shown again stays where the user moved
    // it.
    if (m_positioned || !m_centreOnScreen)
        return;
    m_positioned = true;
    // On an area centred at (960, 520) a 643 by 491 form moves to (960 - 321, 520 - 245) = (639,
    // 275).
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TvqBaseInputForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ApplyAnchors();
}

void TvqBaseInputForm::ApplyAnchors()
{
    m_anchors.Apply(this);
}
