// The forms layer's start-up function: fills the lower layers' seams with its windows (the
// holder of popped-out tab sheets, the list forms of the pickers).
#pragma once

// The program entry calls it after StartControls().
void StartForms();
