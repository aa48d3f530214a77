#pragma once
// Cross-promotion: the more-games screen ("MoreGames") lists the maker's other games from the
// cross-promotion list, rebuilt at every showing (remote data may have changed it). Each entry shows
// a name and an icon downloaded over HTTP (the template's picture until it arrives, and for good
// when it fails; never cached) and opens the game's store page when tapped.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/net/http_client.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

class CrosspromoAsset;

class MoreGamesItem : public eng::ComponentT<MoreGamesItem> {
public:
    std::string gameName;
    eng::Ref<eng::ui::Image> IconImage;
    eng::Ref<eng::ui::Label> nameText;
    std::string storeUrl;

    void SetName(const std::string& name);
    void SetUrl(const std::string& url) { storeUrl = url; }
    // Starts the icon download unless the address is empty; a picture in the game's own content
    // (an authored entry's path without a scheme) is loaded from there.
    void SetIcon(const std::string& iconUrl);
    // The entry's tap: logs the store visit and opens its address (http and https only).
    void OpenURL();

    // Whether the icon is still on its way.
    bool iconPending() const { return request_ != 0; }
    bool iconLoaded() const { return iconLoaded_; }

    void onDestroy() override;
    void remap(const eng::CloneMap& m) override {
        m.remap(IconImage);
        m.remap(nameText);
    }

private:
    eng::HttpRequestId request_ = 0;
    bool iconLoaded_ = false;
};

class MoreGamesScreen : public eng::ComponentT<MoreGamesScreen> {
public:
    std::shared_ptr<CrosspromoAsset> crosspromoAsset;  // set by the scene
    eng::Object* panelRoot = nullptr;                  // parent of the entries
    eng::Ref<eng::ui::VerticalLayoutGroup> verticalLayoutGroup;
    MoreGamesItem* itemTemplate = nullptr;
    std::vector<eng::Ref<eng::Object>> allItems;

    static constexpr float kLayoutDelay = 0.1f;

    void onEnable() override;
    void OnCloseButtonPressed();
    void SetScrollPanel();

    void remap(const eng::CloneMap& m) override {
        m.remap(panelRoot);
        m.remap(verticalLayoutGroup);
        m.remap(itemTemplate);
    }
};

// On a button of another screen (home): opens the more-games screen.
class GamesButton : public eng::ComponentT<GamesButton> {
public:
    void OnMoreGamesButtonPressed();
};

// A button that opens a fixed address.
class OpenUrlBtn : public eng::ComponentT<OpenUrlBtn> {
public:
    std::string url;
    void OpenURL();
};
