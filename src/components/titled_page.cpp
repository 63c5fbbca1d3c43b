/*
 * Builds the common page skeleton: a column with a large title and a wrapped subtitle, a scrolling
 * list that callers fill with cards, and PageUp, PageDown, Home and End shortcuts that drive a
 * scroll area's vertical bar.
 */
#include "components/titled_page.h"

#include "components/labels.h"
#include "components/tool_page.h"
#include "theme/theme.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace zorbel {

QVBoxLayout* makeTitledPage(QWidget* screen, const QString& title, const QString& subtitle) {
    QVBoxLayout* page = makePageColumn(screen, 10);
    page->addWidget(makeLabel(title, theme::white, 30, QFont::Bold, screen));
    QLabel* below = makeLabel(subtitle, theme::mutedText, 14, QFont::Normal, screen);
    below->setWordWrap(true);
    page->addWidget(below);
    return page;
}

QVBoxLayout* addCardList(QVBoxLayout* page, QWidget* screen) {
    auto* scroll = new QScrollArea(screen);
    // A resizable widget lets the list track the viewport width, so the cards stretch with the
    // page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // when narrower than the cards
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the cards' controls

    auto* list = new QWidget(scroll);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 8, 20);
    cards->setSpacing(14);
    scroll->setWidget(list);
    // Stretch 1 gives the list all the height left by the title and subtitle.
    page->addWidget(scroll, 1);
    return cards;
}

void addKeyboardScrolling(QAbstractScrollArea* area, QWidget* screen, const QString& name) {
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(name);
    QScrollBar* bar = area->verticalScrollBar();
    const std::pair<QKeySequence, QAbstractSlider::SliderAction> keys[] = {
        {QKeySequence(Qt::Key_PageUp), QAbstractSlider::SliderPageStepSub},
        {QKeySequence(Qt::Key_PageDown), QAbstractSlider::SliderPageStepAdd},
        {QKeySequence(Qt::Key_Home), QAbstractSlider::SliderToMinimum},
        {QKeySequence(Qt::Key_End), QAbstractSlider::SliderToMaximum},
    };
    for (const auto& [sequence, action] : keys) {
        // With Qt's default window context, these keys act whenever the screen's window is active,
        // whichever control has the focus, unless the focused control takes the key itself.
        auto* shortcut = new QShortcut(sequence, screen);
        QObject::connect(shortcut, &QShortcut::activated, bar,
                         [bar, action = action] { bar->triggerAction(action); });
    }
}

} // namespace zorbel
