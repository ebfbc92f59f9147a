// The three shared picture lists. Toolbars, menus, tiles and business objects refer to a picture
// by its index in one of them, so the indexes are a contract across the program. The pictures come
// from the installed icon theme through one index-to-name table (resources/images/ImageIndex.txt);
// single copies handed out as bitmaps or JPEG pictures are made once and kept.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>
#include <memory>

// One indexed list of pictures, all of one size.
class TvqImageList : public QObject
{
    Q_OBJECT
  public:
    struct TEntry
    {
        QString IconName;
        QString Role;
        bool DisabledLook = false; // the picture of the entry before, drawn disabled
    };

    TvqImageList(QObject *aOwner, const QString &aName, QSize aSize, QList<TEntry> aEntries);

    int Count() const { return int(FEntries.size()); }
    QSize Size() const { return FSize; }
    int Width() const { return FSize.width(); }
    int Height() const { return FSize.height(); }
    bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    // The entry's icon (its disabled look comes from the icon's disabled mode); a null icon for an
    // index outside the list.
    QIcon Icon(int aIndex) const;
    // The entry drawn at the list's size; a null pixmap outside the list.
    QPixmap Pixmap(int aIndex, QIcon::Mode aMode = QIcon::Normal) const;
    TEntry Entry(int aIndex) const { return ValidIndex(aIndex) ? FEntries.at(aIndex) : TEntry(); }

  private:
    QSize FSize;
    QList<TEntry> FEntries;
    mutable QList<QIcon> FIcons;
};

// A JPEG picture: the encoded bytes and the picture they decode to.
class TJPEGImage
{
  public:
    explicit TJPEGImage(const QPixmap &aBitmap);
    QByteArray Data() const { return FData; }
    QImage Image() const { return FImage; }
    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

  private:
    QByteArray FData;
    QImage FImage;
};

class TImageResourcesForm : public QObject
{
    Q_OBJECT
  public:
    explicit TImageResourcesForm(QObject *aOwner = nullptr);
    ~TImageResourcesForm() override;

    // The designed form's own looks; it is never shown.
    QString Caption() const { return QStringLiteral("ImageResourcesForm"); }
    QSize ClientSize() const { return QSize(443, 102); }
    QColor Color() const { return QColor(114, 114, 114); }
    QFont Font() const { return QFont(QStringLiteral("Tahoma")); }

    // Cached single copies: made on first request, owned by the form, the same object every time.
    const QPixmap *FrameworkImageBMP(int aImageID);
    const QPixmap *ToolbarImagesBMP(int aImageID);
    const TJPEGImage *FrameworkImageJPG(int aImageID);
    const TJPEGImage *ToolbarImagesJPG(int aImageID);
    // None (after a trace line) for an index outside the list.
    const QPixmap *ImageCollectionBMP(int aImageID);
    const TJPEGImage *ImageCollectionJPG(int aImageID);

    // The keys of the cached copies ("FB5", "TJ60", ...).
    QStringList ResourceKeys() const;
    bool ResourceCached(const QString &aKey) const;

    TvqImageList *ImageCollection = nullptr;    // 64 x 64, dialogs and the about window
    TvqImageList *FrameworkImageList = nullptr; // 16 x 16, business objects, their menus and tiles
    TvqImageList *ToolbarImages = nullptr;      // 16 x 16, toolbars, popup menus, system actions

  private:
    const QPixmap *CachedBMP(const QString &aPrefix, TvqImageList *aList, int aImageID);
    const TJPEGImage *CachedJPG(const QString &aPrefix, const QString &aBMPPrefix, TvqImageList *aList,
                                int aImageID);

    std::map<QString, std::unique_ptr<QPixmap>> FBitmaps;
    std::map<QString, std::unique_ptr<TJPEGImage>> FJPEGs;
};

// The process-wide form, made on first call (owner: the application object); none without an
// application or once the program is exiting and it has gone.
TImageResourcesForm *ImageResources();

// Makes the program draw with its own icon theme whatever the desktop's is. The image lists call it;
// the program's entry may call it earlier so every themed icon agrees.
void UseProgramIconTheme();

// The rows of an index-to-name table: "list<TAB>index<TAB>icon name<TAB>role", '#' lines ignored.
// Unknown lists and malformed rows are skipped; gaps get the neutral picture.
struct TvqImageTable
{
    QList<TvqImageList::TEntry> Toolbar;
    QList<TvqImageList::TEntry> Framework;
    QList<TvqImageList::TEntry> Collection;
};
TvqImageTable ParseImageTable(const QString &aText, int aToolbarCount, int aFrameworkCount,
                              int aCollectionCount);
