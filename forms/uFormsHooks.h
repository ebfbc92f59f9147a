// The forms layer's start-up: fills the seams of the layers below with this layer's windows. The
// program entry calls it after StartControls().
#pragma once

void StartForms();
