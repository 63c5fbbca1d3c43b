#include "screens/dashboard_screen.h"

#include "screens/placeholder_screen.h"

#include <QVBoxLayout>

namespace zorbel {

DashboardScreen::DashboardScreen(std::function<void(AppModule)> onOpenModule, QWidget* parent)
    : QWidget(parent), onOpenModule_(std::move(onOpenModule)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new PlaceholderScreen(QStringLiteral("Inicio"), QStringLiteral("dashboard_rounded"), this));
}

void DashboardScreen::openModule(AppModule module) {
    if (onOpenModule_)
        onOpenModule_(module);
}

} // namespace zorbel
