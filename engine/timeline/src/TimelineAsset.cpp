/*
 * Turns the JSON text of a timeline into a TimelineAsset and works out how strongly a clip plays
 * at a given time. Parse reads the duration first, then passes each track to Reader, which lets
 * the track's kind check its clips. A faulty clip or track is reported and left out while the rest
 * is kept, so a non-null asset can still come with errors. Reader sorts the clips by start time,
 * and ClipWeightAt depends on that order because it looks at the neighbours in the list.
 */
#include "engine/timeline/TimelineAsset.h"

#include "JsonLines.h"
#include "engine/io/Json.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/timeline/TrackKind.h"

#include <algorithm>
#include <cmath>

namespace engine::timeline {

namespace {

using Json = nlohmann::json;

// A clip may end this far past the end and still count as ending there (times written in decimals).
constexpr double k_EndSlack = 1e-6;

// Fills one asset during one Parse call. It holds references, so the asset, the line map and the
// error list must outlive it.
class Reader {
public:
    Reader(TimelineAsset& asset, const std::unordered_map<std::string, int>& lines,
           std::vector<std::string>& errors)
        : m_asset(asset), m_lines(lines), m_errors(errors) {}

    int Line(const std::string& pointer) const {
        auto it = m_lines.find(pointer);
        return it == m_lines.end() ? 0 : it->second;
    }
    void Add(int line, const std::string& what) { m_errors.push_back(Problem(m_asset, line, what)); }

    // Absent keeps `out`; anything but a finite number from `min` to k_MaxTimelineSeconds is a problem.
    bool Number(const Json& object, const char* key, double& out, const std::string& pointer, double min) {
        auto it = object.find(key);
        if (it == object.end())
            return true;
        const std::string at = pointer + "/" + key;
        // The is_number test has to come first, because get<double>() throws on a string, list or
        // object.
        if (!it->is_number() || !std::isfinite(it->get<double>())) {
            Add(Line(at), std::string("\"") + key + "\" must be a number, got " + JsonTypeName(*it));
            return false;
        }
        if (it->get<double>() < min) {
            Add(Line(at), std::string("\"") + key + "\" must not be below " + Seconds(min));
            return false;
        }
        if (it->get<double>() > k_MaxTimelineSeconds) {
            // dump() writes the value in full where Seconds rounds it, so a number barely over the
            // limit can still be told from the limit.
            Add(Line(at), std::string("\"") + key + "\" must not be above " + Seconds(k_MaxTimelineSeconds) +
                              " seconds, got " + it->dump());
            return false;
        }
        out = it->get<double>();
        return true;
    }
    bool Bool(const Json& object, const char* key, bool& out, const std::string& pointer) {
        auto it = object.find(key);
        if (it == object.end())
            return true;
        if (!it->is_boolean()) {
            Add(Line(pointer + "/" + key), std::string("\"") + key + "\" must be true or false");
            return false;
        }
        out = it->get<bool>();
        return true;
    }

    // Keeps six significant digits and drops trailing zeros: 2.50 gives "2.5" and 12.3456789 gives
    // "12.3457".
    static std::string Seconds(double s) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", s);
        return buffer;
    }

    // The track joins the asset on the last line, so each early return drops it whole. A fault in
    // one clip costs that clip, not the track.
    void Track(const Json& spec, size_t index) {
        const std::string pointer = "/tracks/" + std::to_string(index);
        const int line = Line(pointer);
        if (!spec.is_object()) {
            Add(line, "a track must be an object");
            return;
        }
        TrackAsset track;
        track.line = line;
        track.data = spec;
        auto kind = spec.find("kind");
        if (kind == spec.end() || !kind->is_string()) {
            Add(line, "the track has no \"kind\"");
            return;
        }
        track.kind = kind->get<std::string>();
        const TrackKind* trackKind = FindTrackKind(track.kind);
        if (!trackKind) {
            Add(Line(pointer + "/kind"),
                "unknown track kind '" + track.kind + "' (known: " + TrackKindNames() + ")");
            return;
        }
        auto name = spec.find("name");
        if (name == spec.end() || !name->is_string() || name->get<std::string>().empty()) {
            Add(line, "the track has no stream \"name\"");
            return;
        }
        track.stream = name->get<std::string>();
        // A binding of the wrong type is reported, yet the track stays with an empty binding,
        // which CheckContent skips just as it does for null or an absent key.
        if (auto binding = spec.find("binding"); binding != spec.end() && !binding->is_null()) {
            track.bindingLine = Line(pointer + "/binding");
            if (!binding->is_string())
                Add(track.bindingLine, "\"binding\" must be a path or null");
            else
                track.binding = binding->get<std::string>();
        }
        auto clips = spec.find("clips");
        if (clips != spec.end() && !clips->is_array()) {
            Add(Line(pointer + "/clips"), "\"clips\" must be a list");
            return;
        }
        if (clips != spec.end())
            for (size_t c = 0; c < clips->size(); ++c)
                Clip(*trackKind, (*clips)[c], pointer + "/clips/" + std::to_string(c), track);
        // Clips with the same start keep their order in the file, so which of them ClipWeightAt
        // sees as previous or next does not vary between loads.
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const ClipAsset& a, const ClipAsset& b) { return a.start < b.start; });
        m_asset.tracks.push_back(std::move(track));
    }

    void Clip(const TrackKind& kind, const Json& spec, const std::string& pointer, TrackAsset& track) {
        const int line = Line(pointer);
        if (!spec.is_object()) {
            Add(line, "a clip must be an object");
            return;
        }
        ClipAsset clip;
        clip.line = line;
        clip.data = spec;
        if (!spec.contains("start")) {
            Add(line, "the clip has no \"start\"");
            return;
        }
        // Each call stands to the left of && so that it runs even after an earlier field failed;
        // the clip's bad fields are then all reported in one pass.
        bool ok = Number(spec, "start", clip.start, pointer, 0.0);
        ok = Number(spec, "duration", clip.duration, pointer, 0.0) && ok;
        ok = Number(spec, "easeIn", clip.easeIn, pointer, 0.0) && ok;
        ok = Number(spec, "easeOut", clip.easeOut, pointer, 0.0) && ok;
        ok = Bool(spec, "blend", clip.blend, pointer) && ok;
        ok = Bool(spec, "hold", clip.hold, pointer) && ok;
        if (!ok)
            return;
        // Relies on Parse having set the duration before any track is read. In a 10 s timeline, a
        // clip whose start and duration add up to a hair over 10 through rounding passes, while
        // one ending at 10.1 is dropped.
        if (clip.End() > m_asset.duration + k_EndSlack) {
            Add(line, "the clip ends at " + Seconds(clip.End()) + " s, past the end of the timeline (" +
                          Seconds(m_asset.duration) + " s)");
            return;
        }
        if (clip.easeIn + clip.easeOut > clip.duration + k_EndSlack) {
            Add(line, "the clip's ease-in and ease-out are longer than the clip");
            return;
        }
        bool clipOk = true;
        // The kind may report several problems through this callback; each is added, and a single
        // one is enough to drop the clip. Passing 0 as the line stands for the clip's own line.
        kind.CheckClip(clip, [&](int at, const std::string& what) {
            Add(at ? at : line, what);
            clipOk = false;
        });
        if (clipOk)
            track.clips.push_back(std::move(clip));
    }

private:
    TimelineAsset& m_asset;
    const std::unordered_map<std::string, int>& m_lines;
    std::vector<std::string>& m_errors;
};

} // namespace

std::string Problem(const TimelineAsset& asset, int line, const std::string& what) {
    return line > 0 ? asset.file + ":" + std::to_string(line) + ": " + what : asset.file + ": " + what;
}

// Returns null when the text is not JSON, the document is not an object or the duration is
// unusable. If the list of tracks is missing, the asset is still returned, without tracks.
std::shared_ptr<TimelineAsset> TimelineAsset::Parse(const std::string& text, std::string name,
                                                    std::string file, std::vector<std::string>& errors) {
    auto asset = std::make_shared<TimelineAsset>();
    asset->name = std::move(name);
    asset->file = std::move(file);
    std::string error;
    std::optional<Json> parsed = io::ParseJson(text, &error);
    if (!parsed) {
        errors.push_back(asset->file + ": " + error);
        return nullptr;
    }
    const Json document = std::move(*parsed);
    const auto lines = detail::LocateLines(text);
    Reader reader(*asset, lines, errors);
    if (!document.is_object()) {
        reader.Add(1, "a timeline must be an object with \"duration\" and \"tracks\"");
        return nullptr;
    }
    // Unknown keys do not end the read, so a misspelt "duration" gives this problem and also the
    // one about the missing duration below.
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "duration" && it.key() != "tracks")
            reader.Add(reader.Line("/" + it.key()), "unknown key '" + it.key() + "'");
    // A duration out of range is its own line; absent or 0 is this one.
    if (!reader.Number(document, "duration", asset->duration, "", 0.0))
        return nullptr;
    if (!document.contains("duration") || asset->duration <= 0.0) {
        reader.Add(reader.Line("/duration") ? reader.Line("/duration") : 1,
                   "the timeline needs a \"duration\" above 0 seconds");
        return nullptr;
    }
    auto tracks = document.find("tracks");
    if (tracks == document.end() || !tracks->is_array()) {
        reader.Add(reader.Line("/tracks") ? reader.Line("/tracks") : 1,
                   "the timeline needs a list of \"tracks\"");
        return asset;
    }
    for (size_t i = 0; i < tracks->size(); ++i)
        reader.Track((*tracks)[i], i);
    return asset;
}

// Returns whether the clip plays at t, and if so its weight from 0 to 1 and the time inside it.
// The clips must be sorted by start and index must be in range. localTime may be written even when
// the result is false, so use the outputs after a true result alone.
bool ClipWeightAt(const std::vector<ClipAsset>& clips, size_t index, double t, float& weight,
                  double& localTime) {
    const ClipAsset& clip = clips[index];
    const ClipAsset* next = index + 1 < clips.size() ? &clips[index + 1] : nullptr;
    const ClipAsset* previous = index > 0 ? &clips[index - 1] : nullptr;
    if (t < clip.start)
        return false;
    if (t > clip.End()) {
        // A held clip stays at its last moment until the next clip's ease-in has taken over.
        if (!clip.hold)
            return false;
        localTime = clip.duration;
        if (!next || t < next->start) {
            weight = 1.0f;
            return true;
        }
        // Without an ease-in the next clip takes over at once. Otherwise the held clip fades as
        // the next one rises: if that starts at 4 with an ease-in of 2, the weight at 4.5 is 1 -
        // 0.5 / 2 = 0.75.
        if (next->easeIn <= 0.0 || t >= next->start + next->easeIn)
            return false;
        weight = static_cast<float>(1.0 - (t - next->start) / next->easeIn);
        return true;
    }
    localTime = t - clip.start;
    double rampIn = clip.easeIn;
    // A held clip does not fade at its end; only an overlap with the next clip blends it out.
    double rampOut = clip.hold ? 0.0 : clip.easeOut;
    // When both clips blend, their overlap acts as a crossfade if it is longer than the ease. With
    // clips 0 to 3 and 2 to 6 and no eases, both ramps last 1 s: at 2.25 the first weighs 0.75 and
    // the second 0.25. The inner min keeps the ramp within this clip when the previous one
    // outlasts it.
    if (clip.blend && previous && previous->blend && previous->End() > clip.start)
        rampIn = std::max(rampIn, std::min(previous->End(), clip.End()) - clip.start);
    if (clip.blend && next && next->blend && next->start < clip.End())
        rampOut = std::max(rampOut, clip.End() - next->start);
    double w = 1.0;
    if (rampIn > 0.0)
        w = std::min(w, localTime / rampIn);
    // Time left over ramp length gives the fade-out; where both ramps apply at once, the lower
    // weight wins.
    if (rampOut > 0.0)
        w = std::min(w, (clip.duration - localTime) / rampOut);
    weight = static_cast<float>(std::clamp(w, 0.0, 1.0));
    return true;
}

} // namespace engine::timeline
