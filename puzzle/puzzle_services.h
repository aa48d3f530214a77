#pragma once
// The sounds and analytics events of the puzzle, in one place: each call reaches the audio service
// or the analytics handler of the scene.
#include <string>

namespace puzzle::sfx {
void Input();
void InputRevert();
void WrongAnswer();
void RevealLetter();
void RemoveLetters();
}  // namespace puzzle::sfx

namespace puzzle::analytics {
void LevelStart(const std::string& levelNumber);
void LevelEnd(const std::string& levelNumber, const std::string& defaultAnswer, const std::string& success);
void IconError(const std::string& levelNumber, const std::string& defaultAnswer);
void TutorialBegin();
void TutorialComplete();
void SpendVirtualCurrency(const std::string& itemName, int value, const std::string& virtualCurrencyName);
}  // namespace puzzle::analytics
