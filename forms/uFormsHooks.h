// The forms layer's start-up: fills the seams of the lower layers with this layer's windows. The
// program entry calls it after the lower layers' start-up functions.
#pragma once

void StartForms();
