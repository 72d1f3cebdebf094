#include "engine/audio/ClipLibrary.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/Sounds.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace engine::audio {
namespace {

struct Library {
    // Guards all the members below. It is not recursive, so code holding it must not call the
    // public ClipLibrary functions that take it.
    std::mutex lock;
    std::filesystem::path folder;
    bool folderSet = false;
    std::map<std::string, ClipPtr, std::less<>> builtIns; ///< Kept across folder changes.
    std::map<std::string, ClipPtr, std::less<>> standIns; ///< Silent ones, for runs without sound.
    std::map<std::string, ClipPtr, std::less<>> files;
    // Names whose failure Get has already logged, so a sound requested every frame does not flood
    // the log.
    std::set<std::string, std::less<>> reported;
};

Library& TheLibrary() {
    // Made on first use, which C++ guarantees to happen once even when several threads arrive
    // together.
    static Library library;
    return library;
}

// The caller holds the lock. A folder that was set wins over the environment variable, which wins
// over "content".
std::filesystem::path FolderLocked(const Library& library) {
    if (library.folderSet)
        return library.folder;
    if (const char* env = std::getenv("VELMORA_CONTENT_DIR"); env != nullptr && *env != '\0')
        return env;
    return "content";
}

bool EndsWithWav(std::string_view name) {
    if (name.size() < 4)
        return false;
    // Lower-cases ASCII letters only, whatever the locale, so "Door.WAV" passes.
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == ".wav";
}

/// Why `name` cannot be a path inside the content folder, or empty when it can.
std::string PathProblem(std::string_view name) {
    if (!EndsWithWav(name))
        return "not a built-in sound (" + [] {
            std::string list;
            for (std::string_view n : Sounds::Names())
                list += (list.empty() ? "" : ", ") + std::string(n);
            return list;
        }() + ") and not a .wav path";
    // System calls end a path at the first NUL, so a name could pass the suffix test above and yet
    // open a file with another ending.
    if (name.find('\0') != std::string_view::npos)
        return "the path holds a NUL character";
    const std::filesystem::path path{std::string(name)};
    // On Windows "C:a.wav" and "\a.wav" are not absolute, yet joining either to the folder would
    // discard part of it; the root tests catch both.
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return "the path must be relative to the content folder";
    // Compares whole path components: "a..b.wav" is accepted, while "x/../b.wav" is refused even
    // though it would end up inside.
    for (const auto& part : path)
        if (part == "..")
            return "the path must stay inside the content folder";
    return {};
}

} // namespace

void ClipLibrary::SetContentFolder(std::filesystem::path folder) {
    Library& library = TheLibrary();
    std::lock_guard lock(library.lock);
    library.folder = std::move(folder);
    library.folderSet = true;
    // The same name may mean another file in the new folder, so loaded files and logged failures
    // are forgotten. Clips already handed out live on with their holders.
    library.files.clear();
    library.reported.clear();
}

std::filesystem::path ClipLibrary::ContentFolder() {
    Library& library = TheLibrary();
    std::lock_guard lock(library.lock);
    return FolderLocked(library);
}

ClipPtr ClipLibrary::Find(std::string_view name, std::string* error) {
    // Leaves `error` untouched, which is how Get tells "no sound wanted" from a failure.
    if (name.empty())
        return nullptr;
    Library& library = TheLibrary();
    const bool builtIn =
        std::find(Sounds::Names().begin(), Sounds::Names().end(), name) != Sounds::Names().end();
    // A run that hears nothing gets silent stand-ins of the built-in sounds, as long as the real
    // ones: synthesising the music would cost most of its start-up for nothing.
    const AudioSystem* system = AudioSystem::Current();
    const bool silent = builtIn && (system == nullptr || system->GetMode() == AudioSystem::Mode::Silent);
    // Picks the table by kind. Call it, and use the reference it returns, only while holding the
    // lock.
    auto tableFor = [&]() -> std::map<std::string, ClipPtr, std::less<>>& {
        return silent ? library.standIns : builtIn ? library.builtIns : library.files;
    };
    std::filesystem::path folder;
    {
        std::lock_guard lock(library.lock);
        auto& table = tableFor();
        if (const auto it = table.find(name); it != table.end())
            return it->second;
        folder = FolderLocked(library);
    }
    // Made or read outside the lock: the music takes a moment to synthesise, and other threads may
    // want other clips meanwhile. Two threads racing for one name keep the first clip stored.
    ClipPtr clip;
    if (silent) {
        // The name was found in Sounds::Names() above, so the result is dereferenced without a
        // test; the same goes for ByName below.
        clip = std::make_shared<const AudioClip>(*Sounds::SilentStandIn(name));
    } else if (builtIn) {
        clip = std::make_shared<const AudioClip>(*Sounds::ByName(name));
    } else {
        std::string problem = PathProblem(name);
        if (problem.empty()) {
            const auto text = io::ReadFile(folder / std::string(name), AudioClip::k_MaxWavBytes, &problem);
            std::optional<AudioClip> loaded;
            if (text)
                loaded = AudioClip::ParseWav(std::string(name),
                                             std::as_bytes(std::span(text->data(), text->size())), &problem);
            if (loaded)
                clip = std::make_shared<const AudioClip>(std::move(*loaded));
        }
        if (!clip) {
            if (error != nullptr)
                *error = "audio clip \"" + std::string(name) + "\": " + problem;
            return nullptr;
        }
    }
    std::lock_guard lock(library.lock);
    auto& table = tableFor();
    // If another thread stored this name meanwhile, emplace keeps that entry and returns it, so
    // both callers share one clip and the duplicate is dropped.
    return table.emplace(std::string(name), std::move(clip)).first->second;
}

// The caller must join the returned thread. It is not joinable when there was nothing left to
// make.
std::thread ClipLibrary::MakeBuiltInsInBackground(std::filesystem::path bakedFolder) {
    std::vector<SoundCache::Pending> pending;
    {
        Library& library = TheLibrary();
        std::lock_guard lock(library.lock);
        std::vector<std::string_view> order(Sounds::Names().begin(), Sounds::Names().end());
        // Moves the music to the front and leaves the other names in their order.
        std::stable_partition(order.begin(), order.end(), [](std::string_view n) { return n == "music"; });
        for (const std::string_view name : order) {
            // Already made, or still waiting for samples from an earlier call; either way it is
            // not queued twice.
            if (library.builtIns.contains(name))
                continue;
            const Sounds::Shape shape = *Sounds::ShapeOf(name);
            auto samples = std::make_shared<DeferredSamples>(shape.channels, shape.sampleRate, shape.frames);
            // Stored while the lock is held and before any samples exist, so a Find from now on
            // returns this clip instead of synthesising its own. The clip and the pending entry
            // share one DeferredSamples object, through which the samples arrive.
            library.builtIns.emplace(std::string(name), std::make_shared<const AudioClip>(
                                                            AudioClip::Deferred(std::string(name), samples)));
            pending.push_back({std::string(name), std::move(samples)});
        }
    }
    if (pending.empty())
        return {};
    // An empty folder stays an empty path; appending the file name would point into the working
    // directory instead.
    std::filesystem::path file = bakedFolder.empty() ? bakedFolder : bakedFolder / SoundCache::k_FileName;
    return std::thread([pending = std::move(pending), file = std::move(file)] {
        const std::string report = SoundCache::Supply(file, pending);
        if (!report.empty())
            io::LogInfo("Audio: the sound cache " + report);
    });
}

void ClipLibrary::ForgetBuiltIns() {
    Library& library = TheLibrary();
    std::lock_guard lock(library.lock);
    // Clips in use survive through their holders, but the next Find makes a new one that is not
    // shared with them.
    library.builtIns.clear();
}

size_t ClipLibrary::CachedCount() {
    Library& library = TheLibrary();
    std::lock_guard lock(library.lock);
    return library.builtIns.size() + library.standIns.size() + library.files.size();
}

size_t ClipLibrary::ReleaseUnheld() {
    Library& library = TheLibrary();
    std::lock_guard lock(library.lock);
    // Held only here: no source, voice or caller has it. A clip still waiting for its samples
    // stays, so that they are not made twice.
    const auto unheld = [](const auto& entry) {
        // A count of 1 means the table is the sole owner. Find copies entries out under this same
        // lock, so nobody can gain a clip from the table between this test and the erase.
        return entry.second.use_count() == 1 && entry.second->Ready();
    };
    return std::erase_if(library.builtIns, unheld) + std::erase_if(library.standIns, unheld) +
           std::erase_if(library.files, unheld);
}

ClipPtr ClipLibrary::Get(std::string_view name) {
    std::string error;
    ClipPtr clip = Find(name, &error);
    if (!clip && !error.empty()) {
        Library& library = TheLibrary();
        bool first = false;
        {
            std::lock_guard lock(library.lock);
            // emplace reports true only for a name not seen before. The flag is carried out of the
            // block so that the logging happens without the lock.
            first = library.reported.emplace(name).second;
        }
        if (first)
            io::LogError("Cannot play " + error);
    }
    return clip;
}

} // namespace engine::audio
