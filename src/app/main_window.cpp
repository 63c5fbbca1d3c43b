#include "app/main_window.h"

#include "components/overlay_layer.h"
#include "components/page_stack.h"
#include "theme/theme.h"

#include <QIcon>

namespace zorbel {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zorbel Tools"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/images/zorbel_tools_icono.png")));
    setMinimumSize(720, 480);
    pages_ = new PageStack(this);
    overlay_ = new OverlayLayer(this);
}

void MainWindow::resizeEvent(QResizeEvent*) {
    pages_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

} // namespace zorbel
