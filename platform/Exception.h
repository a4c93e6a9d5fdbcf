#pragma once
// The one error type of the program. Handlers that fail throw it (or let a
// std::exception escape); the guard around every event handler shows the
// message in an error box and lets the event loop go on.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// A file could not be created, opened, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// Turns any escaping error into the text shown to the user.
QString ExceptionMessage(const std::exception &e);
