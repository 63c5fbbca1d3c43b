// What a screen reader finds on every screen, read through Qt's own accessibility interfaces
// (the tree the platform bridges publish): every control that takes the focus has a name,
// pictures are named or hidden, and each tool's status line is a status bar whose changes are
// announced.
#include "components/accessibility.h"
#include "components/buttons.h"
#include "components/drop_zone.h"
#include "components/keyboard_focus.h"
#include "components/status_line.h"
#include "components/text_prompt_dialog.h"
#include "layout/app_shell.h"
#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_screen.h"
#include "modules/compress/compress_session.h"
#include "modules/pdf/pdf_screen.h"
#include "modules/pdf/pdf_session.h"
#include "modules/qr/qr_payload.h"
#include "modules/qr/qr_screen.h"
#include "modules/qr/qr_session.h"
#include "modules/qr/qr_widgets.h"
#include "modules/snip/desktop_capture_overlay.h"
#include "support/fakes.h"
#include "support/screen_window.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

using namespace zorbel;
using testing::ScreenTarget;
using testing::ScreenWindow;

namespace {

// Formats the role as bare hexadecimal with no prefix. `describe` adds the "0x", and the row check
// in `namedWithContent` builds the same text, so both sides must use this function to match.
QString roleName(QAccessible::Role role) {
    return QString::number(int(role), 16);
}

// Builds one line per node as `ClassName role 0xHEX "name"`, with "?" when the interface has no
// QObject behind it. `audit` collects these lines for its reports and its dump, and
// `namedWithContent` searches them by substring.
QString describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    return QStringLiteral("%1 role 0x%2 \"%3\"")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             roleName(iface->role()), iface->text(QAccessible::Name));
}

// Whether a screen reader offers `iface` as something to use: it takes the focus, or it has the
// role of a control (a button that only the mouse reaches is still a button).
bool isControl(QAccessibleInterface* iface) {
    // The listed roles count as controls even when not focusable. Any other role counts only when
    // its state says focusable, so a focusable plain widget is held to the same naming rule.
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return iface->state().focusable;
    }
}

// The problems a screen reader meets below `iface`, among the objects that are showing.
void audit(QAccessibleInterface* iface, QStringList& problems, QStringList& all) {
    // Walks the tree depth first, parent before its children. Each visible node adds exactly one
    // line to `all`, so `all` also serves as the full dump and as the haystack for later searches.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // A missing or invalid child is skipped along with everything below it, since no recursion
        // happens for it.
        if (!child || !child->isValid())
            continue;
        const QAccessible::State state = child->state();
        // An invisible node is skipped with its whole subtree, so hidden pictures and controls on
        // pages not shown raise no problems.
        if (state.invisible)
            continue;
        // A name of only spaces trims to empty, so a label like "  " still counts as unnamed.
        const bool unnamed = child->text(QAccessible::Name).trimmed().isEmpty();
        all << describe(child);
        // The checks are exclusive: an unnamed node that is both a control and a Graphic is
        // reported once, as a control.
        if (unnamed && isControl(child))
            problems << QStringLiteral("control without a name: ") + describe(child);
        else if (unnamed && child->role() == QAccessible::Graphic)
            problems << QStringLiteral("picture without a name: ") + describe(child);
        // The recursion goes on below a node that has a problem, so one unnamed container does not
        // hide faults deeper in the tree.
        audit(child, problems, all);
    }
}

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(QColor color) {
    // Turns an sRGB channel in 0..1 into linear light: the straight segment up to 0.04045, the
    // power curve above it.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // White gives 0.2126 + 0.7152 + 0.0722 = 1.0 and black gives 0. Green weighs most, so a mid
    // green is far lighter than a mid blue.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The result is symmetric in its two arguments and always at least 1. Black against white gives (1
// + 0.05) / (0 + 0.05) = 21, the largest possible ratio.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` painted on `under`, as the screen shows a translucent fill.
QColor composite(QRgb over, QRgb under) {
    // The result has the default opaque alpha, so `contrast`, which assumes opaque colours, can be
    // used on it. For example, black at alpha 128 over white mixes to 255 × 127/255 = 127 per
    // channel.
    const double alpha = qAlpha(over) / 255.0;
    const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                  mix(qBlue(over), qBlue(under)));
}

// The accessibility events sent while it lives, as (type, object, removed text, inserted text).
struct Announced {
    // `removed` and `inserted` stay empty for every event type other than TextUpdated.
    QAccessible::Event type;
    QObject* object;
    QString removed, inserted;
};

// Records the accessibility events the program sends while it lives.
class EventLog {
public:
    EventLog() {
        // Emptying the shared list on construction means `about` sees only the events sent after
        // this log was made, not leftovers from an earlier test.
        events().clear();
        // The lambda captures nothing and reaches the list through the static `events()`. The sink
        // in place before is kept so the destructor can put it back.
        previous_ = setAccessibleEventSink([](QAccessibleEvent* event) {
            Announced seen{event->type(), event->object(), {}, {}};
            // Only a TextUpdated event carries the removed and inserted text, so the downcast is
            // made after the type check.
            if (event->type() == QAccessible::TextUpdated) {
                auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
                seen.removed = update->textRemoved();
                seen.inserted = update->textInserted();
            }
            events().append(seen);
        });
    }
    // Restores the earlier sink when the log leaves scope. Events sent after that are no longer
    // recorded.
    ~EventLog() { setAccessibleEventSink(previous_); }
    // A single function-local list is shared by every EventLog. Two logs alive at once would clear
    // and fill the same list.
    static QList<Announced>& events() {
        static QList<Announced> all;
        return all;
    }
    // Keeps the order in which the events were sent and matches by pointer only, so the tests can
    // check the position and the number of events for one widget.
    QList<Announced> about(QObject* object) const {
        QList<Announced> found;
        for (const Announced& event : events()) {
            if (event.object == object)
                found.append(event);
        }
        return found;
    }

private:
    AccessibleEventSink previous_;
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The test theme is applied once, before any slot builds a widget, so colours and metrics
    // match in every test.
    void initTestCase() { testing::applyTestTheme(); }
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void namedWithContent_data();
    void namedWithContent();
    void dialogsAreNamed();
    void captureOverlaySaysHowToUseIt();
    void statusLineIsAnnounced();
    void toolScreensExposeTheirStatus_data();
    void toolScreensExposeTheirStatus();
    void choicesSayWhichIsCurrent();
    void dropZoneIsAButton();
    void focusRingStandsOut_data();
    void focusRingStandsOut();
    void focusRingDrawnOverControls_data();
    void focusRingDrawnOverControls();
};

void AccessibilityTest::everyControlIsNamed_data() {
    QTest::addColumn<ScreenTarget>("target");
    // One row per entry of `testing::screenTargets`, named by its key, so every screen the app can
    // show is audited.
    for (const auto& [name, target] : testing::screenTargets)
        QTest::newRow(name) << target;
}

void AccessibilityTest::everyControlIsNamed() {
    QFETCH(ScreenTarget, target);
    // Every screen is built at the same 1180×760 size, so which parts are visible, and therefore
    // audited, does not vary from run to run.
    ScreenWindow window(target, QSize(1180, 760));
    QStringList problems, all;
    // The audit starts at the top-level window, so the shell around the screen is checked as well
    // as the screen itself.
    audit(QAccessible::queryAccessibleInterface(window.window()), problems, all);
    // Setting ZORBEL_A11Y_DUMP prints every visible node, named or not, which helps to see what a
    // reader meets.
    if (qEnvironmentVariableIsSet("ZORBEL_A11Y_DUMP"))
        qInfo().noquote() << all.join(QStringLiteral("\n"));
    // All problems are joined into one failure message, so a single run lists every unnamed
    // control instead of stopping at the first.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void AccessibilityTest::namedWithContent_data() {
    QTest::addColumn<ScreenTarget>("target");
    QTest::addColumn<QString>("content"); // what is put on the screen before reading it
    // For PDF and compress rows the content is file paths joined with '|'. For QR rows it is a QR
    // type name, and the compare row leaves it empty.
    const QStringList pdfs = {QStringLiteral("/f/informe.pdf"), QStringLiteral("/f/anexo.pdf")};
    QTest::newRow("pdf unir con archivos")
        << ScreenTarget{AppModule::pdf, int(PdfToolMode::mergePdf)} << pdfs.join(QLatin1Char('|'));
    QTest::newRow("pdf separar con archivo")
        << ScreenTarget{AppModule::pdf, int(PdfToolMode::splitPdf)} << pdfs.first();
    QTest::newRow("compress con imágenes")
        << ScreenTarget{AppModule::compress} << QStringLiteral("/f/playa.jpg|/f/nota.png");
    // The third field sets `inner`, which `namedWithContent` reads to open the compare dialog
    // instead of filling the screen.
    QTest::newRow("comparar") << ScreenTarget{AppModule::compress, -1, true} << QString();
    for (const QString& type : qrTypes())
        QTest::addRow("qr %s", qPrintable(type)) << ScreenTarget{AppModule::qr} << type;
}

void AccessibilityTest::namedWithContent() {
    QFETCH(ScreenTarget, target);
    QFETCH(QString, content);
    ScreenWindow window(target, QSize(1180, 760));
    // `read` is the root handed to `audit`. It stays the main window unless the compare dialog is
    // opened below.
    QWidget* read = window.window();
    // A path with no '|' splits into a one-element list, so `first()` is the single file for the
    // split row.
    const QStringList files = content.split(QLatin1Char('|'));
    QStringList rowNames; // the file names the list rows must say
    if (auto* pdf = qobject_cast<PdfScreen*>(window.screen())) {
        PdfSession& session = pdf->session();
        // Merge takes the whole list, while every other PDF tool takes one file as `selectedPdf`.
        if (target.pdfTool == int(PdfToolMode::mergePdf))
            session.mergeFiles = files;
        else
            session.selectedPdf = files.first();
        // `section(..., -1)` keeps the part after the last '/', so "/f/informe.pdf" becomes the
        // expected row name "informe.pdf".
        session.setMode(PdfToolMode(target.pdfTool));
        for (const QString& file : files)
            rowNames << file.section(QLatin1Char('/'), -1);
    } else if (auto* compress = qobject_cast<CompressScreen*>(window.screen())) {
        if (target.inner) {
            compress->showCompareDialog(0);
            // The dialog may appear after an event loop turn, so the check polls until it exists
            // and is visible.
            QTRY_VERIFY(compress->compareDialog() && compress->compareDialog()->isVisible());
            // The dialog is audited from its own root instead of the main window.
            read = compress->compareDialog();
            QCOMPARE(QAccessible::queryAccessibleInterface(read)->text(QAccessible::Name),
                     compress->compareDialog()->title());
            // The batch's files do not exist: the views say so, after their size line.
            ZoomPanView* view = compress->compareDialog()->originalView();
            // Polls until the view has tried to load the file and failed. Only then does its
            // description carry the failure sentence.
            QTRY_VERIFY(view->loadFailed());
            QCOMPARE(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Description),
                     compress->compareDialog()->originalSubtitle()->text() +
                         QStringLiteral(" • No se pudo mostrar la imagen."));
        } else {
            // Assigning the field directly sends no notification. The `changed` signal is what
            // makes the screen rebuild its rows from the new list.
            compress->session()->files = files;
            Q_EMIT compress->session()->changed();
            for (const QString& file : files)
                rowNames << file.section(QLatin1Char('/'), -1);
        }
    } else if (auto* qr = qobject_cast<QrScreen*>(window.screen())) {
        qr->session().setQrType(content);
        // Lets the updates queued by the type change run, so `fields()` holds the inputs of the
        // new type.
        QCoreApplication::processEvents();
        // Without at least one field, the naming loop below would pass without checking anything.
        QVERIFY(!qr->fields().empty());
        // Each input is named by the label floating on its border, and described by its hint.
        for (QrTextField* field : qr->fields()) {
            QAccessibleInterface* input = QAccessible::queryAccessibleInterface(field->editor());
            QCOMPARE(input->text(QAccessible::Name), field->label());
            QCOMPARE(input->text(QAccessible::Description), field->hint());
        }
    }
    // Flushes pending updates from the content set above, so the tree reflects the filled screen
    // before it is walked.
    QCoreApplication::processEvents();
    QStringList problems, all;
    audit(QAccessible::queryAccessibleInterface(read), problems, all);
    if (qEnvironmentVariableIsSet("ZORBEL_A11Y_DUMP"))
        qInfo().noquote() << all.join(QStringLiteral("\n"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    // Each file row is a list item that says its file first.
    for (const QString& name : rowNames) {
        // The searched text has no closing quote, so a row passes when its name begins with the
        // file name, even if more text follows, such as a size.
        const bool found = std::any_of(all.begin(), all.end(), [&](const QString& line) {
            return line.contains(
                QStringLiteral("role 0x%1 \"%2").arg(roleName(QAccessible::ListItem), name));
        });
        QVERIFY2(found, qPrintable(name + QStringLiteral("\n") + all.join(QStringLiteral("\n"))));
    }
}

void AccessibilityTest::dialogsAreNamed() {
    TextPromptDialog text(QStringLiteral("Agregar texto"), QStringLiteral("Escribe el texto"),
                          QStringLiteral("Agregar"));
    QrColorDialog color(QStringLiteral("Color del QR"), QStringLiteral("#000000"));
    // The two dialogs are shown one at a time. Each must be visible while it is audited, or its
    // children would be skipped as invisible.
    for (QDialog* dialog : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&color)}) {
        dialog->show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog);
        // A dialog's accessible name must equal its window title.
        QCOMPARE(iface->text(QAccessible::Name), dialog->windowTitle());
        QStringList problems, all;
        audit(iface, problems, all);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        dialog->hide();
    }
    // The prompt passed as the second constructor argument becomes the text field's description.
    QCOMPARE(QAccessible::queryAccessibleInterface(text.field())->text(QAccessible::Description),
             QStringLiteral("Escribe el texto"));
}

void AccessibilityTest::captureOverlaySaysHowToUseIt() {
    // A 40×30 blank image is enough, since only the overlay's accessible name, description and
    // focusability are read.
    DesktopCaptureOverlay overlay(QImage(40, 30, QImage::Format_RGB32), {}, {});
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&overlay);
    // The overlay must take the focus, or a reader would never land on it to hear its hint.
    QVERIFY(iface->state().focusable);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Selección del área de captura"));
    QCOMPARE(iface->text(QAccessible::Description), DesktopCaptureOverlay::hintText());
}

void AccessibilityTest::statusLineIsAnnounced() {
    StatusLine line(QStringLiteral("Abrir ubicación"));
    line.setText(QStringLiteral("Zorbel PDF listo."));
    line.show();
    // The widget was already shown with its first text, so the starting name can be read before
    // any change event is logged.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&line);
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Zorbel PDF listo."));
    QVERIFY(iface->textInterface());
    // The text interface must return the whole line, from 0 to `characterCount()`, as well as the
    // name.
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
             QStringLiteral("Zorbel PDF listo."));

    // The log is made after the first text, so it records only the change to the error message.
    EventLog log;
    const QString error = QStringLiteral("Error: El archivo no es un PDF válido.");
    line.setText(error);
    const QList<Announced> events = log.about(&line);
    // Exactly two events are expected for the line: NameChanged first, then a TextUpdated that
    // carries both the old and the new text.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].type, QAccessible::NameChanged);
    QCOMPARE(events[1].type, QAccessible::TextUpdated);
    QCOMPARE(events[1].removed, QStringLiteral("Zorbel PDF listo."));
    QCOMPARE(events[1].inserted, error);
    QCOMPARE(iface->text(QAccessible::Name), error);
    // The same text again is no change, and says nothing.
    line.setText(error);
    // Setting an unchanged text must not add events, so the count stays at the 2 recorded before.
    QCOMPARE(log.about(&line).size(), 2);
}

void AccessibilityTest::toolScreensExposeTheirStatus_data() {
    QTest::addColumn<ScreenTarget>("target");
    QTest::newRow("snip") << ScreenTarget{AppModule::snip};
    QTest::newRow("pdf") << ScreenTarget{AppModule::pdf};
    QTest::newRow("compress") << ScreenTarget{AppModule::compress};
    QTest::newRow("qr") << ScreenTarget{AppModule::qr};
    QTest::newRow("ajustes") << ScreenTarget{AppModule::settings};
}

void AccessibilityTest::toolScreensExposeTheirStatus() {
    QFETCH(ScreenTarget, target);
    ScreenWindow window(target, QSize(1180, 760));
    if (target.module == AppModule::settings) {
        // Its statuses are the update check's chip and the line under the capture key.
        QStringList statuses;
        // Searches every descendant widget, not only StatusLine, since the settings statuses are
        // other widgets given the StatusBar role.
        for (QWidget* widget : window.screen()->findChildren<QWidget*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            if (iface->role() == QAccessible::StatusBar)
                statuses << widget->objectName() + QLatin1Char(' ') +
                                iface->text(QAccessible::Name);
        }
        // Exactly two status widgets, one of them with "hotkeyStatus" in its objectName. `filter`
        // matches by substring on the "objectName name" lines.
        QCOMPARE(statuses.size(), 2);
        QVERIFY2(statuses.filter(QStringLiteral("hotkeyStatus")).size() == 1,
                 qPrintable(statuses.join(QLatin1Char('\n'))));
        return;
    }
    // Each tool screen must have exactly one StatusLine, and it must already carry text when the
    // screen opens.
    const QList<StatusLine*> lines = window.screen()->findChildren<StatusLine*>();
    QCOMPARE(lines.size(), 1);
    StatusLine* line = lines.first();
    QVERIFY(!line->text().isEmpty());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->text(QAccessible::Name), line->text());
    // The line must not be invisible, or `audit` and readers would skip it.
    QVERIFY(!iface->state().invisible);

    // A change made by the tool's session reaches readers.
    auto* pdf = qobject_cast<PdfScreen*>(window.screen());
    // Only the PDF screen is driven through its session here. The other tool screens end after the
    // static checks.
    if (!pdf)
        return;
    EventLog log;
    // A mode change rewrites the session's status, and the line must show it in its name.
    pdf->session().setMode(PdfToolMode::splitPdf);
    QCOMPARE(iface->text(QAccessible::Name), pdf->session().status);
    // Only the presence of one NameChanged is required. Other events for the line may come before
    // or after it.
    bool named = false;
    for (const Announced& event : log.about(line))
        named = named || event.type == QAccessible::NameChanged;
    QVERIFY(named);
}

void AccessibilityTest::choicesSayWhichIsCurrent() {
    ScreenWindow window(ScreenTarget{AppModule::pdf}, QSize(1180, 760));
    auto* pdf = qobject_cast<PdfScreen*>(window.screen());
    const auto checked = [](QWidget* widget) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        return iface->role() == QAccessible::RadioButton && iface->state().checkable &&
               iface->state().checked;
    };
    const PdfToolMode first = pdf->session().mode;
    // Picks a mode different from the starting one, so switching to it must change both buttons.
    const PdfToolMode other =
        first == PdfToolMode::splitPdf ? PdfToolMode::mergePdf : PdfToolMode::splitPdf;
    // Modes 0 to 3 are the four tool buttons. Exactly the one matching the starting mode must be a
    // checked radio button.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(checked(pdf->modeButton(PdfToolMode(i))), PdfToolMode(i) == first);
    // The screen shown is the sidebar's current choice.
    int current = 0;
    // Searches the whole window, so the sidebar's entries are counted too. Exactly one "PDF" item
    // may be the checked choice.
    for (QAbstractButton* item : window.window()->findChildren<QAbstractButton*>()) {
        if (item->text() == QStringLiteral("PDF") && checked(item))
            ++current;
    }
    QCOMPARE(current, 1);

    EventLog log;
    pdf->session().setMode(other);
    QVERIFY(!checked(pdf->modeButton(first)));
    QVERIFY(checked(pdf->modeButton(other)));
    for (QWidget* changed : {static_cast<QWidget*>(pdf->modeButton(first)),
                             static_cast<QWidget*>(pdf->modeButton(other))}) {
        const QList<Announced> events = log.about(changed);
        // Each of the two buttons must send exactly one StateChanged, one for losing the check and
        // one for gaining it.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().type, QAccessible::StateChanged);
    }
    // A reader's press is a click.
    QAccessible::queryAccessibleInterface(pdf->modeButton(first))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // Pressing through the accessible action must act like a click and switch the session back to
    // the first mode.
    QCOMPARE(pdf->session().mode, first);
}

void AccessibilityTest::dropZoneIsAButton() {
    DropZone zone(QStringLiteral("upload_file"), QStringLiteral("Arrastra PDFs aquí"),
                  QStringLiteral("o haz clic para seleccionarlos"));
    int clicks = 0;
    // Counts calls of `onClick`, so the test can tell whether a reader's press reached the zone.
    zone.onClick = [&clicks] { ++clicks; };
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&zone);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Arrastra PDFs aquí"));
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("o haz clic para seleccionarlos"));
    // Press must be the first action offered, which is the one readers trigger by default.
    QCOMPARE(iface->actionInterface()->actionNames().value(0),
             QAccessibleActionInterface::pressAction());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks, 1);
    // While busy it takes no press, and says so.
    zone.setClickable(false);
    // `setClickable(false)` must show up as the disabled state.
    QVERIFY(iface->state().disabled);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The count stays at 1: a press on a disabled zone does not reach `onClick`.
    QCOMPARE(clicks, 1);
}

void AccessibilityTest::focusRingStandsOut_data() {
    QTest::addColumn<QColor>("background");
    using namespace theme;
    // Every fill a control with the ring has, hovered and pressed ones included, on the page
    // and on cards.
    QTest::newRow("page") << color(pageBackground);
    QTest::newRow("card") << color(cardSurface);
    QTest::newRow("input") << color(inputFill);
    QTest::newRow("primary") << color(primaryBlue);
    QTest::newRow("primary hovered") << color(primaryHover);
    QTest::newRow("primary pressed") << color(primaryPressed);
    // Translucent fills are composited on the surface under them, so the contrast is measured
    // against the opaque colour the screen shows.
    QTest::newRow("outlined hovered") << composite(outlinedHover, cardSurface);
    QTest::newRow("tile") << color(iconTile);
    QTest::newRow("merge row") << color(mergeRowFill);
    QTest::newRow("merge row selected") << composite(mergeRowSelectedFill, cardSurface);
    QTest::newRow("drop zone") << color(dropZoneFill);
    QTest::newRow("chip") << composite(chipFill, cardSurface);
    QTest::newRow("status chip") << color(statusChipFill);
    QTest::newRow("window button hovered") << composite(buttonHover, pageBackground);
    QTest::newRow("close hovered") << color(closeHover);
    QTest::newRow("white") << color(white);
}

void AccessibilityTest::focusRingStandsOut() {
    QFETCH(QColor, background);
    // The ring is drawn as two lines, an outer and an inner, in the theme's colours.
    const QColor outer = theme::color(theme::focusRing),
                 inner = theme::color(theme::focusRingInner);
    // One of the ring's two lines stands out from the fill, and the two from each other.
    const double best = std::max(contrast(outer, background), contrast(inner, background));
    QVERIFY2(best >= 3.0, qPrintable(QString::number(best, 'f', 2)));
    // The two lines must also differ by 3:1 from each other, so the ring reads as two bands and
    // not one wider blur.
    QVERIFY(contrast(outer, inner) >= 3.0);
}

void AccessibilityTest::focusRingDrawnOverControls_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("filled") << QStringLiteral("filled");
    QTest::newRow("outlined") << QStringLiteral("outlined");
    QTest::newRow("field") << QStringLiteral("field");
}

void AccessibilityTest::focusRingDrawnOverControls() {
    QFETCH(QString, kind);
    QWidget card;
    // With the palette's Window role set to the card surface and autofill on, the card paints that
    // colour like a card in the app.
    card.setAutoFillBackground(true);
    QPalette palette = card.palette();
    palette.setColor(QPalette::Window, theme::color(theme::cardSurface));
    card.setPalette(palette);
    auto* layout = new QVBoxLayout(&card);
    // The kind selects a filled button, an outlined button or a plain QLineEdit as the control
    // under test.
    QWidget* control = nullptr;
    if (kind == QLatin1String("filled"))
        control = makeFilledButton(QStringLiteral("Crear PDF"));
    else if (kind == QLatin1String("outlined"))
        control = makeOutlinedButton(QStringLiteral("Limpiar"));
    else
        control = new QLineEdit;
    // Starting with the focus on another field makes `before` show the control without a ring.
    auto* elsewhere = new QLineEdit; // where the focus is before
    layout->addWidget(elsewhere);
    layout->addWidget(control);
    card.resize(300, 120);
    card.show();
    // Focus-in events reach only widgets of the active window, so the card must be active before
    // focus moves.
    QApplication::setActiveWindow(&card);
    QVERIFY(QTest::qWaitForWindowActive(&card));
    // The mouse reason keeps any ring off `elsewhere`, and the control has no focus yet.
    elsewhere->setFocus(Qt::MouseFocusReason);
    // Runs pending events first so the repaint caused by the focus change is in the image.
    const auto grab = [&] {
        QCoreApplication::processEvents();
        return control->grab().toImage();
    };
    const QImage before = grab();
    // With a keyboard reason like this one the ring appears. A mouse reason would leave it hidden,
    // and the test would measure no change.
    control->setFocus(Qt::ShortcutFocusReason); // a keyboard reason: the ring shows
    QVERIFY(focusRingOf(control));
    const QImage after = grab();
    // Across the band the ring takes at the middle of the top edge, the change is 3:1 at least.
    double best = 0;
    // The same control is grabbed twice, so both images have the same size and the same pixel
    // coordinates.
    const int x = before.width() / 2;
    // The rows checked cover both line widths together. If the widths were 2 and 1, rows 0, 1 and
    // 2 would be compared.
    for (int y = 0; y < theme::focusRingWidth + theme::focusRingInnerWidth; ++y)
        best = std::max(best, contrast(before.pixelColor(x, y), after.pixelColor(x, y)));
    QVERIFY2(best >= 3.0, qPrintable(QString::number(best, 'f', 2)));
}

// Builds the QApplication the widgets need and runs each private slot, with every `_data` function
// supplying the rows of its test.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
