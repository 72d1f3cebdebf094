#pragma once

namespace game {

/// Device classes for the ad layouts. `other` is never produced.
enum class ENUM_Device_Type { Tablet = 0, Phone = 1, other = 2 };

/// Phone or tablet, from the screen's size and dots per inch.
class DeviceTypeChecker {
public:
    /// Phone when the diagonal is at most 6.5 inches or the long side is at least twice the
    /// short one (integer ratio above 1); otherwise Tablet.
    static ENUM_Device_Type GetDeviceType();
    static ENUM_Device_Type Classify(int width, int height, float dpi);
};

} // namespace game
