// The controls layer's start-up function: fills the data layer's seam with this layer's dialogs.
// See ARCHITECTURE.md.
#pragma once

// Fills the data layer's log-on, first-administrator, database-settings and registry-settings
// windows and its procedure result window. The program entry calls it after StartData(), before
// the first connection.
void StartControls();
