/*
 * Lays out a status row from left to right: a progress ring and a count label, both hidden at
 * first, then a two-line elided text label taking the spare width, then an optional open button.
 * setBusy shows or hides the ring and count. setText also reports the text change for
 * accessibility. setOpenPath stores the path the button emits.
 */
#include "components/status_line.h"

#include "components/accessibility.h"
#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/labels.h"
#include "components/progress_ring.h"
#include "platform/fonts.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zorbel {

StatusLine::StatusLine(const QString& openText, QWidget* parent)
    : QWidget(parent), ring_(new ProgressRing(theme::progressRingSize, this)),
      count_(makeLabel({}, theme::sectionLabelText, 13, QFont::Normal, this)),
      label_(new ElidedLabel({}, 2, theme::mutedText, 13, QFont::Normal, this)) {
    label_->setFont(literalFont(label_->font()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    ring_->hide();
    count_->hide();
    row->addWidget(ring_);
    row->addWidget(count_);
    row->addWidget(label_, 1);
    if (!openText.isEmpty()) {
        open_ = makeOutlinedButton(openText, QStringLiteral("folder_open"), this);
        // Disabled at first because no path has been set yet.
        open_->setEnabled(false);
        connect(open_, &QPushButton::clicked, this, [this] {
            // A click never reports an empty path.
            if (!openPath_.isEmpty())
                Q_EMIT openRequested(openPath_);
        });
        row->addWidget(open_);
    }
}

void StatusLine::setText(const QString& text) {
    // The old text is kept so the accessibility notice can compare the text before and after.
    const QString before = label_->text();
    label_->setText(text);
    notifyAccessibleTextChange(this, before, text);
}

QString StatusLine::text() const {
    return label_->text();
}

void StatusLine::setBusy(bool busy, std::optional<double> fraction, const QString& count) {
    ring_->setVisible(busy);
    ring_->setValue(fraction);
    count_->setVisible(busy && !count.isEmpty());
    count_->setText(count);
}

void StatusLine::setOpenPath(const QString& path) {
    openPath_ = path;
    if (open_)
        open_->setEnabled(!path.isEmpty());
}

} // namespace zorbel
