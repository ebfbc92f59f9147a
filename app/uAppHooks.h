// The application's start-up: it fills the seams of the layers below with the firm's services.
#pragma once

// The firm's creation files (its tables, triggers, routine and seed rows) for every new database.
// The program entry calls it after StartTools().
void StartApp();
