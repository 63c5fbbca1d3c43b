// The stand-in for the Windows API on other systems, built on Qt with the same contracts:
// the virtual desktop is the union of the screens in device pixels, BitBlt copies from the
// screens (gaps stay black), GetDIBits writes 32-bit BGRA rows, the global memory functions
// manage heap blocks and SetClipboardData(CF_DIB) turns its block into an image on the system
// clipboard, taking ownership of the block. Bad handles and arguments fail as the system's
// functions do (a zero or null result), never crash.
#include "platform/win32api.h"

#ifndef _WIN32

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QtEndian>

#ifdef ZORBEL_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace zorbel::win32 {

namespace {

struct Bitmap {
    QImage image; // Format_RGB32 or ARGB32: memory order blue, green, red, fourth byte
    struct Dc* selectedInto = nullptr;
};

struct Dc {
    bool screen = false;
    Bitmap stock; // what a new memory context holds before a selection
    Bitmap* selected = &stock;
};

struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    int locks = 0;
};

// Live handles, so that stale or foreign ones are refused instead of dereferenced.
std::unordered_set<const void*>& live() {
    static std::unordered_set<const void*> handles;
    return handles;
}
bool isLive(const void* handle) {
    return handle && live().count(handle) > 0;
}
Dc* dcOf(HDC handle) {
    return isLive(handle) ? reinterpret_cast<Dc*>(handle) : nullptr;
}
Bitmap* bitmapOf(const void* handle) {
    return isLive(handle) ? static_cast<Bitmap*>(const_cast<void*>(handle)) : nullptr;
}
Block* blockOf(HGLOBAL handle) {
    return isLive(handle) ? static_cast<Block*>(handle) : nullptr;
}

bool clipboardOpen = false;
std::unordered_set<const void*> liveBitmaps;

// The device rectangle of a screen (logical geometry times its pixel ratio).
QRect deviceGeometry(const QScreen* screen) {
    const QRect logical = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                 qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

QRect virtualDesktop() {
    QRect all;
    if (!qGuiApp)
        return all;
    for (const QScreen* screen : QGuiApplication::screens())
        all = all.united(deviceGeometry(screen));
    return all;
}

int standInGetSystemMetrics(int index) {
    const QRect all = virtualDesktop();
    switch (index) {
    case SM_XVIRTUALSCREEN:
        return all.x();
    case SM_YVIRTUALSCREEN:
        return all.y();
    case SM_CXVIRTUALSCREEN:
        return all.width();
    case SM_CYVIRTUALSCREEN:
        return all.height();
    default:
        return 0;
    }
}

HDC standInGetDC(HWND window) {
    if (window || !qGuiApp)
        return nullptr;
    auto* dc = new (std::nothrow) Dc;
    if (!dc)
        return nullptr;
    dc->screen = true;
    live().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

void destroyDc(Dc* dc) {
    if (dc->selected != &dc->stock)
        dc->selected->selectedInto = nullptr;
    live().erase(dc);
    delete dc;
}

int standInReleaseDC(HWND, HDC handle) {
    Dc* dc = dcOf(handle);
    if (!dc || !dc->screen)
        return 0;
    destroyDc(dc);
    return 1;
}

HDC standInCreateCompatibleDC(HDC handle) {
    if (handle && !dcOf(handle))
        return nullptr;
    auto* dc = new (std::nothrow) Dc;
    if (!dc)
        return nullptr;
    dc->stock.image = QImage(1, 1, QImage::Format_RGB32);
    dc->stock.image.fill(Qt::black);
    live().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

BOOL standInDeleteDC(HDC handle) {
    Dc* dc = dcOf(handle);
    if (!dc || dc->screen)
        return 0;
    destroyDc(dc);
    return 1;
}

HBITMAP standInCreateCompatibleBitmap(HDC handle, int width, int height) {
    if (!dcOf(handle) || width <= 0 || height <= 0)
        return nullptr;
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap)
        return nullptr;
    bitmap->image = QImage(width, height, QImage::Format_RGB32);
    if (bitmap->image.isNull()) { // too large to allocate
        delete bitmap;
        return nullptr;
    }
    bitmap->image.fill(Qt::black);
    live().insert(bitmap);
    liveBitmaps.insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

HGDIOBJ standInSelectObject(HDC handle, HGDIOBJ object) {
    Dc* dc = dcOf(handle);
    if (!dc || dc->screen)
        return nullptr;
    Bitmap* bitmap = nullptr;
    if (object == &dc->stock)
        bitmap = &dc->stock;
    else if (liveBitmaps.count(object))
        bitmap = bitmapOf(object);
    if (!bitmap || (bitmap->selectedInto && bitmap->selectedInto != dc))
        return nullptr;
    Bitmap* previous = dc->selected;
    if (previous != &dc->stock)
        previous->selectedInto = nullptr;
    dc->selected = bitmap;
    if (bitmap != &dc->stock)
        bitmap->selectedInto = dc;
    return previous;
}

BOOL standInDeleteObject(HGDIOBJ object) {
    if (!liveBitmaps.count(object))
        return 0;
    Bitmap* bitmap = bitmapOf(object);
    if (!bitmap || bitmap->selectedInto) // still selected into a context: refused
        return 0;
    liveBitmaps.erase(object);
    live().erase(object);
    delete bitmap;
    return 1;
}

#ifdef ZORBEL_HAVE_XCB
// The root window's pixels in one GetImage request, when Qt runs on X11 with a 24- or 32-bit
// TrueColor root in the machine's byte order: its rows are already blue, green, red and a
// padding byte. Much faster than QScreen::grabWindow, which converts pixel by pixel. Null
// when any of that does not hold; the caller then grabs through the screens.
QImage grabRoot(const QRect& area) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen || screen->root_depth < 24 ||
        setup->image_byte_order != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                    : XCB_IMAGE_ORDER_MSB_FIRST))
        return {};
    const QRect rootRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    if (!rootRect.contains(area))
        return {};
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()),
                      qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (!reply)
        return {};
    const int length = xcb_get_image_data_length(reply);
    if (reply->depth != screen->root_depth ||
        std::size_t(length) != std::size_t(area.width()) * 4 * std::size_t(area.height())) {
        std::free(reply);
        return {};
    }
    // The reply becomes the image without a copy; its padding byte stays as the server sent it,
    // as the fourth byte of a GDI screen copy does.
    QImage image(
        xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
        QImage::Format_RGB32, [](void* data) { std::free(data); }, reply);
    if (image.isNull())
        std::free(reply);
    return image;
}
#endif

BOOL standInBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rasterOperation) {
    Dc* to = dcOf(target);
    Dc* from = dcOf(source);
    if (!to || to->screen || !from || !from->screen || rasterOperation != SRCCOPY || !qGuiApp)
        return 0;
    if (width <= 0 || height <= 0)
        return 1;
    QImage& canvas = to->selected->image;
    const QRect wanted(sourceX, sourceY, width, height);
    // One screen covering the whole area: its grab becomes the bitmap without a copy.
    const QList<QScreen*> screens = QGuiApplication::screens();
#ifdef ZORBEL_HAVE_XCB
    // On X11 every screen is a part of the one root window, in device pixels.
    if (x == 0 && y == 0 && canvas.size() == wanted.size() &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        QImage root = grabRoot(wanted);
        if (!root.isNull()) {
            canvas = std::move(root);
            return 1;
        }
    }
#endif
    if (x == 0 && y == 0 && canvas.size() == wanted.size()) {
        for (QScreen* screen : screens) {
            const QRect device = deviceGeometry(screen);
            if (!device.contains(wanted) || !qFuzzyCompare(screen->devicePixelRatio(), 1.0))
                continue;
            QImage grab = screen->grabWindow(0, wanted.x(), wanted.y(), width, height).toImage();
            if (grab.size() != wanted.size())
                break;
            canvas = grab.convertToFormat(QImage::Format_RGB32);
            return 1;
        }
    }
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(x, y, width, height), Qt::black);
    for (QScreen* screen : screens) {
        const QRect device = deviceGeometry(screen);
        const QRect part = device.intersected(wanted);
        if (part.isEmpty())
            continue;
        const qreal ratio = screen->devicePixelRatio();
        const QRect logical(qRound(part.x() / ratio), qRound(part.y() / ratio),
                            qRound(part.width() / ratio), qRound(part.height() / ratio));
        const QPixmap grab =
            screen->grabWindow(0, logical.x(), logical.y(), logical.width(), logical.height());
        painter.drawImage(QRect(part.topLeft() - wanted.topLeft() + QPoint(x, y), part.size()),
                          grab.toImage());
    }
    return 1;
}

int standInGetDIBits(HDC handle, HBITMAP bitmapHandle, UINT firstLine, UINT lines, LPVOID bits,
                     BITMAPINFO* info, UINT usage) {
    Dc* dc = dcOf(handle);
    Bitmap* bitmap = liveBitmaps.count(bitmapHandle) ? bitmapOf(bitmapHandle) : nullptr;
    if (!dc || !bitmap || !bits || !info || usage != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const QImage& image = bitmap->image;
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || header.biWidth != image.width() ||
        (header.biHeight != image.height() && header.biHeight != -image.height()))
        return 0;
    const bool topDown = header.biHeight < 0;
    const int height = image.height();
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    auto* out = static_cast<std::uint8_t*>(bits);
    int copied = 0;
    for (UINT line = firstLine; line < firstLine + lines && int(line) < height; ++line) {
        // Line 0 is the top row for a top-down request, the bottom row otherwise.
        const int row = topDown ? int(line) : height - 1 - int(line);
        const auto* source = reinterpret_cast<const quint32*>(image.constScanLine(row));
        std::uint8_t* target = out + std::size_t(line - firstLine) * rowBytes;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(target, source, rowBytes);
        } else {
            for (int x = 0; x < image.width(); ++x)
                qToLittleEndian<quint32>(source[x], target + 4 * x);
        }
        ++copied;
    }
    return copied;
}

HGLOBAL standInGlobalAlloc(UINT, SIZE_T bytes) {
    auto* block = new (std::nothrow) Block;
    if (!block)
        return nullptr;
    block->bytes.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 1]);
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    live().insert(block);
    return block;
}

LPVOID standInGlobalLock(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes.get();
}

BOOL standInGlobalUnlock(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block || block->locks == 0)
        return 0;
    --block->locks;
    return block->locks > 0;
}

HGLOBAL standInGlobalFree(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block)
        return handle;
    live().erase(block);
    delete block;
    return nullptr;
}

BOOL standInOpenClipboard(HWND) {
    if (clipboardOpen || !qGuiApp)
        return 0;
    clipboardOpen = true;
    return 1;
}

BOOL standInEmptyClipboard() {
    if (!clipboardOpen)
        return 0;
    QGuiApplication::clipboard()->clear();
    return 1;
}

// The image a CF_DIB block describes: a 40-byte header, then 32-bit BGRA rows. The fourth
// byte of a BI_RGB bitmap carries no meaning for readers, so the image is opaque.
QImage imageFromDib(const Block& block) {
    if (block.size < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.bytes.get(), sizeof header);
    if (header.biSize != sizeof header || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<LONG>::min())
        return {};
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const std::size_t rowBytes = std::size_t(width) * 4;
    if ((block.size - sizeof header) / rowBytes < std::size_t(height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const std::uint8_t* pixels = block.bytes.get() + sizeof header;
    for (int y = 0; y < height; ++y) {
        const int row = header.biHeight < 0 ? y : height - 1 - y;
        auto* line = reinterpret_cast<quint32*>(image.scanLine(row));
        const std::uint8_t* source = pixels + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | qFromLittleEndian<quint32>(source + 4 * x);
    }
    return image;
}

HANDLE standInSetClipboardData(UINT format, HANDLE data) {
    Block* block = blockOf(data);
    if (!clipboardOpen || format != CF_DIB || !block || block->locks > 0)
        return nullptr;
    const QImage image = imageFromDib(*block);
    if (image.isNull())
        return nullptr;
    QGuiApplication::clipboard()->setImage(image);
    standInGlobalFree(data); // the clipboard owns the block now; its image is a copy
    return data;
}

BOOL standInCloseClipboard() {
    if (!clipboardOpen)
        return 0;
    clipboardOpen = false;
    return 1;
}

// Hot keys as the system keeps them for one session: an id is unique per window, and a
// combination belongs to whoever registered it first. Nothing is delivered: this stand-in has
// no keyboard of its own (the X11 key grab does that on Linux).
struct HotKey {
    HWND window;
    int id;
    UINT modifiers;
    UINT virtualKey;
};
std::vector<HotKey>& hotKeys() {
    static std::vector<HotKey> keys;
    return keys;
}

BOOL standInRegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey) {
    const UINT combination = modifiers & ~UINT(MOD_NOREPEAT);
    for (const HotKey& key : hotKeys())
        if ((key.window == window && key.id == id) ||
            (key.modifiers == combination && key.virtualKey == virtualKey))
            return 0;
    hotKeys().push_back({window, id, combination, virtualKey});
    return 1;
}

BOOL standInUnregisterHotKey(HWND window, int id) {
    auto& keys = hotKeys();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it->window == window && it->id == id) {
            keys.erase(it);
            return 1;
        }
    }
    return 0;
}

} // namespace

const Api& systemApi() {
    static const Api standIn = {
        standInGetSystemMetrics, standInGetDC,
        standInReleaseDC,        standInCreateCompatibleDC,
        standInDeleteDC,         standInCreateCompatibleBitmap,
        standInSelectObject,     standInDeleteObject,
        standInBitBlt,           standInGetDIBits,
        standInGlobalAlloc,      standInGlobalLock,
        standInGlobalUnlock,     standInGlobalFree,
        standInOpenClipboard,    standInEmptyClipboard,
        standInSetClipboardData, standInCloseClipboard,
        standInRegisterHotKey,   standInUnregisterHotKey,
    };
    return standIn;
}

} // namespace zorbel::win32

#endif
