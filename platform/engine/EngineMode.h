// The session's quoting mode. The program reads and writes literals and names in one mode (ANSI
// quotes, no backslash escapes); a statement that changes the mode (a script's first line, a pasted
// dump) is followed at once by that mode again, unless a piece of work of the caller's own holds
// the session in a mode of its own.
#pragma once

#include <QString>

class TEngineConnection;

// Whether the session reads a backslash in a string as an escape (the server's status says so).
bool SessionBackslashEscapes(const TEngineConnection &connection);
// Starts a piece of work whose statements may set modes of their own.
void HoldSessionMode(TEngineConnection &connection);
bool SessionModeHeld(const TEngineConnection &connection);
// Starts such a piece in the given mode.
void SetSessionMode(TEngineConnection &connection, const QString &mode);
// Ends it: the program's mode again.
void RestoreProgramMode(TEngineConnection &connection);
