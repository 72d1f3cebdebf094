#pragma once

#include "TempFolder.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <memory>

namespace test {

/// A headless runtime over a content folder, stepped frame by frame with a fixed frame time.
class TestRuntime {
public:
    explicit TestRuntime(std::filesystem::path contentDir, engine::RuntimeConfig config = {}) {
        engine::io::SetLogToStderr(false);
        config.contentDir = std::move(contentDir);
        if (config.dataDir.empty())
            config.dataDir = m_data.Path();
#ifdef VELMORA_BAKED_DIR
        if (config.bakedDir.empty())
            config.bakedDir = VELMORA_BAKED_DIR;
#endif
        m_runtime = std::make_unique<engine::Runtime>(std::move(config));
        m_ok = m_runtime->Init();
    }
    ~TestRuntime() {
        engine::io::SetLogToStderr(true);
    }

    engine::Runtime& operator*() {
        return *m_runtime;
    }
    engine::Runtime* operator->() {
        return m_runtime.get();
    }
    engine::World& World() {
        return m_runtime->GetWorld();
    }
    const std::filesystem::path& DataDir() const {
        return m_data.Path();
    }
    /// False when the runtime's Init reported a problem (it has logged it).
    bool Ok() const {
        return m_ok;
    }

    /// Runs `frames` frames of `dt` seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            m_runtime->Frame(dt);
    }
    /// Runs frames until `seconds` of unscaled time have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        Step(frames, dt);
    }

private:
    TempFolder m_data;
    std::unique_ptr<engine::Runtime> m_runtime;
    bool m_ok = false;
};

} // namespace test
