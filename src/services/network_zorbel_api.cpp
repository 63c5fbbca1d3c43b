#include "services/network_zorbel_api.h"

#include "models/app_error.h"

#include <QPointer>
#include <QTimer>

namespace zorbel {

namespace {

// Reports a failure on the next turn of the event loop, like a request that failed at once.
void failSoon(QObject* context, ApiFailureCallback onFailure, const QString& message) {
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [guard, onFailure, message] {
        if (guard && onFailure)
            onFailure(AppError(message).text());
    });
}

} // namespace

void NetworkZorbelApi::fetchDashboardContent(QObject* context, DashboardCallback,
                                             ApiFailureCallback onFailure) {
    failSoon(context, std::move(onFailure), QStringLiteral("Servicio web no disponible."));
}

void NetworkZorbelApi::fetchLatestVersion(QObject* context, VersionCallback,
                                          ApiFailureCallback onFailure) {
    failSoon(context, std::move(onFailure), QStringLiteral("Servicio web no disponible."));
}

} // namespace zorbel
