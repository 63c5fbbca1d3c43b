/*
 * Keeps full-size child pages in a stack and animates changes with opacity fades. push and
 * replaceTop fade a new page in above the current one, pop fades the leaving page out over the
 * revealed one, and setHome resets the stack to a single page without animation. pages_ holds
 * guarded pointers, so a page deleted elsewhere leaves a null slot that top() skips. Each change
 * emits topChanged at once, before any fade ends.
 */
#include "components/page_stack.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace zorbel {

PageStack::PageStack(QWidget* parent) : QWidget(parent) {}

PageStack* PageStack::of(const QWidget* widget) {
    // Starts at the parent, so a PageStack passed in finds the stack that holds it rather than
    // itself.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    return nullptr;
}

void PageStack::setRoute(const QString& name, PageFactory factory) {
    routes_.insert(name, std::move(factory));
}

QWidget* PageStack::top() const {
    // Walks down from the end past null slots left by deleted pages; the result is null when the
    // list is empty or every page is gone.
    for (qsizetype i = pages_.size() - 1; i >= 0; --i)
        if (pages_[i])
            return pages_[i];
    return nullptr;
}

void PageStack::setHome(QWidget* page) {
    for (const QPointer<QWidget>& old : std::as_const(pages_))
        delete old.data();
    pages_.clear();
    page->setParent(this);
    page->setGeometry(rect());
    pages_.append(page);
    page->show();
    Q_EMIT topChanged(page);
}

void PageStack::fadeIn(QWidget* page, int fadeMs, std::function<void()> done) {
    page->setParent(this);
    page->setGeometry(rect());
    page->raise();
    // A zero or negative duration shows the page at once and runs done before returning.
    if (fadeMs <= 0) {
        page->show();
        done();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    page->show();
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(fadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard = page;
    connect(animation, &QPropertyAnimation::finished, page, [guard, done = std::move(done)] {
        if (guard)
            guard->setGraphicsEffect(nullptr); // crisp, cheap painting once opaque
        done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStack::push(QWidget* page, int fadeMs) {
    QPointer<QWidget> below = top();
    pages_.append(page);
    // The page below is hidden only if it still exists and is not the pushed page itself, as when
    // the current top is pushed again.
    fadeIn(page, fadeMs, [below, page = QPointer<QWidget>(page)] {
        if (below && page && below != page)
            below->hide(); // covered: no need to paint it
    });
    Q_EMIT topChanged(page);
}

void PageStack::pop(int fadeMs) {
    // At least one page always stays: with one or no pages nothing happens and no signal is
    // emitted.
    if (pages_.size() < 2)
        return;
    QPointer<QWidget> leaving = pages_.takeLast();
    QWidget* revealed = top();
    if (revealed) {
        revealed->setGeometry(rect());
        revealed->show();
        // The leaving page stays painted above the revealed one while it fades out.
        revealed->stackUnder(leaving);
    }
    Q_EMIT topChanged(revealed);
    if (!leaving)
        return;
    if (fadeMs <= 0) {
        leaving->deleteLater();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(leaving);
    leaving->setGraphicsEffect(effect);
    // Clicks during the fade go through the leaving page to the revealed one beneath it.
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* animation = new QPropertyAnimation(effect, "opacity", leaving);
    animation->setDuration(fadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::InCubic);
    connect(animation, &QPropertyAnimation::finished, leaving, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStack::replaceTop(QWidget* page, int fadeMs) {
    // On an empty stack there is no old page to delete, and the new page becomes the only one.
    QPointer<QWidget> old = pages_.isEmpty() ? nullptr : pages_.takeLast();
    pages_.append(page);
    fadeIn(page, fadeMs, [old] {
        if (old)
            old->deleteLater();
    });
    Q_EMIT topChanged(page);
}

bool PageStack::replaceTopWithRoute(const QString& name, int fadeMs) {
    const auto route = routes_.constFind(name);
    if (route == routes_.constEnd())
        return false;
    replaceTop((*route)(), fadeMs);
    return true;
}

void PageStack::resizeEvent(QResizeEvent*) {
    for (const QPointer<QWidget>& page : std::as_const(pages_))
        if (page)
            page->setGeometry(rect());
}

} // namespace zorbel
