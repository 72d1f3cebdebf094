#pragma once

#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

/// The built-in sounds (Sounds) made once by the build and kept in one file of the baked folder, so
/// that a run with a sound device reads them in a few milliseconds instead of synthesising them.
///
/// The file carries the key of the code that made it. A file that is missing, made under another key
/// (the synthesis, its parameters, the compiler or its flags changed), or damaged anywhere is never
/// trusted: each sound it cannot vouch for is synthesised instead, giving the very same samples.
class SoundCache {
public:
    /// The cache's name in the baked folder.
    static constexpr std::string_view k_FileName = "sounds.pcm";
    /// Largest cache file read, in bytes.
    static constexpr std::size_t k_MaxBytes = std::size_t{64} << 20;

    /// Identifies the sources and build settings that shape the built-in sounds; the build writes
    /// it from a hash of them.
    static std::string_view Key();

    /// Writes `clips` (made, not deferred; float samples) to `file` under `key`, replacing the file
    /// in one step. False with `error` set when it cannot be written.
    static bool Write(const std::filesystem::path& file, std::span<const AudioClip> clips,
                      std::string_view key, std::string* error = nullptr);
    /// The sounds in `file` made under `key` whose records are whole, hold the shape Sounds gives
    /// their name and match their checksum. Everything else is left out, and `problem` (if given)
    /// says why (empty when every record was good).
    static std::vector<AudioClip> Read(const std::filesystem::path& file, std::string_view key,
                                       std::string* problem = nullptr);

    /// A built-in sound someone holds a deferred clip of.
    struct Pending {
        std::string name; ///< One of Sounds::Names().
        std::shared_ptr<DeferredSamples> samples;
    };
    /// Supplies each pending sound, in order: from `file` (under Key()) when it holds a good copy,
    /// else synthesised. An empty `file` means there is no cache. Returns what kept sounds from
    /// coming from the cache ("<file>: <problem>; synthesised music, win"), empty when none did.
    /// Any thread; the start-up worker runs it.
    static std::string Supply(const std::filesystem::path& file, std::span<const Pending> pending);
};

} // namespace engine::audio
