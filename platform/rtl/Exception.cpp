/*
 * Makes the UTF-8 text once at construction, so what() merely returns a stored pointer.
 */
#include "platform/rtl/Exception.h"

Exception::Exception(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

const char *Exception::what() const noexcept
{
    return m_utf8.constData();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

void Abort()
{
    throw EAbort();
}
