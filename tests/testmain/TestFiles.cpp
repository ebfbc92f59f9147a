/*
 * Gives the absolute folder of a source file named by __FILE__; a relative name is joined to the
 * program's parent folder, which needs the application object first.
 */
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString SourceFolderOf(const char *aFile)
{
    const QString file = QString::fromUtf8(aFile);
    if (QFileInfo(file).isAbsolute())
        return QFileInfo(file).absolutePath();
    // Test programs are built into <build>/tests.
    const QDir build(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return QFileInfo(build.filePath(file)).absolutePath();
}
