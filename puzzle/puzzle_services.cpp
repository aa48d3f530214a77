/*
 * Forwards each sound and analytics event of the puzzle to a singleton: AudioController for the
 * first namespace, FirebaseAnalyticsHandler for the second. Callers include only this small header
 * and stay independent of both services. The functions keep no state and ask for the instance on
 * each call, so no pointer to a service is held between calls.
 */
#include "puzzle/puzzle_services.h"

#include "audio/audio_controller.h"
#include "services/firebase_analytics_handler.h"

namespace puzzle::sfx {
void Input() { AudioController::Instance()->PlayInputSound(); }
void InputRevert() { AudioController::Instance()->PlayInputRevertSound(); }
void WrongAnswer() { AudioController::Instance()->PlayWrongAnswerSound(); }
void RevealLetter() { AudioController::Instance()->PlayReveaLetterSound(); }
void RemoveLetters() { AudioController::Instance()->PlayRemoveLetterSound(); }
}  // namespace puzzle::sfx

namespace puzzle::analytics {
// The second argument goes out empty: a caller here can supply only the level number.
void LevelStart(const std::string& levelNumber) { FirebaseAnalyticsHandler::Instance()->LevelStart(levelNumber, {}); }
void LevelEnd(const std::string& levelNumber, const std::string& defaultAnswer, const std::string& success) {
    FirebaseAnalyticsHandler::Instance()->LevelEnd(levelNumber, defaultAnswer, success);
}
void IconError(const std::string& levelNumber, const std::string& defaultAnswer) {
    FirebaseAnalyticsHandler::Instance()->IconError(levelNumber, defaultAnswer);
}
void TutorialBegin() { FirebaseAnalyticsHandler::Instance()->TutorialBegin(); }
void TutorialComplete() { FirebaseAnalyticsHandler::Instance()->TutorialComplete(); }
void SpendVirtualCurrency(const std::string& itemName, int value, const std::string& virtualCurrencyName) {
    FirebaseAnalyticsHandler::Instance()->SpendVirtualCurrency(itemName, value, virtualCurrencyName);
}
}  // namespace puzzle::analytics
