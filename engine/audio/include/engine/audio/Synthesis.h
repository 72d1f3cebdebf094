#pragma once

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

/// Building blocks for sounds made by code: oscillators with frequency sweeps, envelopes, a
/// resonant filter with a swept cutoff, mixing and joining. Everything works on mono float
/// buffers; stereo clips are made from two of them (AudioClip::FromStereo).
namespace engine::audio::synth {

/// Sample rate of generated sounds: the device rate, so the mixer plays them without resampling.
constexpr int k_DefaultRate = 48000;

/// A mono buffer of float samples at a sample rate.
struct Signal {
    std::vector<float> samples;
    int sampleRate = k_DefaultRate;

    /// Duration in seconds.
    double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
    /// Number of samples `seconds` covers at this rate (rounded to the nearest sample, at least 0).
    std::size_t SamplesFor(double seconds) const;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };
/// How the frequency moves from `startHz` to `endHz`: even steps in hertz or in pitch.
enum class Sweep { Linear, Exponential };

/// One oscillator run. Square and saw are band-limited (PolyBLEP) so high notes do not alias, and
/// every wave but noise has no DC (a square of any duty is centred on 0); noise is white, repeatable
/// for a given seed, and ignores the frequency.
struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440.0f;
    float endHz = 0.0f; ///< Frequency at the end; 0 keeps startHz (no sweep).
    Sweep sweep = Sweep::Exponential;
    float seconds = 0.1f;
    float amplitude = 1.0f;
    float duty = 0.5f;             ///< Square waves: share of each period spent high, 0.05..0.95.
    float vibratoHz = 0.0f;        ///< Vibrato rate; 0 for none.
    float vibratoSemitones = 0.0f; ///< Vibrato depth, up and down from the swept frequency.
    float phase = 0.0f;            ///< Starting phase in cycles, 0..1.
    uint32_t seed = 1;             ///< Noise only.
};

/// Renders one tone: `tone.seconds` of samples at `sampleRate`, peak at most `tone.amplitude`.
Signal Oscillator(const Tone& tone, int sampleRate = k_DefaultRate);

/// Attack, decay and release times in seconds and a sustain level in 0..1. The release starts at
/// the end of the signal minus `release`, so a note's length includes its release.
struct Adsr {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.1f;
};

/// Multiplies the signal by the envelope. Segments shorter than the signal allows are shortened
/// in proportion, so the envelope always starts at 0 and ends at 0.
void ApplyEnvelope(Signal& signal, const Adsr& envelope);
/// Multiplies the signal by exp(-t / timeConstant): a struck or plucked decay.
void ApplyDecay(Signal& signal, float timeConstantSeconds);
/// Multiplies every sample by `gain`.
void Gain(Signal& signal, float gain);
/// Scales the signal so that its largest absolute sample is `peak` (a silent signal stays silent).
void Normalize(Signal& signal, float peak);

enum class FilterMode { LowPass, BandPass, HighPass };
/// A two-pole state-variable filter (stable at any cutoff below half the sample rate) whose cutoff
/// moves exponentially from `startHz` to `endHz` over the signal. `q` 0.707 is flat, higher rings.
void Filter(Signal& signal, FilterMode mode, float startHz, float endHz, float q = 0.707f);
/// The same with any cutoff curve: `cutoffHz(fraction)` for fraction 0 (first sample) to 1 (last).
void Filter(Signal& signal, FilterMode mode, const std::function<double(double fraction)>& cutoffHz,
            float q = 0.707f);
/// The simple case: a flat low-pass at one cutoff.
void LowPass(Signal& signal, float cutoffHz);

/// Adds `source` times `gain` into `target` starting `atSeconds` in. `target` grows to fit, unless
/// `wrap` is set: then what runs past the end continues from the start, which keeps a loop seamless.
void MixInto(Signal& target, const Signal& source, double atSeconds, float gain = 1.0f, bool wrap = false);
/// The sum of the parts, each from time 0, as long as the longest.
Signal Mix(std::initializer_list<const Signal*> parts);
/// The parts one after another.
Signal Concat(std::initializer_list<const Signal*> parts);
/// `seconds` of silence.
Signal Silence(double seconds, int sampleRate = k_DefaultRate);

/// Frequency in hertz of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(float midiNote);

/// A mono clip holding the signal.
AudioClip ToClip(std::string name, Signal signal);

} // namespace engine::audio::synth
