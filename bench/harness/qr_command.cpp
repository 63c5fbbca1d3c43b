// zorbel-bench qr: composes one payload from named form values with the QR screen's composer
// and exports it with the screen's export routine, without a window; on request it first
// prints the verdict of the preview's scan check.

#include "bench/harness/commands.h"

#include "modules/qr/qr_export.h"
#include "modules/qr/qr_payload.h"
#include "modules/qr/qr_scan_check.h"
#include "platform/fonts.h"

#include <QElapsedTimer>

namespace zorbel::bench {

namespace {

// Returns 2 so that each caller can return its result straight away as the exit code.
int usage(const QString& problem) {
    printError(problem);
    printError(QStringLiteral("Uso: zorbel-bench qr --type TIPO [--set NOMBRE=VALOR]... "
                              "[--color #RRGGBB] [--background #RRGGBB] "
                              "[--logo builtin|ARCHIVO] [--format png|svg] [--check] "
                              "--out-dir CARPETA"));
    return 2;
}

} // namespace

int runQrCommand(const QStringList& args) {
    QString type;
    QrInputs inputs;
    QrStyle style;
    std::optional<QString> logoPath;
    QString outDir;
    QrFileFormat format = QrFileFormat::png;
    bool check = false;
    // Unlike the other commands, no positional argument or "--" is accepted here; anything
    // unmatched is an error.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--type") && hasValue) {
            type = args[++i];
            // The type is checked as soon as it is read, and the error lists every known type.
            if (!qrTypes().contains(type))
                return usage(QStringLiteral("Tipo desconocido: %1 (tipos: %2)")
                                 .arg(type, qrTypes().join(QStringLiteral(", "))));
        } else if (arg == QLatin1String("--set") && hasValue) {
            const QString assignment = args[++i];
            // The split is at the first '=', so "NAME=a=b" gives the value "a=b"; equals > 0
            // rejects both "=x" and an assignment with no '=' (index -1).
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            const QString name = assignment.left(equals);
            bool known = false;
            for (const QrInputName& entry : qrInputNames()) {
                if (equals > 0 && name == QLatin1String(entry.name)) {
                    // Through the pointer to member, the named field of inputs is set; the loop
                    // does not stop at the first match.
                    inputs.*entry.field = assignment.mid(equals + 1);
                    known = true;
                }
            }
            if (!known)
                return usage(QStringLiteral("Campo desconocido o sin \"=\": %1").arg(assignment));
        } else if ((arg == QLatin1String("--color") || arg == QLatin1String("--background")) &&
                   hasValue) {
            // --color and --background share one check and write to the QR colour or the
            // background colour, depending on which flag was given.
            const std::optional<QrArgb> color = colorFromHex(args[++i]);
            if (!color)
                return usage(QStringLiteral("Color inválido. Usa formato #RRGGBB."));
            (arg == QLatin1String("--color") ? style.qrColor : style.backgroundColor) = *color;
        } else if (arg == QLatin1String("--logo") && hasValue) {
            const QString value = args[++i];
            // "builtin" turns the logo on but leaves logoPath empty, so loadQrLogo receives no
            // path.
            style.includeLogo = true;
            if (value != QLatin1String("builtin"))
                logoPath = value;
        } else if (arg == QLatin1String("--format") && hasValue) {
            const QString value = args[++i];
            if (value == QLatin1String("png"))
                format = QrFileFormat::png;
            else if (value == QLatin1String("svg"))
                format = QrFileFormat::svg;
            else
                return usage(QStringLiteral("Formato desconocido: %1 (png o svg)").arg(value));
        } else if (arg == QLatin1String("--check")) {
            check = true;
        } else if (arg == QLatin1String("--out-dir") && hasValue) {
            outDir = args[++i];
        } else {
            return usage(QStringLiteral("Opción desconocida o sin valor: %1").arg(arg));
        }
    }
    if (type.isEmpty())
        return usage(QStringLiteral("Falta --type."));
    if (outDir.trimmed().isEmpty())
        return usage(QStringLiteral("Falta --out-dir."));

    // Done before the clock starts, so loading the fonts is not timed.
    loadEmbeddedFonts(); // also registers the built-in pictures, the logo among them
    QElapsedTimer clock;
    clock.start();
    // Loading the logo, composing the payload and exporting are the timed steps.
    const QrLogo logo = style.includeLogo ? loadQrLogo(logoPath) : QrLogo{};
    const QString payload = qrData(type, inputs);
    const QrExportOutcome outcome = exportQrFile(outDir.trimmed(), payload, style, logo, format);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!outcome.ok()) {
        printError(outcome.status);
        return 1;
    }
    // The scan check runs after the clock is read, so it is not timed, and its verdict is printed
    // before the output path.
    if (check)
        printLine(checkQrScan(payload, style, logo).text());
    printLine(outcome.path);
    // An export writes one file, so the count is always 1.
    printLine(totalLine(1, QStringLiteral("files"), seconds));
    return 0;
}

} // namespace zorbel::bench
