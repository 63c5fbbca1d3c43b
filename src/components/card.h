#pragma once

#include <QWidget>

namespace zorbel {

// A rounded surface with the card border; lay children out inside it as usual.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, int radius = 20);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int radius_;
};

} // namespace zorbel
