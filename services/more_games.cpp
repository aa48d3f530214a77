/*
 * Builds the cross-promotion screen anew whenever it is enabled and answers the taps on it.
 * onEnable removes the earlier entries, clones the template once for each listed game with a web
 * store address, and passes the name, icon address and store address to the clone's item. Icons
 * arrive later through an HTTP callback, so an entry is usable before its picture is there. The
 * name goes in before the icon because the icon messages quote gameName.
 */
#include "services/more_games.h"

#include "engine/assets/image_codec.h"
#include "engine/assets/resources.h"
#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "foundation/ui_extentions.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"
#include "services/crosspromo_asset.h"
#include "services/firebase_analytics_handler.h"

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool webAddress(const std::string& url) { return startsWith(url, "http://") || startsWith(url, "https://"); }
bool hasScheme(const std::string& url) { return url.find("://") != std::string::npos || startsWith(url, "mailto:"); }

eng::HttpOptions iconOptions() {
    eng::HttpOptions o;
    o.connectTimeoutSeconds = eng::Settings::getDouble("crosspromo.iconConnectTimeoutSeconds", 5);
    o.totalTimeoutSeconds = eng::Settings::getDouble("crosspromo.iconTimeoutSeconds", 10);
    // Without a setting the body limit is 1 << 20 = 1,048,576 bytes.
    o.maxBodyBytes = static_cast<size_t>(eng::Settings::getInt("crosspromo.iconMaxBytes", 1 << 20));
    return o;
}

}  // namespace

// --- entry ---

void MoreGamesItem::SetName(const std::string& name) {
    gameName = name;
    if (nameText) nameText->setText(name);
}

void MoreGamesItem::SetIcon(const std::string& iconUrl) {
    if (iconUrl.empty()) return;
    // request_ holds one download only. The earlier one is cancelled before its id is lost, since
    // onDestroy could not reach it afterwards.
    if (request_) eng::HttpClient::shared().cancel(request_);
    request_ = 0;
    if (!hasScheme(iconUrl)) {
        if (auto sprite = eng::Resources::loadSprite(iconUrl)) {
            if (IconImage) IconImage->setSprite(sprite);
            // Set even when there is no IconImage: the flag says the picture was found, not that
            // it is on show.
            iconLoaded_ = true;
        } else {
            eng::Log::warning("More games: no icon picture " + iconUrl + " for \"" + gameName + "\"");
        }
        return;
    }
    if (!webAddress(iconUrl)) {
        eng::Log::warning("More games: the icon of \"" + gameName + "\" is not an http or https address: " + iconUrl);
        return;
    }
    // The callback holds a Ref instead of the bare pointer, because the entry may be destroyed
    // before the answer comes; get() is checked for null first.
    eng::Ref<MoreGamesItem> self(this);
    // Decoded on the worker, where a picture larger than the picture limit is refused from its header.
    request_ = eng::HttpClient::shared().downloadTexture(
        iconUrl,
        [self, iconUrl](std::shared_ptr<eng::Texture> texture, const eng::HttpResult& result) {
            MoreGamesItem* item = self.get();
            if (!item) return;
            // Cleared before the outcome is looked at, so iconPending() also ends when the
            // download failed.
            item->request_ = 0;
            if (!texture) {
                eng::Log::error("More games: the icon of \"" + item->gameName + "\" did not load from " + iconUrl +
                                ": " + result.error);
                return;
            }
            eng::Log::info("More games: the icon of \"" + item->gameName + "\" arrived from " + iconUrl);
            if (item->IconImage) item->IconImage->setSprite(eng::Sprite::whole(std::move(texture)));
            item->iconLoaded_ = true;
        },
        iconOptions());
}

void MoreGamesItem::onDestroy() {
    // A download still on its way for an entry that is gone is dropped.
    if (request_) eng::HttpClient::shared().cancel(request_);
    request_ = 0;
}

void MoreGamesItem::OpenURL() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    // SetUrl stores any text, so the address is tested at the tap as well as in the screen's list.
    if (!webAddress(storeUrl)) {
        eng::Log::warning("More games: the store address of \"" + gameName +
                          "\" is not an http or https address: " + storeUrl);
        return;
    }
    FirebaseAnalyticsHandler::Instance()->UseCrosspromo(gameName, storeUrl);
    platform::urls::open(storeUrl);
}

// --- screen ---

void MoreGamesScreen::onEnable() {
    FirebaseAnalyticsHandler::Instance()->ShowCrosspromo();
    // A ref is null here when its entry has already been destroyed elsewhere.
    for (auto& ref : allItems)
        if (eng::Object* o = ref.get()) {
            // Hidden now, gone at the end of the frame: the new entries take their names at once.
            o->setActive(false);
            eng::engine().destroy(o);
        }
    allItems.clear();
    // Checked after the old entries are cleared, so a missing list leaves an empty screen, not an
    // outdated one.
    if (!crosspromoAsset || !itemTemplate || !panelRoot) {
        if (!crosspromoAsset) eng::Log::warning("More games: there is no cross-promotion list to show");
        return;
    }
    int n = 0;
    for (const CrosspromoItem& game : crosspromoAsset->items) {
        // Counts refused games too, so the names follow the list position: with the second of
        // three left out, the entries are Game-1 and Game-3.
        ++n;
        if (!webAddress(game.urlDownloadGP)) {
            eng::Log::warning("More games: \"" + game.game +
                              "\" left out: its store address is not http or https: " + game.urlDownloadGP);
            continue;
        }
        eng::Object* entry = eng::engine().instantiate(itemTemplate->obj(), panelRoot);
        entry->setName("Game-" + std::to_string(n));
        entry->rect.anchoredPosition = {0, 0};
        entry->rect.localScale = {1, 1};
        entry->setActive(true);
        if (auto* item = entry->getComponent<MoreGamesItem>()) {
            item->SetName(game.game);
            item->SetIcon(game.urlIcon);
            item->SetUrl(game.urlDownloadGP);
        }
        allItems.emplace_back(entry);
    }
    // The layout group is switched on kLayoutDelay (0.1 s) after the entries were made, not in the
    // same call.
    invoke("SetScrollPanel", kLayoutDelay, [this] { SetScrollPanel(); });
}

void MoreGamesScreen::OnCloseButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    UIExtentions::Deactivate(object());
}

void MoreGamesScreen::SetScrollPanel() {
    if (verticalLayoutGroup) verticalLayoutGroup->setEnabled(true);
}

// --- buttons ---

void GamesButton::OnMoreGamesButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    // Without a registered screen the tap does nothing.
    if (eng::Object* screen = UIController::Instance()->moreGamesScreen) UIExtentions::Activate(screen);
}

void OpenUrlBtn::OpenURL() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    platform::urls::open(url);
}
