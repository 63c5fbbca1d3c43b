#pragma once

#include <QPushButton>

namespace zorbel {

// Filled button of the theme (primary blue, corner radius 14), with an optional icon.
QPushButton* makeFilledButton(const QString& text, const QString& iconName = {},
                              QWidget* parent = nullptr);

// Outlined button of the theme (1 px light-blue border, corner radius 14).
QPushButton* makeOutlinedButton(const QString& text, const QString& iconName = {},
                                QWidget* parent = nullptr);

} // namespace zorbel
