#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::io {

enum class LogLevel { Info, Error };

/// One recorded log line: the level and the text exactly as it was logged.
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;

    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Output formats, one record per line:
//   standard error: info lines as given; error lines as "error: " + text.
//   log file:       info lines as given; error lines as "ERROR " + text.
// A line break inside a text is written as the two characters "\n" (and "\r" likewise) so a record
// never spans two lines; captures always receive the text unchanged.

/// Logs a plain line. Safe to call from any thread.
void LogInfo(std::string_view line);
/// Logs an error line. Safe to call from any thread.
void LogError(std::string_view line);
/// Logs a line at the given level. Safe to call from any thread.
void Log(LogLevel level, std::string_view line);

/// Starts writing the log to `file` as well, truncating it; a log file already open is closed first.
/// Every record is flushed as it is written. On failure no file is open and `error` (if given) says why,
/// without the path.
bool OpenLogFile(const std::filesystem::path& file, std::string* error = nullptr);
/// Stops writing to the log file, if one is open.
void CloseLogFile();
/// Turns the copy on standard error on or off (on by default). Files and captures are unaffected.
void SetLogToStderr(bool enabled);

/// While alive, records every line logged from any thread. Captures nest: every live capture
/// receives each line. Lines logged before the capture started are not in it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The recorded lines in order. The reference stays valid for the capture's lifetime; read it only
    /// while no other thread is logging (the other members may be used at any time).
    const std::vector<LogLine>& Lines() const { return m_lines; }
    /// True when some recorded line's text is exactly `text` (at either level).
    bool Contains(std::string_view text) const;
    /// How many recorded lines have exactly the text `text` (at either level).
    std::size_t Count(std::string_view text) const;
    /// How many recorded lines have the given level.
    std::size_t Count(LogLevel level) const;
    /// A copy of the recorded texts in order.
    std::vector<std::string> Texts() const;
    /// Forgets the lines recorded so far; recording goes on.
    void Clear();

private:
    friend void Log(LogLevel, std::string_view);
    std::vector<LogLine> m_lines;
};

} // namespace engine::io
