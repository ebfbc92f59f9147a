// Files that sit beside a test's source (golden files under data/), found from the test's __FILE__.
#pragma once

#include <QString>

// The folder of the source file named by __FILE__. The compiler cache writes source paths relative to
// the build folder (so a clone at another path reuses it); such a path is taken from the build folder.
QString SourceFolderOf(const char *aFile);

#define TEST_DATA_FILE(name) (SourceFolderOf(__FILE__) + QStringLiteral("/data/") + (name))
