#pragma once

#include <QString>

namespace zorbel {

// Well-known user folders.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    // The user's profile folder, used as the root of the default output folders.
    virtual QString profileDirectory() const = 0;
};

// Profile from the environment: USERPROFILE, else (outside Windows) HOME, else ".".
class EnvironmentUserFolders final : public UserFolders {
public:
    QString profileDirectory() const override;
};

} // namespace zorbel
