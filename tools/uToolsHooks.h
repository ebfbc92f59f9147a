// The tools layer's start-up function: fills the lower layers' seams with its windows (the registry
// settings dialog, the database utility and its SQL editor for generated scripts).
#pragma once

// The program entry calls it after StartComms().
void StartTools();
