// The pick lists the combos and viewers open: a searchable check list over SQL rows or a comma
// text, single or multiple choice, with IDs checked at the start; and the open dialog for several
// files. A responder of the dialog service answers them in tests.
#pragma once

#include "controls/uControlsHooks.h"
#include "foundation/uFrameworkDialogs.h"

#include <QString>
#include <QStringList>

// The forms layer's list forms answer it when they are there (ControlsSeam().CheckListPicker).
TvqListPickResult PickFromCheckList(const TvqCheckListPick &aPick);
// Several files from the open dialog (read-only box hidden, sizeable); empty when cancelled.
QStringList PickFileNames(const QString &aCaption = QString());
