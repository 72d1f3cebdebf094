/*
 * Builds and shapes sound sample by sample in memory, as a buffer of floats paired with a sample
 * rate. Oscillator and Silence make buffers, the envelope, decay, gain and filter functions
 * rewrite one in place, and the mixing and joining functions combine several that share a rate.
 * Times in seconds become sample counts through SamplesFor, so a signal's rate has to be set
 * before anything is measured or placed in it. ToClip ends the chain by turning the finished
 * buffer into an AudioClip.
 */
#include "engine/audio/Synthesis.h"

#include "engine/core/Assert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::audio::synth {
namespace {

constexpr double k_TwoPi = 2.0 * std::numbers::pi;

/// The correction that removes the step of a saw or square at phase 0 (dt = cycles per sample).
double PolyBlep(double t, double dt) {
    // With dt = 0.1 the result is -1 at t = 0, nears +1 as t approaches 1, and fades to 0 one
    // sample's width from the wrap on either side. Added to a jump from -1 to 1, both sides meet
    // at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/// sin(2 pi cycles) for cycles in [0, 1), within 4e-6 of the exact value (about -108 dB): an odd
/// polynomial on the folded quarter wave, several times faster than std::sin.
double SinCycles(double cycles) {
    double x = (cycles - 0.5) * 2.0 * std::numbers::pi; // sin(2 pi c) = -sin(x)
    // Folding uses sin(pi - x) = sin(x) to keep x within a quarter wave of 0, where the short
    // series is accurate. For cycles = 0.1, x = -0.8 pi folds to -0.2 pi, and the negated result
    // is about 0.588.
    if (x > std::numbers::pi / 2)
        x = std::numbers::pi - x;
    else if (x < -std::numbers::pi / 2)
        x = -std::numbers::pi - x;
    const double x2 = x * x;
    const double poly =
        x * (1.0 +
             x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 - x2 / 39916800.0)))));
    return -poly;
}

/// Interpolates between two positive values evenly in ratio (or linearly if one is not positive).
double Towards(double from, double to, double fraction, bool exponential) {
    // Halfway from 100 to 400 this gives 200, where the linear form gives 250.
    if (exponential && from > 0.0 && to > 0.0)
        return from * std::pow(to / from, fraction);
    return from + (to - from) * fraction;
}

} // namespace

std::size_t Signal::SamplesFor(double seconds) const {
    // Zero and negative times give 0 here, because a negative count cast to size_t would become
    // huge.
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * sampleRate));
}

Signal Oscillator(const Tone& tone, int sampleRate) {
    Signal out;
    out.sampleRate = sampleRate;
    const std::size_t n = out.SamplesFor(tone.seconds);
    out.samples.resize(n);
    const double startHz = tone.startHz;
    // An end frequency of zero or less means no sweep: the tone holds startHz.
    const double endHz = tone.endHz > 0.0f ? tone.endHz : tone.startHz;
    const double duty = std::clamp(static_cast<double>(tone.duty), 0.05, 0.95);
    // For duty 0.25 the offset is -0.5 and the scale 1/1.5, so the levels 1 and -1 become 1 and
    // -1/3, which average to 0 over a cycle.
    const double squareOffset = 2.0 * duty - 1.0;
    const double squareScale = 1.0 / (1.0 + std::abs(squareOffset));
    const double rate = sampleRate;
    // Subtracting the floor also wraps negative phases: -0.25 starts at 0.75.
    double phase = tone.phase - std::floor(tone.phase);
    // A xorshift generator stuck at 0 yields 0 forever, so a zero seed is replaced by 1.
    uint32_t noise = tone.seed != 0 ? tone.seed : 1u;
    const bool sweeping = endHz != startHz;
    for (std::size_t i = 0; i < n; ++i) {
        double hz = startHz;
        if (sweeping) {
            // Dividing by n - 1 puts the last sample exactly on endHz; a single sample would
            // otherwise divide 0 by 0.
            const double fraction = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
            hz = Towards(startHz, endHz, fraction, tone.sweep == Sweep::Exponential);
        }
        if (tone.vibratoHz > 0.0f && tone.vibratoSemitones != 0.0f) {
            const double wobble = std::sin(k_TwoPi * tone.vibratoHz * static_cast<double>(i) / rate);
            // Twelve semitones double the frequency, so the vibrato swings by equal ratios above
            // and below the current pitch.
            hz *= std::exp2(tone.vibratoSemitones * wobble / 12.0);
        }
        // The upper bound is the Nyquist limit of half a cycle per sample; the lower one keeps the
        // phase moving forward even for zero or negative frequencies.
        const double dt = std::clamp(hz / rate, 1e-9, 0.5);
        double value = 0.0;
        switch (tone.wave) {
        case Wave::Sine:
            value = SinCycles(phase);
            break;
        case Wave::Square: {
            // Phase measured from the falling edge: at phase = duty it wraps to 0, so the same
            // correction, subtracted, smooths the downward step.
            double falling = phase + 1.0 - duty;
            if (falling >= 1.0)
                falling -= 1.0;
            value = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(falling, dt);
            // Centred whatever the duty (its mean is 2 duty - 1), and scaled back into [-1, 1].
            value = (value - squareOffset) * squareScale;
            break;
        }
        case Wave::Saw:
            // The saw drops from 1 to -1 at the wrap, hence the minus sign.
            value = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
            break;
        case Wave::Triangle:
            // A triangle has no jump, only corners, so it takes no step correction.
            value = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
            break;
        case Wave::Noise:
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            value = static_cast<double>(noise) / 2147483648.0 - 1.0;
            break;
        }
        out.samples[i] = static_cast<float>(std::clamp(value, -1.0, 1.0) * tone.amplitude);
        phase += dt; // dt is at most half a cycle, so one subtraction keeps phase in [0, 1)
        if (phase >= 1.0)
            phase -= 1.0;
    }
    return out;
}

void ApplyEnvelope(Signal& signal, const Adsr& envelope) {
    const std::size_t n = signal.samples.size();
    if (n == 0)
        return;
    double a = static_cast<double>(signal.SamplesFor(std::max(envelope.attack, 0.0f)));
    double d = static_cast<double>(signal.SamplesFor(std::max(envelope.decay, 0.0f)));
    double r = static_cast<double>(signal.SamplesFor(std::max(envelope.release, 0.0f)));
    const double total = a + d + r;
    // Stages too long for the signal shrink in proportion: 50, 50 and 100 samples in a signal of
    // 100 become 25, 25 and 50. The release therefore starts no earlier than the decay ends.
    if (total > static_cast<double>(n)) {
        const double shrink = static_cast<double>(n) / total;
        a *= shrink;
        d *= shrink;
        r *= shrink;
    }
    const double sustain = std::clamp(static_cast<double>(envelope.sustain), 0.0, 1.0);
    const double releaseStart = static_cast<double>(n) - r;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        double level = 1.0;
        // A stage of length 0 fails its comparison, so neither division sees a zero.
        if (x < a)
            level = x / a;
        else if (x < a + d)
            level = 1.0 - (1.0 - sustain) * (x - a) / d;
        else
            level = sustain;
        // The release scales the level already reached. With n = 100 and r = 10 the factor runs
        // from 10/11 at sample 90 to 1/11 at sample 99.
        if (x >= releaseStart && r > 0.0)
            level *= (static_cast<double>(n) - x) / (r + 1.0);
        signal.samples[i] *= static_cast<float>(level);
    }
}

void ApplyDecay(Signal& signal, float timeConstantSeconds) {
    // The per-sample factor brings the level to 1/e, about 0.37, after one time constant; the
    // floor keeps a zero constant from dividing by zero.
    const double step =
        std::exp(-1.0 / (std::max(static_cast<double>(timeConstantSeconds), 1e-6) * signal.sampleRate));
    double level = 1.0;
    for (float& s : signal.samples) {
        s *= static_cast<float>(level);
        level *= step;
    }
}

void Gain(Signal& signal, float gain) {
    for (float& s : signal.samples)
        s *= gain;
}

void Normalize(Signal& signal, float peak) {
    float largest = 0.0f;
    for (const float s : signal.samples)
        largest = std::max(largest, std::abs(s));
    // A silent or empty signal has no peak to scale by and stays as it is.
    if (largest > 0.0f)
        Gain(signal, peak / largest);
}

void Filter(Signal& signal, FilterMode mode, float startHz, float endHz, float q) {
    // A fixed cutoff skips the per-sample pow of the sweep below.
    if (startHz == endHz) {
        Filter(
            signal, mode, [startHz](double) { return static_cast<double>(startHz); }, q);
        return;
    }
    Filter(
        signal, mode, [startHz, endHz](double x) { return Towards(startHz, endHz, x, true); }, q);
}

void Filter(Signal& signal, FilterMode mode, const std::function<double(double fraction)>& cutoffHz,
            float q) {
    // Trapezoidal state-variable filter: unlike the classic form it stays stable for every cutoff
    // up to the Nyquist frequency, which a swept cutoff needs.
    const std::size_t n = signal.samples.size();
    const double rate = signal.sampleRate;
    const double k = 1.0 / std::max(static_cast<double>(q), 0.1);
    // No clamped cutoff can equal -1, so the first sample always computes the coefficients; later
    // ones do so only when the cutoff changes.
    double lastHz = -1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The cap stays below half the sample rate, where the tangent below would blow up.
        const double hz = std::clamp(
            cutoffHz(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0), 10.0, rate * 0.45);
        if (hz != lastHz) {
            const double g = std::tan(std::numbers::pi * hz / rate);
            a1 = 1.0 / (1.0 + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
            lastHz = hz;
        }
        const double v0 = signal.samples[i];
        const double v3 = v0 - ic2;
        // Both outputs must be computed from the old ic1 and ic2 before either state is advanced.
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        double out = v2;
        if (mode == FilterMode::BandPass)
            out = v1;
        else if (mode == FilterMode::HighPass)
            out = v0 - k * v1 - v2;
        signal.samples[i] = static_cast<float>(out);
    }
}

void LowPass(Signal& signal, float cutoffHz) {
    Filter(signal, FilterMode::LowPass, cutoffHz, cutoffHz);
}

void MixInto(Signal& target, const Signal& source, double atSeconds, float gain, bool wrap) {
    VEL_ASSERT(target.sampleRate == source.sampleRate, "mixed signals must share a sample rate");
    const std::size_t offset = target.SamplesFor(atSeconds);
    if (wrap) {
        const std::size_t size = target.samples.size();
        if (size == 0)
            return;
        // Samples running past the end return to the start: with size 4 and offset 3, three source
        // samples land on 3, 0 and 1.
        for (std::size_t i = 0; i < source.samples.size(); ++i)
            target.samples[(offset + i) % size] += source.samples[i] * gain;
        return;
    }
    // The target grows to fit, and any gap before the offset is silence.
    if (target.samples.size() < offset + source.samples.size())
        target.samples.resize(offset + source.samples.size(), 0.0f);
    for (std::size_t i = 0; i < source.samples.size(); ++i)
        target.samples[offset + i] += source.samples[i] * gain;
}

Signal Mix(std::initializer_list<const Signal*> parts) {
    Signal out;
    // The rate must be taken from the first part before mixing, since MixInto asserts that rates
    // match. The result is as long as the longest part.
    if (parts.size() > 0)
        out.sampleRate = (*parts.begin())->sampleRate;
    for (const Signal* part : parts)
        MixInto(out, *part, 0.0);
    return out;
}

Signal Concat(std::initializer_list<const Signal*> parts) {
    Signal out;
    if (parts.size() > 0)
        out.sampleRate = (*parts.begin())->sampleRate;
    for (const Signal* part : parts) {
        VEL_ASSERT(part->sampleRate == out.sampleRate, "joined signals must share a sample rate");
        out.samples.insert(out.samples.end(), part->samples.begin(), part->samples.end());
    }
    return out;
}

Signal Silence(double seconds, int sampleRate) {
    Signal out;
    out.sampleRate = sampleRate;
    out.samples.assign(out.SamplesFor(seconds), 0.0f);
    return out;
}

float NoteHz(float midiNote) {
    // Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880; fractional notes fall
    // between.
    return 440.0f * std::exp2((midiNote - 69.0f) / 12.0f);
}

AudioClip ToClip(std::string name, Signal signal) {
    return AudioClip::FromFloat(std::move(name), std::move(signal.samples), 1, signal.sampleRate);
}

} // namespace engine::audio::synth
