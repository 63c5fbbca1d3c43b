#pragma once

#include <QString>

namespace zorbel {

// The output folder of each tool, kept in the preferences store with a default under the
// user's profile. A stored value counts only when it is not blank; it is handed back exactly
// as stored. Nothing is cached: every call goes to the store. Store failures throw AppError.
class AppSettingsService {
public:
    static inline const QString snipKey = QStringLiteral("snip_output_folder");
    static inline const QString pdfKey = QStringLiteral("pdf_output_folder");
    static inline const QString compressKey = QStringLiteral("compress_output_folder");
    static inline const QString qrKey = QStringLiteral("qr_output_folder");
    // The combination that starts a capture from anywhere, as "Ctrl+Shift+X".
    static inline const QString captureHotkeyKey = QStringLiteral("snip_capture_hotkey");
    // Compress's "Conservar original si crece" chip: "true" or "false"; off unless stored "true".
    static inline const QString compressKeepOriginalKey =
        QStringLiteral("compress_keep_original_if_larger");

    static QString getSnipOutputFolder();
    static void setSnipOutputFolder(const QString& folder);
    static QString defaultSnipFolder();

    static QString getPdfOutputFolder();
    static void setPdfOutputFolder(const QString& folder);
    static QString defaultPdfFolder();

    static QString getCompressOutputFolder();
    static void setCompressOutputFolder(const QString& folder);
    static QString defaultCompressFolder();

    static bool getCompressKeepOriginalIfLarger();
    static void setCompressKeepOriginalIfLarger(bool on);

    static QString getQrOutputFolder();
    static void setQrOutputFolder(const QString& folder);
    static QString defaultQrFolder();

    // The stored capture combination when it is one a global key can use, else the default.
    static QString getCaptureHotkey();
    static void setCaptureHotkey(const QString& combination);
    static QString defaultCaptureHotkey() { return QStringLiteral("Ctrl+Shift+X"); }

    static QString getFolder(const QString& key, const QString& defaultPath);
    static void setFolder(const QString& key, const QString& path);
    static QString userProfile();

private:
    // Profile + the relative folder, with the platform's separator, by plain concatenation.
    static QString defaultFolder(std::initializer_list<const char*> parts);
};

} // namespace zorbel
