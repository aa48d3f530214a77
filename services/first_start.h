#pragma once
// The start-up object: the first-run privacy gate, multi-touch off, and the analytics/remote
// configuration start: defaults, fetch, activate, the remote level re-ordering and the
// cross-promotion list, then GameSystems::FirebaseInitialized.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "events/game_event_handle.h"
#include "levels/level.h"
#include "services/crosspromo_asset.h"

// One remote move: the level with this default answer goes to position newIdx (from 1).
class LevelChangeData : public com::Tarvix::Common::DataAsset {
public:
    struct ItemData {
        std::string levelResult;
        int newIdx = 0;
    };
    std::vector<ItemData> items;

    // Fills the record from the stored JSON text; an empty text leaves it empty. False with the
    // reason for text that is not JSON or not of this shape. A list of moves on its own (without
    // the enclosing {"items": ...}) is read as the list.
    bool FromJson(const std::string& text, std::string& error);
};

class FirstStart : public eng::ComponentT<FirstStart> {
public:
    static constexpr const char* kLevelsOrderKey = "levels_order_change";

    static constexpr const char* kPrivacyPolicyKey = "privacyOK";
    // Whether the player accepted the privacy notice before (stored under `key`).
    static bool PolicyAccepted(const std::string& key = kPrivacyPolicyKey);

    std::string privacyPolicyKey = kPrivacyPolicyKey;
    eng::Ref<eng::Object> forcedPrivacyPolicyScreen;
    com::Tarvix::GameEvents::GameEventHandle PrivacyAcceptedEvt;
    eng::Ref<eng::Object> homeScreen;
    std::shared_ptr<CrosspromoAsset> crosspromo;
    std::shared_ptr<LevelInfo> lvlContent;
    bool hasPolicy = false;
    std::string crosspromodata;

    void awake() override;
    void remap(const eng::CloneMap& m) override;

    void EmpiezaPolitica();
    void ConfigFirebase();
    void ConfigCrossPromo();
    void ChangeLevelsOrder();
    void HandlePrivacyAccepted();

    eng::Routine doConfigFirebase();

    bool dependencyCheckAnswered() const { return crashlyticsDone; }

private:
    bool crashlyticsDone = false;
};
