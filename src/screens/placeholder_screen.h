#pragma once

#include <QWidget>

namespace zorbel {

// A plain screen with a module's name, for tools whose screen is not part of this build.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& iconName, QWidget* parent = nullptr);
};

} // namespace zorbel
