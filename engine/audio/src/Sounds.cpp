#include "engine/audio/Sounds.h"

#include "engine/audio/Synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine::audio {
namespace {

using namespace synth;

constexpr std::array<std::string_view, 29> k_Names = {
    "click", "whoosh", "win",   "fail",  "music",  "wing", "takeoff",  "land",     "step_grass", "step_wood",
    "jump",  "ring",   "dash",  "throw", "splash", "eat",  "fireball", "fireloop", "explosion",  "break",
    "tap",   "crack",  "hatch", "type",  "next",   "tick", "sea",      "wind",     "village"};

// Leaves the sample rate to Oscillator's default, so parts rendered here share one rate, as
// MixInto asserts.
Signal Render(const Tone& tone) {
    return Oscillator(tone);
}

// Sets just these four fields; duty, phase, sweep, vibrato and seed keep the Tone defaults until
// the caller changes them.
Tone Note(Wave wave, float midi, float seconds, float amplitude = 1.0f) {
    Tone t;
    t.wave = wave;
    t.startHz = NoteHz(midi);
    t.seconds = seconds;
    t.amplitude = amplitude;
    return t;
}

/// A left/right pair being filled; pan -1 is hard left, +1 hard right, with constant power.
struct Stereo {
    Signal left;
    Signal right;

    explicit Stereo(double seconds) : left(Silence(seconds)), right(Silence(seconds)) {}

    // Maps pan to an angle from 0 to 90 degrees and uses its cosine and sine as channel gains,
    // whose squares add up to 1. Centre gives 45 degrees, so about 0.707 on each side. With wrap
    // set, both channels keep their length; without it, MixInto may lengthen them.
    void Add(const Signal& part, double at, float gain, float pan, bool wrap) {
        const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
        MixInto(left, part, at, gain * static_cast<float>(std::cos(angle)), wrap);
        MixInto(right, part, at, gain * static_cast<float>(std::sin(angle)), wrap);
    }
    // Finds one peak across both channels and applies one factor to both. Scaling each side by its
    // own peak would shift the panning. A silent pair is left as it is, which avoids dividing by
    // zero.
    void NormalizeTo(float peak) {
        float largest = 0.0f;
        for (const Signal* s : {&left, &right})
            for (const float v : s->samples)
                largest = std::max(largest, std::abs(v));
        if (largest > 0.0f) {
            Gain(left, peak / largest);
            Gain(right, peak / largest);
        }
    }
    AudioClip ToClip(std::string name) const {
        return AudioClip::FromStereo(std::move(name), left.samples, right.samples, left.sampleRate);
    }
};

// --- Instruments of the jingles and the music --------------------------------------------------

/// Square lead whose brightness falls after the attack, over a sine for body.
Signal BrightVoice(float midi, float seconds, float release) {
    Tone square = Note(Wave::Square, midi, seconds, 0.5f);
    square.duty = 0.3f;
    Signal voice = Render(square);
    // The sweep runs before the sine is mixed in, so it darkens the square alone and the body
    // keeps its level. The envelope comes last and shapes both layers as one note.
    Filter(voice, FilterMode::LowPass, 6000.0f, 1500.0f, 0.9f);
    const Signal body = Render(Note(Wave::Sine, midi, seconds, 0.6f));
    MixInto(voice, body, 0.0);
    ApplyEnvelope(voice, {0.004f, 0.15f, 0.45f, release});
    return voice;
}

/// Two detuned saws through a soft low-pass, slow to swell and slow to fade.
Signal PadVoice(float midi, float seconds, uint32_t variation) {
    Tone a = Note(Wave::Saw, midi - 0.07f, seconds, 0.5f);
    Tone b = Note(Wave::Saw, midi + 0.07f, seconds, 0.5f);
    // Start phases come from remainders by 7 and by 5, a pair that repeats after 35 variations, so
    // the 24 pad notes of the loop (0 to 23) all start differently. The second can pass one cycle,
    // as 4 * 0.29 = 1.16, which Oscillator wraps to 0.16.
    a.phase = 0.13f * static_cast<float>(variation % 7);
    b.phase = 0.29f * static_cast<float>(variation % 5);
    Signal pad = Render(a);
    MixInto(pad, Render(b), 0.0);
    MixInto(pad, Render(Note(Wave::Sine, midi, seconds, 0.5f)), 0.0);
    Filter(pad, FilterMode::LowPass, 1100.0f, 1100.0f, 0.6f);
    ApplyEnvelope(pad, {0.45f, 0.4f, 0.8f, 0.9f});
    return pad;
}

/// Round bass: triangle plus a sine, plucked.
Signal BassVoice(float midi, float seconds) {
    Signal bass = Render(Note(Wave::Triangle, midi, seconds, 0.6f));
    MixInto(bass, Render(Note(Wave::Sine, midi, seconds, 0.5f)), 0.0);
    LowPass(bass, 900.0f);
    ApplyEnvelope(bass, {0.006f, 0.2f, 0.55f, 0.08f});
    return bass;
}

/// Mallet-like pluck: a sine with a quieter octave, decaying like a struck bar.
Signal MalletVoice(float midi, float seconds) {
    Signal mallet = Render(Note(Wave::Sine, midi, seconds, 0.8f));
    MixInto(mallet, Render(Note(Wave::Sine, midi + 12.0f, seconds, 0.25f)), 0.0);
    MixInto(mallet, Render(Note(Wave::Triangle, midi, seconds, 0.15f)), 0.0);
    ApplyDecay(mallet, 0.22f);
    // ApplyDecay has already shaped the note. With no decay stage and a sustain of 1, this
    // envelope just ramps the first 2 ms and the last 60 ms, so neither end starts or stops with a
    // jump. The drums and the click use the same pairing.
    ApplyEnvelope(mallet, {0.002f, 0.0f, 1.0f, 0.06f});
    return mallet;
}

/// Soft flute-like lead: triangle and sine with a gentle vibrato.
Signal LeadVoice(float midi, float seconds) {
    Tone tri = Note(Wave::Triangle, midi, seconds, 0.55f);
    tri.vibratoHz = 5.0f;
    tri.vibratoSemitones = 0.12f;
    // Copied after the vibrato is set, so both layers bend together and do not drift apart in
    // pitch.
    Tone sine = tri;
    sine.wave = Wave::Sine;
    sine.amplitude = 0.6f;
    Signal lead = Render(tri);
    MixInto(lead, Render(sine), 0.0);
    LowPass(lead, 2600.0f);
    ApplyEnvelope(lead, {0.03f, 0.12f, 0.75f, 0.15f});
    return lead;
}

// Pitch drops from 140 to 45 Hz while the level decays. By 0.22 s, about three time constants,
// roughly 4% is left, and the 30 ms release takes that down to near silence.
Signal Kick() {
    Tone t;
    t.startHz = 140.0f;
    t.endHz = 45.0f;
    t.seconds = 0.22f;
    Signal kick = Render(t);
    ApplyDecay(kick, 0.07f);
    ApplyEnvelope(kick, {0.002f, 0.0f, 1.0f, 0.03f});
    return kick;
}

// The seed selects the noise sequence: equal seeds give identical hats, different seeds give hits
// that vary slightly.
Signal Hat(uint32_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.seconds = 0.05f;
    t.seed = seed;
    Signal hat = Render(t);
    Filter(hat, FilterMode::HighPass, 7000.0f, 7000.0f);
    ApplyDecay(hat, 0.012f);
    ApplyEnvelope(hat, {0.001f, 0.0f, 1.0f, 0.01f});
    return hat;
}

Signal Snare(uint32_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.seconds = 0.16f;
    t.seed = seed;
    Signal snare = Render(t);
    Filter(snare, FilterMode::BandPass, 2200.0f, 1400.0f, 0.8f);
    // Mixed in after the band-pass, so the 147 Hz tone (MIDI 50) that gives the drum its pitch is
    // not filtered away with the low noise.
    MixInto(snare, Render(Note(Wave::Triangle, 50.0f, 0.16f, 0.3f)), 0.0);
    ApplyDecay(snare, 0.045f);
    ApplyEnvelope(snare, {0.001f, 0.0f, 1.0f, 0.03f});
    return snare;
}

struct Chord {
    float bass;               ///< Root in octave 2-3.
    std::array<float, 3> pad; ///< Close voicing around middle C.
    std::array<float, 4> arp; ///< Chord tones an octave or two up, for the mallet.
};

// Position and length of one lead note. Bars and beats count from 0 and beats may be fractional,
// so bar 4, beat 3.5 starts 4 * 4 + 3.5 = 19.5 beats into the loop.
struct MelodyNote {
    int bar;
    float beat;
    float beats;
    float midi;
};

// --- Building blocks of the action sounds ------------------------------------------------------

Signal NoiseOf(double seconds, uint32_t seed, float amplitude = 1.0f) {
    Tone t;
    t.wave = Wave::Noise;
    t.seconds = static_cast<float>(seconds);
    t.seed = seed;
    t.amplitude = amplitude;
    return Render(t);
}

Signal SweptTone(Wave wave, float fromHz, float toHz, double seconds, float amplitude = 1.0f) {
    Tone t;
    t.wave = wave;
    t.startHz = fromHz;
    t.endHz = toHz;
    t.seconds = static_cast<float>(seconds);
    t.amplitude = amplitude;
    return Render(t);
}

/// Shapes the signal by a bell that is 0 at both ends and 1 at `peakAt` (a share of its length).
void Swell(Signal& signal, double peakAt, double power = 2.0) {
    const std::size_t n = signal.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        const double warped = x < peakAt ? 0.5 * x / peakAt : 0.5 + 0.5 * (x - peakAt) / (1.0 - peakAt);
        signal.samples[i] *= static_cast<float>(std::pow(std::sin(std::numbers::pi * warped), power));
    }
}

/// A struck sound: a sine of `hz` sweeping to `endHz`, decaying with time constant `decay`.
Signal Knock(float hz, float endHz, double seconds, float decay) {
    Signal knock = SweptTone(Wave::Sine, hz, endHz, seconds);
    ApplyDecay(knock, decay);
    ApplyEnvelope(knock, {0.001f, 0.0f, 1.0f, 0.01f});
    return knock;
}

/// A burst of filtered noise with a fast attack and an exponential decay.
Signal Burst(double seconds, uint32_t seed, FilterMode mode, float fromHz, float toHz, float decay,
             float q = 0.707f) {
    Signal burst = NoiseOf(seconds, seed);
    Filter(burst, mode, fromHz, toHz, q);
    ApplyDecay(burst, decay);
    ApplyEnvelope(burst, {0.001f, 0.0f, 1.0f, std::min(0.02f, static_cast<float>(seconds) * 0.3f)});
    return burst;
}

/// Removes any offset from the signal: a mean of zero, so nothing pushes the speaker off centre.
void Centre(Signal& signal) {
    if (signal.samples.empty())
        return;
    double sum = 0.0;
    for (const float v : signal.samples)
        sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(signal.samples.size()));
    // The offset is taken off under the signal's own envelope, so the ends stay at silence.
    double weight = 0.0;
    for (const float v : signal.samples)
        weight += std::abs(v);
    if (weight <= 0.0)
        return;
    const double scale = static_cast<double>(mean) * static_cast<double>(signal.samples.size()) / weight;
    for (float& v : signal.samples)
        v -= static_cast<float>(scale * std::abs(v));
}

/// A one-shot: centred, peak at `peak`, as a mono clip.
AudioClip Finish(std::string name, Signal signal, float peak) {
    Centre(signal);
    Normalize(signal, peak);
    return ToClip(std::move(name), std::move(signal));
}

/// Makes `signal` (its loop length plus `overlap` seconds) loop seamlessly: the overlap past the end
/// is cross-faded into the start at constant power.
Signal Seamless(const Signal& signal, double overlap) {
    Signal out = signal;
    const std::size_t fade = out.SamplesFor(overlap);
    const std::size_t length = out.samples.size() - fade;
    out.samples.resize(length);
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * std::numbers::pi / 2.0;
        out.samples[i] =
            static_cast<float>(signal.samples[i] * std::sin(w) + signal.samples[length + i] * std::cos(w));
    }
    return out;
}

/// A slow, smooth wobble between 1 - depth and 1 over a loop of `seconds`: a sum of sines whose
/// periods divide the loop, so it repeats with it.
Signal Sway(double seconds, std::initializer_list<std::pair<int, float>> cyclesAndWeights, float depth,
            float phase) {
    Signal sway = Silence(seconds);
    const std::size_t n = sway.samples.size();
    float total = 0.0f;
    for (const auto& part : cyclesAndWeights)
        total += part.second;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        double v = 0.0;
        for (const auto& [cycles, weight] : cyclesAndWeights)
            v += weight * 0.5 * (1.0 + std::sin(2.0 * std::numbers::pi * (cycles * x + phase)));
        sway.samples[i] = static_cast<float>(1.0 - depth + depth * v / total);
    }
    return sway;
}

void MultiplyBy(Signal& signal, const Signal& by) {
    for (std::size_t i = 0; i < signal.samples.size() && i < by.samples.size(); ++i)
        signal.samples[i] *= by.samples[i];
}

/// A gull's cry: a falling squeal with a fast warble.
Signal GullCry(float startHz, double seconds) {
    Tone t;
    t.wave = Wave::Triangle;
    t.startHz = startHz;
    t.endHz = startHz * 0.62f;
    t.seconds = static_cast<float>(seconds);
    t.vibratoHz = 19.0f;
    t.vibratoSemitones = 0.6f;
    Signal cry = Render(t);
    Filter(cry, FilterMode::BandPass, 2200.0f, 1500.0f, 1.5f);
    ApplyEnvelope(cry, {0.04f, 0.06f, 0.7f, static_cast<float>(seconds) * 0.5f});
    return cry;
}

constexpr double k_BedSeconds = 8.0;
constexpr double k_BedOverlap = 0.5;

} // namespace

// Layers a falling tone, a lower copy of it and a very short noise tick. All start at 0 and none
// outlasts the 0.06 s body, so that body alone fixes the clip's length.
AudioClip Sounds::Click() {
    Tone body;
    body.startHz = 2100.0f;
    body.endHz = 1250.0f;
    body.seconds = 0.06f;
    body.amplitude = 0.8f;
    Signal click = Render(body);
    ApplyDecay(click, 0.009f);

    Tone thump = body;
    thump.startHz = 430.0f;
    thump.endHz = 280.0f;
    thump.amplitude = 0.4f;
    Signal low = Render(thump);
    ApplyDecay(low, 0.01f);
    MixInto(click, low, 0.0);

    Tone tick;
    tick.wave = Wave::Noise;
    tick.seconds = 0.008f;
    tick.amplitude = 0.6f;
    tick.seed = 11;
    Signal noise = Render(tick);
    Filter(noise, FilterMode::BandPass, 5200.0f, 3200.0f, 1.2f);
    ApplyEnvelope(noise, {0.0005f, 0.0f, 1.0f, 0.006f});
    MixInto(click, noise, 0.0);

    ApplyEnvelope(click, {0.0006f, 0.0f, 1.0f, 0.015f});
    // Normalising comes after the last envelope; the other way round, the fade-in could pull the
    // peak below 0.7.
    Normalize(click, 0.7f);
    return ToClip("click", std::move(click));
}

AudioClip Sounds::Whoosh() {
    constexpr double k_Seconds = 0.55;
    constexpr double k_Peak = 0.42; // share of the sound before the swish is loudest and highest
    // Maps time to a bell that is 0 at both ends and 1 at the peak, rising faster than it falls.
    const auto bell = [](double x) {
        // Each side of the peak is stretched to half of the sine arch: x = 0.21 maps to 0.25, x =
        // 0.42 to 0.5 and x = 0.71 to 0.75, giving bell values of 0.707, 1 and 0.707.
        const double warped = x < k_Peak ? 0.5 * x / k_Peak : 0.5 + 0.5 * (x - k_Peak) / (1.0 - k_Peak);
        return std::sin(std::numbers::pi * warped);
    };

    Tone air;
    air.wave = Wave::Noise;
    air.seconds = static_cast<float>(k_Seconds);
    air.seed = 7;
    // The band's centre follows the bell by ratio, from 280 Hz up to 280 * 9 = 2520 Hz and back.
    Signal swish = Render(air);
    Filter(
        swish, FilterMode::BandPass, [&](double x) { return 280.0 * std::pow(9.0, bell(x)); }, 1.4f);

    // A new seed makes the low layer separate noise instead of a second filtering of the same
    // samples. Its cutoff moves between 180 and 720 Hz.
    air.seed = 19;
    Signal body = Render(air);
    Filter(
        body, FilterMode::LowPass, [&](double x) { return 180.0 * std::pow(4.0, bell(x)); }, 0.7f);
    MixInto(swish, body, 0.0, 0.6f);

    for (std::size_t i = 0; i < swish.samples.size(); ++i) {
        // Squaring the bell narrows the swell: halfway up in time (x = 0.21) the gain is 0.5
        // instead of 0.707. Dividing by size - 1 puts the last sample exactly at x = 1 and needs
        // more than one sample.
        const double b = bell(static_cast<double>(i) / static_cast<double>(swish.samples.size() - 1));
        swish.samples[i] *= static_cast<float>(b * b);
    }

    // Pan from left to right as it passes, one small slice at a time.
    Stereo out(k_Seconds);
    // Both out and swish take their length from k_Seconds and round to the same sample count,
    // which keeps the direct indexing below in range.
    const std::size_t n = swish.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n - 1);
        // Sweeps from 18 to 72 degrees, so neither channel goes fully silent: the left gain starts
        // at about 0.95 and the right at 0.31, and they end swapped.
        const double angle = (0.2 + 0.6 * x) * std::numbers::pi / 2.0;
        out.left.samples[i] = swish.samples[i] * static_cast<float>(std::cos(angle));
        out.right.samples[i] = swish.samples[i] * static_cast<float>(std::sin(angle));
    }
    out.NormalizeTo(0.6f);
    return out.ToClip("whoosh");
}

AudioClip Sounds::Win() {
    // 1.6 s outlasts every part. The last arpeggio note starts at 0.255 s and ends at 1.505 s, so
    // no MixInto call lengthens the clip beyond the size listed in ShapeOf.
    Signal win = Silence(1.6);
    constexpr std::array<float, 4> k_Arpeggio = {72.0f, 76.0f, 79.0f, 84.0f}; // C5 E5 G5 C6
    for (std::size_t i = 0; i < k_Arpeggio.size(); ++i) {
        const bool last = i + 1 == k_Arpeggio.size();
        const double at = 0.085 * static_cast<double>(i);
        MixInto(win, BrightVoice(k_Arpeggio[i], last ? 1.25f : 0.3f, last ? 0.7f : 0.12f), at,
                last ? 0.9f : 0.7f);
    }
    // The held chord under the top note, and a sparkle above it.
    for (const float midi : {64.0f, 67.0f, 72.0f}) {
        // The start time of 0.255 s below equals 3 * 0.085, the onset of the last arpeggio note.
        // If the arpeggio spacing changes, this must move with it.
        Signal pad = Render(Note(Wave::Triangle, midi, 1.1f, 0.5f));
        ApplyEnvelope(pad, {0.04f, 0.3f, 0.6f, 0.6f});
        MixInto(win, pad, 0.255, 0.35f);
    }
    constexpr std::array<float, 3> k_Sparkle = {100.0f, 103.0f, 108.0f}; // E7 G7 C8
    for (std::size_t i = 0; i < k_Sparkle.size(); ++i) {
        Signal sparkle = Render(Note(Wave::Sine, k_Sparkle[i], 0.25f, 1.0f));
        ApplyDecay(sparkle, 0.05f);
        ApplyEnvelope(sparkle, {0.001f, 0.0f, 1.0f, 0.05f});
        MixInto(win, sparkle, 0.3 + 0.06 * static_cast<double>(i), 0.12f);
    }
    Normalize(win, 0.75f);
    return ToClip("win", std::move(win));
}

AudioClip Sounds::Fail() {
    // Notes start 0.28 s apart and the first three last 0.3 s, so they overlap by 20 ms. The last
    // ends at 0.84 + 0.85 = 1.69 s, inside the buffer.
    Signal fail = Silence(1.75);
    constexpr std::array<float, 4> k_Steps = {67.0f, 66.0f, 65.0f, 64.0f}; // G4 F#4 F4 E4
    for (std::size_t i = 0; i < k_Steps.size(); ++i) {
        const bool last = i + 1 == k_Steps.size();
        const float seconds = last ? 0.85f : 0.3f;
        Tone saw = Note(Wave::Saw, k_Steps[i], seconds, 0.6f);
        Tone square = Note(Wave::Square, k_Steps[i] - 12.0f, seconds, 0.3f);
        // Just the last note wavers and sags, by 0.6 of a semitone in both layers, which keeps
        // them an octave apart. The others leave endHz unset.
        if (last) {
            saw.vibratoHz = square.vibratoHz = 5.5f;
            saw.vibratoSemitones = square.vibratoSemitones = 0.35f;
            saw.endHz = NoteHz(k_Steps[i] - 0.6f);
            square.endHz = NoteHz(k_Steps[i] - 12.6f);
        }
        // The cutoff below climbs from 450 to 2150 Hz at x = 0.3125, returns to 450 at x = 0.625
        // and stays there, because min holds the sine's argument at pi.
        Signal note = Render(saw);
        MixInto(note, Render(square), 0.0);
        // Each note opens and closes like a muted horn.
        Filter(
            note, FilterMode::LowPass,
            [](double x) { return 450.0 + 1700.0 * std::sin(std::numbers::pi * std::min(1.0, x * 1.6)); },
            2.2f);
        ApplyEnvelope(note, {0.02f, 0.08f, 0.75f, last ? 0.35f : 0.07f});
        MixInto(fail, note, 0.28 * static_cast<double>(i));
    }
    Normalize(fail, 0.7f);
    return ToClip("fail", std::move(fail));
}

AudioClip Sounds::MusicLoop() {
    constexpr double k_Beat = 60.0 / k_MusicBpm;
    constexpr double k_Bar = 4.0 * k_Beat;
    constexpr double k_Length = k_MusicBars * k_Bar;
    // I - vi - IV - V, then I - iii - IV - V.
    const Chord c{48.0f, {60.0f, 64.0f, 67.0f}, {72.0f, 76.0f, 79.0f, 84.0f}};
    const Chord am{45.0f, {57.0f, 60.0f, 64.0f}, {69.0f, 72.0f, 76.0f, 81.0f}};
    const Chord f{41.0f, {57.0f, 60.0f, 65.0f}, {69.0f, 72.0f, 77.0f, 81.0f}};
    const Chord g{43.0f, {55.0f, 59.0f, 62.0f}, {67.0f, 71.0f, 74.0f, 79.0f}};
    const Chord em{40.0f, {55.0f, 59.0f, 64.0f}, {67.0f, 71.0f, 76.0f, 79.0f}};
    // One chord for each bar, and the bar loop dereferences every entry. Raising k_MusicBars
    // without adding chords would leave null pointers at the end.
    const std::array<const Chord*, k_MusicBars> bars = {&c, &am, &f, &g, &c, &em, &f, &g};
    // Indices into Chord::arp, one per half beat, so each must be 0 to 3. Over the C chord this
    // plays 72 76 79 76 84 79 76 79.
    constexpr std::array<int, 8> k_ArpPattern = {0, 1, 2, 1, 3, 2, 1, 2};
    // The bar numbers are literal and cover bars 4 to 7, the half that also has the fuller drums.
    const std::vector<MelodyNote> melody = {
        {4, 0.0f, 1.0f, 76.0f}, {4, 1.0f, 1.0f, 79.0f}, {4, 2.0f, 1.5f, 84.0f}, {4, 3.5f, 0.5f, 83.0f},
        {5, 0.0f, 2.0f, 79.0f}, {5, 2.0f, 1.0f, 76.0f}, {5, 3.0f, 1.0f, 74.0f}, {6, 0.0f, 1.0f, 72.0f},
        {6, 1.0f, 1.0f, 77.0f}, {6, 2.0f, 1.0f, 81.0f}, {6, 3.0f, 0.5f, 79.0f}, {6, 3.5f, 0.5f, 77.0f},
        {7, 0.0f, 1.5f, 74.0f}, {7, 1.5f, 0.5f, 76.0f}, {7, 2.0f, 2.0f, 74.0f},
    };

    // Every part is mixed with wrap-around, so a tail that runs past the last bar sounds at the
    // start instead: the loop is periodic, and its seam is as smooth as any other instant.
    Stereo out(k_Length);
    // Rendered once and reused, since nothing varies between kicks; hats and snares are rendered
    // per hit with their own seeds.
    const Signal kick = Kick();
    for (int bar = 0; bar < k_MusicBars; ++bar) {
        const Chord& chord = *bars[static_cast<std::size_t>(bar)];
        const double start = bar * k_Bar;
        const bool second = bar >= k_MusicBars / 2;
        // Each pad lasts half a second longer than its bar, so its release overlaps the swell of
        // the next chord. The three notes are panned to -0.5, 0 and 0.5.
        for (std::size_t i = 0; i < chord.pad.size(); ++i)
            out.Add(
                PadVoice(chord.pad[i], static_cast<float>(k_Bar + 0.5), static_cast<uint32_t>(bar * 3 + i)),
                start, 0.07f, -0.5f + 0.5f * static_cast<float>(i), true);
        // Bass: root on beat 1, again on the "and" of 2, then the fifth on beat 3, each ending before
        // the next so neighbouring chords never clash.
        out.Add(BassVoice(chord.bass, static_cast<float>(1.4 * k_Beat)), start, 0.32f, 0.0f, true);
        // In beats, the three bass notes span 0 to 1.4, 1.5 to 1.95 and 2 to 2.95. The fourth beat
        // has no bass.
        out.Add(BassVoice(chord.bass, static_cast<float>(0.45 * k_Beat)), start + 1.5 * k_Beat, 0.26f, 0.0f,
                true);
        out.Add(BassVoice(chord.bass + 7.0f, static_cast<float>(0.95 * k_Beat)), start + 2.0 * k_Beat, 0.3f,
                0.0f, true);
        // Each mallet note lasts 1.5 beats but the next starts after 0.5, so up to three ring
        // together. In the last bar the final one runs a beat past the end and wraps to the start.
        for (std::size_t step = 0; step < k_ArpPattern.size(); ++step) {
            const float midi = chord.arp[static_cast<std::size_t>(k_ArpPattern[step])];
            out.Add(MalletVoice(midi, static_cast<float>(1.5 * k_Beat)),
                    start + 0.5 * k_Beat * static_cast<double>(step), second ? 0.1f : 0.15f, -0.35f, true);
        }
        for (int beat = 0; beat < 4; ++beat) {
            const double at = start + beat * k_Beat;
            // The first half has a kick on beat 0 alone; the second half adds beat 2, with snares
            // on beats 1 and 3. Hats fall halfway between beats throughout.
            if (beat % 2 == 0 && (second || beat == 0))
                out.Add(kick, at, 0.4f, 0.0f, true);
            if (beat % 2 == 1 && second)
                out.Add(Snare(static_cast<uint32_t>(31 + bar * 4 + beat)), at, 0.16f, 0.1f, true);
            out.Add(Hat(static_cast<uint32_t>(101 + bar * 8 + beat)), at + 0.5 * k_Beat, 0.11f, 0.3f, true);
        }
    }
    for (const MelodyNote& note : melody)
        out.Add(LeadVoice(note.midi, static_cast<float>(note.beats * k_Beat)),
                note.bar * k_Bar + note.beat * k_Beat, 0.2f, 0.3f, true);
    // The gains above only set the balance between parts; the loop's final level is decided here,
    // after the wrapped tails have been added.
    out.NormalizeTo(0.7f);
    return out.ToClip("music");
}

namespace {

// --- The sounds of the levels ------------------------------------------------------------------

/// One wing beat: a soft push of air with a low thump under it.
AudioClip Wing() {
    Signal air = NoiseOf(0.34, 201);
    Filter(
        air, FilterMode::BandPass, [](double x) { return 260.0 + 700.0 * std::sin(std::numbers::pi * x); },
        0.9f);
    Swell(air, 0.3);
    Signal thump = Knock(95.0f, 70.0f, 0.34, 0.06f);
    MixInto(air, thump, 0.03, 0.5f);
    return Finish("wing", std::move(air), 0.5f);
}

/// Take-off: a rising rush of air and two strong beats.
AudioClip TakeOff() {
    Signal rush = NoiseOf(0.9, 211);
    Filter(rush, FilterMode::BandPass, 250.0f, 1600.0f, 0.8f);
    Swell(rush, 0.55);
    for (const double at : {0.1, 0.45}) {
        Signal beat = NoiseOf(0.3, static_cast<uint32_t>(213 + at * 10));
        LowPass(beat, 700.0f);
        Swell(beat, 0.3);
        MixInto(rush, beat, at, 0.8f);
        MixInto(rush, Knock(85.0f, 60.0f, 0.3, 0.05f), at + 0.02, 0.45f);
    }
    return Finish("takeoff", std::move(rush), 0.6f);
}

/// Landing: a heavy thud and a scuff of the ground.
AudioClip Land() {
    Signal thud = Knock(75.0f, 42.0f, 0.45, 0.08f);
    MixInto(thud, Burst(0.3, 221, FilterMode::LowPass, 1200.0f, 500.0f, 0.07f), 0.0, 0.6f);
    return Finish("land", std::move(thud), 0.65f);
}

/// A footstep on grass: a short, soft rustle.
AudioClip StepGrass() {
    Signal step = Burst(0.12, 231, FilterMode::BandPass, 3200.0f, 1800.0f, 0.028f, 0.8f);
    MixInto(step, Knock(110.0f, 80.0f, 0.08, 0.02f), 0.0, 0.3f);
    return Finish("step_grass", std::move(step), 0.3f);
}

/// A footstep on planks: a hollow knock.
AudioClip StepWood() {
    Signal step = Knock(190.0f, 160.0f, 0.12, 0.025f);
    MixInto(step, Knock(420.0f, 380.0f, 0.08, 0.012f), 0.0, 0.4f);
    MixInto(step, Burst(0.05, 241, FilterMode::BandPass, 1400.0f, 1000.0f, 0.01f), 0.0, 0.4f);
    return Finish("step_wood", std::move(step), 0.38f);
}

/// A jump: a quick upward swish.
AudioClip Jump() {
    Signal swish = NoiseOf(0.3, 251);
    Filter(swish, FilterMode::BandPass, 450.0f, 1900.0f, 1.1f);
    Swell(swish, 0.35);
    Signal lift = SweptTone(Wave::Sine, 190.0f, 360.0f, 0.2, 0.3f);
    ApplyEnvelope(lift, {0.01f, 0.05f, 0.6f, 0.1f});
    MixInto(swish, lift, 0.0);
    return Finish("jump", std::move(swish), 0.45f);
}

/// A ring passed: a bright bell (its pitch is raised with each ring by the caller).
AudioClip Ring() {
    Signal bell = Silence(0.8);
    const std::array<std::pair<float, float>, 4> k_Partials = {
        {{1.0f, 0.7f}, {2.0f, 0.35f}, {2.76f, 0.22f}, {5.4f, 0.08f}}};
    for (const auto& [ratio, level] : k_Partials) {
        Signal partial = SweptTone(Wave::Sine, NoteHz(84.0f) * ratio, 0.0f, 0.8, level);
        ApplyDecay(partial, 0.3f / ratio);
        ApplyEnvelope(partial, {0.002f, 0.0f, 1.0f, 0.1f});
        MixInto(bell, partial, 0.0);
    }
    return Finish("ring", std::move(bell), 0.6f);
}

/// The dash: a fast, rising rush of wind.
AudioClip Dash() {
    Signal rush = NoiseOf(0.55, 261);
    Filter(rush, FilterMode::BandPass, 500.0f, 3200.0f, 0.9f);
    Swell(rush, 0.25, 1.5);
    Signal body = NoiseOf(0.55, 263);
    LowPass(body, 400.0f);
    Swell(body, 0.2);
    MixInto(rush, body, 0.0, 0.7f);
    return Finish("dash", std::move(rush), 0.55f);
}

/// The fisherman's throw: a short swish through the air.
AudioClip Throw() {
    Signal swish = NoiseOf(0.28, 271);
    Filter(
        swish, FilterMode::BandPass, [](double x) { return 700.0 + 2200.0 * std::sin(std::numbers::pi * x); },
        1.3f);
    Swell(swish, 0.4);
    return Finish("throw", std::move(swish), 0.45f);
}

/// A fish into the water: a splash and a few bubbles.
AudioClip Splash() {
    Signal splash = Burst(0.7, 281, FilterMode::LowPass, 4200.0f, 700.0f, 0.16f);
    MixInto(splash, Knock(140.0f, 70.0f, 0.2, 0.04f), 0.0, 0.5f);
    for (int i = 0; i < 5; ++i) {
        const float hz = 600.0f + 170.0f * static_cast<float>((i * 7) % 5);
        Signal bubble = SweptTone(Wave::Sine, hz, hz * 1.8f, 0.05, 0.25f);
        ApplyEnvelope(bubble, {0.003f, 0.01f, 0.5f, 0.03f});
        MixInto(splash, bubble, 0.12 + 0.07 * i);
    }
    return Finish("splash", std::move(splash), 0.6f);
}

/// The catch: two quick crunchy bites.
AudioClip Eat() {
    Signal eat = Silence(0.4);
    for (const double at : {0.0, 0.17}) {
        MixInto(eat,
                Burst(0.12, static_cast<uint32_t>(291 + at * 100), FilterMode::BandPass, 1800.0f, 900.0f,
                      0.03f, 1.2f),
                at);
        MixInto(eat, Knock(160.0f, 110.0f, 0.1, 0.03f), at, 0.5f);
    }
    return Finish("eat", std::move(eat), 0.55f);
}

/// A fireball leaving the mouth: a roaring whoosh with a thump.
AudioClip Fireball() {
    Signal roar = NoiseOf(0.65, 301);
    Filter(roar, FilterMode::LowPass, 500.0f, 2600.0f, 0.9f);
    Swell(roar, 0.2, 1.5);
    MixInto(roar, Knock(120.0f, 55.0f, 0.3, 0.07f), 0.0, 0.6f);
    return Finish("fireball", std::move(roar), 0.65f);
}

/// A fireball in flight, looped: a steady crackling roar.
AudioClip FireLoop() {
    constexpr double k_Seconds = 1.5;
    constexpr double k_Overlap = 0.2;
    Signal roar = NoiseOf(k_Seconds + k_Overlap, 311);
    LowPass(roar, 650.0f);
    Signal crackle = NoiseOf(k_Seconds + k_Overlap, 313);
    Filter(crackle, FilterMode::HighPass, 3000.0f, 3000.0f);
    // Crackles: short sparks at uneven times.
    Signal sparks = Silence(k_Seconds + k_Overlap);
    uint32_t state = 317;
    for (double at = 0.0; at < k_Seconds + k_Overlap - 0.03;) {
        state = state * 1664525u + 1013904223u;
        Signal spark = Burst(0.03, state, FilterMode::BandPass, 2500.0f, 2000.0f, 0.006f, 1.5f);
        MixInto(sparks, spark, at, 0.5f + 0.5f * static_cast<float>(state >> 24) / 255.0f);
        at += 0.03 + 0.09 * static_cast<double>((state >> 16) & 0xff) / 255.0;
    }
    MixInto(roar, crackle, 0.0, 0.08f);
    MixInto(roar, sparks, 0.0, 0.6f);
    Signal loop = Seamless(roar, k_Overlap);
    Centre(loop);
    Normalize(loop, 0.4f);
    return ToClip("fireloop", std::move(loop));
}

/// A fireball bursting: a deep boom with a rumbling tail and debris.
AudioClip Explosion() {
    Signal boom = Burst(1.5, 321, FilterMode::LowPass, 3000.0f, 180.0f, 0.35f);
    MixInto(boom, Knock(62.0f, 30.0f, 0.9, 0.25f), 0.0, 0.9f);
    MixInto(boom, Burst(0.25, 323, FilterMode::BandPass, 2500.0f, 1500.0f, 0.05f, 0.9f), 0.0, 0.35f);
    return Finish("explosion", std::move(boom), 0.8f);
}

/// A target breaking: a woody crack and falling pieces.
AudioClip Break() {
    Signal crack = Burst(0.6, 331, FilterMode::BandPass, 2000.0f, 900.0f, 0.05f, 1.0f);
    uint32_t state = 337;
    for (int i = 0; i < 6; ++i) {
        state = state * 1664525u + 1013904223u;
        const float hz = 260.0f + 300.0f * static_cast<float>(state >> 24) / 255.0f;
        MixInto(crack, Knock(hz, hz * 0.9f, 0.1, 0.02f), 0.08 + 0.07 * i,
                0.45f - 0.05f * static_cast<float>(i));
    }
    return Finish("break", std::move(crack), 0.6f);
}

/// A tap on the egg: a small hollow knock on shell.
AudioClip Tap() {
    Signal tap = Knock(950.0f, 880.0f, 0.12, 0.018f);
    MixInto(tap, Knock(2100.0f, 2000.0f, 0.05, 0.008f), 0.0, 0.4f);
    return Finish("tap", std::move(tap), 0.45f);
}

/// The shell cracking: a few dry snaps.
AudioClip Crack() {
    Signal crack = Silence(0.35);
    for (int i = 0; i < 4; ++i)
        MixInto(
            crack,
            Burst(0.05, static_cast<uint32_t>(341 + i), FilterMode::BandPass, 3200.0f, 2600.0f, 0.008f, 1.2f),
            0.05 * i + 0.01 * (i % 2), 1.0f - 0.15f * static_cast<float>(i));
    return Finish("crack", std::move(crack), 0.55f);
}

/// The hatching: the shell bursting, then a rising sparkle.
AudioClip Hatch() {
    Signal hatch = Silence(1.5);
    MixInto(hatch, Burst(0.3, 351, FilterMode::BandPass, 2400.0f, 1400.0f, 0.05f, 0.9f), 0.0, 0.8f);
    constexpr std::array<float, 5> k_Rise = {79.0f, 84.0f, 88.0f, 91.0f, 96.0f};
    for (std::size_t i = 0; i < k_Rise.size(); ++i)
        MixInto(hatch, MalletVoice(k_Rise[i], 0.7f), 0.15 + 0.09 * static_cast<double>(i), 0.5f);
    return Finish("hatch", std::move(hatch), 0.7f);
}

/// One letter of a dialogue line typing: a tiny tick.
AudioClip Type() {
    Signal tick = Knock(1900.0f, 1700.0f, 0.03, 0.005f);
    MixInto(tick, Burst(0.02, 361, FilterMode::BandPass, 4500.0f, 4000.0f, 0.004f, 1.2f), 0.0, 0.6f);
    return Finish("type", std::move(tick), 0.25f);
}

/// The dialogue's Next: a soft rising pop.
AudioClip Next() {
    Signal pop = SweptTone(Wave::Sine, 520.0f, 1050.0f, 0.14);
    ApplyEnvelope(pop, {0.004f, 0.04f, 0.5f, 0.08f});
    return Finish("next", std::move(pop), 0.45f);
}

/// A countdown's last seconds: a short beep.
AudioClip Tick() {
    Signal beep = Render(Note(Wave::Sine, 88.0f, 0.16f, 0.8f));
    MixInto(beep, Render(Note(Wave::Triangle, 88.0f, 0.16f, 0.2f)), 0.0);
    ApplyEnvelope(beep, {0.003f, 0.03f, 0.6f, 0.06f});
    return Finish("tick", std::move(beep), 0.45f);
}

/// A stereo bed: two channels made by `side(seed, pan)` (pan -1 left, +1 right), looped.
template <class Side> AudioClip Bed(std::string name, float peak, Side side) {
    Signal left = Seamless(side(0u, -1.0f), k_BedOverlap);
    Signal right = Seamless(side(1u, 1.0f), k_BedOverlap);
    Stereo out(k_BedSeconds);
    out.left = std::move(left);
    out.right = std::move(right);
    for (Signal* channel : {&out.left, &out.right})
        Centre(*channel);
    out.NormalizeTo(peak);
    return out.ToClip(std::move(name));
}

/// The harbour: waves washing in and out, and now and then a gull.
AudioClip Sea() {
    return Bed("sea", 0.45f, [](uint32_t seed, float pan) {
        const double seconds = k_BedSeconds + k_BedOverlap;
        Signal waves = NoiseOf(seconds, 401 + seed);
        Filter(
            waves, FilterMode::LowPass,
            [](double x) { return 500.0 + 350.0 * std::sin(2.0 * std::numbers::pi * 2.0 * x); }, 0.7f);
        MultiplyBy(waves, Sway(seconds, {{2, 1.0f}, {3, 0.5f}}, 0.75f, 0.1f * static_cast<float>(seed)));
        Signal hiss = NoiseOf(seconds, 411 + seed);
        Filter(hiss, FilterMode::HighPass, 2500.0f, 2500.0f);
        MultiplyBy(hiss, Sway(seconds, {{2, 1.0f}}, 0.9f, 0.1f * static_cast<float>(seed) + 0.1f));
        MixInto(waves, hiss, 0.0, 0.12f);
        const double gullAt = pan < 0.0f ? 1.4 : 5.1;
        MixInto(waves, GullCry(1500.0f, 0.45), gullAt, 0.35f);
        MixInto(waves, GullCry(1700.0f, 0.3), gullAt + 0.55, 0.25f);
        return waves;
    });
}

/// The peak: a gusting wind.
AudioClip Wind() {
    return Bed("wind", 0.4f, [](uint32_t seed, float) {
        const double seconds = k_BedSeconds + k_BedOverlap;
        Signal wind = NoiseOf(seconds, 421 + seed);
        const double phase = 0.3 * seed;
        Filter(
            wind, FilterMode::BandPass,
            [phase](double x) {
                return 420.0 + 320.0 * std::sin(2.0 * std::numbers::pi * (3.0 * x + phase));
            },
            2.0f);
        MultiplyBy(wind, Sway(seconds, {{1, 1.0f}, {3, 0.6f}, {5, 0.3f}}, 0.7f, static_cast<float>(phase)));
        return wind;
    });
}

/// The village: a murmur of voices far off, with a knock of work now and then.
AudioClip Village() {
    return Bed("village", 0.35f, [](uint32_t seed, float) {
        const double seconds = k_BedSeconds + k_BedOverlap;
        Signal murmur = Silence(seconds);
        for (uint32_t voice = 0; voice < 4; ++voice) {
            Signal talk = NoiseOf(seconds, 431 + seed * 8 + voice);
            const double formant = 380.0 + 140.0 * voice;
            Filter(talk, FilterMode::BandPass, static_cast<float>(formant), static_cast<float>(formant),
                   3.0f);
            // Syllables: an uneven four to six a second, with pauses between phrases.
            const double rate = 4.0 + 0.6 * voice;
            for (std::size_t i = 0; i < talk.samples.size(); ++i) {
                const double t = static_cast<double>(i) / talk.sampleRate;
                const double syllable = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * rate * t + voice);
                const double phrase =
                    std::max(0.0, std::sin(2.0 * std::numbers::pi * (t / 2.7 + 0.25 * voice)));
                talk.samples[i] *= static_cast<float>(syllable * syllable * phrase);
            }
            MixInto(murmur, talk, 0.0, 0.5f);
        }
        MixInto(murmur, Knock(300.0f, 280.0f, 0.12, 0.02f), seed == 0 ? 2.2 : 6.3, 0.08f);
        return murmur;
    });
}

using Maker = AudioClip (*)();

struct BuiltIn {
    std::string_view name;
    Maker make;
    std::size_t frames; ///< The shape the maker gives; a test holds the two together.
    int channels;
};

const std::array<BuiltIn, k_Names.size()>& BuiltIns() {
    static const std::array<BuiltIn, k_Names.size()> k_BuiltIns = {{
        {"click", &Sounds::Click, 2880, 1},
        {"whoosh", &Sounds::Whoosh, 26400, 2},
        {"win", &Sounds::Win, 76800, 1},
        {"fail", &Sounds::Fail, 84000, 1},
        {"music", &Sounds::MusicLoop, 921600, 2},
        {"wing", &Wing, 17760, 1},
        {"takeoff", &TakeOff, 43200, 1},
        {"land", &Land, 21600, 1},
        {"step_grass", &StepGrass, 5760, 1},
        {"step_wood", &StepWood, 5760, 1},
        {"jump", &Jump, 14400, 1},
        {"ring", &Ring, 38400, 1},
        {"dash", &Dash, 26400, 1},
        {"throw", &Throw, 13440, 1},
        {"splash", &Splash, 33600, 1},
        {"eat", &Eat, 19200, 1},
        {"fireball", &Fireball, 31200, 1},
        {"fireloop", &FireLoop, 72000, 1},
        {"explosion", &Explosion, 72000, 1},
        {"break", &Break, 28800, 1},
        {"tap", &Tap, 5760, 1},
        {"crack", &Crack, 16800, 1},
        {"hatch", &Hatch, 72000, 1},
        {"type", &Type, 1440, 1},
        {"next", &Next, 6720, 1},
        {"tick", &Tick, 7680, 1},
        {"sea", &Sea, 384000, 2},
        {"wind", &Wind, 384000, 2},
        {"village", &Village, 384000, 2},
    }};
    return k_BuiltIns;
}

const BuiltIn* FindBuiltIn(std::string_view name) {
    for (const BuiltIn& entry : BuiltIns())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

} // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
std::span<const std::string_view> Sounds::Names() {
    return k_Names;
}

std::optional<Sounds::Shape> Sounds::ShapeOf(std::string_view name) {
    const BuiltIn* entry = FindBuiltIn(name);
    if (entry == nullptr)
        return std::nullopt;
    return Shape{entry->channels, synth::k_DefaultRate, entry->frames};
}

std::optional<AudioClip> Sounds::SilentStandIn(std::string_view name) {
    const std::optional<Shape> shape = ShapeOf(name);
    if (!shape)
        return std::nullopt;
    // The vector's samples start at zero, and its size is frames times channels, so whoosh needs
    // 26400 * 2 = 52800.
    return AudioClip::FromInt16(
        std::string(name), std::vector<int16_t>(shape->frames * static_cast<std::size_t>(shape->channels)),
        shape->channels, shape->sampleRate);
}

std::optional<AudioClip> Sounds::ByName(std::string_view name) {
    const BuiltIn* entry = FindBuiltIn(name);
    if (entry == nullptr)
        return std::nullopt;
    return entry->make();
}

} // namespace engine::audio
