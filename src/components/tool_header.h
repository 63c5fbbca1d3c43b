#pragma once

#include <QHBoxLayout>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zorbel {

// The header of a tool screen: a square picture at the header icon size beside the title, with
// the subtitle under it. The caller adds the returned layout at the top of its own.
QHBoxLayout* makeToolHeader(const QPixmap& picture, const QString& title, const QString& subtitle,
                            QWidget* parent);

// The program's icon scaled to the header icon size.
QPixmap programHeaderIcon();

} // namespace zorbel
