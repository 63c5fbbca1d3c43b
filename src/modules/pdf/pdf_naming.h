#pragma once

#include <QString>

// Output names and the output folder of the PDF tools.
namespace zorbel {

// Prefixes of the single-file outputs.
inline const QString extractPrefix = QStringLiteral("paginas_extraidas");
inline const QString mergePrefix = QStringLiteral("pdf_unido");
inline const QString imagesPrefix = QStringLiteral("imagenes_a_pdf");

// The base of split output names: one trailing ".pdf" (any letter case) removed and each of
// \ / : * ? " < > | replaced by "_". Nothing else changes (no trimming, no length limit).
QString safeBaseName(const QString& fileName);

// prefix + "_" + milliseconds since 1970 (UTC) + ".pdf".
QString defaultOutputName(const QString& prefix);

// The name of split page `pageNumber` (1-based): base + "_pagina_" + number + ".pdf".
QString splitPageName(const QString& baseName, qint64 pageNumber);

// The screen's folder without surrounding blanks, or the stored PDF folder when that is blank.
// Throws AppError when the settings store cannot be read.
QString resolvePdfOutputFolder(const QString& screenFolder);

// The resolved folder (created with its parents when missing) joined with `fileName`; the file
// itself is not created. Throws AppError when the folder cannot be created.
QString createOutputFile(const QString& screenFolder, const QString& fileName);

} // namespace zorbel
