#include "engine/io/Preferences.h"

#include "FlatJson.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

namespace engine::io {
namespace {

namespace fs = std::filesystem;

Preferences* s_current = nullptr;

bool Exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name and must not be written through.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Accepts a member whose value is a 32-bit signed integer.
std::string ToInt32(const std::string& key, const detail::FlatValue& value, std::int32_t& out) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (*number >= std::numeric_limits<std::int32_t>::min() &&
            *number <= std::numeric_limits<std::int32_t>::max()) {
            out = static_cast<std::int32_t>(*number);
            return {};
        }
        return "key " + detail::Quoted(key) + " holds " + std::to_string(*number) +
               ", outside the 32-bit integer range";
    }
    if (const auto* big = std::get_if<std::uint64_t>(&value)) {
        return "key " + detail::Quoted(key) + " holds " + std::to_string(*big) +
               ", outside the 32-bit integer range";
    }
    return "key " + detail::Quoted(key) + " holds " + detail::DescribeKind(value) + ", not a 32-bit integer";
}

} // namespace

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) {}

void Preferences::Load() {
    m_values.clear();
    m_dirty = false;
    m_flushFailing = false;
    m_mustNotOverwrite = false;

    std::string problem;
    std::optional<std::string> text = ReadFile(m_file, k_MaxFileBytes, &problem);
    if (!text) {
        // Checked after the read, not before, so a file appearing in between is not mistaken for none.
        if (!Exists(m_file)) {
            return;
        }
    } else {
        std::map<std::string, std::int32_t, std::less<>> loaded;
        problem = detail::ParseFlatObject(*text, [&](const std::string& key, detail::FlatValue&& value) {
            std::int32_t number = 0;
            std::string fault = ToInt32(key, value, number);
            if (fault.empty()) {
                loaded.emplace(key, number);
            }
            return fault;
        });
        if (problem.empty()) {
            m_values = std::move(loaded);
            return;
        }
    }

    // The file is kept for inspection, never overwritten, and the game goes on with defaults.
    std::string moveError;
    const fs::path aside = MoveAside(m_file, &moveError);
    if (aside.empty()) {
        m_mustNotOverwrite = true;
        LogError("Preferences file " + detail::Quoted(m_file.string()) + " is unusable: " + problem +
                 "; it could not be moved aside (" + moveError +
                 ") and will not be overwritten; starting with empty preferences");
    } else {
        LogError("Preferences file " + detail::Quoted(m_file.string()) + " is unusable: " + problem +
                 "; moved it to " + detail::Quoted(aside.string()) + " and started with empty preferences");
    }
}

std::int32_t Preferences::GetInt(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? 0 : it->second;
}

void Preferences::SetInt(std::string_view key, std::int32_t value) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), value);
    } else if (it->second == value) {
        return;
    } else {
        it->second = value;
    }
    m_dirty = true;
}

bool Preferences::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

bool Preferences::Flush() {
    if (!m_dirty) {
        return true;
    }
    std::string error;
    bool written = true;
    if (m_mustNotOverwrite && Exists(m_file)) {
        // The unusable file Load found is still in the way: try again to move it, never replace it.
        std::string moveError;
        if (MoveAside(m_file, &moveError).empty()) {
            error = "the unusable file there could not be moved aside (" + moveError + ")";
            written = false;
        }
    }
    if (written) {
        m_mustNotOverwrite = false;
        const fs::path folder = m_file.parent_path();
        std::string folderError;
        if (!folder.empty() && !EnsureFolder(folder, &folderError)) {
            error = "folder " + detail::Quoted(folder.string()) + ": " + folderError;
            written = false;
        }
    }
    if (written) {
        // std::map keeps the keys sorted, so the file is the same for the same values.
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, value] : m_values) {
            object[key] = value;
        }
        // Keys are meant to be UTF-8; a stray byte is written as U+FFFD rather than failing the save.
        const std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        written = WriteFileAtomic(m_file, text, &error);
    }
    if (!written) {
        // One line per run of failures: the engine retries every frame and must not flood the log.
        if (!m_flushFailing) {
            LogError("Could not save preferences to " + detail::Quoted(m_file.string()) + ": " + error);
            m_flushFailing = true;
        }
        return false;
    }
    m_dirty = false;
    m_flushFailing = false;
    ++m_writeCount;
    return true;
}

Preferences* Preferences::Current() {
    return s_current;
}

void Preferences::SetCurrent(Preferences* store) {
    s_current = store;
}

} // namespace engine::io
