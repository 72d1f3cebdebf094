/*
 * Keeps scheduled notifications in memory and shows them on the Linux desktop once they are due.
 * Schedule computes a due time from the clock value of the last Poll, and Poll takes out what is
 * due and hands it to Show. Show tries notify-send, then gdbus, and writes to the log when neither
 * can be started or there is no session bus. Pending notifications live only in this object, so
 * they do not outlast it.
 */
#include "engine/services/DesktopNotifications.h"

#include "engine/io/Log.h"
#include "engine/services/Services.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Passing it on gives the child the same
// environment, including the session bus address.
extern char** environ;

namespace engine::services {

namespace {

/// The full path of `program` on PATH, or empty when it is not installed.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // Without a colon, find gives npos and substr takes all that is left. "/a::/b" yields
        // "/a", an empty entry that is skipped, and "/b".
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

/// Starts `argv[0]` with exactly these arguments (no shell, stdin and stdout on /dev/null) and
/// reaps it on a thread of its own; false when it could not be started.
bool SpawnDetached(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    // The argument list must end in a null pointer. The others point into argv, which is held by
    // value and so lives until the spawn returns.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a full path, as FindOnPath gives. It
    // returns the error number itself and does not report through errno.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    try {
        std::thread([pid] {
            int status = 0;
            // An ended child stays a zombie until it is waited for. A signal can interrupt the
            // wait, in which case it is started again.
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be created, so one wait that does not block is made instead; a blocking
        // one would hold up the caller until the program ends.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
    // True says that the program started; its exit status is not looked at.
    return true;
}

/// `text` as a GVariant string literal, so gdbus reads it as exactly that text.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        // The backslash needs escaping as well, or a text ending in one would swallow the closing
        // quote. it's becomes 'it\'s'.
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

class DesktopNotifications final : public LocalNotifications, public Polled {
public:
    explicit DesktopNotifications(std::string openedData) : m_openedData(std::move(openedData)) {}

    void Initialize(bool cancelPending) override {
        if (cancelPending)
            m_pending.clear();
    }
    int Schedule(const Notification& notification) override {
        // Ids count up from 1 and are not reused, even after Initialize clears the list. A
        // negative delay counts as zero, making the notification due at the next Poll.
        m_pending.push_back({++m_lastId, m_now + std::max(0.0, notification.delaySeconds), notification});
        return m_lastId;
    }
    std::string OpenedNotificationData() const override { return m_openedData; }
    int PendingCount() const override { return static_cast<int>(m_pending.size()); }

    void Poll(double now) override {
        m_now = now;
        for (size_t i = 0; i < m_pending.size();) {
            if (m_pending[i].due > now) {
                ++i;
                continue;
            }
            // Copied out first, because erase shifts the later elements into this place. For the
            // same reason i stays put: it already names the next element. Several that are due
            // together appear in the order they were scheduled, not by due time.
            const Notification n = m_pending[i].notification;
            m_pending.erase(m_pending.begin() + static_cast<long>(i));
            Show(n);
        }
    }

private:
    struct Pending {
        int id;
        double due;
        Notification notification;
    };

    static void Show(const Notification& n) {
        // The freedesktop notification service, through its own command-line client; the texts
        // are separate arguments, so nothing in them is ever read by a shell.
        static const std::string notifySend = FindOnPath("notify-send");
        static const std::string gdbus = FindOnPath("gdbus");
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            // The "--" ends the options, so a title that starts with a dash is still taken as
            // text.
            if (!notifySend.empty() &&
                SpawnDetached({notifySend, "--app-name=" + n.title, "--", n.title, n.text}))
                return;
            // gdbus parses its parameters as GVariant text, hence the quoting here that
            // notify-send does not need. The 0 replaces no earlier notification and -1 leaves the
            // display time to the server.
            if (!gdbus.empty() &&
                SpawnDetached({gdbus, "call", "--session", "--dest", "org.freedesktop.Notifications",
                               "--object-path", "/org/freedesktop/Notifications", "--method",
                               "org.freedesktop.Notifications.Notify", Quoted(n.title), "0", "''",
                               Quoted(n.title), Quoted(n.text), "[]", "{}", "-1"}))
                return;
        }
        io::LogInfo("Notification: " + n.title + ": " + n.text);
    }

    std::string m_openedData;
    std::vector<Pending> m_pending;
    double m_now = 0.0;
    int m_lastId = 0;
};

} // namespace

std::unique_ptr<LocalNotifications> MakeDesktopNotifications(std::string openedData) {
    return std::make_unique<DesktopNotifications>(std::move(openedData));
}

} // namespace engine::services
