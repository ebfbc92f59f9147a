/*
 * Turns a text table of icon names into three indexed picture lists and hands out single pictures
 * from them. The process-wide form reads the table from a resource, and ParseImageTable fills
 * every slot first, so an index stays valid where the table has a gap. Icons are looked up in the
 * theme on first use and kept in their list. Bitmap and JPEG copies are kept in two maps on the
 * form, a JPEG being made from the cached bitmap of the same index. The application object owns
 * the form, which is deleted when the application is about to quit.
 */
#include "foundation/uImageResources.h"

#include "foundation/uFrameworkFunctions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

namespace {

// The list sizes are fixed here, not taken from the table: valid toolbar indexes run from 0 to
// 366, and a table row for index 367 is skipped.
constexpr int ToolbarCount = 367;
constexpr int FrameworkCount = 187;
constexpr int CollectionCount = 38;
// Serves twice: it fills the slots the table does not name, and it replaces a named icon that the
// theme does not have.
const char *const NeutralIcon = "application-x-executable";

// The guarded pointer turns null by itself when the form is deleted, whether by the quit handler
// or by its owner. As a function's static it is ready at the first call, whatever the order of
// static initialisation.
QPointer<TImageResourcesForm> &Instance()
{
    static QPointer<TImageResourcesForm> instance;
    return instance;
}

// Runs when the application object is constructed, so the theme is chosen before the form and its
// lists can exist. The post routine logs when that object is destroyed.
void UnitInitialization()
{
    DebugLog(QStringLiteral("uImageResources Initialization"));
    UseProgramIconTheme();
    qAddPostRoutine([] { DebugLog(QStringLiteral("uImageResources Finalization")); });
}
Q_COREAPP_STARTUP_FUNCTION(UnitInitialization)

QIcon ThemedIcon(const QString &name)
{
    QIcon icon = QIcon::fromTheme(name);
    // The result can still be null when the theme has neither icon; TvqImageList::Icon then looks
    // again on its next call.
    if (icon.isNull())
        icon = QIcon::fromTheme(QString::fromLatin1(NeutralIcon));
    return icon;
}

} // namespace

// Compares before it sets, so a repeated call, such as the one in the form's constructor, leaves
// the search paths and the theme name alone once they are right.
void UseProgramIconTheme()
{
    // Some platforms (the headless one among them) name no theme folders; the system's are added.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory) +
        QStringList{QStringLiteral("/usr/share/icons")};
    // The list grows inside the loop, so a folder located twice is added once.
    for (const QString &path : system)
        if (!paths.contains(path) && QFileInfo(path).isDir())
            paths << path;
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName() != QLatin1String("breeze"))
        QIcon::setThemeName(QStringLiteral("breeze"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// Returns lists of exactly the requested sizes. A row with the cells Toolbar, 5, edit-cut and
// disabled:cut sets toolbar slot 5 with DisabledLook on; a later row for the same slot replaces
// it.
TvqImageTable ParseImageTable(const QString &aText, int aToolbarCount, int aFrameworkCount,
                              int aCollectionCount)
{
    TvqImageTable table;
    const TvqImageList::TEntry neutral{QString::fromLatin1(NeutralIcon), QStringLiteral("none"), false};
    table.Toolbar.fill(neutral, aToolbarCount);
    table.Framework.fill(neutral, aFrameworkCount);
    table.Collection.fill(neutral, aCollectionCount);
    const QStringList lines = aText.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (cells.size() < 3)
            continue;
        bool ok = false;
        const int index = cells.at(1).trimmed().toInt(&ok);
        QList<TvqImageList::TEntry> *list = nullptr;
        if (cells.at(0) == QLatin1String("Toolbar"))
            list = &table.Toolbar;
        else if (cells.at(0) == QLatin1String("Framework"))
            list = &table.Framework;
        else if (cells.at(0) == QLatin1String("Collection"))
            list = &table.Collection;
        // The bounds are those of the list already filled, which keeps the write below inside it.
        // A second cell that is not a number leaves ok false.
        if (!list || !ok || index < 0 || index >= list->size() || cells.at(2).trimmed().isEmpty())
            continue;
        const QString role = cells.size() > 3 ? cells.at(3).trimmed() : QString();
        (*list)[index] = {cells.at(2).trimmed(), role, role.startsWith(QLatin1String("disabled:"))};
    }
    return table;
}

// ---------------------------------------------------------------------------------------------

TvqImageList::TvqImageList(QObject *aOwner, const QString &aName, QSize aSize, QList<TEntry> aEntries)
    : QObject(aOwner), FSize(aSize), FEntries(std::move(aEntries))
{
    setObjectName(aName);
    // One empty icon for each entry, filled later by Icon(), so FIcons and FEntries share their
    // indexes.
    FIcons.resize(FEntries.size());
}

QIcon TvqImageList::Icon(int aIndex) const
{
    if (!ValidIndex(aIndex))
        return QIcon();
    // This is a reference into the mutable cache: what is assigned below is what the next call
    // finds.
    QIcon &icon = FIcons[aIndex];
    if (icon.isNull()) {
        const TEntry &entry = FEntries.at(aIndex);
        icon = ThemedIcon(entry.IconName);
        if (entry.DisabledLook) {
            // The slot keeps its index but shows the picture as the platform draws it disabled.
            const QPixmap disabled = icon.pixmap(FSize, QIcon::Disabled);
            // Both modes get the same greyed picture, so a disabled button does not grey it a
            // second time.
            icon = QIcon();
            icon.addPixmap(disabled, QIcon::Normal);
            icon.addPixmap(disabled, QIcon::Disabled);
        }
    }
    return icon;
}

QPixmap TvqImageList::Pixmap(int aIndex, QIcon::Mode aMode) const
{
    const QIcon icon = Icon(aIndex);
    if (icon.isNull())
        return QPixmap();
    // The icon may give a picture that is smaller or of another shape. In a 16 x 16 list an 8 x 4
    // picture is scaled to 16 x 8 and drawn 4 pixels down.
    QPixmap drawn = icon.pixmap(FSize, aMode);
    if (drawn.size() != FSize)
        drawn = drawn.scaled(FSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (drawn.size() == FSize)
        return drawn;
    // A picture of another shape is centred on a transparent square of the list's size.
    QPixmap square(FSize);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawPixmap((FSize.width() - drawn.width()) / 2, (FSize.height() - drawn.height()) / 2, drawn);
    return square;
}

// ---------------------------------------------------------------------------------------------

TJPEGImage::TJPEGImage(const QPixmap &aBitmap)
{
    // A null bitmap leaves both fields empty, so Empty() answers true.
    if (aBitmap.isNull())
        return;
    // JPEG keeps no transparency: the picture stands on white, as a document would show it.
    QImage flat(aBitmap.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawPixmap(0, 0, aBitmap);
    }
    // FImage is decoded from the bytes just written, so it carries the losses of the compression
    // and agrees with Data(). If nothing could be encoded it is null.
    QBuffer buffer(&FData);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPG", 95);
    FImage = QImage::fromData(FData, "JPG");
}

// ---------------------------------------------------------------------------------------------

TImageResourcesForm::TImageResourcesForm(QObject *aOwner) : QObject(aOwner)
{
    // Must come before the file below is opened: it registers the resource when that is linked in
    // from a static library.
    Q_INIT_RESOURCE(images);
    setObjectName(QStringLiteral("ImageResourcesForm"));
    UseProgramIconTheme();
    QString text;
    QFile file(QStringLiteral(":/images/ImageIndex.txt"));
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else
        DebugLog(QStringLiteral("uImageResources: the picture table is missing"));
    // Without the table the text is empty, and the lists still have their full sizes, filled with
    // the neutral entry.
    TvqImageTable table = ParseImageTable(text, ToolbarCount, FrameworkCount, CollectionCount);
    ImageCollection =
        new TvqImageList(this, QStringLiteral("ImageCollection"), QSize(64, 64), std::move(table.Collection));
    FrameworkImageList = new TvqImageList(this, QStringLiteral("FrameworkImageList"), QSize(16, 16),
                                          std::move(table.Framework));
    ToolbarImages =
        new TvqImageList(this, QStringLiteral("ToolbarImages"), QSize(16, 16), std::move(table.Toolbar));
}

TImageResourcesForm::~TImageResourcesForm() = default;

// The map holds the pixmap through a unique_ptr, so the pointer handed out stays good while the
// form lives, however many copies are added later.
const QPixmap *TImageResourcesForm::CachedBMP(const QString &aPrefix, TvqImageList *aList, int aImageID)
{
    const QString key = aPrefix + QString::number(aImageID);
    auto found = FBitmaps.find(key);
    if (found != FBitmaps.end())
        return found->second.get();
    // Outside the list the copy is an empty picture, as the drawing of a missing entry gives.
    auto bitmap = std::make_unique<QPixmap>(aList->Pixmap(aImageID));
    return FBitmaps.emplace(key, std::move(bitmap)).first->second.get();
}

const TJPEGImage *TImageResourcesForm::CachedJPG(const QString &aPrefix, const QString &aBMPPrefix,
                                                 TvqImageList *aList, int aImageID)
{
    const QString key = aPrefix + QString::number(aImageID);
    auto found = FJPEGs.find(key);
    if (found != FJPEGs.end())
        return found->second.get();
    // Goes through the bitmap cache: the first request for TJ60 leaves TB60 in FBitmaps as well.
    auto jpeg = std::make_unique<TJPEGImage>(*CachedBMP(aBMPPrefix, aList, aImageID));
    return FJPEGs.emplace(key, std::move(jpeg)).first->second.get();
}

// An index outside the list gives a pointer to an empty pixmap, cached under its key too.
// ImageCollectionBMP answers null instead, so the two need different tests.
const QPixmap *TImageResourcesForm::FrameworkImageBMP(int aImageID)
{
    return CachedBMP(QStringLiteral("FB"), FrameworkImageList, aImageID);
}

const QPixmap *TImageResourcesForm::ToolbarImagesBMP(int aImageID)
{
    return CachedBMP(QStringLiteral("TB"), ToolbarImages, aImageID);
}

const TJPEGImage *TImageResourcesForm::FrameworkImageJPG(int aImageID)
{
    return CachedJPG(QStringLiteral("FJ"), QStringLiteral("FB"), FrameworkImageList, aImageID);
}

const TJPEGImage *TImageResourcesForm::ToolbarImagesJPG(int aImageID)
{
    return CachedJPG(QStringLiteral("TJ"), QStringLiteral("TB"), ToolbarImages, aImageID);
}

const QPixmap *TImageResourcesForm::ImageCollectionBMP(int aImageID)
{
    if (!ImageCollection->ValidIndex(aImageID)) {
        DebugLogFmt(QStringLiteral("Attempted to assign ImageID out of range of Image Collection ID: %d"),
                    {aImageID});
        return nullptr;
    }
    return CachedBMP(QStringLiteral("IB"), ImageCollection, aImageID);
}

const TJPEGImage *TImageResourcesForm::ImageCollectionJPG(int aImageID)
{
    if (!ImageCollection->ValidIndex(aImageID)) {
        DebugLogFmt(QStringLiteral("Attempted to assign ImageID out of range of Image Collection ID: %d"),
                    {aImageID});
        return nullptr;
    }
    return CachedJPG(QStringLiteral("IJ"), QStringLiteral("IB"), ImageCollection, aImageID);
}

QStringList TImageResourcesForm::ResourceKeys() const
{
    QStringList keys;
    for (const auto &entry : FBitmaps)
        keys << entry.first;
    for (const auto &entry : FJPEGs)
        keys << entry.first;
    // This is plain text order: FB10 comes before FB5.
    keys.sort();
    return keys;
}

bool TImageResourcesForm::ResourceCached(const QString &aKey) const
{
    return FBitmaps.count(aKey) > 0 || FJPEGs.count(aKey) > 0;
}

TImageResourcesForm *ImageResources()
{
    QPointer<TImageResourcesForm> &instance = Instance();
    // The guard is empty both before the first call and after the form has gone; AppExiting keeps
    // a late call from making the form anew.
    if (!instance && !AppExiting && QCoreApplication::instance()) {
        instance = new TImageResourcesForm(QCoreApplication::instance());
        // Pictures go before the window system does.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, instance.data(),
                         [] { delete Instance().data(); });
    }
    return instance;
}
