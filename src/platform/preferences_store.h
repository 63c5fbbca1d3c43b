#pragma once

#include <QString>
#include <optional>

namespace zorbel {

// Persistent key-value store of text values. Failures throw AppError.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // The stored string, or nothing when the key has never been written.
    virtual std::optional<QString> readString(const QString& key) = 0;
    // Stores `value` unchanged; returns once the store has accepted the write.
    virtual void writeString(const QString& key, const QString& value) = 0;
};

// QSettings back-end: an INI file in the per-user configuration folder on Linux
// (~/.config/zorbel-tools/zorbel-tools.ini), the registry on Windows.
class QSettingsPreferencesStore final : public PreferencesStore {
public:
    QSettingsPreferencesStore();
    // Uses an explicit INI file (tests, portable set-ups).
    explicit QSettingsPreferencesStore(QString iniPath);

    std::optional<QString> readString(const QString& key) override;
    void writeString(const QString& key, const QString& value) override;

    static QString defaultLocation();

private:
    QString iniPath_;
};

} // namespace zorbel
