#pragma once

#include "modules/compress/compress_engine.h"

#include <QDialog>
#include <QGraphicsView>
#include <QImage>
#include <QString>

class QGraphicsPixmapItem;
class QLabel;
class QToolButton;

namespace zorbel {

// One image that the user zooms with the wheel and pans by dragging. It starts fitted to the
// view; the zoom stays between a quarter of the fitted scale and 16× the image's pixels.
// The image is decoded off the user-interface thread; until then the pane is empty, and a
// file that cannot be shown leaves a short message instead.
class ZoomPanView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomPanView(QWidget* parent = nullptr);

    // Decodes `path` on the job runner's CPU pool and shows it upright (its EXIF orientation
    // applied); a view closed meanwhile gets nothing.
    void loadFile(const QString& path);
    void setImage(const QImage& image);

    bool hasImage() const { return !imageSize_.isEmpty(); }
    QSize imageSize() const { return imageSize_; }
    bool loadFailed() const { return failed_; }
    // Current scale of the image's pixels on the screen.
    qreal zoom() const;
    // Multiplies the zoom by `factor` around the view point `anchor`, within the limits.
    void zoomBy(qreal factor, const QPointF& anchor);

Q_SIGNALS:
    void loaded();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    qreal fitScale() const;
    void fit();

    QGraphicsPixmapItem* item_ = nullptr;
    QSize imageSize_;
    bool fitted_ = true;
    bool failed_ = false;
};

// The side-by-side comparison of one result: the original on the left, the JPEG on the right,
// each in its own zoom and pan view. Shows whatever the two files hold when it opens.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    CompareDialog(const QString& originalPath, const CompressResult& result,
                  QWidget* parent = nullptr);

    QString title() const;
    ZoomPanView* originalView() const { return originalView_; }
    ZoomPanView* compressedView() const { return compressedView_; }
    QLabel* originalSubtitle() const { return originalSubtitle_; }
    QLabel* compressedSubtitle() const { return compressedSubtitle_; }
    QToolButton* closeButton() const { return closeButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makePane(const QString& title, const QString& subtitle, ZoomPanView* view,
                      QLabel** subtitleLabel);

    QLabel* title_ = nullptr;
    ZoomPanView* originalView_ = nullptr;
    ZoomPanView* compressedView_ = nullptr;
    QLabel* originalSubtitle_ = nullptr;
    QLabel* compressedSubtitle_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};

} // namespace zorbel
