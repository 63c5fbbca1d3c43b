#include "modules/pdf/pdf_naming.h"

#include "platform/files.h"
#include "services/app_settings_service.h"

#include <QDateTime>

namespace zorbel {

QString safeBaseName(const QString& fileName) {
    QString base = fileName;
    if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    for (QChar& c : base) {
        switch (c.unicode()) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return base;
}

QString defaultOutputName(const QString& prefix) {
    return prefix + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch()) +
           QStringLiteral(".pdf");
}

QString splitPageName(const QString& baseName, qint64 pageNumber) {
    return baseName + QStringLiteral("_pagina_") + QString::number(pageNumber) +
           QStringLiteral(".pdf");
}

QString resolvePdfOutputFolder(const QString& screenFolder) {
    const QString trimmed = screenFolder.trimmed();
    return trimmed.isEmpty() ? AppSettingsService::getPdfOutputFolder() : trimmed;
}

QString createOutputFile(const QString& screenFolder, const QString& fileName) {
    const QString folder = resolvePdfOutputFolder(screenFolder);
    prepareOutputFolder(folder);
    return joinPath(folder, fileName);
}

} // namespace zorbel
