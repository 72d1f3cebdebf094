#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace game {

/// Why a save operation failed: one line naming what is wrong and where, never empty.
struct SaveError {
    std::string message;
};

/// A value, or the SaveError that prevented it. Test with `if (result)` before `*result`.
template <typename T> class [[nodiscard]] SaveResult {
public:
    SaveResult(T value) : m_value(std::move(value)) {}
    SaveResult(SaveError error) : m_error(std::move(error.message)) {
        assert(!m_error.empty() && "a save error needs a message");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& operator*() {
        assert(ok() && "check the result before reading its value");
        return *m_value;
    }
    const T& operator*() const {
        assert(ok() && "check the result before reading its value");
        return *m_value;
    }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }

    /// Empty when ok().
    const std::string& error() const { return m_error; }

private:
    std::optional<T> m_value;
    std::string m_error;
};

/// Success, or the SaveError of an operation that produces no value.
class [[nodiscard]] SaveStatus {
public:
    SaveStatus() = default;
    SaveStatus(SaveError error) : m_error(std::move(error.message)) {
        assert(!m_error.empty() && "a save error needs a message");
    }

    bool ok() const { return m_error.empty(); }
    explicit operator bool() const { return ok(); }

    /// Empty when ok().
    const std::string& error() const { return m_error; }

private:
    std::string m_error;
};

} // namespace game
