#pragma once
// The game's analytics events. No state: each call builds its event(s) and hands them to the
// analytics SDK at once, whether or not the SDK's start-up check has finished.
#include <string>

#include "foundation/singleton.h"

class FirebaseAnalyticsHandler : public Singleton<FirebaseAnalyticsHandler> {
public:
    void TutorialBegin();
    void TutorialComplete();
    // `answer` is not sent.
    void LevelStart(const std::string& lvl, const std::string& answer);
    // `success` is "1" for a solved level, "0" when the player left it.
    void LevelEnd(const std::string& lvl, const std::string& answer, const std::string& success);
    // A wrong answer: the level number goes in the level-name parameter.
    void IconError(const std::string& lvl, const std::string& answer);
    void SpendVirtualCurrency(const std::string& itemName, int value, const std::string& virtualCurrencyName);
    void ShowCrosspromo();
    // Two events of the same name: {"game"}, then {"game_name", "game_url"}.
    void UseCrosspromo(const std::string& game, const std::string& url);
};
