// Shared by the dialog service and its forms (the unit's two source files); no other unit uses it.
#pragma once

#include "foundation/uFrameworkDialogs.h"

class QWidget;

namespace FrameworkDialogsDetail {

// The visible main window, the parent of the service's own boxes; none before it is shown.
QWidget *MainWindowWidget();
// The window the user works in now (the active modal, else the active window, a popup's own
// window in its place), the main window when none is active: a box about it stays over it and
// gives the focus back to it.
QWidget *ActiveWindowWidget(const QWidget *aExcept = nullptr);
// The window a box was about made the active one again once the box has gone.
void ReturnTo(QWidget *aWindow);
// Notes the window the focus went to, for ActiveWindowWidget.
void FollowWorkWindow(QWidget *aFocused);
void SetApplicationHint(const QString &hint);
// The unit's own searchable pick list, used when no list form is installed.
TvqListPickResult BuiltInPicker(const TvqListPickRequest &request);

} // namespace FrameworkDialogsDetail
