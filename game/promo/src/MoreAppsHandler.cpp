/*
 * Runs the page that advertises other apps, one tile at a time. On the first frame it downloads a
 * JSON descriptor, checks it, keeps it on disk and hands over to updateUI, which picks an app,
 * fetches its icon and builds the tile; a tap opens the store and runs updateUI again. If the
 * download fails, a kept or shipped descriptor takes its place. The sequences share _currentDesc,
 * which must change together with m_showingShipped, and the two id lists of BundleIdList. Icon
 * files are named by position in the descriptor, so they are only right for the list they were
 * fetched for.
 */
#include "game/promo/MoreAppsHandler.h"

#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Log.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/UrlEscape.h"
#include "engine/io/WebRequest.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Clock.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Picture.h"
#include "game/ads/AddIds.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

namespace game {

namespace {

constexpr const char* k_Prefix = "MoreAppsPage: ";
constexpr std::size_t k_MaxApps = 64;
// Counted in bytes, not characters, so a title in a non-Latin script reaches the limit with fewer
// letters.
constexpr std::size_t k_MaxTitleBytes = 120;
constexpr std::size_t k_MaxIdBytes = 255;

// One generator serves the whole process. It is seeded from the system on first use, and
// SeedRandom reseeds this same object, which makes later picks repeatable.
std::mt19937& Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

// The lower bound of 1 is applied before the cast: a setting of -5 gives 1, where casting it
// directly to size_t would give a huge limit.
std::size_t MaxDescriptorBytes() {
    return static_cast<std::size_t>(std::max(1, GameSettings::Int("promo.maxDescriptorBytes", 262144)));
}
std::size_t MaxIconBytes() {
    return static_cast<std::size_t>(std::max(1, GameSettings::Int("promo.maxIconBytes", 1048576)));
}
int MaxIconDimension() {
    return std::max(1, GameSettings::Int("promo.maxIconDimension", 1024));
}

// Accepts ASCII letters, digits, underscores and dots, with no leading dot and no two dots in a
// row: "com.example.game" passes, ".game" and "com..game" do not. The id later becomes part of a
// store link.
bool IsPackageId(const std::string& id) {
    if (id.empty() || id.size() > k_MaxIdBytes || id.front() == '.' || id.find("..") != std::string::npos)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.';
    });
}

bool IsHttpUrl(const std::string& url) {
    const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    return http && engine::io::UrlProblem(url).empty();
}

bool HasControlBytes(const std::string& text) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
    // negative there, and so count as below 32.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 32 || c == '\x7f'; });
}

/// Why the value of `key` in `object` is not a string, or empty when it is.
const std::string* StringMember(const nlohmann::json& object, const char* key, std::string& why) {
    // Returns a pointer into `object` itself, not a copy, so it is valid only as long as that JSON
    // value lives unchanged. On failure the result is null and `why` is filled in.
    const auto it = object.find(key);
    if (it == object.end()) {
        why = std::string("missing key \"") + key + "\"";
        return nullptr;
    }
    if (!it->is_string()) {
        why = std::string("\"") + key + "\" is not a string";
        return nullptr;
    }
    return it->get_ptr<const std::string*>();
}

/// One element of the descriptor's app list, or nothing with `why` saying what is wrong.
std::optional<MoreAppsHandler::AppItem> ParseApp(const nlohmann::json& element, std::string& why) {
    if (!element.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    // Each lookup runs only if the one before it succeeded, so a null `id` covers all three and
    // `why` names the first key that failed.
    const std::string* title = StringMember(element, "AppTitle", why);
    const std::string* icon = title ? StringMember(element, "IconUrl", why) : nullptr;
    const std::string* id = icon ? StringMember(element, "Id", why) : nullptr;
    if (!id)
        return std::nullopt;
    if (title->size() > k_MaxTitleBytes || HasControlBytes(*title)) {
        why = "\"AppTitle\" is too long or holds control characters";
        return std::nullopt;
    }
    if (!IsHttpUrl(*icon)) {
        why = "\"IconUrl\" is not an http or https address";
        return std::nullopt;
    }
    if (!IsPackageId(*id)) {
        why = "\"Id\" is not a package id";
        return std::nullopt;
    }
    return MoreAppsHandler::AppItem{*title, *icon, *id};
}

std::filesystem::path ShippedFolder() {
    return engine::SceneManager::Current().ContentDir() / "promo";
}

} // namespace

// --- ItemView and the tile list --------------------------------------------------------------

void ItemView::Bind(engine::TypeBuilder<ItemView>& t) {
    t.Field("icon", &ItemView::icon).Field("appName", &ItemView::appName).Field("btn", &ItemView::btn);
}

void MoreAppsScrollController::Bind(engine::TypeBuilder<MoreAppsScrollController>& t) {
    t.Field("_itemPrefab", &MoreAppsScrollController::_itemPrefab)
        .Field("_fitter", &MoreAppsScrollController::_fitter);
}

// Builds the tile from the template and fills in whichever of its three widgets are set; a missing
// widget is passed over. The count goes up only when a tile is really added.
void MoreAppsScrollController::AddItem(const ItemContainer& item) {
    engine::GameObject* container = _fitter.Get();
    if (!container) {
        engine::io::LogError(std::string(k_Prefix) + "the tile list has no container");
        return;
    }
    engine::GameObject* tile =
        engine::Resources::Current().Instantiate(_itemPrefab, &container->GetTransform());
    ItemView* view = tile ? tile->GetComponent<ItemView>() : nullptr;
    if (!view) {
        engine::io::LogError(std::string(k_Prefix) + "the tile template \"" + _itemPrefab +
                             "\" has no ItemView");
        // A copy without an ItemView can't be filled in, so it is removed again instead of staying
        // in the list as a blank tile.
        if (tile)
            engine::Destroy(*tile);
        return;
    }
    if (engine::ui::Button* button = view->btn.Get())
        button->onClick.AddListener(item.btnAction);
    if (engine::ui::Text* text = view->appName.Get())
        text->text = item.appName;
    if (engine::ui::Image* image = view->icon.Get())
        image->sprite = item.sprite;
    tile->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    ++_itemCount;
}

// Safe to call on an empty list or without a container; the count is reset either way.
void MoreAppsScrollController::ClearList() {
    _itemCount = 0;
    engine::GameObject* container = _fitter.Get();
    if (!container)
        return;
    for (engine::Transform* child : container->GetTransform().Children()) {
        // The sprite name came from AddRuntimePicture in GetSprite, and the tile is the last to
        // hold it. The picture has to be released before the tile goes, or it would stay
        // registered with nothing left to name it.
        if (auto* image = child->GetGameObject().GetComponent<ItemView>())
            if (engine::ui::Image* icon = image->icon.Get())
                engine::ui::ReleaseRuntimePicture(icon->sprite);
        engine::Destroy(child->GetGameObject());
    }
}

// --- files -----------------------------------------------------------------------------------

namespace Utilswl {

// Without a running engine the files are looked for in the working directory.
std::filesystem::path Folder() {
    const engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    return runtime ? runtime->Config().dataDir : std::filesystem::path(".");
}

std::filesystem::path GetSettingsFilePath() {
    return Folder() / "Pelorin_MoreApps.json";
}

bool ConfigFileExists() {
    // With an error code the check doesn't throw: a path that can't be examined counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(GetSettingsFilePath(), ec);
}

// The index is the app's position in the descriptor, so position 3 is "MoreAppIcon_3.png"
// whichever app stands there. That is why updateMoreAppsPage has to drop icons when the list
// changes.
std::filesystem::path GetImagePath(int index) {
    return Folder() / ("MoreAppIcon_" + std::to_string(index) + ".png");
}

std::string GetSprite(int index) {
    return GetSprite(index, Folder());
}

std::string GetSprite(int index, const std::filesystem::path& folder) {
    // Only the file name is taken from GetImagePath, so the data folder and the shipped folder use
    // the same naming.
    const std::filesystem::path file = folder / GetImagePath(index).filename();
    std::error_code ec;
    // A missing icon is an ordinary case and gives an empty name without a log line.
    if (!std::filesystem::exists(file, ec))
        return {};
    std::string error;
    const std::optional<std::string> bytes = engine::io::ReadFile(file, MaxIconBytes(), &error);
    std::optional<engine::ui::Picture> picture;
    if (bytes)
        picture = engine::ui::DecodePicture(std::as_bytes(std::span(bytes->data(), bytes->size())),
                                            MaxIconDimension(), MaxIconBytes(), &error);
    // Reached with no picture either because the read failed or because decoding did; both leave
    // their reason in `error`.
    if (!picture) {
        engine::io::LogError(std::string(k_Prefix) + "icon file " + file.filename().string() +
                             " unusable: " + error);
        return {};
    }
    // The picture is now registered under the returned name, and the caller has to see that it is
    // released. For tiles, ClearList does this.
    return engine::ui::AddRuntimePicture(std::move(*picture));
}

} // namespace Utilswl

// --- the descriptor --------------------------------------------------------------------------

void MoreAppsHandler::AppItem::Print() const {
    engine::io::LogInfo("Title: " + AppTitle + ", icon url: " + IconUrl + ", id: " + Id);
}

void MoreAppsHandler::MoreAppsDescriptor::Print() const {
    engine::io::LogInfo("Version: " + std::to_string(Version) + ", AppsCount: " + std::to_string(AppsCount));
}

std::optional<MoreAppsHandler::MoreAppsDescriptor> MoreAppsHandler::parseResponse(const std::string& json) {
    std::string why;
    std::optional<MoreAppsDescriptor> descriptor = ReadDescriptor(json, why);
    if (!descriptor)
        engine::io::LogError(std::string(k_Prefix) + "Json parse error: " + why);
    return descriptor;
}

// Checks from the cheapest to the most detailed and stops at the first fault that spoils the whole
// descriptor, leaving the reason in `why`. Skipped apps are logged here, so those lines appear for
// callers other than parseResponse too.
std::optional<MoreAppsHandler::MoreAppsDescriptor> MoreAppsHandler::ReadDescriptor(const std::string& json,
                                                                                   std::string& why) {
    const auto fail = []() -> std::optional<MoreAppsDescriptor> { return std::nullopt; };
    // The size is tested before parsing, so an oversized text costs no parsing work.
    if (json.size() > MaxDescriptorBytes()) {
        why = std::to_string(json.size()) + " bytes is over the limit of " +
              std::to_string(MaxDescriptorBytes());
        return fail();
    }
    const std::optional<nlohmann::json> parsed = engine::io::ParseJson(json, &why);
    if (!parsed || !parsed->is_object()) {
        if (parsed)
            why = "not a JSON object";
        return fail();
    }
    const nlohmann::json& root = *parsed;
    MoreAppsDescriptor descriptor;
    const auto version = root.find(KEY_VERSION);
    // A number written with a fraction, such as 1.0, is not an integer to the JSON library and is
    // refused.
    if (version == root.end() || !version->is_number_integer()) {
        why = version == root.end() ? "missing key \"Version\"" : "\"Version\" is not an integer";
        return fail();
    }
    // Read as 64 bits first, so that the range can be tested before narrowing: 3000000000 is
    // reported as out of range instead of wrapping to a negative version.
    const auto value = version->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) {
        why = "\"Version\" is out of range";
        return fail();
    }
    descriptor.Version = static_cast<int32_t>(value);
    const std::string listKey = std::string(KEY_APPLIST) + KEY_ANDROID;
    const auto list = root.find(listKey);
    if (list == root.end() || !list->is_array()) {
        why = list == root.end() ? "missing key \"" + listKey + "\"" : "\"" + listKey + "\" is not an array";
        return fail();
    }
    // This cap also bounds the loop below and the number of error lines it can write.
    if (list->size() > k_MaxApps) {
        why = std::to_string(list->size()) + " apps is more than " + std::to_string(k_MaxApps);
        return fail();
    }
    // One bad entry costs that app, not the others: it is skipped with one line.
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::optional<AppItem> item = ParseApp((*list)[i], why);
        if (!item) {
            engine::io::LogError(std::string(k_Prefix) + "skipped app " + std::to_string(i) + ": " + why);
            ++skipped;
            continue;
        }
        descriptor.Items.push_back(std::move(*item));
    }
    // A list of nothing but bad entries is a bad download, not news that the maker has no apps:
    // it must not replace a good descriptor.
    if (skipped > 0 && descriptor.Items.empty()) {
        why = "no usable app among " + std::to_string(skipped);
        return fail();
    }
    // The count is taken from the kept apps, not from the JSON, so every index below AppsCount is
    // valid in Items. Skipped entries close up: of five entries with 1 and 3 bad, AppsCount is 3
    // and entry 4 ends up at index 2. An empty list is valid and gives 0.
    descriptor.AppsCount = static_cast<int32_t>(descriptor.Items.size());
    return descriptor;
}

std::optional<std::string> MoreAppsHandler::CheckShipped(const std::filesystem::path& content) {
    const std::filesystem::path file = content / "promo" / "MoreApps.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    const std::string display = (content.filename() / "promo" / "MoreApps.json").generic_string();
    std::string why;
    const std::optional<std::string> text = engine::io::ReadFile(file, MaxDescriptorBytes(), &why);
    // `why` is shared: it holds the read error if there is no text, otherwise the reason
    // ReadDescriptor gives.
    if (!text || !ReadDescriptor(*text, why))
        return display + ": " + why;
    return std::nullopt;
}

void MoreAppsHandler::SeedRandom(uint32_t seed) {
    Random().seed(seed);
}

// --- the page --------------------------------------------------------------------------------

void MoreAppsHandler::Bind(engine::TypeBuilder<MoreAppsHandler>& t) {
    t.Field("logOn", &MoreAppsHandler::logOn)
        .Field("configFileUrl", &MoreAppsHandler::configFileUrl)
        .Operation("Refresh", &MoreAppsHandler::Refresh)
        .Operation("Back", &MoreAppsHandler::Back);
}

void MoreAppsHandler::Log(const std::string& line) const {
    if (logOn)
        engine::io::LogInfo(k_Prefix + line);
}

void MoreAppsHandler::OnFirstFrame() {
    // An address set on the component wins; the setting only fills in a blank one.
    if (configFileUrl.empty())
        configFileUrl = GameSettings::String("promo.descriptorUrl");
    checkForUpdates();
    Log("data path: " + Utilswl::GetSettingsFilePath().string());
}

void MoreAppsHandler::Refresh() {
    engine::StartSequence(this, updateUI(false));
}

void MoreAppsHandler::Back() {
    engine::SceneManager::Current().LoadScene("MainMenu");
}

void MoreAppsHandler::checkForUpdates() {
    // Set before the download starts, because the updateUI that follows a download tests it at its
    // end and would otherwise start another one. The flag is static, so it outlasts the page.
    _updatesChecked = true;
    engine::StartSequence(this, DownloadJsonDescriptor());
}

// Waits for the request without blocking the frame, then passes the text on. With no web client it
// ends at once and the page is left as it was.
engine::Sequence MoreAppsHandler::DownloadJsonDescriptor() {
    engine::io::WebClient* web = engine::io::WebClient::Current();
    if (!web)
        co_return;
    // The shared pointer, held here and in `done`, keeps the request alive while the sequence is
    // suspended.
    const std::shared_ptr<engine::io::WebRequest> request = web->Get(configFileUrl);
    const auto done = [request] { return request->IsDone(); };
    co_await engine::Until(done);
    if (!request->Error().empty()) {
        engine::io::LogError(std::string(k_Prefix) + "WWW error: " + request->Error());
        // Offline, the page shows what it kept from an earlier run, or what the game ships with.
        if (!_currentDesc && UseCachedDescriptor())
            co_await updateUI(false);
        co_return;
    }
    Log("Descriptor downloaded");
    co_await updateMoreAppsPage(request->Text());
}

// Returns true only after setting _currentDesc, so callers can go straight on to updateUI. The
// kept file is preferred, and the shipped one is tried only when no kept file exists. Each branch
// sets m_showingShipped, which decides the folder the icons are read from.
bool MoreAppsHandler::UseCachedDescriptor() {
    std::string error;
    if (!Utilswl::ConfigFileExists()) {
        // First run without the network: the descriptor and icons shipped with the game, shown
        // from where they ship. Kept nowhere, so the first real download is the first one.
        const std::optional<std::string> shipped =
            engine::io::ReadFile(ShippedFolder() / "MoreApps.json", MaxDescriptorBytes(), &error);
        if (!shipped)
            return false;
        std::optional<MoreAppsDescriptor> parsed = parseResponse(*shipped);
        if (!parsed)
            return false;
        _currentDesc = std::move(parsed);
        m_showingShipped = true;
        Log("using the descriptor shipped with the game");
        return true;
    }
    const std::optional<std::string> cached =
        engine::io::ReadFile(Utilswl::GetSettingsFilePath(), MaxDescriptorBytes(), &error);
    // A read failure and a parse failure both end up as an empty `parsed` and are handled alike.
    std::optional<MoreAppsDescriptor> parsed = cached ? parseResponse(*cached) : std::nullopt;
    if (!parsed) {
        // A kept descriptor that cannot be read is set aside, so a good download can take its place.
        engine::io::MoveAside(Utilswl::GetSettingsFilePath());
        return false;
    }
    _currentDesc = std::move(parsed);
    m_showingShipped = false;
    Log("using the cached descriptor");
    return true;
}

// Takes the text by value, so the sequence owns it however long it runs. A descriptor that doesn't
// parse never reaches the disk; the page then falls back to a stored one if it has none in memory.
engine::Sequence MoreAppsHandler::updateMoreAppsPage(std::string responseJson) {
    std::optional<MoreAppsDescriptor> descriptor = parseResponse(responseJson);
    if (!descriptor) {
        engine::io::LogError(std::string(k_Prefix) + "Error parsing downloaded descriptor file");
        if (!_currentDesc && UseCachedDescriptor())
            co_await updateUI(false);
        co_return;
    }
    std::string error;
    if (Utilswl::ConfigFileExists()) {
        if (descriptor->Version < 1) {
            Log("Downloaded version is not new.");
            co_return;
        }
        // An index whose icon address stays the same keeps its icon until a checked download
        // replaces it; the others may belong to another app now and go.
        std::optional<MoreAppsDescriptor> previous;
        // The old descriptor has to be read before the write below replaces it, as it is the only
        // record of which address each icon file came from.
        if (const auto text = engine::io::ReadFile(Utilswl::GetSettingsFilePath(), MaxDescriptorBytes()))
            previous = parseResponse(*text);
        for (int i = 0; i < descriptor->AppsCount; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // With a new address at position 2, MoreAppIcon_2.png is removed; with the same
            // address it stays. If the old descriptor can't be read, nothing counts as the same.
            const bool same = previous && index < previous->Items.size() &&
                              previous->Items[index].IconUrl == descriptor->Items[index].IconUrl;
            std::error_code ec;
            if (!same)
                std::filesystem::remove(Utilswl::GetImagePath(i), ec);
        }
        // A failed write is only logged: the page still shows the new list from memory, but a
        // later offline start won't find it.
        if (!engine::io::WriteFileAtomic(Utilswl::GetSettingsFilePath(), responseJson, &error))
            engine::io::LogError(std::string(k_Prefix) + "cannot keep the descriptor: " + error);
        // Moved only now, since the loop above still reads `descriptor`.
        _currentDesc = std::move(descriptor);
        m_showingShipped = false;
        co_await updateUI(true);
        co_return;
    }
    // With no kept file there is no earlier list to compare with, so the descriptor is stored as
    // it is.
    Log("First time file load");
    if (!engine::io::WriteFileAtomic(Utilswl::GetSettingsFilePath(), responseJson, &error))
        engine::io::LogError(std::string(k_Prefix) + "cannot keep the descriptor: " + error);
    _currentDesc = std::move(descriptor);
    m_showingShipped = false;
    co_await updateUI(false);
    isAlreadyUpdated = true;
}

// Any error, or no service to ask, counts as not installed, so an app is left out only when it is
// known to be on the device.
bool MoreAppsHandler::isAppInstalled(const std::string& id) {
    engine::io::LogInfo(" ********LaunchOtherApp " + id);
    engine::services::InstalledApps* apps = engine::services::Apps();
    std::string error;
    const bool installed = apps ? apps->IsInstalled(id, &error) : false;
    if (!apps)
        error = "no installed-app service";
    if (!error.empty()) {
        engine::io::LogInfo("exception" + error);
        return false;
    }
    return installed;
}

// Picks an app, records it, fetches its icon, then swaps the tile. It needs a descriptor, a tile
// list on the same object and a BundleIdList; without one of them it logs an error and changes
// nothing.
engine::Sequence MoreAppsHandler::updateUI(bool forceReplace) {
    if (!_currentDesc) {
        engine::io::LogError(std::string(k_Prefix) + "desciptor is NULL");
        co_return;
    }
    auto* list = GetComponent<MoreAppsScrollController>();
    BundleIdList* ids = BundleIdList::instance();
    if (!list || !ids) {
        engine::io::LogError(std::string(k_Prefix) +
                             (list ? "no BundleIdList in the scene" : "no tile list on the page"));
        co_return;
    }
    // A copy, because the sequence suspends for the icon and another one may replace _currentDesc
    // meanwhile. The index `i` must keep meaning the same app until the tile is built.
    const MoreAppsDescriptor descriptor = *_currentDesc;
    const int count = descriptor.AppsCount;
    if (count >= 1) {
        const auto idAt = [&descriptor](int i) { return descriptor.Items[static_cast<std::size_t>(i)].Id; };
        const auto contains = [](const std::vector<std::string>& v, const std::string& id) {
            return std::find(v.begin(), v.end(), id) != v.end();
        };
        int i = std::uniform_int_distribution<int>(0, count - 1)(Random());
        engine::io::LogInfo("count " + std::to_string(count));
        engine::io::LogInfo("up =>" + std::to_string(i) + " " + idAt(i));
        // Looks for an app that is neither in `urls` nor installed. The step grows by one each
        // time: with 4 apps and a start at 1, it tries 1, 2, 0, 3. The bound on `j` ends the
        // search even when no app qualifies, and `i` then keeps its last value, so some app is
        // still picked.
        for (int j = 0; j <= count; ++j) {
            if (!contains(ids->urls, idAt(i)) && !isAppInstalled(idAt(i)))
                break;
            i = (i + j + 1) % count;
            engine::io::LogInfo("b1 =>" + std::to_string(i) + " " + idAt(i));
        }
        // Starts from the first pick and moves on only if that app is on display or installed. A
        // tap takes an id out of `onlyOnDisplay` but not out of `urls`, so once the first search
        // finds nothing new, this one can settle on an app shown before.
        for (int j = 0; j <= count; ++j) {
            if (!contains(ids->onlyOnDisplay, idAt(i)) && !isAppInstalled(idAt(i)))
                break;
            i = (i + j + 1) % count;
            engine::io::LogInfo("b2 =>" + std::to_string(i));
        }
        const std::string id = idAt(i);
        // Recorded before the wait below, so another refresh running in the meantime already sees
        // this app as taken.
        ids->urls.push_back(id);
        ids->onlyOnDisplay.push_back(id);
        engine::io::LogInfo("Finalized " + std::to_string(i) + " " + id);

        // Shared by both sequences, so the flag stays valid whichever ends first. False is not
        // fatal: an icon kept from an earlier download may still serve.
        const auto loaded = std::make_shared<bool>(false);
        const engine::SequenceHandle download = engine::StartSequence(this, downloadImage(i, loaded));
        co_await engine::Await{download};
        if (!*loaded)
            engine::io::LogError(std::string(k_Prefix) + "Failded to load image");

        // Cleared only after the icon download has ended, so the old tile stays on screen during
        // the wait.
        list->ClearList();
        ItemContainer item;
        item.appName = descriptor.Items[static_cast<std::size_t>(i)].AppTitle;
        // The button may outlive the page, so the action holds a Ref and does nothing once the
        // page is gone. The id is captured by value because the local one ends with this sequence.
        item.btnAction = [self = engine::Ref<MoreAppsHandler>(this), id] {
            if (MoreAppsHandler* page = self.Get())
                page->getBtnAction(id);
        };
        // The shipped descriptor's icons ship beside it; one downloaded just now is newer.
        item.sprite =
            m_showingShipped && !*loaded ? Utilswl::GetSprite(i, ShippedFolder()) : Utilswl::GetSprite(i);
        // An app without a usable icon gets no tile.
        if (item.sprite.empty())
            co_return;
        list->AddItem(item);

        MeasurementProtocol* analytics = nullptr;
        if (Prefs::GetInt(PrefKeys::AmazonAds) == 1)
            analytics = GoogleAnalytics_Amazon::Instance();
        else
            analytics = GoogleAnalytics_Android::Instance();
        // Without the analytics component the refresh ends here, its tile in place.
        if (!analytics)
            co_return;
        analytics->LogScreen(item.appName);
    } else {
        // A valid descriptor with no apps takes the old tile away.
        list->ClearList();
    }
    // Starts the download if none has been started in this process. updateMoreAppsPage passes true
    // when it has just replaced a kept descriptor, which rules out another check here.
    if (!forceReplace && !_updatesChecked)
        checkForUpdates();
}

// Fetches one icon into the data folder. `result` turns true only at the very end, so every early
// return leaves the caller's false in place.
engine::Sequence MoreAppsHandler::downloadImage(int index, std::shared_ptr<bool> result) {
    engine::io::WebClient* web = engine::io::WebClient::Current();
    if (!web || !_currentDesc || index >= _currentDesc->AppsCount)
        co_return;
    const std::shared_ptr<engine::io::WebRequest> request =
        web->Get(_currentDesc->Items[static_cast<std::size_t>(index)].IconUrl);
    const auto done = [request] { return request->IsDone(); };
    co_await engine::Until(done);
    if (!request->Error().empty()) {
        engine::io::LogError(std::string(k_Prefix) + "WWW error: " + request->Error());
        co_return;
    }
    // The bytes replace the kept icon only once they are known to be a picture within the caps.
    std::string error;
    // Decoded only as a check and then dropped; GetSprite decodes the stored file again when the
    // tile is built.
    if (!engine::ui::DecodePicture(request->Bytes(), MaxIconDimension(), MaxIconBytes(), &error)) {
        engine::io::LogError(std::string(k_Prefix) + "icon " + std::to_string(index) + " refused: " + error);
        co_return;
    }
    if (!engine::io::WriteFileAtomic(Utilswl::GetImagePath(index), request->Bytes(), &error)) {
        engine::io::LogError(std::string(k_Prefix) + "cannot keep icon " + std::to_string(index) + ": " +
                             error);
        co_return;
    }
    *result = true;
}

// Handles a tap in a fixed order: open the store page, free the app's place on display, then start
// the next tile. `link` keeps the opened address for other code to read.
void MoreAppsHandler::getBtnAction(const std::string& id) {
    const std::string package = engine::io::EscapeUrl(id);
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 1) {
        link = GameSettings::String("store.AmazonAppLink") + package;
        if (GoogleAnalytics_Amazon* analytics = GoogleAnalytics_Amazon::Instance())
            analytics->LogScreen(id);
    } else {
        link = GameSettings::String("store.PlayAppDetails") + package;
        if (GoogleAnalytics_Android* analytics = GoogleAnalytics_Android::Instance())
            analytics->LogScreen(id);
    }
    engine::io::OpenUrl(link);
    // `timeCheck` notes that this call raised the scale, so the block at the end leaves alone a
    // scale that was already 1 or more.
    if (!timeCheck && engine::Time::TimeScale() < 1.0f) {
        engine::Time::SetTimeScale(1.0f);
        timeCheck = true;
    }
    // Has to come before updateUI starts, or its second search would still treat the tapped app as
    // on display. The id stays in `urls`, so the first search goes on passing it over.
    if (BundleIdList* ids = BundleIdList::instance()) {
        const auto it = std::find(ids->onlyOnDisplay.begin(), ids->onlyOnDisplay.end(), id);
        if (it != ids->onlyOnDisplay.end())
            ids->onlyOnDisplay.erase(it);
    }
    engine::StartSequence(this, updateUI(false));
    if (timeCheck) {
        engine::Time::SetTimeScale(0.01f);
        timeCheck = false;
    }
}

} // namespace game
