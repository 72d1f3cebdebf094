// velmora-navbake: bakes a navigation mesh file from a triangle soup.
//
//   velmora-navbake INPUT.obj -o OUTPUT.nav [options]
//
// The input format is described in ObjSoup.h. Exit status: 0 baked, 1 the input could not be
// read or baked, 2 bad command line.

#include "ObjSoup.h"
#include "engine/io/Files.h"
#include "engine/nav/NavMeshBuilder.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The defaults in brackets are only text. The values in force are those a fresh NavBuildSettings
// starts with, so both have to change together.
constexpr const char* k_Usage =
    "usage: velmora-navbake INPUT.obj -o OUTPUT.nav [options]\n"
    "  --agent-radius R      agent radius, units (0.5)\n"
    "  --agent-height H      agent height, units (2)\n"
    "  --max-climb C         highest step, units (0.4)\n"
    "  --max-slope DEG       steepest walkable slope, degrees (45)\n"
    "  --cell-size S         horizontal voxel size, units (0.3)\n"
    "  --cell-height S       vertical voxel size, units (0.2)\n"
    "  --tile-size CELLS     tile side in cells (128)\n"
    "  --min-region-area A   drop walkable islands smaller than A square units (2)\n"
    "  --threads N           worker threads, 0 = all (0)\n"
    "  --flip-winding        faces are wound counter-clockwise seen from their top\n"
    "  --verify              load the written file back and report the load time\n"
    "  --quiet               print nothing but errors\n";

// Far above any island's geometry; a larger input is a mistake.
constexpr size_t k_MaxInputBytes = size_t{2} << 30;

// Uses the steady clock, so a change of the system time during a bake cannot distort the figures.
double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The type of out selects the from_chars overload, so an integer setting refuses "2.5" because
// ".5" is left over. Trailing characters such as the "m" in "0.5m" fail for the same reason.
template <class T> bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns the exit status for a bad command line, so main can print the problem and leave in one
// statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "velmora-navbake: %s\n%s", problem.c_str(), k_Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    engine::nav::NavBuildSettings settings;
    bool flip = false, verify = false, quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not see it
        // again as an option or input file. That also lets a value begin with a minus sign. False
        // means the value is missing or is not entirely a number.
        const auto value = [&](auto& out) {
            if (i + 1 >= argc)
                return false;
            return ParseNumber(std::string_view(argv[++i]), out);
        };
        // Stays true for options without a value, so the single check after the chain serves every
        // numeric option.
        bool ok = true;
        if (arg == "-h" || arg == "--help") {
            std::fputs(k_Usage, stdout);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc)
                return Usage("-o needs a file");
            output = argv[++i];
        } else if (arg == "--agent-radius") {
            ok = value(settings.agentRadius);
        } else if (arg == "--agent-height") {
            ok = value(settings.agentHeight);
        } else if (arg == "--max-climb") {
            ok = value(settings.agentMaxClimb);
        } else if (arg == "--max-slope") {
            ok = value(settings.agentMaxSlope);
        } else if (arg == "--cell-size") {
            ok = value(settings.cellSize);
        } else if (arg == "--cell-height") {
            ok = value(settings.cellHeight);
        } else if (arg == "--tile-size") {
            ok = value(settings.tileSize);
        } else if (arg == "--min-region-area") {
            ok = value(settings.minRegionArea);
        } else if (arg == "--threads") {
            ok = value(settings.threads);
        } else if (arg == "--flip-winding") {
            flip = true;
        } else if (arg == "--verify") {
            verify = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Has to come after all the known options, and before the input file case, or a
            // mistyped option would be taken for a file name.
            return Usage("unknown option " + std::string(arg));
        } else if (input.empty()) {
            input = arg;
        } else {
            return Usage("more than one input file");
        }
        if (!ok)
            return Usage(std::string(arg) + " needs a number");
    }
    // Checked only after the loop, because the input file and the options may come in any order.
    if (input.empty() || output.empty())
        return Usage("an input file and -o OUTPUT are required");

    const auto began = std::chrono::steady_clock::now();
    std::string error;
    // The size limit is 2 GiB. On failure the result is empty and error holds the reason, which is
    // printed behind the file name.
    const auto text = engine::io::ReadFile(input, k_MaxInputBytes, &error);
    if (!text) {
        std::fprintf(stderr, "velmora-navbake: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    navbake::ObjSoup soup;
    if (!navbake::ReadObjSoup(*text, soup, error)) {
        std::fprintf(stderr, "velmora-navbake: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    // Swapping the last two corners turns a triangle over: 0 1 2 becomes 0 2 1. The triangles keep
    // their order, so the areas still match. This must happen before the bake, since the winding
    // decides which side is the top.
    if (flip)
        for (size_t t = 0; t + 2 < soup.indices.size(); t += 3)
            std::swap(soup.indices[t + 1], soup.indices[t + 2]);
    // Covers reading the file, parsing it and any flipping.
    const double readMs = Milliseconds(began);

    engine::nav::NavBuildReport report;
    // The three arrays belong together, with three indices and one area per triangle.
    const auto mesh = engine::nav::NavMeshBuilder::Build({soup.vertices, soup.indices, soup.areas}, settings,
                                                         &error, &report);
    if (!mesh) {
        std::fprintf(stderr, "velmora-navbake: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }

    const auto writeBegan = std::chrono::steady_clock::now();
    // Kept in a variable beyond the write, because --verify compares against these bytes and the
    // summary prints their number.
    const std::string bytes = mesh->ToBytes();
    // From here on messages name the output file, since the input has already been read and baked.
    if (!engine::io::WriteFileAtomic(output, bytes, &error)) {
        std::fprintf(stderr, "velmora-navbake: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    const double writeMs = Milliseconds(writeBegan);

    // A negative value means that no load was timed. A measured time is never below zero, so the
    // summary can tell the two apart.
    double loadMs = -1.0;
    if (verify) {
        const auto loadBegan = std::chrono::steady_clock::now();
        const auto loaded = engine::nav::NavMesh::Load(output);
        // Taken before the comparison, so that turning the mesh back into bytes does not count as
        // load time.
        loadMs = Milliseconds(loadBegan);
        // The null test comes first and guards the call behind it. Serialising the loaded mesh
        // again and comparing the bytes shows that everything ToBytes writes survived the round
        // trip through the file.
        if (!loaded || loaded->ToBytes() != bytes) {
            std::fprintf(stderr, "velmora-navbake: %s: the written file does not load back as baked\n",
                         output.c_str());
            return 1;
        }
    }

    // Only the summary depends on --quiet; errors have gone to stderr by now, and --verify has run
    // either way.
    if (!quiet) {
        std::printf("velmora-navbake: %s -> %s\n", input.c_str(), output.c_str());
        // The hint appears only when some triangles face down and the winding was not flipped
        // already, as --flip-winding would otherwise be suggested to someone using it.
        std::printf("  %d triangles, %d walkable, %d facing down%s\n", report.triangles,
                    report.walkableTriangles, report.downFacingTriangles,
                    report.downFacingTriangles > 0 && !flip ? " (try --flip-winding?)" : "");
        std::printf("  %d tiles of a %d x %d grid (%.1f units each), %d polygons, %zu bytes\n", report.tiles,
                    report.tilesX, report.tilesZ, mesh->Info().tileWidth, report.polygons, bytes.size());
        // The report gives the bake time in seconds, so 1.25 prints as 1250.0 ms. The line is left
        // open because the load time may still follow.
        std::printf("  read %.1f ms, bake %.1f ms, write %.1f ms", readMs, report.seconds * 1000.0, writeMs);
        if (loadMs >= 0.0)
            std::printf(", load %.1f ms", loadMs);
        std::printf("\n");
    }
    return 0;
}
