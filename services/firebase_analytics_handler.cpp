/*
 * Maps the game's calls to analytics SDK events, with the SDK's constants for standard names and
 * literal text for the game's own. Event and parameter names are what the collected data is keyed
 * on, so a renamed one counts as a different event or parameter.
 */
#include "services/firebase_analytics_handler.h"

#include "platform/analytics.h"

namespace fa = platform::analytics;

void FirebaseAnalyticsHandler::TutorialBegin() { fa::LogEvent(fa::kEventTutorialBegin); }

void FirebaseAnalyticsHandler::TutorialComplete() { fa::LogEvent(fa::kEventTutorialComplete); }

void FirebaseAnalyticsHandler::LevelStart(const std::string& lvl, const std::string& /*answer*/) {
    fa::LogEvent(fa::kEventLevelStart, {fa::Parameter(fa::kParameterLevel, lvl)});
}

void FirebaseAnalyticsHandler::LevelEnd(const std::string& lvl, const std::string& answer, const std::string& success) {
    // The answer travels in the level-name parameter here, while IconError puts the level in that
    // parameter and the answer in its own "respuesta_id".
    fa::LogEvent(fa::kEventLevelEnd,
                 {fa::Parameter(fa::kParameterLevel, lvl), fa::Parameter(fa::kParameterLevelName, answer),
                  fa::Parameter(fa::kParameterSuccess, success)});
}

void FirebaseAnalyticsHandler::IconError(const std::string& lvl, const std::string& answer) {
    fa::LogEvent("icon_error", {fa::Parameter(fa::kParameterLevelName, lvl), fa::Parameter("respuesta_id", answer)});
}

void FirebaseAnalyticsHandler::SpendVirtualCurrency(const std::string& itemName, int value,
                                                    const std::string& virtualCurrencyName) {
    fa::LogEvent(fa::kEventSpendVirtualCurrency, {fa::Parameter(fa::kParameterItemName, itemName),
                                                  fa::Parameter(fa::kParameterVirtualCurrencyName, virtualCurrencyName),
                                                  fa::Parameter(fa::kParameterValue, value)});
}

void FirebaseAnalyticsHandler::ShowCrosspromo() { fa::LogEvent("crosspromo_show_store"); }

void FirebaseAnalyticsHandler::UseCrosspromo(const std::string& game, const std::string& url) {
    fa::LogEvent("crosspromo_goto_store", {fa::Parameter("game", game)});
    // One call adds two to the count of this event name; the parameters tell the two apart.
    fa::LogEvent("crosspromo_goto_store", {fa::Parameter("game_name", game), fa::Parameter("game_url", url)});
}
