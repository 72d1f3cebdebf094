#pragma once

#include <string>

namespace engine::services {

/// The platform's unique identifier of this device (of this installation, on the desktop): the
/// same on every run until the app's data is removed, different on every other device.
class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    /// The identifier, made and kept on the first call where the platform has none yet. Empty
    /// only when none can be had at all.
    virtual std::string UniqueId() = 0;
};

} // namespace engine::services
