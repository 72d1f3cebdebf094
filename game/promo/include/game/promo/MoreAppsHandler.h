#pragma once

#include "engine/core/Ref.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"
#include "game/core/Singletons.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::io {
class WebRequest;
}

namespace game {

/// The widgets of one more-apps tile (on the tile template).
class ItemView : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Text> appName;
    engine::Ref<engine::ui::Button> btn;

    static void Bind(engine::TypeBuilder<ItemView>& t);
};

/// The data of one tile: the icon's sprite name, the title and what a tap does.
struct ItemContainer {
    std::string sprite;
    std::string appName;
    std::function<void()> btnAction;
};

/// The list of tiles of the more-apps page.
class MoreAppsScrollController : public engine::Behaviour {
public:
    /// Name of the tile template among the resources; it carries an ItemView.
    std::string _itemPrefab = "MoreAppsTile";
    /// The container the tiles are placed under.
    engine::Ref<engine::GameObject> _fitter;

    /// Tiles added since the last ClearList.
    int ItemCount() const { return _itemCount; }
    /// Adds a copy of the template under the container showing `item`.
    void AddItem(const ItemContainer& item);
    /// Removes every tile (at the end of the frame) and counts from 0 again.
    void ClearList();

    static void Bind(engine::TypeBuilder<MoreAppsScrollController>& t);

private:
    int _itemCount = 0;
};

/// The more-apps page: downloads the descriptor of the maker's other apps from `configFileUrl`
/// when it starts, keeps it and the icons in the data folder, and shows one app at a time as a
/// tile, picked at random among the apps not yet shown in this run and not installed. A tap opens
/// the app's store page and shows the next one. When the descriptor cannot be downloaded the page
/// shows the cached one (or, on a first run, the one shipped with the game).
class MoreAppsHandler : public engine::Behaviour {
public:
    struct AppItem {
        std::string AppTitle;
        std::string IconUrl;
        std::string Id;
        void Print() const;
    };
    struct MoreAppsDescriptor {
        int32_t AppsCount = 0;
        int32_t Version = 0;
        std::vector<AppItem> Items;
        void Print() const;
    };

    static constexpr const char* KEY_VERSION = "Version";
    static constexpr const char* KEY_APPLIST = "AppsList";
    static constexpr const char* KEY_IOS = "-iOS";
    static constexpr const char* KEY_ANDROID = "-Android";

    /// The page created last, or null.
    static MoreAppsHandler* instance() { return s_instance.Get(); }

    std::string link;       ///< the store address the last tap opened
    bool timeCheck = false; ///< set while a tap has raised the time scale
    bool logOn = false;     ///< informational log lines
    /// Address of the descriptor; empty takes the setting `promo.descriptorUrl`.
    std::string configFileUrl;
    std::optional<MoreAppsDescriptor> _currentDesc;
    static inline bool _updatesChecked = false;
    bool isAlreadyUpdated = false;

    /// Refreshes the tile (see the page's rules above).
    engine::Sequence updateUI(bool forceReplace);
    /// Starts updateUI(false) on this page.
    void Refresh();
    /// Back to the main menu (the page's Back button).
    void Back();

    /// Reads a descriptor strictly: "Version" an integer, "AppsList-Android" an array of objects
    /// each with the strings "AppTitle", "IconUrl" (http or https) and "Id" (a package id), within
    /// the size caps. An app entry that breaks these rules is skipped with one error line and the
    /// others are kept; anything else wrong (or a list of nothing but bad entries) gives nothing,
    /// with one error line saying what is wrong.
    static std::optional<MoreAppsDescriptor> parseResponse(const std::string& json);
    /// The same reading without the log line: `why` says what is wrong when nothing comes back.
    static std::optional<MoreAppsDescriptor> ReadDescriptor(const std::string& json, std::string& why);
    /// What is wrong with the descriptor the game ships (`promo/MoreApps.json` in `content`), as
    /// one line "FOLDER/promo/MoreApps.json: what", or nothing when it reads (or is not shipped:
    /// the page then shows no app until a download brings some).
    static std::optional<std::string> CheckShipped(const std::filesystem::path& content);

    /// The run's random picks follow `seed` from now on (tests).
    static void SeedRandom(uint32_t seed);

    static void Bind(engine::TypeBuilder<MoreAppsHandler>& t);

protected:
    void OnCreated() override { s_instance.Record(this); }
    void OnFirstFrame() override;

private:
    void checkForUpdates();
    engine::Sequence DownloadJsonDescriptor();
    engine::Sequence updateMoreAppsPage(std::string responseJson);
    engine::Sequence downloadImage(int index, std::shared_ptr<bool> result);
    bool UseCachedDescriptor();
    bool isAppInstalled(const std::string& id);
    void getBtnAction(const std::string& id);
    void Log(const std::string& line) const;

    bool m_showingShipped = false; ///< _currentDesc is the copy shipped with the game, kept nowhere

    static inline LastInstance<MoreAppsHandler> s_instance;
};

/// The page's files in the data folder.
namespace Utilswl {
/// The folder the descriptor and the icons are kept in.
std::filesystem::path Folder();
/// "Pelorin_MoreApps.json" in the folder.
std::filesystem::path GetSettingsFilePath();
bool ConfigFileExists();
/// "MoreAppIcon_" + index + ".png" in the folder.
std::filesystem::path GetImagePath(int index);
/// The sprite of the icon file at `index`, checked and decoded within the caps; empty when
/// there is no usable file (one error line when a file is there but unusable).
std::string GetSprite(int index);
/// As above, for the icon file of that name in `folder`.
std::string GetSprite(int index, const std::filesystem::path& folder);
} // namespace Utilswl

} // namespace game
