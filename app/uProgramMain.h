// The program's entry: from nothing to a logged-on user in front of the main window. A start that
// fails ends quietly with its message and exit code.
#pragma once

class TMainForm;

// The whole program: the application object, each layer's start-up, then ProgramMainBlock.
int RunProgram(int argc, char **argv);
// Every layer's start-up, lowest first, and the class registrations: what the program starts
// right after the application object exists. Tests of the whole program start it the same way.
void StartProgramLayers();
// The start from the connection to the main window shown: the window, or none with the exit code
// of the start that did not reach it in aExitCode.
TMainForm *OpenProgramMainForm(int &aExitCode);
// The steps after the application object exists; the exit code of the program.
int ProgramMainBlock();

// Exit codes of a start that did not reach the main window.
constexpr int ExitConnectionFailed = 1;
constexpr int ExitLogOnFailed = 2;
constexpr int ExitStartFailed = 3;
// Told to stop (SIGTERM, the desktop session's end) before the main window's message loop ran.
constexpr int ExitTerminated = 143;

// A killed-by-logout program (SIGTERM) saves what it saves at close, then ends.
void InstallTerminationHandler();
