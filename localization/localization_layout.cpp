/*
 * Registers the localised components with the layout loader and installs the three callbacks that
 * handle a "tag". One attaches the component that fits the target, one changes the tag and
 * placeholder values of an existing label, and one tells whether a tag is known. The texts
 * themselves are fetched by the components.
 */
#include "localization/localization_layout.h"

#include <pugixml.hpp>

#include "engine/assets/resources.h"
#include "engine/ui/layout_schema.h"
#include "localization/localized_text.h"

namespace {

// Every text tag is in the fallback table, which every other table falls back to.
bool inFallbackTable(const std::string& tag) {
    auto doc = eng::Resources::loadXml(LocalizationManager::kEnglishTable);
    // Without a readable fallback table every text tag counts as unknown.
    if (!doc) return false;
    for (pugi::xml_node n : doc->child("Resources").children("string"))
        if (tag == n.attribute("name").value()) return true;
    return false;
}

}  // namespace

void RegisterLocalizationLayoutTypes() {
    using eng::ui::Schema;
    using eng::ui::TagTarget;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<LocalizedText>("LocalizedText", [](Schema<LocalizedText>& s) { s.field("txtTag", &LocalizedText::txtTag); });
    r.add<RichLocalizedText>("RichLocalizedText",
                             [](Schema<RichLocalizedText>& s) { s.field("txtTag", &RichLocalizedText::txtTag); });
    r.add<LocalizedImage>("LocalizedImage",
                          [](Schema<LocalizedImage>& s) { s.field("txtTag", &LocalizedImage::txtTag); });
    // Only the tag is stored here; the component reads it in the refresh that its onEnable
    // schedules.
    r.tags.attach = [](eng::Object& o, const std::string& tag, TagTarget target) {
        switch (target) {
            case TagTarget::Label: o.addComponent<LocalizedText>()->txtTag = tag; break;
            case TagTarget::RichLabel: o.addComponent<RichLocalizedText>()->txtTag = tag; break;
            case TagTarget::Image: o.addComponent<LocalizedImage>()->txtTag = tag; break;
        }
    };
    r.tags.retag = [](eng::Object& o, const std::string& tag, const eng::ui::TagSupport::Values& values) {
        // Only an object with a plain Label can be retagged; for others the caller gets false and
        // nothing changes.
        if (!o.getComponent<eng::ui::Label>()) return false;
        auto* c = o.getComponent<LocalizedText>();
        if (!c) c = o.addComponent<LocalizedText>();
        // Old values go first, so none survive from the previous tag. The new ones must be in
        // place before SetTag, which refreshes the text at once.
        c->specialTagsToReplace.clear();
        for (const auto& [placeholder, value] : values) c->specialTagsToReplace.emplace_back(placeholder, value);
        LocalizationExtention::SetTag(&o, tag);
        return true;
    };
    r.tags.exists = [](const std::string& tag, TagTarget target) {
        // A picture's tag names a sprite under the localised pictures, checked when it is shown.
        return target == TagTarget::Image || inFallbackTable(tag);
    };
}
