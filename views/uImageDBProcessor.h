// The one writer of the Images table's pictures: each picture is stored three times (a thumbnail,
// a medium copy and the full picture capped in size), always as JPEG, from files, pictures, JPEG
// data or the clipboard; and the small dialog that tags a batch of imported pictures.
#pragma once

#include "foundation/uFrameworkDialogs.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TvqQuery;

// The integer nearest to the value, halves going to the even neighbour (133.5 gives 134, 132.5
// gives 132): the stored heights and the crop's picture points both round so.
int RoundHalfEven(double aValue);

class TvqImageDBProcessor : public QObject
{
    Q_OBJECT
  public:
    explicit TvqImageDBProcessor(QObject *aOwner = nullptr);
    ~TvqImageDBProcessor() override;

    // A new row linked to LinkTable/LinkID; its ID. Errors of the database raise.
    int InsertImage(const QImage &aPicture, const QString &aName, const QString &aDescription,
                    bool aPreferred);
    int InsertImage(const QString &aFileName, const QString &aName, const QString &aDescription,
                    bool aPreferred);
    int InsertJpegImage(const QByteArray &aJpeg, const QString &aName, const QString &aDescription,
                        bool aPreferred);
    // Each file named after itself without folder, extension, blanks or punctuation.
    void InsertMultipleImages(const QStringList &aFileList, const QString &aDescription);
    // The three pictures of a row replaced; a missing row changes nothing.
    void UpdateImage(int aID, const QImage &aPicture);
    void UpdateImage(int aID, const QString &aFileName);
    void UpdateJpegImage(int aID, const QByteArray &aJpeg);
    // Turns the three stored copies of a row by the angle (degrees, counter-clockwise).
    void RotateImagesInTable(int aID, int aAngle);
    // The clipboard's picture as a new preferred row: its ID; 1 (after the message) when the
    // clipboard holds no picture.
    int PasteImageFromClipboard();

    // A JPEG of the picture aTargetWidth wide (0: ThumbNailWidth; never enlarged); empty for a
    // picture without width.
    QByteArray ResizedJpeg(const QImage &aPicture, int aTargetWidth) const;
    QByteArray RotatedJpeg(const QByteArray &aJpeg, int aAngle) const;

    int LinkID = -1;
    QString LinkTable;
    int MaxImageSize = 1800;
    int ThumbNailWidth = 200;
    // The tags of an import: blank and invalid stand for the logged-on user and today.
    QString ContributedBy;
    QDate DateTaken;

  private:
    // The three copies by the size rules; aJpeg is the picture's own JPEG data when it came so.
    struct TSizes
    {
        QByteArray Thumb, Medium, Large;
    };
    TSizes Sizes(const QImage &aPicture, const QByteArray &aJpeg) const;
    int Insert(const QImage &aPicture, const QByteArray &aJpeg, const QString &aName,
               const QString &aDescription, bool aPreferred);
    void Update(int aID, const QImage &aPicture, const QByteArray &aJpeg);

    TvqQuery *LocalQ = nullptr;
};

// The tags of a batch of imported pictures: contributor, link table, date taken and description.
class TImageDetailsForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TImageDetailsForm(QWidget *aOwner = nullptr);

    QString ContributedBy() const;
    void SetContributedBy(const QString &aValue);
    QString LinkTable() const;
    void SetLinkTable(const QString &aValue);
    QDate DateTaken() const;
    void SetDateTaken(const QDate &aValue);
    QString Description() const;

    QLabel *lblContribute = nullptr;
    QPushButton *btnOK = nullptr;
    QLineEdit *edtContribute = nullptr;
    QLineEdit *edtLinkTable = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblHelpText = nullptr;
    QLabel *lblDateTaken = nullptr;
    QDateEdit *edtDateTaken = nullptr;
    QLabel *lblLinkTable = nullptr;
    QPlainTextEdit *memoDescription = nullptr;
};
