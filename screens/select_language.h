#pragma once
// The language picker ("SelectLanguage"): one row per available language of the localisation list,
// in list order, each with its flag, its own name (never translated), the level that language's
// saved progress has reached, and a check mark on the current language. A press switches at once;
// the picker stays open until closed. Rows are copies of a template, built the first time the
// picker runs and reused after.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "localization/localization_manager.h"

class LanguageButton : public eng::ComponentT<LanguageButton> {
public:
    std::string LanguageCode;
    eng::Ref<eng::ui::Label> txtLanguageName;
    // "Level N · episode" of this language's saved progress, in the current language's words.
    eng::Ref<eng::ui::Label> txtLanguageLevel;
    eng::Object* checkMarkImage = nullptr;
    eng::Ref<eng::ui::Image> FlagImage;

    void SetLangugaeDetail(const Langauge& lang);
    void OnLanguageChangedEvent(const std::string& langCode);
    // Bound to the row's button.
    void OnPressed();
    // The saved level of LanguageCode, written with the current language's words.
    void RefreshLevel();
    // The text RefreshLevel shows for a language code.
    static std::string LevelLine(const std::string& languageCode);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override;

private:
    eng::Ref<eng::ui::Button> btnLanguage;
    // A copy starts without the original's handlers.
    struct Token {
        eng::NotificationToken id = 0;
        Token() = default;
        Token(const Token&) {}
        Token& operator=(const Token&) { return *this; }
    };
    Token language_;
};

class SelectLanguage : public eng::ComponentT<SelectLanguage> {
public:
    eng::Object* LanguageButtonTemplate = nullptr;
    eng::Object* languageSelectionContent = nullptr;

    void start() override;
    void remap(const eng::CloneMap& m) override;

    void CreateLanguageList();
    void CreateLanguageButton(const Langauge& languauge);
    void OnCloseButtonPressed();

    const std::vector<LanguageButton*>& rows() const { return rows_; }

private:
    bool created_ = false;
    std::vector<LanguageButton*> rows_;
};
