#pragma once

#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace engine::audio {

/// Turns the clip names that scene files and code use into clips, each made or read once:
/// a built-in sound ("click", "whoosh", "win", "fail", "music", see Sounds) or the path of a WAV
/// file relative to the content folder ("sounds/door.wav"). Safe to use from any thread (scenes
/// load in the background).
class ClipLibrary {
public:
    /// Sets the folder WAV paths are relative to and forgets the files read so far. Until it is set,
    /// the folder is $VELMORA_CONTENT_DIR, or "content" in the working folder.
    static void SetContentFolder(std::filesystem::path folder);
    static std::filesystem::path ContentFolder();

    /// The clip called `name`, or null with `error` (if given) saying why: an unknown built-in
    /// name, a path that is absolute, leaves the content folder or does not end in ".wav", or a
    /// file that cannot be read or parsed. An empty name gives null without an error.
    static ClipPtr Find(std::string_view name, std::string* error = nullptr);
    /// As Find, logging one error line the first time each name fails.
    static ClipPtr Get(std::string_view name);

    /// For runs that play through a device: makes every built-in sound not made yet on a worker
    /// thread, the music first (the first scene plays it), from the sound cache in `bakedFolder`
    /// when that holds a good copy, else by synthesis (logging one line saying why, when there is a
    /// folder). Meanwhile Find gives deferred clips (AudioClip::Ready) of their length, so nothing
    /// waits: a sound played before its samples arrive plays on in silence until they do.
    /// Returns the worker, which the caller joins; it is not joinable when nothing was left to make.
    static std::thread MakeBuiltInsInBackground(std::filesystem::path bakedFolder);
    /// Forgets the built-in sounds made so far (clips handed out keep theirs), so the next device
    /// system makes them again: for tests and benchmarks that watch them being made.
    static void ForgetBuiltIns();

    /// Clips made or read so far and kept for the next Find.
    static size_t CachedCount();
    /// For low memory: forgets the clips nobody holds (no source has them and none is playing);
    /// the next Find of one makes or reads it again, with the same samples. Returns how many went.
    static size_t ReleaseUnheld();
};

} // namespace engine::audio
