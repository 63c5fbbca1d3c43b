#pragma once

#include "modules/qr/qr_render.h"

#include <QByteArray>
#include <QString>

namespace zorbel {

// The outline of the dark modules of `symbol` as SVG path data, in the export area's logical
// units (module side and position as paintQrExportArea draws them). Each connected group of
// dark modules is one closed outline, holes wind the other way, so the path fills exactly the
// dark modules with no edge between neighbours: no hairline seams at any scale. Empty for an
// empty symbol.
QString qrSvgPathData(const QrSymbol& symbol);

// The export area as a standalone SVG document of 368 × 368 units: the background, the dark
// modules as one path, and, when the style asks for it, the white plate with `logo` embedded as
// a PNG data URI. It carries no text of the user's (not even the payload): only numbers,
// colours as #RRGGBB and base64, so nothing in it needs escaping.
QByteArray qrSvgDocument(const QrSymbol& symbol, const QrStyle& style, const QrLogo& logo);

} // namespace zorbel
