/*
 * Gives the machine a lasting identifier: a random lower-case UUID kept in one small text file.
 * The first UniqueId call reads that file or, when it is absent or unusable, makes a new
 * identifier and writes it back; later calls answer from memory. The same format check decides
 * what is accepted from disk, so whatever MakeUuid produces must pass IsUuid.
 */
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/services/DesktopPlatform.h"

#include <array>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace engine::services {

namespace {

constexpr std::size_t k_UuidLength = 36;

/// 16 bytes from the kernel's random source; std::random_device (the same source on Linux) when
/// the call is unavailable.
std::array<uint8_t, 16> RandomBytes() {
    std::array<uint8_t, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A short read above continues where it stopped, but a failed one lands here, and all 16 bytes
    // are then drawn again, including those already filled.
    if (got < bytes.size()) {
        std::random_device device;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    return bytes;
}

class DesktopDeviceIdentity final : public DeviceIdentity {
public:
    explicit DesktopDeviceIdentity(std::filesystem::path file) : m_file(std::move(file)) {}

    std::string UniqueId() override {
        if (m_id.empty())
            m_id = LoadOrMake();
        return m_id;
    }

private:
    std::string LoadOrMake() {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present and takes the
        // damaged-file path. Only a plainly absent file, as on a first run, skips it without a log
        // line.
        if (std::filesystem::symlink_status(m_file, ec).type() != std::filesystem::file_type::not_found) {
            std::string error;
            const std::optional<std::string> text = io::ReadFile(m_file, 64, &error);
            if (text) {
                // Exactly one newline is dropped, the one written below. Any further character
                // makes the text longer than 36 and fails IsUuid.
                const std::string id = text->ends_with('\n') ? text->substr(0, text->size() - 1) : *text;
                if (IsUuid(id))
                    return id;
                error = "not an identifier";
            }
            // A damaged file is kept for inspection; the device gets a new identifier.
            const std::filesystem::path aside = io::MoveAside(m_file);
            io::LogError(
                "Device identifier " + m_file.string() + " unusable (" + error + "); " +
                (aside.empty() ? std::string("it cannot be moved aside") : "moved to " + aside.string()) +
                " and replaced");
        }
        const std::string id = MakeUuid();
        std::string error;
        if (!io::WriteFileAtomic(m_file, id + "\n", &error))
            io::LogError("Device identifier " + m_file.string() + " cannot be kept: " + error +
                         "; this run uses one of its own");
        return id;
    }

    std::filesystem::path m_file;
    std::string m_id;
};

} // namespace

std::string MakeUuid() {
    std::array<uint8_t, 16> b = RandomBytes();
    // Only the top bits change: 0xab in byte 6 becomes 0x4b, and 0xff in byte 8 becomes 0xbf.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40); // version 4: random
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80); // the RFC 4122 variant
    static constexpr char k_Hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(k_UuidLength);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes before these bytes group the digits 8-4-4-4-12: 32 digits and 4 dashes make
        // k_UuidLength.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += k_Hex[b[i] >> 4];
        text += k_Hex[b[i] & 0x0f];
    }
    return text;
}

bool IsUuid(std::string_view text) {
    if (text.size() != k_UuidLength)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Text positions of the dashes: byte 4 starts after 8 digits, byte 6 after 12 digits and
        // one dash, hence 13, then 18 and 23. Upper-case digits are refused, and the version and
        // variant digits are not checked.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::unique_ptr<DeviceIdentity> MakeDesktopDeviceIdentity(const std::filesystem::path& file) {
    return std::make_unique<DesktopDeviceIdentity>(file);
}

} // namespace engine::services
