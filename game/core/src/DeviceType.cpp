/*
 * Sorts a display into phone or tablet by physical diagonal and shape, for given values or the
 * live screen's.
 */
#include "game/core/DeviceType.h"

#include "engine/core/Screen.h"

#include <algorithm>
#include <cmath>

namespace game {

ENUM_Device_Type DeviceTypeChecker::Classify(int width, int height, float dpi) {
    const int longSide = std::max(width, height);
    const int shortSide = std::max(1, std::min(width, height));
    // Integer division drops the fraction: 1920x1080 gives 1 and 2400x1080 gives 2, so `ratio > 1`
    // needs a long side at least twice the short one.
    const int ratio = longSide / shortSide;
    // A display that reports no density cannot be measured; it counts as large.
    const float inchesW = dpi > 0.0f ? static_cast<float>(width) / dpi : INFINITY;
    const float inchesH = dpi > 0.0f ? static_cast<float>(height) / dpi : INFINITY;
    const float diagonal = std::sqrt(inchesW * inchesW + inchesH * inchesH);
    return diagonal <= 6.5f || ratio > 1 ? ENUM_Device_Type::Phone : ENUM_Device_Type::Tablet;
}

ENUM_Device_Type DeviceTypeChecker::GetDeviceType() {
    return Classify(engine::Screen::Width(), engine::Screen::Height(), engine::Screen::Dpi());
}

} // namespace game
