// The communications layer's start-up function: fills the lower layers' seams with its services
// (the HTML converter's pages for the data viewers, the iCalendar converter for calendar files, the
// diary of the application window, the CI of a record), and registers the Communications and CIS
// dataset classes under the application's names until the application registers its own.
#pragma once

// The program entry calls it after StartViews().
void StartComms();
