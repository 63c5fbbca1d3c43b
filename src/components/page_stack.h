#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace zorbel {

// The window's navigation stack: full-size pages, the top one shown. Pages are pushed above
// everything the window shows (a terms page covers the shell's title bar too), popped, or
// replaced (the splash hands over to the shell this way, with no way back).
class PageStack : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;

    explicit PageStack(QWidget* parent = nullptr);

    // The stack that holds `widget`, or nullptr.
    static PageStack* of(const QWidget* widget);

    void setRoute(const QString& name, PageFactory factory);

    // Makes `page` the only page (no animation).
    void setHome(QWidget* page);
    void push(QWidget* page, int fadeMs = 220);
    // Removes the top page (never the last one), showing the page below it again.
    void pop(int fadeMs = 180);
    // Replaces the top page with `page`, which fades in over it; the old page is destroyed
    // when the fade ends.
    void replaceTop(QWidget* page, int fadeMs);
    // replaceTop with a page built by the named route; false for an unknown route.
    bool replaceTopWithRoute(const QString& name, int fadeMs);

    QWidget* top() const;
    int depth() const { return int(pages_.size()); }

Q_SIGNALS:
    void topChanged(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fadeIn(QWidget* page, int fadeMs, std::function<void()> done);
    QList<QPointer<QWidget>> pages_;
    QHash<QString, PageFactory> routes_;
};

} // namespace zorbel
