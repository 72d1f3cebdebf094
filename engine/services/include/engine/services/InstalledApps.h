#pragma once

#include <string>

namespace engine::services {

/// Which of the maker's other apps are installed on this device.
class InstalledApps {
public:
    virtual ~InstalledApps() = default;
    /// True when the app with package id `id` is installed. When the question cannot be asked
    /// (an id that is no package id, a platform failure) the result is false and `error` (if
    /// given) says why.
    virtual bool IsInstalled(const std::string& id, std::string* error = nullptr) = 0;
};

/// Whether the device can reach the internet now.
class Reachability {
public:
    virtual ~Reachability() = default;
    virtual bool IsReachable() const = 0;
};

} // namespace engine::services
