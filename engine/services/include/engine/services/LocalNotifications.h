#pragma once

#include <string>

namespace engine::services {

/// Local notifications: scheduled by the game, shown by the system after a delay even while the
/// game is in the background.
class LocalNotifications {
public:
    struct Notification {
        std::string title;
        std::string text;
        double delaySeconds = 0.0;
        std::string customData;
    };

    virtual ~LocalNotifications() = default;
    /// Starts the package; with `cancelPending` every notification not yet shown is dropped.
    virtual void Initialize(bool cancelPending) = 0;
    /// Schedules one notification; returns its id (> 0).
    virtual int Schedule(const Notification& notification) = 0;
    /// The custom data of the notification that opened the game; empty when it was not opened
    /// from one.
    virtual std::string OpenedNotificationData() const = 0;
    /// Notifications scheduled and not yet shown.
    virtual int PendingCount() const = 0;
};

} // namespace engine::services
