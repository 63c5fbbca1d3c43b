#pragma once

#include "components/hover_button.h"

#include <QAbstractButton>
#include <QString>

namespace zorbel {

// A checkable chip with an icon and a short label, drawn as a pill: tinted with a bright
// border when checked, quiet when not. `toggled(bool)` reports each change.
class ToggleChip : public HoverButton {
    Q_OBJECT
public:
    ToggleChip(const QString& text, const QString& iconName, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
};

} // namespace zorbel
