/*
 * Ties the names a layout uses to the fields and press handlers of the language picker and its
 * buttons, through one schema callback for each of the two components.
 */
#include "screens/language_layout.h"

#include "engine/ui/layout_schema.h"
#include "screens/select_language.h"

void RegisterLanguageLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<SelectLanguage>("SelectLanguage", [](Schema<SelectLanguage>& s) {
        // The layout name is a string apart from the member pointer, so renaming the member in C++
        // leaves the name as it is.
        s.field("LanguageButtonTemplate", &SelectLanguage::LanguageButtonTemplate)
            .field("languageSelectionContent", &SelectLanguage::languageSelectionContent)
            .handler("OnCloseButtonPressed", &SelectLanguage::OnCloseButtonPressed);
    });
    r.add<LanguageButton>("LanguageButton", [](Schema<LanguageButton>& s) {
        s.field("txtLanguageName", &LanguageButton::txtLanguageName)
            .field("txtLanguageLevel", &LanguageButton::txtLanguageLevel)
            .field("checkMarkImage", &LanguageButton::checkMarkImage)
            .field("FlagImage", &LanguageButton::FlagImage)
            .handler("OnPressed", &LanguageButton::OnPressed);
    });
}
