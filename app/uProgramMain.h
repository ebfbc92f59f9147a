// The program's entry: from nothing to a logged-on user in front of the main window. A start that
// fails ends quietly with its message and exit code.
#pragma once

// The whole program: the application object, each layer's start-up, then ProgramMainBlock.
int RunProgram(int argc, char **argv);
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
