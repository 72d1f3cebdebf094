#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine::io {

class WebClient;

/// Caps every transfer of a WebClient obeys. They come from the settings; a value that is not
/// positive is replaced by its default with one error line.
struct WebLimits {
    long connectTimeoutMs = 10000;                   ///< Longest wait for a connection, in ms.
    long totalTimeoutMs = 30000;                     ///< Longest whole transfer, redirects included, in ms.
    std::size_t maxBodyBytes = std::size_t{8} << 20; ///< Largest accepted body, in bytes.
};

/// One HTTP GET or POST started by WebClient::Get or WebClient::Post. Main thread only: its state changes
/// only inside WebClient::Poll (or Abort), never between two calls the caller makes in one frame.
///
/// Error texts: "offline"; "not an http or https address"; "HTTP <status>" for a final status
/// outside 200-299; "body larger than <N> bytes" when the body passes the cap; "timed out: <detail>";
/// "aborted"; otherwise the transfer library's description of what failed (no connection, bad
/// address, too many redirects, ...).
class WebRequest {
public:
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    /// True once the request has succeeded or failed; from then on nothing about it changes.
    bool IsDone() const { return m_done; }
    /// Empty while running and on success; once done and failed, a short description of why.
    const std::string& Error() const { return m_error; }
    /// The final HTTP status after redirects, 0 while running or when no response arrived.
    long Status() const { return m_status; }
    /// The body, complete once done without an error; empty while running and after any error,
    /// so a caller never parses an error page or a cut-off body.
    const std::string& Text() const { return m_done && m_error.empty() ? m_body : Empty(); }
    /// The same body as raw bytes, valid as long as this request is.
    std::span<const std::byte> Bytes() const;
    /// The address as given to WebClient::Get.
    const std::string& Url() const { return m_url; }
    /// Stops the transfer: a request still running becomes done with the error "aborted". Does
    /// nothing to a request that is already done.
    void Abort();

private:
    friend class WebClient;
    explicit WebRequest(std::string url) : m_url(std::move(url)) {}
    WebRequest(std::string url, std::string postBody, std::string contentType)
        : m_url(std::move(url)), m_postBody(std::move(postBody)), m_contentType(std::move(contentType)),
          m_post(true) {}
    static const std::string& Empty();
    static std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* self);
    void Finish(std::string error);

    std::string m_url;
    std::string m_postBody;    ///< What a POST sends; kept alive for the transfer.
    std::string m_contentType; ///< The POST's Content-Type.
    bool m_post = false;
    void* m_headers = nullptr; ///< The POST's curl header list while running.
    std::string m_body;
    std::string m_error;
    long m_status = 0;
    bool m_done = false;
    bool m_tooLarge = false;          ///< The body passed the cap and the transfer was stopped.
    std::size_t m_maxBodyBytes = 0;   ///< Cap copied from the client's limits, in bytes.
    WebClient* m_client = nullptr;    ///< The client running this request; null once done.
    void* m_easy = nullptr;           ///< The transfer's curl handle while running.
    std::array<char, 256> m_detail{}; ///< curl's error text for this transfer.
};

/// Runs HTTP GETs on curl's multi interface. Nothing here waits on the network: Get only queues a
/// transfer and Poll, called once per frame, moves every transfer as far as it can without
/// blocking and finishes those that completed. One per run; main thread only.
class WebClient {
public:
    explicit WebClient(WebLimits limits = {});
    /// Every request still running becomes done with the error "aborted"; handles stay usable. Clears
    /// Current() if it is this client.
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    /// Starts a GET of `url`. Only http and https addresses are fetched, at most 5 redirects are
    /// followed and redirects may only lead to http or https. A request that cannot start (offline,
    /// another scheme) is returned already done with its error. Dropping the handle of a running
    /// request stops its transfer at the next Poll.
    std::shared_ptr<WebRequest> Get(std::string url);
    /// Starts a POST of `body` (sent as `contentType`) to `url`, under the same rules and limits
    /// as Get; redirects are followed with a GET, as browsers do.
    std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

    /// Advances every transfer without waiting and finishes the completed ones. Call once per frame.
    void Poll();

    /// While offline, every new request fails at once with the error "offline"; requests already
    /// running go on. Off by default.
    void SetOffline(bool offline) { m_offline = offline; }
    bool IsOffline() const { return m_offline; }

    /// The limits in force, after replacing values that were not positive.
    const WebLimits& Limits() const { return m_limits; }
    /// How many transfers are running.
    std::size_t ActiveCount() const { return m_active.size(); }

    /// The client game code starts requests on; null until the runtime (or a test) sets one.
    static WebClient* Current();
    /// Makes `client` current (null clears it). The caller keeps ownership.
    static void SetCurrent(WebClient* client);

private:
    friend class WebRequest;
    std::shared_ptr<WebRequest> Begin(std::shared_ptr<WebRequest> request);
    bool Start(WebRequest& request);
    void Complete(void* easy, int result);
    void Stop(WebRequest& request, std::string error);

    WebLimits m_limits;
    void* m_multi = nullptr; ///< The curl multi handle; null when curl could not start.
    bool m_offline = false;
    std::vector<std::shared_ptr<WebRequest>> m_active; ///< Running requests, in start order.
};

} // namespace engine::io
