#include "modules/qr/qr_svg.h"

#include "imaging/codec.h"
#include "modules/qr/qr_colors.h"

#include <array>
#include <vector>

namespace zorbel {

namespace {

// Directions of outline edges on the module grid, clockwise (y grows downwards).
enum Direction { right = 0, down = 1, left = 2, up = 3 };
constexpr std::array<int, 4> stepX = {1, 0, -1, 0};
constexpr std::array<int, 4> stepY = {0, 1, 0, -1};

QString number(double value) {
    return QString::number(value, 'g', 12);
}

} // namespace

QString qrSvgPathData(const QrSymbol& symbol) {
    const int n = symbol.size;
    if (n <= 0)
        return {};
    const auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < n && y < n && symbol.dark(x, y);
    };
    // Every side of a dark module that faces a light one (or the edge) is an edge of the
    // outline, directed so that the dark module lies on its right. A grid corner has at most
    // two outgoing edges (where two dark modules touch only diagonally).
    const int corners = n + 1;
    std::vector<std::array<int, 2>> outgoing(size_t(corners) * size_t(corners), {-1, -1});
    const auto corner = [corners](int x, int y) { return size_t(y) * size_t(corners) + size_t(x); };
    const auto addEdge = [&](int x, int y, Direction direction) {
        auto& slots = outgoing[corner(x, y)];
        (slots[0] < 0 ? slots[0] : slots[1]) = direction;
    };
    int edges = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!symbol.dark(x, y))
                continue;
            if (!dark(x, y - 1))
                addEdge(x, y, right), ++edges;
            if (!dark(x + 1, y))
                addEdge(x + 1, y, down), ++edges;
            if (!dark(x, y + 1))
                addEdge(x + 1, y + 1, left), ++edges;
            if (!dark(x - 1, y))
                addEdge(x, y + 1, up), ++edges;
        }
    }

    const double side = qrModuleSide(n);
    const double origin = qrArea::margin + qrArea::codeInset + (qrArea::codeArea - side * n) / 2.0;
    QString path;
    path.reserve(edges * 6);
    // The outgoing edge of a corner, the preferred direction when it has two; -1 when none.
    const auto take = [&](int x, int y, int preferred) {
        auto& slots = outgoing[corner(x, y)];
        const int pick = slots[1] >= 0 && (slots[1] == preferred || slots[0] < 0) ? 1 : 0;
        const int direction = slots[size_t(pick)];
        slots[size_t(pick)] = -1;
        return direction;
    };
    const auto point = [&](int x, int y) {
        return number(origin + x * side) + QLatin1Char(' ') + number(origin + y * side);
    };
    // Walk each closed outline from its first corner in reading order; one segment per
    // straight run. Where two modules touch only diagonally, turn right, which keeps the walk
    // on the same module; the other choice would fill the same area.
    for (int y0 = 0; y0 < corners; ++y0) {
        for (int x0 = 0; x0 < corners; ++x0) {
            for (int direction = take(x0, y0, right); direction >= 0;
                 direction = take(x0, y0, right)) {
                path += QLatin1Char('M') + point(x0, y0);
                int x = x0;
                int y = y0;
                for (;;) {
                    x += stepX[size_t(direction)];
                    y += stepY[size_t(direction)];
                    const bool closed = x == x0 && y == y0;
                    const int next = closed ? -1 : take(x, y, (direction + 1) % 4);
                    if (next != direction) {
                        path += direction % 2 == 0 ? QLatin1Char('H') + number(origin + x * side)
                                                   : QLatin1Char('V') + number(origin + y * side);
                    }
                    if (next < 0)
                        break;
                    direction = next;
                }
                path += QLatin1Char('Z');
            }
        }
    }
    return path;
}

QByteArray qrSvgDocument(const QrSymbol& symbol, const QrStyle& style, const QrLogo& logo) {
    const QString size = number(qrArea::size);
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
                                 "width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(size);
    svg += QStringLiteral("<rect width=\"%1\" height=\"%1\" fill=\"%2\"/>\n")
               .arg(size, colorToHex(style.backgroundColor));
    if (const QString modules = qrSvgPathData(symbol); !modules.isEmpty()) {
        svg += QStringLiteral("<path fill=\"%1\" d=\"%2\"/>\n")
                   .arg(colorToHex(style.qrColor), modules);
    }
    if (style.includeLogo) {
        const double centre = qrArea::margin + qrArea::codeView / 2.0;
        const double plate = centre - qrArea::plateSize / 2.0;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" "
                              "ry=\"%3\" fill=\"#FFFFFF\"/>\n")
                   .arg(number(plate), number(qrArea::plateSize), number(qrArea::plateRadius));
        const QByteArray png = logo.isNull() ? QByteArray() : imaging::encodePng(logo.image);
        if (!png.isEmpty()) {
            svg += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                  "preserveAspectRatio=\"none\" "
                                  "xlink:href=\"data:image/png;base64,%5\"/>\n")
                       .arg(number(centre - logo.size.width() / 2.0),
                            number(centre - logo.size.height() / 2.0), number(logo.size.width()),
                            number(logo.size.height()), QString::fromLatin1(png.toBase64()));
        }
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace zorbel
