#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zorbel {

// The one exception type of the program: it carries a Spanish message for the user.
// `text()` is its text form, "Exception: " + message, which screens show after their prefix.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    QString text() const { return QStringLiteral("Exception: ") + message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The Spanish reason for an operating-system error number (errno), e.g. "No queda espacio en el
// disco" for ENOSPC; an unlisted number gives "Error del sistema (código N)", never the C
// library's English text.
QString systemErrorText(int errorNumber);

// The Spanish reason for a Windows error code (GetLastError), worded like systemErrorText. A
// plain table, so it builds and is tested everywhere; only Windows code calls it.
QString windowsErrorText(unsigned long code);

// How describeFailure words a failure that is not an AppError, in the caller's terms.
struct FailureWording {
    // Message for running out of memory; empty: worded like any other exception.
    QString outOfMemory = {};
    // Message for any other exception; empty: the exception's own description (what()), or
    // "Error inesperado." when it has none.
    QString unexpected = {};
    // Whether an exception's own description is shown after "Exception: " or alone.
    bool prefixDescription = true;
};

// The text a screen shows for a failure, after its own prefix: an AppError's text form
// ("Exception: " + message); for anything else "Exception: " + the wording's message (see
// FailureWording). Library errors are turned into AppError at their boundary, so they arrive
// here as ours. A std::system_error of the system's categories is worded by systemErrorText.
QString describeFailure(const std::exception_ptr& failure, const FailureWording& wording = {});

} // namespace zorbel
