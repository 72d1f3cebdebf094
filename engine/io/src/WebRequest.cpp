#include "engine/io/WebRequest.h"

#include "engine/io/Log.h"

#include <algorithm>
#include <cassert>
#include <curl/curl.h>
#include <limits>
#include <mutex>
#include <string_view>

namespace engine::io {
namespace {

WebClient* s_current = nullptr;

constexpr long k_MaxRedirects = 5;

// curl_global_init is not safe to race with anything else curl does, so it runs once, before the
// first client exists, and is never undone: the process exit releases what it set up.
bool InitCurlOnce() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        ready = code == CURLE_OK;
        if (!ready) {
            LogError(std::string("Web requests unavailable: ") + curl_easy_strerror(code));
        }
    });
    return ready;
}

// The scheme check happens here as well as in curl, so another scheme fails at once and the address
// never reaches the transfer library at all.
bool IsHttpAddress(std::string_view url) {
    const auto startsWith = [url](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char p, char c) {
                   return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
               });
    };
    return startsWith("http://") || startsWith("https://");
}

template <class T> void Positive(T& value, T fallback, std::string_view name) {
    if (value <= 0) {
        LogError("Web limit " + std::string(name) + " must be positive, not " + std::to_string(value) +
                 "; using " + std::to_string(fallback));
        value = fallback;
    }
}

} // namespace

WebRequest::~WebRequest() {
    // A running request is always held by its client, so it cannot die with a transfer attached.
    assert(m_easy == nullptr && "a request dies only after its transfer was released");
}

const std::string& WebRequest::Empty() {
    static const std::string empty;
    return empty;
}

std::span<const std::byte> WebRequest::Bytes() const {
    return std::as_bytes(std::span<const char>(Text().data(), Text().size()));
}

void WebRequest::Abort() {
    if (m_done) {
        return;
    }
    assert(m_client != nullptr && "a running request always has a client");
    m_client->Stop(*this, "aborted");
}

void WebRequest::Finish(std::string error) {
    m_error = std::move(error);
    if (!m_error.empty()) {
        m_body.clear();
        m_body.shrink_to_fit();
    }
    m_done = true;
}

std::size_t WebRequest::ReceiveBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<WebRequest*>(self);
    const std::size_t bytes = size * count;
    if (bytes > request.m_maxBodyBytes - request.m_body.size()) {
        // Returning a different count makes curl stop the transfer with a write error.
        request.m_tooLarge = true;
        return 0;
    }
    request.m_body.append(data, bytes);
    return bytes;
}

WebClient::WebClient(WebLimits limits) : m_limits(limits) {
    const WebLimits defaults;
    Positive(m_limits.connectTimeoutMs, defaults.connectTimeoutMs, "connectTimeoutMs");
    Positive(m_limits.totalTimeoutMs, defaults.totalTimeoutMs, "totalTimeoutMs");
    Positive(m_limits.maxBodyBytes, defaults.maxBodyBytes, "maxBodyBytes");
    if (InitCurlOnce()) {
        m_multi = curl_multi_init();
        if (m_multi == nullptr) {
            LogError("Web requests unavailable: cannot create a transfer set");
        }
    }
}

WebClient::~WebClient() {
    // Copy first: finishing a request releases it from m_active.
    const std::vector<std::shared_ptr<WebRequest>> running = m_active;
    for (const std::shared_ptr<WebRequest>& request : running) {
        Stop(*request, "aborted");
    }
    if (m_multi != nullptr) {
        curl_multi_cleanup(m_multi);
    }
    if (s_current == this) {
        s_current = nullptr;
    }
}

std::shared_ptr<WebRequest> WebClient::Get(std::string url) {
    return Begin(std::shared_ptr<WebRequest>(new WebRequest(std::move(url))));
}

std::shared_ptr<WebRequest> WebClient::Post(std::string url, std::string body, std::string contentType) {
    return Begin(
        std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(body), std::move(contentType))));
}

std::shared_ptr<WebRequest> WebClient::Begin(std::shared_ptr<WebRequest> request) {
    if (m_offline) {
        request->Finish("offline");
    } else if (!IsHttpAddress(request->m_url)) {
        request->Finish("not an http or https address");
    } else if (m_multi == nullptr) {
        request->Finish("web requests unavailable");
    } else if (Start(*request)) {
        m_active.push_back(request);
    }
    return request;
}

bool WebClient::Start(WebRequest& request) {
    static_assert(sizeof(WebRequest::m_detail) >= CURL_ERROR_SIZE);
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        request.Finish("cannot start a transfer");
        return false;
    }
    request.m_maxBodyBytes = m_limits.maxBodyBytes;
    const auto maxFileSize = static_cast<curl_off_t>(
        std::min<std::size_t>(m_limits.maxBodyBytes, std::numeric_limits<curl_off_t>::max()));
    // Every option must take: a transfer that silently ignored the scheme limit or a cap would be
    // worse than no transfer.
    const CURLcode codes[] = {
        curl_easy_setopt(easy, CURLOPT_URL, request.m_url.c_str()),
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, k_MaxRedirects),
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs),
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs),
        // Refuses an announced oversized body before it arrives; ReceiveBody catches the rest.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, maxFileSize),
        // Signals would reach the whole game; the threaded resolver needs none.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmora"),
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::ReceiveBody),
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&request)),
        curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&request)),
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.m_detail.data()),
    };
    std::vector<CURLcode> results(std::begin(codes), std::end(codes));
    curl_slist* headers = nullptr;
    if (request.m_post) {
        headers = curl_slist_append(nullptr, ("Content-Type: " + request.m_contentType).c_str());
        results.push_back(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
        results.push_back(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                           static_cast<curl_off_t>(request.m_postBody.size())));
        results.push_back(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.m_postBody.data()));
    }
    for (const CURLcode code : results) {
        if (code != CURLE_OK) {
            curl_slist_free_all(headers);
            curl_easy_cleanup(easy);
            request.Finish(std::string("cannot start a transfer: ") + curl_easy_strerror(code));
            return false;
        }
    }
    const CURLMcode added = curl_multi_add_handle(m_multi, easy);
    if (added != CURLM_OK) {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        request.Finish(std::string("cannot start a transfer: ") + curl_multi_strerror(added));
        return false;
    }
    request.m_easy = easy;
    request.m_headers = headers;
    request.m_client = this;
    return true;
}

void WebClient::Poll() {
    if (m_multi == nullptr) {
        return;
    }
    // A transfer only this client still holds has no reader left: stop it rather than download
    // into nothing.
    for (std::size_t i = m_active.size(); i-- > 0;) {
        if (m_active[i].use_count() == 1) {
            Stop(*m_active[i], "aborted");
        }
    }
    if (m_active.empty()) {
        return;
    }
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            // The message dies when its handle is removed, so read it out before completing.
            Complete(message->easy_handle, static_cast<int>(message->data.result));
        }
    }
}

void WebClient::Complete(void* easy, int result) {
    char* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
    auto& request = *reinterpret_cast<WebRequest*>(privateData);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    request.m_status = status;

    const auto code = static_cast<CURLcode>(result);
    const std::string detail =
        request.m_detail[0] != '\0' ? std::string(request.m_detail.data()) : curl_easy_strerror(code);
    std::string error;
    if (request.m_tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        error = "body larger than " + std::to_string(m_limits.maxBodyBytes) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        error = "timed out: " + detail;
    } else if (code != CURLE_OK) {
        error = detail;
    } else if (status < 200 || status > 299) {
        error = "HTTP " + std::to_string(status);
    }
    Stop(request, std::move(error));
}

void WebClient::Stop(WebRequest& request, std::string error) {
    // Holding a reference keeps the request alive through its release from m_active.
    const auto it = std::find_if(m_active.begin(), m_active.end(),
                                 [&](const std::shared_ptr<WebRequest>& r) { return r.get() == &request; });
    assert(it != m_active.end() && "only running requests are stopped");
    const std::shared_ptr<WebRequest> keep = *it;
    m_active.erase(it);
    curl_multi_remove_handle(m_multi, request.m_easy);
    curl_easy_cleanup(request.m_easy);
    curl_slist_free_all(static_cast<curl_slist*>(request.m_headers));
    request.m_headers = nullptr;
    request.m_easy = nullptr;
    request.m_client = nullptr;
    request.Finish(std::move(error));
}

WebClient* WebClient::Current() {
    return s_current;
}

void WebClient::SetCurrent(WebClient* client) {
    s_current = client;
}

} // namespace engine::io
