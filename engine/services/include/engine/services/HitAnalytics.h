#pragma once

#include <memory>
#include <string>

namespace engine::io {
class WebRequest;
}

namespace engine::services {

/// A hit-analytics client: each hit is one HTTP GET of an address the caller builds (the query
/// carries the hit). It sends without blocking; the answer is never read, and a hit that fails is
/// lost without a report.
class HitAnalytics {
public:
    virtual ~HitAnalytics() = default;
    /// Starts the GET of `url` and gives its request, which the caller may hold until it is done;
    /// null when it could not start (no web client).
    virtual std::shared_ptr<io::WebRequest> SendHit(const std::string& url) = 0;
};

} // namespace engine::services
