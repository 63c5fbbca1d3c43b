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

} // namespace zorbel
