// The text literal the connection writes into statements, for a statement built away from its session
// (another thread building rows while the session sends): the caller knows the session's mode.
#pragma once

#include <QByteArray>
#include <QStringView>

// Appends 'text' as an SQL string literal in UTF-8: quotes doubled, backslashes doubled where the
// session reads them as escapes (its mode lacks NO_BACKSLASH_ESCAPES).
void AppendTextLiteralUtf8(QByteArray &out, QStringView text, bool backslashEscapes);
