/*
 * Checks an address and then, depending on a setting, either logs it or starts an external program
 * with it. OpenUrl runs the steps in order: UrlProblem must accept the address, ReadMode picks the
 * way, and in system mode Spawn starts the opener and Reap collects it. The last address that was
 * logged or opened is remembered. g_lock guards that address, the opener's name and the set of
 * reported modes, and it is not held while logging or spawning.
 */
#include "engine/io/OpenUrl.h"

#include "engine/io/Log.h"
#include "engine/io/Settings.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace engine::io {
namespace {

// Kept in lower case, because UrlProblem lowers the scheme before comparing.
constexpr std::array<std::string_view, 4> k_AllowedSchemes = {"http", "https", "market", "amzn"};

std::mutex g_lock;
std::string g_lastUrl;
std::string g_opener = "xdg-open";
// Unknown "url.open" values already reported, so each distinct one is logged once and not at every
// call.
std::set<std::string> g_reportedModes;

bool IsAlpha(char c) {
    // Plain ASCII ranges, so the answer does not change with the locale as isalpha's can.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Characters an address is made of (RFC 3986: unreserved, reserved and the percent sign).
bool IsUrlChar(char c) {
    // A percent sign passes here; UrlProblem checks the two digits after it.
    return IsAlpha(c) || IsDigit(c) ||
           std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

/// The address as it may appear in a log line: bytes that are not printable ASCII as \xNN, cut short.
std::string Printable(std::string_view url) {
    // Counts bytes of the input; an escaped byte takes four characters, so the output can be
    // longer.
    constexpr std::size_t k_Shown = 200;
    std::string out;
    for (std::size_t i = 0; i < url.size() && i < k_Shown; ++i) {
        // Unsigned, so that a byte such as 0xC3 compares as 195 and its halves index the digits
        // correctly, giving \xc3.
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c >= 0x7F) {
            static constexpr char k_Digits[] = "0123456789abcdef";
            out += "\\x";
            out += k_Digits[c >> 4];
            out += k_Digits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > k_Shown)
        out += "...";
    return out;
}

// Takes the part between "//" and the path and returns an empty string when it is acceptable. For
// "h:8080" the host is "h" and the port "8080".
std::string HostProblem(std::string_view authority) {
    // In "a@b" the host is b, although a is what stands first.
    if (authority.find('@') != std::string_view::npos)
        return "the address carries a user name before its host";
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 host contains colons itself, so the port is looked for only after the bracket:
        // "[::1]:80" gives host "::1" and port "80".
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return "the address has an unclosed [ in its host";
        host = authority.substr(1, close - 1);
        for (const char c : host)
            if (!IsHex(c) && c != ':' && c != '.')
                return "the address has a malformed IPv6 host";
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return "the address has text after its IPv6 host";
            hasPort = true;
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        // Split at the first colon; a second one ends up in the port, so "h:1:2" fails the digit
        // check on "1:2".
        host = authority.substr(0, colon);
        hasPort = true;
        port = authority.substr(colon + 1);
    }
    // Must come before authority.front() below, which an empty authority does not allow. It also
    // catches "[]" and ":80".
    if (host.empty())
        return "the address has no host";
    if (authority.front() != '[')
        for (const char c : host)
            if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_')
                return "the address has the character '" + std::string(1, c) + "' in its host";
    if (hasPort) {
        // Five digits at most keep the value at 99999 or less, so the sum below cannot overflow. A
        // colon with nothing after it is refused too.
        if (port.empty() || port.size() > 5)
            return "the address has a malformed port";
        unsigned value = 0;
        for (const char c : port) {
            if (!IsDigit(c))
                return "the address has a malformed port";
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535)
            return "the address has a port out of range";
    }
    return {};
}

enum class Mode { Log, System };

// Only the exact value "system" leads to starting a program; absent settings and unknown values
// fall back to logging.
Mode ReadMode() {
    const Settings* settings = Settings::Current();
    if (settings == nullptr)
        return Mode::Log;
    const std::string mode = settings->GetString("url.open", "log");
    if (mode == "system")
        return Mode::System;
    if (mode != "log") {
        bool first = false;
        {
            // insert reports true only for a value not seen before. The scope releases the lock
            // before the error is logged.
            std::lock_guard lock(g_lock);
            first = g_reportedModes.insert(mode).second;
        }
        if (first)
            LogError("Setting \"url.open\" is \"" + Printable(mode) +
                     "\", not \"system\" or \"log\"; addresses are logged instead of opened");
    }
    return Mode::Log;
}

/// Starts the opener with the address as its only argument. The child reads /dev/null, starts with
/// no blocked signals and default SIGPIPE handling, whatever this process does with them.
int Spawn(const std::string& program, const std::string& url, pid_t& pid) {
    // The posix_spawn family returns its error number instead of setting errno, so rc is passed up
    // and OpenUrl gives it to strerror. Each step runs only if the one before it succeeded.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0)
        return rc;
    if (const int rc = posix_spawnattr_init(&attributes); rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The two calls above only store their values; without these flags the spawn would ignore
    // them.
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attributes,
                                      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    if (rc == 0) {
        // argv wants writable char pointers, so both strings are copied, and the copies live until
        // the call returns.
        std::string programArg = program;
        std::string urlArg = url;
        char* argv[] = {programArg.data(), urlArg.data(), nullptr};
        // No shell is involved, so characters like & and ; in the address reach the program as
        // plain text. A program name without a slash is looked up in PATH.
        rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

/// Waits for that one child on a thread of its own so it never lingers as a zombie. Waiting for
/// the one pid leaves every other child of the process to whoever started it, which a SIGCHLD
/// handler (or ignoring SIGCHLD) would not; and no fork() happens in this multi-threaded process.
void Reap(pid_t pid) {
    try {
        // The pid is captured by value because the detached thread outlives this call. It waits
        // again only when a signal interrupted it.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: try once without blocking; at worst one zombie stays until exit.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
}

} // namespace

// Returns the first problem found, or an empty string for an acceptable address. The characters
// are checked before the structure, so the later messages can quote the scheme or a host character
// knowing it is printable ASCII.
std::string UrlProblem(std::string_view url) {
    if (url.empty())
        return "the address is empty";
    if (url.size() > k_MaxUrlLength)
        return "the address is longer than " + std::to_string(k_MaxUrlLength) + " characters";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == ' ')
            return "the address holds a space";
        if (c < 0x20 || c == 0x7F)
            return "the address holds a control character";
        if (c >= 0x80)
            return "the address holds a byte outside ASCII";
        if (!IsUrlChar(url[i]))
            return "the address holds the character '" + std::string(1, url[i]) + "'";
        // The length test comes first so the digits are never read past the end: "%4" at the end
        // of the address is refused, "%41" passes.
        if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
            return "the address has a % not followed by two hex digits";
    }
    const std::size_t colon = url.find(':');
    // A scheme has to start with a letter, so "1a:" is refused as well as ":a".
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url.front()))
        return "the address has no scheme";
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return "the address has no scheme";
        // Lowered so that "HTTPS" matches "https" in the list.
        scheme += Lower(c);
    }
    bool allowed = false;
    for (const std::string_view s : k_AllowedSchemes)
        allowed = allowed || s == scheme;
    if (!allowed)
        return "the scheme \"" + scheme + "\" is not opened; only http, https, market and amzn are";
    const std::string_view rest = url.substr(colon + 1);
    // Applies to every allowed scheme, so "market:x" is refused for lack of the slashes.
    if (rest.substr(0, 2) != "//")
        return "the address has no host (expected " + scheme + "://host)";
    const std::string_view afterSlashes = rest.substr(2);
    // The host part ends at the first slash, question mark or hash: "h:80/p?q" passes on "h:80".
    // With none of them the whole rest is taken.
    return HostProblem(afterSlashes.substr(0, afterSlashes.find_first_of("/?#")));
}

OpenUrlResult OpenUrl(std::string_view url) {
    OpenUrlResult result;
    result.error = UrlProblem(url);
    if (!result.error.empty()) {
        result.status = OpenUrlStatus::Refused;
        // Goes through Printable because a refused address may hold any bytes; the log lines
        // further down use the accepted address as it is.
        LogError("Refused to open URL \"" + Printable(url) + "\": " + result.error);
        return result;
    }
    const std::string address(url);
    // The setting is read at each call, so a change applies from the next address on.
    if (ReadMode() == Mode::Log) {
        result.status = OpenUrlStatus::Logged;
        LogInfo("Open URL: " + address);
    } else {
        std::string program;
        {
            std::lock_guard lock(g_lock);
            // Copied under the lock, so SetUrlOpenerProgram on another thread cannot change the
            // name during the spawn.
            program = g_opener;
        }
        pid_t pid = 0;
        if (const int rc = Spawn(program, address, pid); rc != 0) {
            result.status = OpenUrlStatus::Failed;
            result.error = "cannot start " + program + ": " + std::strerror(rc);
            LogError("Could not open URL \"" + address + "\": " + result.error);
            return result;
        }
        Reap(pid);
        // Means that the program was started, not that it showed the page; Reap discards its exit
        // status.
        result.status = OpenUrlStatus::Opened;
        result.processId = static_cast<int>(pid);
    }
    std::lock_guard lock(g_lock);
    // Reached for logged and opened addresses only; a refused or failed one leaves the previous
    // address in place.
    g_lastUrl = address;
    return result;
}

std::string LastOpenedUrl() {
    std::lock_guard lock(g_lock);
    // Returns a copy made under the lock; it is empty until an address has been logged or opened.
    return g_lastUrl;
}

void SetUrlOpenerProgram(std::string program) {
    std::lock_guard lock(g_lock);
    // Takes effect at the next OpenUrl in system mode; the name is not checked here, so a wrong
    // one shows up as a failed start.
    g_opener = std::move(program);
}

} // namespace engine::io
