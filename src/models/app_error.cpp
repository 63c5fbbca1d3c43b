#include "models/app_error.h"

#include <new>

namespace zorbel {

QString describeFailure(const std::exception_ptr& failure, const FailureWording& wording) {
    const QString prefix = QStringLiteral("Exception: ");
    const auto unexpected = [&](const char* description) {
        if (!wording.unexpected.isEmpty())
            return prefix + wording.unexpected;
        const QString own =
            description ? QString::fromLocal8Bit(description) : QStringLiteral("Error inesperado.");
        return wording.prefixDescription ? prefix + own : own;
    };
    if (!failure)
        return unexpected(nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.text();
    } catch (const std::bad_alloc& error) {
        if (!wording.outOfMemory.isEmpty())
            return prefix + wording.outOfMemory;
        return unexpected(error.what());
    } catch (const std::exception& error) {
        return unexpected(error.what());
    } catch (...) {
        return unexpected(nullptr);
    }
}

} // namespace zorbel
