#include "imaging/codec.h"
#include "modules/snip/annotation_raster.h"
#include "modules/snip/annotation_tools.h"
#include "modules/snip/snip_editor_ops.h"
#include "modules/snip/snip_editor_view.h"
#include "modules/snip/snip_editor_widgets.h"
#include "platform/icons.h"
#include "support/fakes.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zorbel;

Q_DECLARE_METATYPE(zorbel::EditTool)

namespace {

// A 40 × 30 gradient, opaque, so every edit leaves a visible trace.
QImage capture(int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(5 * x, 7 * y, 90, 255));
    return image;
}

// The state as the screen leaves it after a capture has been saved.
void captured(SnipScreenState& state, SnipEditor& editor, const QImage& image = capture()) {
    state.editImage = image;
    state.previewBytes = imaging::encodePng(image);
    state.undoStack.clear();
    state.nextNumber = 1;
    editor.captureReplaced();
}

// An editor whose preview is laid out at `size`, so that pointer positions map to pixels.
struct Fixture {
    explicit Fixture(QSize previewSize = QSize(402, 302)) : editor(state) {
        editor.preview()->resize(previewSize);
        editor.toolBar();
        captured(state, editor);
    }
    ~Fixture() {
        delete editor.preview();
        delete editor.toolBar();
    }
    SnipScreenState state;
    SnipEditor editor;
};

// The largest difference of one channel between two images of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

QImage marked(QImage image, const QList<std::pair<QPoint, int>>& markers) {
    for (const auto& [at, number] : markers)
        raster::drawNumber(image, at.x(), at.y(), number);
    return image;
}

} // namespace

class SnipEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void containedRect_data();
    void containedRect();
    void pointMapping_data();
    void pointMapping();
    void editsOfEachTool_data();
    void editsOfEachTool();
    void undoKeepsTwentyAndNeverLowersNumbering();
    void clearGoesBackToTheOldestSnapshot();
    void snapshotsHoldWhileBuffersAreReused();
    void toolBarButtons();
    void textLabelsAndTakenBackSnapshots_data();
    void textLabelsAndTakenBackSnapshots();
    void givingUpALabelKeepsAFullStack();
    void textDialogItself();
    void gestureOfEachTool_data();
    void gestureOfEachTool();
    void pointerGestures();
    void previewBytesCatchUpWithEdits();
    void previewRedrawsEditedPartsExactly();
    void savingTwiceGivesTwoFiles();
    void failedSaveIsReported();
    void copyAgain();
};

void SnipEditorTest::containedRect_data() {
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("small capture enlarged, bars left and right")
        << QSizeF(40, 30) << QSizeF(400, 200)
        << QRectF(400.0 / 2 - 40 * (20.0 / 3) / 2, 0, 40 * (20.0 / 3), 200);
    QTest::newRow("large capture reduced, bars above and below")
        << QSizeF(1920, 1080) << QSizeF(960, 700) << QRectF(0, 80, 960, 540);
    QTest::newRow("same proportions fill the panel")
        << QSizeF(100, 50) << QSizeF(300, 150) << QRectF(0, 0, 300, 150);
    QTest::newRow("no image") << QSizeF(0, 0) << QSizeF(300, 150) << QRectF();
}

void SnipEditorTest::containedRect() {
    QFETCH(QSizeF, image);
    QFETCH(QSizeF, available);
    QFETCH(QRectF, expected);
    QCOMPARE(snipedit::calculateContainedRect(image, available), expected);
}

void SnipEditorTest::pointMapping_data() {
    // A 40 × 30 image shown 10 times larger at (50, 20).
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QPointF>("pixel");
    QTest::newRow("top-left corner") << QPointF(50, 20) << true << QPointF(0, 0);
    QTest::newRow("fractions stay") << QPointF(123, 47.5) << true << QPointF(7.3, 2.75);
    QTest::newRow("last column and row") << QPointF(449.99, 319.5) << true << QPointF(39, 29);
    QTest::newRow("inside the last column") << QPointF(445, 20) << true << QPointF(39, 0);
    QTest::newRow("right edge is outside") << QPointF(450, 100) << false << QPointF();
    QTest::newRow("bottom edge is outside") << QPointF(100, 320) << false << QPointF();
    QTest::newRow("left of the image") << QPointF(49.9, 100) << false << QPointF();
}

void SnipEditorTest::pointMapping() {
    QFETCH(QPointF, position);
    QFETCH(bool, inside);
    QFETCH(QPointF, pixel);
    const QRectF shown(50, 20, 400, 300);
    const auto p = snipedit::toImagePoint(position, shown, QSize(40, 30));
    QCOMPARE(p.has_value(), inside);
    if (!inside)
        return;
    QVERIFY(qAbs(p->x() - pixel.x()) < 1e-9 && qAbs(p->y() - pixel.y()) < 1e-9);
    if (p->x() < 39 && p->y() < 29) // the limits are not inverted
        QCOMPARE(snipedit::toCanvas(*p, shown, QSize(40, 30)), position);
    QCOMPARE(snipedit::toImagePoint(position, shown, QSize()), std::nullopt);
}

void SnipEditorTest::editsOfEachTool_data() {
    QTest::addColumn<EditTool>("tool");
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QImage>("expected");
    const QImage base = capture();
    QImage image = base;
    raster::drawArrow(image, 11, 4, 30, 21); // 10.5 → 11, 20.5 → 21: halves away from zero
    QTest::newRow("arrow") << EditTool::arrow << QPointF(10.5, 4.4) << QPointF(30.2, 20.5) << image;
    image = base;
    raster::drawRect(image, raster::ImageRect{3, 3, 11, 20});
    QTest::newRow("rectangle") << EditTool::rectangle << QPointF(10.6, 20.4) << QPointF(3.2, 2.5)
                               << image;
    image = base;
    raster::fillRectAlpha(image, raster::ImageRect{5, 6, 20, 15});
    QTest::newRow("highlight right to left")
        << EditTool::highlight << QPointF(20, 15) << QPointF(5, 6) << image;
    QTest::newRow("highlight left to right")
        << EditTool::highlight << QPointF(5, 6) << QPointF(20, 15) << image;
    image = base;
    raster::pixelateRect(image, raster::ImageRect{0, 0, 39, 29});
    QTest::newRow("blur past the edges")
        << EditTool::blur << QPointF(-5, -5) << QPointF(60, 60) << image;
    QTest::newRow("number") << EditTool::number << QPointF(19.5, 9.49) << QPointF(19.5, 9.49)
                            << marked(base, {{{20, 9}, 1}});
}

void SnipEditorTest::editsOfEachTool() {
    QFETCH(EditTool, tool);
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(QImage, expected);
    Fixture f;
    f.state.tool = tool;
    f.state.dragStart = a;
    f.state.dragCurrent = b;
    const QImage before = *f.state.editImage;
    f.editor.applyEdit(a, b);
    QCOMPARE(*f.state.editImage, expected);
    QCOMPARE(f.state.undoStack, QList<QImage>{before});
    QCOMPARE(f.state.status, QStringLiteral("Edición aplicada."));
    QVERIFY(!f.state.dragStart && !f.state.dragCurrent);
    QCOMPARE(f.state.nextNumber, tool == EditTool::number ? 2 : 1);
}

void SnipEditorTest::undoKeepsTwentyAndNeverLowersNumbering() {
    Fixture f;
    f.state.tool = EditTool::number;
    const QImage base = *f.state.editImage;
    f.editor.applyEdit(QPointF(5, 5), QPointF(5, 5));
    f.editor.applyEdit(QPointF(30, 20), QPointF(30, 20));
    f.editor.undo();
    QCOMPARE(f.state.status, QStringLiteral("Último cambio deshecho."));
    QCOMPARE(*f.state.editImage, marked(base, {{{5, 5}, 1}}));
    f.editor.applyEdit(QPointF(30, 20), QPointF(30, 20));
    QCOMPARE(*f.state.editImage, marked(base, {{{5, 5}, 1}, {{30, 20}, 3}}));
    QCOMPARE(f.state.nextNumber, 4);

    // Twenty-one edits keep twenty snapshots; the twenty-first undo finds nothing to do.
    f.state.tool = EditTool::highlight;
    for (int i = 0; i < 21; ++i)
        f.editor.applyEdit(QPointF(i, 0), QPointF(i, 29));
    QCOMPARE(f.state.undoStack.size(), 20);
    for (int i = 0; i < 20; ++i)
        f.editor.undo();
    QVERIFY(f.state.undoStack.isEmpty());
    const QImage after20 = *f.state.editImage;
    f.state.status = QStringLiteral("sin cambios");
    f.editor.undo();
    QCOMPARE(*f.state.editImage, after20);
    QCOMPARE(f.state.status, QStringLiteral("sin cambios"));
    QCOMPARE(f.state.nextNumber, 4);
}

void SnipEditorTest::clearGoesBackToTheOldestSnapshot() {
    Fixture f;
    const QImage base = *f.state.editImage;
    f.state.tool = EditTool::number;
    f.editor.applyEdit(QPointF(5, 5), QPointF(5, 5));
    f.editor.applyEdit(QPointF(9, 9), QPointF(9, 9));
    f.editor.clearEdits();
    QCOMPARE(*f.state.editImage, base);
    QVERIFY(f.state.undoStack.isEmpty());
    QCOMPARE(f.state.nextNumber, 1);
    QCOMPARE(f.state.status, QStringLiteral("Ediciones limpiadas."));
    f.editor.applyEdit(QPointF(30, 20), QPointF(30, 20));
    QCOMPARE(*f.state.editImage, marked(base, {{{30, 20}, 1}}));

    // After more than twenty edits clearing returns to the state twenty edits back.
    f.editor.clearEdits();
    f.state.tool = EditTool::highlight;
    QList<QImage> states{base};
    for (int i = 0; i < 22; ++i) {
        f.editor.applyEdit(QPointF(i, 0), QPointF(i, 0));
        states << *f.state.editImage;
    }
    f.editor.clearEdits();
    QCOMPARE(*f.state.editImage, states[2]);
    f.state.status = QStringLiteral("sin cambios");
    f.editor.clearEdits(); // nothing to clear
    QCOMPARE(f.state.status, QStringLiteral("sin cambios"));
}

void SnipEditorTest::snapshotsHoldWhileBuffersAreReused() {
    // Waiting between edits lets the editor prepare and recycle its pixel buffers, as it does
    // at a user's pace; no snapshot may see a later edit.
    Fixture f;
    f.state.tool = EditTool::highlight;
    QList<QImage> states{f.state.editImage->copy()};
    for (int i = 0; i < 23; ++i) {
        QTRY_VERIFY(!f.editor.backgroundWorkPending());
        f.editor.applyEdit(QPointF(i, 0), QPointF(i + 3, 29));
        states << f.state.editImage->copy();
    }
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(!f.editor.backgroundWorkPending());
        f.editor.undo();
    }
    QCOMPARE(*f.state.editImage, states[20]);
    QTRY_VERIFY(!f.editor.backgroundWorkPending());
    f.editor.applyEdit(QPointF(0, 0), QPointF(39, 29));
    QImage expected = states[20];
    raster::fillRectAlpha(expected, raster::ImageRect{0, 0, 39, 29});
    QCOMPARE(*f.state.editImage, expected);
    f.editor.undo();
    for (int i = 20; i >= 3; --i) {
        QCOMPARE(*f.state.editImage, states[i]);
        f.editor.undo();
    }
    QVERIFY(f.state.undoStack.isEmpty());
}

void SnipEditorTest::toolBarButtons() {
    Fixture f;
    QStringList labels;
    for (int i = 0; i < 6; ++i)
        labels << f.editor.toolButton(EditTool(i))->text();
    QCOMPARE(labels,
             (QStringList{"Flecha", "Rectángulo", "Resaltador", "Texto", "Difuminar", "Número"}));
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools())
        QVERIFY2(!Icons::glyph(QString::fromLatin1(tool.icon)).isEmpty(), tool.icon);
    const auto variants = [&] {
        QStringList list;
        for (int i = 0; i < 6; ++i)
            list << f.editor.toolButton(EditTool(i))->property("variant").toString();
        return list;
    };
    QCOMPARE(variants().count(QStringLiteral("filled")), 1);
    QCOMPARE(variants().first(), QStringLiteral("filled"));

    int signals_ = 0;
    connect(&f.editor, &SnipEditor::stateChanged, this, [&] { ++signals_; });
    QTest::mouseClick(f.editor.toolButton(EditTool::blur), Qt::LeftButton);
    QCOMPARE(f.state.tool, EditTool::blur);
    QCOMPARE(variants()[4], QStringLiteral("filled"));
    QCOMPARE(variants().count(QStringLiteral("filled")), 1);
    QCOMPARE(signals_, 1);
    QTest::mouseClick(f.editor.toolButton(EditTool::blur), Qt::LeftButton); // no change
    QCOMPARE(signals_, 1);

    // "Deshacer" and "Limpiar edición" follow the undo stack.
    QPushButton* undo = f.editor.undoButton();
    QPushButton* clear = f.editor.clearButton();
    QCOMPARE(undo->text(), QStringLiteral("Deshacer"));
    QCOMPARE(clear->text(), QStringLiteral("Limpiar edición"));
    QVERIFY(!undo->isEnabled() && !clear->isEnabled());
    f.editor.applyEdit(QPointF(1, 1), QPointF(8, 8));
    QVERIFY(undo->isEnabled() && clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(f.state.status, QStringLiteral("Ediciones limpiadas."));
    QVERIFY(!undo->isEnabled() && !clear->isEnabled());
    f.editor.applyEdit(QPointF(1, 1), QPointF(8, 8));
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(f.state.status, QStringLiteral("Último cambio deshecho."));
    QVERIFY(!undo->isEnabled());

    // A new capture empties the stack: disabled again; the selected tool stays.
    f.editor.applyEdit(QPointF(1, 1), QPointF(8, 8));
    captured(f.state, f.editor);
    QVERIFY(!undo->isEnabled() && !clear->isEnabled());
    QCOMPARE(f.state.tool, EditTool::blur);
}

void SnipEditorTest::textLabelsAndTakenBackSnapshots_data() {
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("cancelled") << std::optional<QString>() << QString();
    QTest::newRow("empty") << std::optional<QString>(QString()) << QString();
    QTest::newRow("only blanks") << std::optional<QString>(QStringLiteral(" \t ")) << QString();
    QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral("  Hola  "))
                             << QStringLiteral("Hola");
}

void SnipEditorTest::textLabelsAndTakenBackSnapshots() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, drawn);
    Fixture f(QSize(402, 302));
    const QImage base = *f.state.editImage;
    f.state.tool = EditTool::number;
    f.editor.applyEdit(QPointF(3, 3), QPointF(3, 3)); // one earlier edit stays undoable
    const QImage before = *f.state.editImage;
    f.state.tool = EditTool::text;
    int asked = 0;
    qsizetype snapshotsWhileAsking = 0;
    f.editor.setTextPrompt([&](QWidget*) {
        ++asked;
        snapshotsWhileAsking = f.state.undoStack.size();
        return answer;
    });
    f.state.status = QStringLiteral("antes");
    f.editor.applyEdit(QPointF(4.5, 7.4), QPointF(30, 20));
    QCOMPARE(asked, 1);
    QCOMPARE(snapshotsWhileAsking, 2); // the snapshot is taken before asking
    if (drawn.isEmpty()) {
        QCOMPARE(*f.state.editImage, before);
        QCOMPARE(f.state.undoStack, QList<QImage>{base});
        QCOMPARE(f.state.status, QStringLiteral("antes"));
        return;
    }
    QImage expected = before;
    snipedit::drawTextLabel(expected, drawn, QPointF(5, 7));
    QCOMPARE(*f.state.editImage, expected);
    QVERIFY(expected != before);
    QCOMPARE(f.state.undoStack.size(), 2);
    QCOMPARE(f.state.status, QStringLiteral("Texto agregado."));

    // The label is white at (x, y) with the translucent black copy 2 pixels down and right over
    // it: drawn in the opposite order the picture differs.
    QImage reversed = before;
    raster::drawText(reversed, drawn, 7, 9, qRgba(0, 0, 0, 180));
    raster::drawText(reversed, drawn, 5, 7, qRgba(255, 255, 255, 255));
    QVERIFY(reversed != expected);
}

void SnipEditorTest::givingUpALabelKeepsAFullStack() {
    // With twenty snapshots, the label's snapshot pushes the oldest out; cancelling the label
    // brings it back, so clearing still returns to the capture.
    Fixture f;
    const QImage base = *f.state.editImage;
    f.state.tool = EditTool::highlight;
    for (int i = 0; i < 20; ++i)
        f.editor.applyEdit(QPointF(i, 0), QPointF(i, 0));
    const QImage edited = *f.state.editImage;
    f.state.tool = EditTool::text;
    f.editor.setTextPrompt([](QWidget*) { return std::nullopt; });
    f.editor.applyEdit(QPointF(3, 3), QPointF(3, 3));
    QCOMPARE(f.state.undoStack.size(), 20);
    QCOMPARE(f.state.undoStack.first(), base);
    QCOMPARE(*f.state.editImage, edited);
    f.editor.clearEdits();
    QCOMPARE(*f.state.editImage, base);
}

void SnipEditorTest::textDialogItself() {
    const auto answerWith = [](const QString& typed, bool add) {
        QTimer::singleShot(0, [typed, add] {
            TextLabelDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<TextLabelDialog*>(widget);
                    shown && shown->isVisible())
                    dialog = shown;
            QVERIFY(dialog);
            // A failed check below must not leave the modal dialog waiting for ever.
            const auto closeOnFailure = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            QCOMPARE(QApplication::activeModalWidget(), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Agregar texto"));
            QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Escribe el texto"));
            QVERIFY(dialog->field()->text().isEmpty());
            QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancelar"));
            QCOMPARE(dialog->addButton()->text(), QStringLiteral("Agregar"));
            QTRY_COMPARE(QApplication::focusWidget(), dialog->field());
            QTest::keyClicks(dialog->field(), typed);
            QTest::mouseClick(add ? dialog->addButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        return TextLabelDialog::ask(nullptr);
    };
    QCOMPARE(answerWith(QStringLiteral("  Paso 1 "), true), QStringLiteral("Paso 1"));
    QCOMPARE(answerWith(QStringLiteral("Paso 1"), false), std::nullopt);
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(TextLabelDialog::ask(nullptr), std::nullopt);
}

void SnipEditorTest::gestureOfEachTool_data() {
    QTest::addColumn<EditTool>("tool");
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools())
        QTest::newRow(tool.name) << tool.id;
}

void SnipEditorTest::gestureOfEachTool() {
    // Every tool through the pointer: a click tool makes its edit at the press and ignores the
    // drag that may follow; a drag tool ignores a click and a drag shorter than the drag
    // distance, and a longer drag makes its edit from the press to the last position.
    QFETCH(EditTool, tool);
    const snipedit::AnnotationTool& descriptor = snipedit::annotationTool(tool);
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    QVERIFY(distance > 1); // room for a drag too short to count
    Fixture f;             // 10 preview pixels per image pixel, the image at (1, 1)
    f.state.tool = tool;
    int asked = 0;
    f.editor.setTextPrompt([&](QWidget*) {
        ++asked;
        return QStringLiteral("Hola");
    });
    const auto gesture = [&](QPointF from, QPointF to) {
        f.editor.pointerPressed(from);
        if (to != from) {
            f.editor.pointerMoved(from + (to - from) / 2);
            f.editor.pointerMoved(to);
        }
        f.editor.pointerReleased();
    };
    const auto expectedAfter = [&](QPointF a, QPointF b) {
        QImage image = *f.state.editImage;
        int number = f.state.nextNumber;
        const QString text = descriptor.gesture == snipedit::Gesture::clickThenText
                                 ? QStringLiteral("Hola")
                                 : QString();
        descriptor.apply(image, {a, b, text}, number);
        return image;
    };

    QImage expected =
        descriptor.editsOnPress() ? expectedAfter({5, 4}, {5, 4}) : *f.state.editImage;
    gesture(QPointF(51, 41), QPointF(51, 41)); // a click
    QCOMPARE(*f.state.editImage, expected);
    expected = descriptor.editsOnPress() ? expectedAfter({5, 4}, {5, 4}) : *f.state.editImage;
    gesture(QPointF(51, 41), QPointF(51 + distance - 1, 41)); // too short for a drag
    QCOMPARE(*f.state.editImage, expected);
    expected = expectedAfter({5, 4}, descriptor.editsOnPress() ? QPointF(5, 4) : QPointF(25, 20));
    gesture(QPointF(51, 41), QPointF(251, 201)); // a drag
    QCOMPARE(*f.state.editImage, expected);
    const qsizetype edits = descriptor.editsOnPress() ? 3 : 1;
    QCOMPARE(f.state.undoStack.size(), edits);
    QCOMPARE(asked, descriptor.gesture == snipedit::Gesture::clickThenText ? edits : 0);
    // A drag tool outlines the drag under way; a click tool never has one to show.
    QCOMPARE(descriptor.paintPreview != nullptr, !descriptor.editsOnPress());
}

void SnipEditorTest::pointerGestures() {
    // 40 × 30 in a 402 × 302 panel: 10 times larger, image at (1, 1) inside the border.
    Fixture f;
    QCOMPARE(*f.state.previewRect, QRectF(1, 1, 400, 300));
    QWidget* preview = f.editor.preview();
    const QImage base = *f.state.editImage;

    // A drag from outside the image sets no start point.
    f.state.tool = EditTool::rectangle;
    f.editor.pointerPressed(QPointF(0.5, 0.5));
    f.editor.pointerMoved(QPointF(200, 200));
    QVERIFY(!f.state.dragStart);
    f.editor.pointerReleased();
    QVERIFY(f.state.undoStack.isEmpty());

    // A drag inside: positions past the image leave dragCurrent where it was.
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(51, 41));
    QTest::mouseMove(preview, QPoint(151, 101));
    QCOMPARE(*f.state.dragStart, QPointF(5, 4));
    QCOMPARE(*f.state.dragCurrent, QPointF(15, 10));
    QTest::mouseMove(preview, QPoint(401, 500));
    QCOMPARE(*f.state.dragCurrent, QPointF(15, 10));
    QTest::mouseMove(preview, QPoint(300, 300));
    QCOMPARE(*f.state.dragCurrent, QPointF(29.9, 29));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(300, 300));
    QImage expected = base;
    raster::drawRect(expected, raster::ImageRect{5, 4, 30, 29});
    QCOMPARE(*f.state.editImage, expected);
    QVERIFY(!f.state.dragStart && !f.state.dragCurrent);

    // Markers go where the pointer is pressed; a press outside the image does nothing.
    f.state.tool = EditTool::number;
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(396, 296)); // pixel (39.5, 29.5)
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(396, 296));
    raster::drawNumber(expected, 39, 29, 1);
    QCOMPARE(*f.state.editImage, expected);
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(401, 10));
    QCOMPARE(f.state.nextNumber, 2);
    QCOMPARE(f.state.undoStack.size(), 2);
}

void SnipEditorTest::previewBytesCatchUpWithEdits() {
    Fixture f;
    f.state.tool = EditTool::blur;
    for (int i = 0; i < 3; ++i)
        f.editor.applyEdit(QPointF(i * 5, 0), QPointF(i * 5 + 12, 29));
    QTRY_VERIFY(!f.editor.backgroundWorkPending());
    auto decoded = imaging::decodeImage(*f.state.previewBytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->frames.first(), *f.state.editImage);

    f.editor.undo();
    QTRY_VERIFY(!f.editor.backgroundWorkPending());
    decoded = imaging::decodeImage(*f.state.previewBytes);
    QCOMPARE(decoded->frames.first(), *f.state.editImage);
}

void SnipEditorTest::previewRedrawsEditedPartsExactly() {
    // After each edit the panel, redrawn only where the edit reached, equals a panel drawn
    // afresh, for reduced and enlarged captures and every tool that reports its reach. The
    // smooth filter steps in fixed point from the first pixel it draws, so a part drawn on its
    // own may differ by a level or two; anything left stale differs by far more.
    for (const QSize& size : {QSize(300, 200), QSize(30, 20)}) {
        Fixture f(QSize(517, 311));
        captured(f.state, f.editor, capture(size.width(), size.height()));
        auto* preview = static_cast<EditorPreview*>(f.editor.preview());
        preview->renderedPanel();
        const double w = size.width(), h = size.height();
        const QList<std::tuple<EditTool, QPointF, QPointF>> edits{
            {EditTool::arrow, {w * 0.1, h * 0.2}, {w * 0.8, h * 0.7}},
            {EditTool::rectangle, {w * 0.9, h * 0.9}, {w * 0.3, h * 0.1}},
            {EditTool::number, {w * 0.5, h * 0.5}, {w * 0.5, h * 0.5}},
            {EditTool::highlight, {w * 0.2, h * 0.6}, {w * 0.4, h * 0.65}},
            {EditTool::blur, {0, 0}, {w * 0.3, h * 0.3}},
            {EditTool::arrow, {w - 1, h - 1}, {w - 1, 0}},
        };
        for (const auto& [tool, a, b] : edits) {
            f.state.tool = tool;
            f.editor.applyEdit(a, b);
            const QImage partial = preview->renderedPanel().copy();
            preview->imageReplaced();
            QVERIFY(largestDifference(partial, preview->renderedPanel()) <= 2);
        }
        f.editor.undo();
        const QImage afterUndo = preview->renderedPanel().copy();
        preview->imageReplaced();
        QCOMPARE(afterUndo, preview->renderedPanel());
        QVERIFY(largestDifference(afterUndo, marked(afterUndo, {{{9, 9}, 9}})) > 100); // sane

        // Without preview bytes the panel holds no image, only the place for the hint.
        f.state.previewBytes.reset();
        f.editor.captureReplaced();
        const QImage& empty = preview->renderedPanel();
        QCOMPARE(empty.pixel(258, 155), theme::snipPreviewFill);
        QCOMPARE(empty.pixel(0, 0), qRgba(0, 0, 0, 0)); // outside the rounded corner
    }
}

void SnipEditorTest::savingTwiceGivesTwoFiles() {
    testing::FakePlatform platform;
    QTemporaryDir dir;
    Fixture f;
    f.state.outputFolder = QStringLiteral("  ") + dir.filePath(QStringLiteral("a/b")) +
                           QStringLiteral(" "); // trimmed, parents created
    f.state.tool = EditTool::arrow;
    f.editor.applyEdit(QPointF(2, 2), QPointF(30, 20));
    f.editor.saveEditedImage();
    f.editor.saveEditedImage();
    QTRY_VERIFY(!f.editor.backgroundWorkPending());
    const QDir folder(dir.filePath(QStringLiteral("a/b")));
    const QStringList files = folder.entryList({QStringLiteral("captura_*.png")}, QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(imaging::decodeImage(file.readAll())->frames.first(), *f.state.editImage);
    }
    QVERIFY(f.state.lastSavedPath);
    QVERIFY(files.contains(QFileInfo(*f.state.lastSavedPath).fileName()));
    QCOMPARE(f.state.status, QStringLiteral("Imagen editada guardada."));
    QCOMPARE(imaging::decodeImage(*f.state.previewBytes)->frames.first(), *f.state.editImage);
}

void SnipEditorTest::failedSaveIsReported() {
    // The folder cannot be made: a file of that name is in the way.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("archivo"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fixture f;
    f.state.outputFolder = blocker + QStringLiteral("/Snip");
    f.state.lastSavedPath = QStringLiteral("/anterior.png");
    f.editor.saveEditedImage();
    QTRY_VERIFY(!f.editor.backgroundWorkPending());
    QVERIFY2(f.state.status.startsWith(
                 QStringLiteral("No se pudo guardar la imagen editada: Exception: ")),
             qPrintable(f.state.status));
    QCOMPARE(*f.state.lastSavedPath, QStringLiteral("/anterior.png"));
}

void SnipEditorTest::copyAgain() {
    Fixture f;
    f.editor.copyImageAgain();
    QCOMPARE(f.state.status, QStringLiteral("Imagen editada copiada al portapapeles."));

    // Without an image nothing happens.
    SnipScreenState empty;
    SnipEditor editor(empty);
    editor.copyImageAgain();
    editor.saveEditedImage();
    editor.applyEdit(QPointF(1, 1), QPointF(2, 2));
    QCOMPARE(empty.status, QStringLiteral("Listo para capturar."));
    QVERIFY(empty.undoStack.isEmpty());
    QVERIFY(!editor.backgroundWorkPending());
}

QTEST_MAIN(SnipEditorTest)
#include "tst_snip_editor.moc"
