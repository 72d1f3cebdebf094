#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test {

/// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriverEnv {
public:
    explicit AudioDriverEnv(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER"))
            m_old = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriverEnv() {
        if (m_old)
            setenv("SDL_AUDIODRIVER", m_old->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    AudioDriverEnv(const AudioDriverEnv&) = delete;
    AudioDriverEnv& operator=(const AudioDriverEnv&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace test
