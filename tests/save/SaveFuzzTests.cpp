#include "SaveTestSupport.h"
#include "game/core/SaveFormat.h"

#include <gtest/gtest.h>
#include <random>

namespace game {
namespace {

using test::Bytes;

/// A damaged copy of `base`: flipped bytes, a patched 32-bit field, a cut, an insertion or a
/// removed range, sometimes several at once.
Bytes Mutate(const Bytes& base, std::mt19937& rng) {
    Bytes bytes = base;
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
    const std::size_t edits = pick(3) == 0 ? 2 + pick(1) : 1;
    for (std::size_t e = 0; e < edits && !bytes.empty(); ++e) {
        switch (pick(4)) {
        case 0: // random bytes
            for (std::size_t k = 0, n = 1 + pick(3); k < n; ++k) {
                bytes[pick(bytes.size() - 1)] = static_cast<std::uint8_t>(pick(255));
            }
            break;
        case 1: { // a length or id-sized field set to a telling value
            constexpr std::int32_t k_Values[] = {
                0, 1, -1, 2, 3, 9, 11, 255, 256, 0x7fffffff, -0x7fffffff - 1};
            if (bytes.size() >= 4) {
                test::PutInt32(bytes, pick(bytes.size() - 4), k_Values[pick(std::size(k_Values) - 1)]);
            }
            break;
        }
        case 2: // cut
            bytes.resize(pick(bytes.size()));
            break;
        case 3: { // insertion
            const std::size_t at = pick(bytes.size());
            Bytes inserted(1 + pick(8));
            for (auto& b : inserted) {
                b = static_cast<std::uint8_t>(pick(255));
            }
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
            break;
        }
        default: { // removed range
            const std::size_t at = pick(bytes.size() - 1);
            const std::size_t n = std::min(bytes.size() - at, 1 + pick(8));
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        }
    }
    return bytes;
}

TEST(SaveFuzz, MutatedStreamsNeverCrashAndWhatIsAcceptedRoundTrips) {
    std::mt19937 rng(20240611);
    const Bytes bases[] = {test::DefaultBin(), EncodeSave(test::EditedTree())};
    constexpr int k_Mutations = 8000;
    int accepted = 0;
    for (int i = 0; i < k_Mutations; ++i) {
        const Bytes& base = bases[static_cast<std::size_t>(i) % std::size(bases)];
        const Bytes mutated = Mutate(base, rng);
        const SaveResult<GameData> decoded = DecodeSave(mutated);
        if (!decoded) {
            ASSERT_FALSE(decoded.error().empty()) << "mutation " << i;
            continue;
        }
        ++accepted;
        const Bytes reencoded = EncodeSave(*decoded);
        const SaveResult<GameData> again = DecodeSave(reencoded);
        ASSERT_TRUE(again) << "mutation " << i << ": " << again.error();
        ASSERT_EQ(*again, *decoded) << "mutation " << i;
        ASSERT_EQ(EncodeSave(*again), reencoded) << "mutation " << i;
    }
    // Flipped flags and numbers keep a stream valid, so some mutations must have been accepted
    // for the round-trip half of this test to mean anything.
    EXPECT_GT(accepted, 0);
}

} // namespace
} // namespace game
