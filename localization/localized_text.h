#pragma once
// Labels and pictures that show the current language. A component fills its widget 0.01 s after
// it is shown and again at every language change while shown; a tag of only blanks leaves the
// widget alone. Code that builds a text itself uses the static fill operations.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "localization/localization_manager.h"

// On a plain label.
class LocalizedText : public eng::ComponentT<LocalizedText> {
public:
    std::string txtTag;
    eng::Ref<eng::ui::Label> thisText;  // looked up each time the component is enabled
    // Applied to the text at every refresh, for a text the code fills (a countdown's seconds).
    std::vector<SpecialTagReplacer> specialTagsToReplace;

    void SetLocalizedText();
    void OnLanguageChanged(std::string langCode);
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override { m.remap(thisText); }
};

// On a rich-text label.
class RichLocalizedText : public eng::ComponentT<RichLocalizedText> {
public:
    std::string txtTag;
    eng::Ref<eng::ui::RichLabel> thisText;  // looked up at creation

    void SetLocalizedText();
    void OnLanguageChanged(std::string langCode);
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override { m.remap(thisText); }
};

// On a picture.
class LocalizedImage : public eng::ComponentT<LocalizedImage> {
public:
    std::string txtTag;
    eng::Ref<eng::ui::Image> thisImage;  // looked up at creation

    void SetLocalizedImage();
    void OnLanguageChanged(std::string langCode);
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override { m.remap(thisImage); }
};

// Fill operations for plain labels and pictures. A tag without an entry leaves the label as it was.
struct LocalizationExtention {
    // Sets the tag of the label's LocalizedText and refreshes it at once; nothing without one.
    static void SetTag(eng::ui::Label* txt, const std::string& localizedTag);
    static void SetTag(eng::Object* txt, const std::string& localizedTag);
    static void SetLocalizedTextForTag(eng::ui::Label* txt, const std::string& tag);
    static void SetLocalizedTextForTag(eng::Object* txt, const std::string& tag);
    static void SetLocalizedTextForTag(eng::ui::Label* txt, const std::string& tag,
                                       const std::vector<SpecialTagReplacer>& specialTagsToReplace);
    static void SetLocalizedTextForTag(eng::Object* txt, const std::string& tag,
                                       const std::vector<SpecialTagReplacer>& specialTagsToReplace);
    // Leaves the picture as it is when there is no localised sprite.
    static void SetLocalizedImageForTag(eng::ui::Image* image, const std::string& tag);
    // Shows the text as it reads (line breaks normalised to '\n').
    static void SetText(eng::ui::Label* txt, const std::string& thisText);
};

// Fill operations for rich-text labels: texts go in unchanged, tags and all.
struct RichLabelLocalization {
    // Sets the tag of the label's RichLocalizedText and refreshes it at once; nothing without one.
    static void SetTag(eng::ui::RichLabel* txt, const std::string& localizedTag);
    static void SetTag(eng::Object* txt, const std::string& localizedTag);
    // A tag without an entry empties the label.
    static void SetLocalizedTextForTag(eng::ui::RichLabel* txt, const std::string& tag);
    static void SetLocalizedTextForTag(eng::Object* txt, const std::string& tag);
    // A tag without an entry leaves the label as it was.
    static void SetLocalizedTextForTag(eng::ui::RichLabel* txt, const std::string& tag,
                                       const std::vector<SpecialTagReplacer>& specialTagsToReplace);
    static void SetRichLocalizedTextForTag(eng::Object* txt, const std::string& tag,
                                           const std::vector<SpecialTagReplacer>& specialTagsToReplace);
    static void SetText(eng::ui::RichLabel* txt, const std::string& thisText);
};
