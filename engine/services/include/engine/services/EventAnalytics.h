#pragma once

#include <string>

namespace engine::services {

/// An event-analytics client: events by name, with or without one named number. What the client
/// does with them (keep, batch, upload) is its own matter; logging never blocks and never fails
/// the caller.
class EventAnalytics {
public:
    virtual ~EventAnalytics() = default;
    /// Logs the event `name` without parameters.
    virtual void LogEvent(const std::string& name) = 0;
    /// Logs the event `name` with the one parameter `parameter` = `value`.
    virtual void LogEvent(const std::string& name, const std::string& parameter, double value) = 0;
};

} // namespace engine::services
