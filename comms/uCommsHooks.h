// The communications layer's start-up function: fills the lower layers' seams with its services
// (the HTML converter's pages for the data viewers).
#pragma once

// The program entry calls it after StartViews().
void StartComms();
