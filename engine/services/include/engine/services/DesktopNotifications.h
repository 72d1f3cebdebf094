#pragma once

#include "engine/services/LocalNotifications.h"

#include <memory>
#include <string>

namespace engine::services {

/// Local notifications on the desktop: kept while the game runs and, when due, shown through the
/// desktop's notification service (the freedesktop interface, by starting `notify-send` with an
/// argument vector when it is installed) or else logged as "Notification: TITLE: TEXT". Nothing
/// survives the run. `openedData` is what OpenedNotificationData returns (the command line's
/// `--notification-data`).
std::unique_ptr<LocalNotifications> MakeDesktopNotifications(std::string openedData);

} // namespace engine::services
