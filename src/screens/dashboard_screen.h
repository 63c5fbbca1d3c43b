#pragma once

#include "layout/app_module.h"

#include <QWidget>
#include <functional>

namespace zorbel {

// The home module. It receives the shell's open-module callback.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(std::function<void(AppModule)> onOpenModule,
                             QWidget* parent = nullptr);

    void openModule(AppModule module);

private:
    std::function<void(AppModule)> onOpenModule_;
};

} // namespace zorbel
