// Shared by the dialog service and its forms (the unit's two source files); no other unit uses it.
#pragma once

#include "foundation/uFrameworkDialogs.h"

class QWidget;

namespace FrameworkDialogsDetail {

// The visible main window, the parent of the service's own boxes; none before it is shown.
QWidget *MainWindowWidget();
void SetApplicationHint(const QString &hint);
// The unit's own searchable pick list, used when no list form is installed.
TvqListPickResult BuiltInPicker(const TvqListPickRequest &request);

} // namespace FrameworkDialogsDetail
