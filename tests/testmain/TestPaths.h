// The folder of a test's source file, for its golden files. The compiler may name the source
// relative to the build folder (ccache's base folder makes the paths relative), and test programs
// live in <build>/tests, so a relative name is taken from the folder above the program's.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

inline QString TestSourceFolder(const char *aSourceFile)
{
    const QString file = QString::fromUtf8(aSourceFile);
    if (QFileInfo(file).isAbsolute())
        return QFileInfo(file).absolutePath();
    return QFileInfo(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(file))
        .absolutePath();
}
