#pragma once

#include "engine/audio/AudioClip.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace engine::audio {

/// The game's own sounds, made by code so the repository carries no sound files. Each call builds
/// the clip afresh (the clip library keeps one copy of each); the same call always gives the same
/// samples. All are 48 kHz float clips with peaks below 1.
class Sounds {
public:
    /// A short, soft interface click (about 60 ms, mono).
    static AudioClip Click();
    /// A breathy swish that sweeps up and down in pitch and from left to right (about 0.55 s, stereo).
    static AudioClip Whoosh();
    /// A bright rising major arpeggio ending on a held chord (about 1.6 s, mono).
    static AudioClip Win();
    /// A descending four-note "wah" phrase ending on a wobbling low note (about 1.7 s, mono).
    static AudioClip Fail();
    /// Background music: k_MusicBars bars at k_MusicBpm in 4/4 over I-vi-IV-V, stereo. Its end runs
    /// straight into its start (note tails wrap around), so it loops without a click.
    static AudioClip MusicLoop();

    static constexpr double k_MusicBpm = 100.0;
    static constexpr int k_MusicBars = 8;

    /// The names scene files use for the built-in sounds: "click", "whoosh", "win", "fail", "music",
    /// and the sounds of the levels: "wing", "takeoff", "land", "step_grass", "step_wood", "jump",
    /// "ring", "dash", "throw", "splash", "eat", "fireball", "fireloop" (a loop), "explosion",
    /// "break", "tap", "crack", "hatch", "type", "next", "tick", and the looped stereo beds of
    /// the places, "sea", "wind" and "village" (8 s each).
    static std::span<const std::string_view> Names();
    /// The sound of that name, or nothing for a name not in Names().
    static std::optional<AudioClip> ByName(std::string_view name);
    /// What a sound is like without making it: its channels, rate and length.
    struct Shape {
        int channels = 1;
        int sampleRate = 48000;
        std::size_t frames = 0;
    };
    /// The shape of the sound of that name (always the shape ByName gives), or nothing for a name
    /// not in Names().
    static std::optional<Shape> ShapeOf(std::string_view name);
    /// A silent clip as long as the sound of that name, with its channels and rate, made without
    /// synthesising anything (for runs that hear nothing but wait for sounds to end); nothing for
    /// a name not in Names().
    static std::optional<AudioClip> SilentStandIn(std::string_view name);
};

} // namespace engine::audio
