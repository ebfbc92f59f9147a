// The exception family of the run-time layer. Every failure the layer reports is an Exception
// (or a subclass) carrying a message fit to show the user; EAbort is the silent abort that
// unwinds an operation without any message.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
  public:
    explicit Exception(const QString &message);
    QString Message() const { return m_message; }
    // UTF-8 form of Message(), valid for the exception's lifetime.
    const char *what() const noexcept override;

  private:
    QString m_message;
    QByteArray m_utf8;
};

// A value could not be converted (bad number, date, colour, format argument).
class EConvertError : public Exception
{
  public:
    using Exception::Exception;
};

// The silent abort: handlers that show errors must let this one pass without a message.
class EAbort : public Exception
{
  public:
    EAbort();
    using Exception::Exception;
};

[[noreturn]] void Abort();
