/*
 * Builds the language rows and keeps their check marks and progress lines current. SelectLanguage
 * copies the row template once for each available language and hands the copy its language data.
 * From then on a row looks after itself: while enabled it listens for language changes, and a
 * press asks the input lock before it sets the new language. Progress text comes from
 * UIController, its wording from the localisation manager.
 */
#include "screens/select_language.h"

#include "audio/audio_controller.h"
#include "engine/ui/rect_layout.h"
#include "foundation/ui_extentions.h"
#include "puzzle/input_manager.h"
#include "screens/episode_names.h"
#include "screens/ui_controller.h"

namespace {

// Gives an empty code without a localisation manager; a row that has a code then shows no check
// mark.
std::string currentCode() {
    return LocalizationManager::Exists() ? LocalizationManager::Instance()->getCurrentLanguageCode() : std::string();
}

void clickSound() {
    if (AudioController::Exists()) AudioController::Instance()->PlayButtonClickSound();
}

// The fallback covers three cases: no manager, no entry for the tag, and an entry that is empty.
std::string textFor(const std::string& tag, const std::string& fallback) {
    if (!LocalizationManager::Exists()) return fallback;
    auto t = LocalizationManager::Instance()->GetLocalizedTextForTag(tag);
    return t && !t->empty() ? *t : fallback;
}

}  // namespace

// --- one row ---

void LanguageButton::awake() { btnLanguage.reset(getComponent<eng::ui::Button>()); }

// Points a copied row at its own labels and images. Without this the copy would go on changing the
// template's children.
void LanguageButton::remap(const eng::CloneMap& m) {
    m.remap(txtLanguageName);
    m.remap(txtLanguageLevel);
    m.remap(checkMarkImage);
    m.remap(FlagImage);
    m.remap(btnLanguage);
}

// The change event reports later switches, so the initial check mark has to be set here from the
// current code.
void LanguageButton::start() {
    if (checkMarkImage) checkMarkImage->setActive(LanguageCode == currentCode());
}

void LanguageButton::onEnable() {
    // A non-zero id means already subscribed; the test prevents a second handler.
    if (!language_.id)
        language_.id = LocalizationManager::OnLanguageChangedEvent.add(
            [this](const std::string& c) { OnLanguageChangedEvent(c); });
    // Levels solved since the picker was last open show too.
    RefreshLevel();
}

void LanguageButton::onDisable() {
    LocalizationManager::OnLanguageChangedEvent.remove(language_.id);
    // Back to zero, or the test in onEnable would skip the next subscription.
    language_.id = 0;
}

void LanguageButton::SetLangugaeDetail(const Langauge& lang) {
    if (auto* f = FlagImage.get()) f->setSprite(lang.imgFlag);
    // Stored before RefreshLevel, which returns early on an empty code.
    LanguageCode = lang.LangaugeCode;
    if (auto* t = txtLanguageName.get()) t->setText(lang.LanguageName);
    RefreshLevel();
}

void LanguageButton::OnLanguageChangedEvent(const std::string& langCode) {
    if (checkMarkImage) checkMarkImage->setActive(langCode == LanguageCode);
    RefreshLevel();  // the words ("Level", the episode's name) are the new language's
}

// Asks for the progress saved under the given language, which need not be the current one.
// Finished progress replaces the level and episode with one short text.
std::string LanguageButton::LevelLine(const std::string& languageCode) {
    if (!UIController::Exists()) return {};
    const UIController::SavedProgress p = UIController::Instance()->StoredProgress(languageCode);
    if (p.allSolved) return textFor("txtAllSolvedShort", "All levels solved");
    return LevelDisplayName(p.level) + " \u00B7 " + EpisodeDisplayName(p.episode);
}

void LanguageButton::RefreshLevel() {
    if (LanguageCode.empty()) return;
    if (auto* t = txtLanguageLevel.get()) t->setText(LevelLine(LanguageCode));
}

void LanguageButton::OnPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    clickSound();
    // No check mark is moved here; the rows do that in OnLanguageChangedEvent.
    LocalizationManager::Instance()->SetLanguage(LanguageCode);
}

// --- the picker ---

void SelectLanguage::remap(const eng::CloneMap& m) {
    m.remap(LanguageButtonTemplate);
    m.remap(languageSelectionContent);
}

void SelectLanguage::start() { CreateLanguageList(); }

void SelectLanguage::CreateLanguageList() {
    // A repeated call must not add the same rows again.
    if (created_) return;
    created_ = true;
    if (!LocalizationManager::Exists()) return;
    const auto& info = LocalizationManager::Instance()->localizationInfo;
    if (!info) return;
    for (const Langauge& lang : info->LanguageList)
        if (lang.isAvailable) CreateLanguageButton(lang);
}

void SelectLanguage::CreateLanguageButton(const Langauge& languauge) {
    if (!LanguageButtonTemplate || !languageSelectionContent) return;
    eng::Object* row = eng::engine().instantiate(*LanguageButtonTemplate, languageSelectionContent);
    row->setName("btn-" + languauge.LanguageName);
    auto* button = row->getComponent<LanguageButton>();
    // Filled before the activation below, so an onEnable triggered by it finds the language code
    // in place.
    if (button) button->SetLangugaeDetail(languauge);
    eng::ui::setLocalScale(*row, {1, 1});
    row->setActive(true);
    if (button) rows_.push_back(button);
}

void SelectLanguage::OnCloseButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    clickSound();
    UIExtentions::Deactivate(object());
}
