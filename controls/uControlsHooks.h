// The controls layer's start-up function: fills the data layer's and the foundation's seams with
// this layer's dialogs and settings interface.
// See ARCHITECTURE.md.
#pragma once

// Fills the data layer's log-on, first-administrator, database-settings and registry-settings
// windows and its procedure result window, and the foundation's saveable-panel exchange. The program entry calls it after StartData(), before
// the first connection.
void StartControls();
