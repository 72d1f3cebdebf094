/*
 * Delivers each log line to stderr, to an optional log file and to every live LogCapture. Log does
 * all the delivery and the other logging calls forward to it. A capture registers its own address
 * when built and removes it when destroyed, and its readers take the same mutex as Log, because
 * Log appends to their lines from whichever thread is logging.
 */
#include "engine/io/Log.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine::io {
namespace {

// One mutex guards every sink and every capture, so lines from different threads never interleave
// and each capture sees lines in the same order as the file.
struct LogState {
    std::mutex mutex;
    // Null while no log file is open; lines then skip this sink.
    std::FILE* file = nullptr;
    bool toStderr = true;
    // Not owned; each pointer is valid because the destructor of the capture removes it.
    std::vector<LogCapture*> captures;
};

LogState& State() {
    // Built on first use, so logging already works during the start-up of other static objects.
    static LogState state;
    return state;
}

// Writes `prefix` + `text` + newline as one record, escaping line breaks so a record stays on one line.
void WriteRecord(std::FILE* out, std::string_view prefix, std::string_view text) {
    std::string record;
    record.reserve(prefix.size() + text.size() + 1);
    record.append(prefix);
    for (char c : text) {
        if (c == '\n') {
            record.append("\\n");
        } else if (c == '\r') {
            record.append("\\r");
        } else {
            record.push_back(c);
        }
    }
    record.push_back('\n');
    std::fwrite(record.data(), 1, record.size(), out);
    // Hands the record to the system at once, so a later crash of the process does not lose it.
    std::fflush(out);
}

} // namespace

void Log(LogLevel level, std::string_view line) {
    LogState& state = State();
    const bool isError = level == LogLevel::Error;
    std::lock_guard lock(state.mutex);
    if (state.toStderr) {
        WriteRecord(stderr, isError ? "error: " : "", line);
    }
    if (state.file != nullptr) {
        // The same failure reads "error: disk full" on stderr and "ERROR disk full" in the file.
        WriteRecord(state.file, isError ? "ERROR " : "", line);
    }
    for (LogCapture* capture : state.captures) {
        // Captures keep the line as given, without prefix or escaped line breaks.
        capture->m_lines.push_back(LogLine{level, std::string(line)});
    }
}

void LogInfo(std::string_view line) {
    Log(LogLevel::Info, line);
}

void LogError(std::string_view line) {
    Log(LogLevel::Error, line);
}

bool OpenLogFile(const std::filesystem::path& file, std::string* error) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file is closed before the new one is tried, so after a failure no log file is open.
    // Opening also empties an existing file.
    if (state.file != nullptr) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    // "e": the descriptor is not inherited by processes the game spawns (the URL opener).
    state.file = std::fopen(file.c_str(), "we");
    if (state.file == nullptr) {
        if (error != nullptr) {
            *error = std::strerror(errno);
        }
        return false;
    }
    return true;
}

void CloseLogFile() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file != nullptr) {
        std::fclose(state.file);
        state.file = nullptr;
    }
}

void SetLogToStderr(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.toStderr = enabled;
}

LogCapture::LogCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The address is stored, so the capture must stay in place until it is destroyed.
    state.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& state = State();
    // Waits for a Log call in progress, which may be appending to this capture.
    std::lock_guard lock(state.mutex);
    auto it = std::find(state.captures.begin(), state.captures.end(), this);
    assert(it != state.captures.end() && "a capture unregisters only once");
    state.captures.erase(it);
}

bool LogCapture::Contains(std::string_view text) const {
    // Takes no lock itself: Count does, and std::mutex cannot be locked twice by one thread.
    return Count(text) > 0;
}

std::size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(State().mutex);
    // Compares whole lines: "disk" does not count "disk full".
    return static_cast<std::size_t>(
        std::count_if(m_lines.begin(), m_lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(State().mutex);
    return static_cast<std::size_t>(
        std::count_if(m_lines.begin(), m_lines.end(), [&](const LogLine& l) { return l.level == level; }));
}

std::vector<std::string> LogCapture::Texts() const {
    std::lock_guard lock(State().mutex);
    // Copies, so the result stays valid after more logging or Clear.
    std::vector<std::string> texts;
    texts.reserve(m_lines.size());
    for (const LogLine& l : m_lines) {
        texts.push_back(l.text);
    }
    return texts;
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    m_lines.clear();
}

} // namespace engine::io
