// zorbel-bench snip-ops: burns annotations into an image through the Snip editor's own edit
// session, each operation as the gesture that makes it in the editor, and writes the result
// into the Snip folder's naming scheme, for checks on images of any size.

#include "bench/harness/commands.h"

#include "imaging/codec.h"
#include "models/app_error.h"
#include "modules/snip/annotation_tools.h"
#include "modules/snip/snip_edit_session.h"
#include "modules/snip/snip_files.h"
#include "platform/files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <cmath>
#include <new>

namespace zorbel::bench {

namespace {

// Far beyond any screen; keeps a mistyped coordinate from walking a line for minutes.
constexpr double coordinateLimit = 1000000;

struct Operation {
    const snipedit::AnnotationTool* tool = nullptr;
    snipedit::ToolEdit edit;
};

// How an operation of this gesture is written after its name.
QString operationValues(snipedit::Gesture gesture) {
    switch (gesture) {
    case snipedit::Gesture::drag:
        return QStringLiteral("AX,AY,BX,BY");
    case snipedit::Gesture::click:
        return QStringLiteral("X,Y");
    case snipedit::Gesture::clickThenText:
        return QStringLiteral("X,Y,TEXTO");
    }
    return {};
}

int usage(const QString& problem) {
    printError(problem);
    // Drag tools first, then click tools, then those that take a text.
    QStringList operations;
    for (const auto gesture :
         {snipedit::Gesture::drag, snipedit::Gesture::click, snipedit::Gesture::clickThenText})
        for (const snipedit::AnnotationTool& tool : snipedit::annotationTools())
            if (tool.gesture == gesture)
                operations << QString::fromLatin1(tool.name) + QLatin1Char(':') +
                                  operationValues(gesture);
    printError(QStringLiteral("Uso: zorbel-bench snip-ops --in ARCHIVO --out-dir CARPETA "
                              "OPERACIÓN...\nOperaciones (píxeles de la imagen): ") +
               operations.join(QLatin1Char(' ')));
    return 2;
}

// Parses one operation; on a mistake returns nothing and fills `problem`.
std::optional<Operation> parseOperation(const QString& written, QString& problem) {
    const qsizetype colon = written.indexOf(QLatin1Char(':'));
    const QString name = written.left(colon);
    const QString rest = colon < 0 ? QString() : written.mid(colon + 1);
    Operation op;
    op.tool = snipedit::annotationToolNamed(name);
    if (!op.tool || colon < 0) {
        problem = QStringLiteral("Operación desconocida: %1").arg(written);
        return std::nullopt;
    }
    const snipedit::Gesture gesture = op.tool->gesture;
    const int coordinates = gesture == snipedit::Gesture::drag ? 4 : 2;
    const bool takesText = gesture == snipedit::Gesture::clickThenText;
    QStringList parts = rest.split(QLatin1Char(','));
    if (takesText && parts.size() > 3) // the text may hold commas
        parts = QStringList{parts[0], parts[1], parts.mid(2).join(QLatin1Char(','))};
    const qsizetype expected = takesText ? 3 : coordinates;
    if (parts.size() != expected) {
        problem = QStringLiteral("La operación %1 espera %2 valores separados por comas: %3")
                      .arg(name)
                      .arg(expected)
                      .arg(written);
        return std::nullopt;
    }
    double values[4] = {0, 0, 0, 0};
    for (int i = 0; i < coordinates; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || std::abs(values[i]) > coordinateLimit) {
            problem = QStringLiteral("Coordenada no válida en %1: %2 (se espera un número entre "
                                     "-1000000 y 1000000)")
                          .arg(written, parts[i]);
            return std::nullopt;
        }
    }
    op.edit.a = QPointF(values[0], values[1]);
    op.edit.b = coordinates == 4 ? QPointF(values[2], values[3]) : op.edit.a;
    if (takesText)
        op.edit.text = parts[2];
    return op;
}

QImage readImage(const QString& path) {
    const auto decoded = imaging::decodeImage(readWholeFile(path, path));
    if (!decoded || decoded->frames.isEmpty())
        throw AppError(QStringLiteral("El archivo %1 no es una imagen reconocida.").arg(path));
    return decoded->frames.first();
}

} // namespace

int runSnipOpsCommand(const QStringList& args) {
    QString input;
    QString outDir;
    QList<Operation> operations;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--in") && hasValue) {
            input = args[++i];
        } else if (arg == QLatin1String("--out-dir") && hasValue) {
            outDir = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("Opción desconocida o sin valor: %1").arg(arg));
        } else {
            QString problem;
            const auto op = parseOperation(arg, problem);
            if (!op)
                return usage(problem);
            operations << *op;
        }
    }
    if (input.isEmpty())
        return usage(QStringLiteral("Falta --in."));
    if (outDir.trimmed().isEmpty())
        return usage(QStringLiteral("Falta --out-dir."));

    QElapsedTimer clock;
    clock.start();
    try {
        const QImage image = readImage(input);
        SnipSessionState shared;
        SnipEditSession session(shared);
        // The capture's PNG bytes only matter to a preview, which there is none of here.
        session.startEditing(image, {});
        for (const Operation& op : operations) {
            session.selectTool(op.tool->id);
            switch (op.tool->gesture) {
            case snipedit::Gesture::click:
                session.beginGesture(op.edit.a);
                session.endGesture();
                break;
            case snipedit::Gesture::clickThenText:
                session.addText(op.edit.a, op.edit.text);
                break;
            case snipedit::Gesture::drag:
                session.beginGesture(op.edit.a);
                session.moveGesture(op.edit.b);
                session.endGesture();
                break;
            }
        }
        printLine(writeImagePng(*session.editImage, outDir).path);
    } catch (const AppError& error) {
        printError(QStringLiteral("Error: ") + error.message());
        return 1;
    } catch (const std::bad_alloc&) {
        printError(QStringLiteral("Error: No hay memoria suficiente."));
        return 1;
    }
    printLine(totalLine(1, QStringLiteral("files"), double(clock.nsecsElapsed()) / 1e9));
    return 0;
}

} // namespace zorbel::bench
