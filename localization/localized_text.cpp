/*
 * Keeps labels and images showing the text or picture of their tag in the current language. Each
 * component listens for language changes while it is enabled and also refreshes itself shortly
 * after being enabled. A refresh goes through the static helpers, which look the tag up in
 * LocalizationManager, apply any placeholder values and write to the widget. Game code can call
 * the same helpers directly, or use SetTag to give a component a new tag.
 */
#include "localization/localized_text.h"

namespace {

// The delay leaves time to set txtTag after the component has been added, as the layout loader
// does.
constexpr float kRefreshDelay = 0.01f;

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

LocalizationManager* loc() { return Singleton<LocalizationManager>::Instance(); }

std::string normaliseLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the second half of a "\r\n" pair, so "a\r\nb" and "a\rb" both become "a\nb",
            // while "\r\r\n" gives two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// --- components ---

void LocalizedText::onEnable() {
    thisText.reset(getComponent<eng::ui::Label>());
    LocalizationManager::OnLanguageChangedEvent.add(this, &LocalizedText::OnLanguageChanged);
    // Also catches up on a language change that was missed while the component was disabled.
    invoke("SetLocalizedText", kRefreshDelay, [this] { SetLocalizedText(); });
}

void LocalizedText::onDisable() {
    // The event is static and holds this component as a listener, so each add in onEnable needs
    // its remove here.
    LocalizationManager::OnLanguageChangedEvent.remove(this, &LocalizedText::OnLanguageChanged);
}

void LocalizedText::OnLanguageChanged(std::string) { SetLocalizedText(); }

void LocalizedText::SetLocalizedText() {
    // With a blank tag the label keeps the text it already has.
    if (blank(txtTag)) return;
    if (specialTagsToReplace.empty())
        LocalizationExtention::SetLocalizedTextForTag(thisText.get(), txtTag);
    else
        LocalizationExtention::SetLocalizedTextForTag(thisText.get(), txtTag, specialTagsToReplace);
}

// The label is looked up once at creation here, not at each enabling as in LocalizedText.
void RichLocalizedText::awake() { thisText.reset(getComponent<eng::ui::RichLabel>()); }

void RichLocalizedText::onEnable() {
    LocalizationManager::OnLanguageChangedEvent.add(this, &RichLocalizedText::OnLanguageChanged);
    invoke("SetLocalizedText", kRefreshDelay, [this] { SetLocalizedText(); });
}

void RichLocalizedText::onDisable() {
    LocalizationManager::OnLanguageChangedEvent.remove(this, &RichLocalizedText::OnLanguageChanged);
}

void RichLocalizedText::OnLanguageChanged(std::string) { SetLocalizedText(); }

void RichLocalizedText::SetLocalizedText() {
    if (blank(txtTag)) return;
    // This refresh applies no replacers, so a placeholder in the table's text is shown as written.
    RichLabelLocalization::SetLocalizedTextForTag(thisText.get(), txtTag);
}

void LocalizedImage::awake() { thisImage.reset(getComponent<eng::ui::Image>()); }

void LocalizedImage::onEnable() {
    LocalizationManager::OnLanguageChangedEvent.add(this, &LocalizedImage::OnLanguageChanged);
    invoke("SetLocalizedImage", kRefreshDelay, [this] { SetLocalizedImage(); });
}

void LocalizedImage::onDisable() {
    LocalizationManager::OnLanguageChangedEvent.remove(this, &LocalizedImage::OnLanguageChanged);
}

void LocalizedImage::OnLanguageChanged(std::string) { SetLocalizedImage(); }

void LocalizedImage::SetLocalizedImage() {
    // A blank tag leaves the authored picture in place.
    if (blank(txtTag)) return;
    LocalizationExtention::SetLocalizedImageForTag(thisImage.get(), txtTag);
}

// --- plain labels ---

void LocalizationExtention::SetTag(eng::ui::Label* txt, const std::string& localizedTag) {
    if (!txt) return;
    // A label without the component is left alone. With it, the new tag shows at once, without the
    // delay, and the component's replacers still apply.
    if (auto* c = txt->getComponent<LocalizedText>()) {
        c->txtTag = localizedTag;
        // The label is the one on the same object, even before the component was first enabled.
        if (!c->thisText) c->thisText.reset(txt);
        c->SetLocalizedText();
    }
}

void LocalizationExtention::SetTag(eng::Object* txt, const std::string& localizedTag) {
    if (txt) SetTag(txt->getComponent<eng::ui::Label>(), localizedTag);
}

void LocalizationExtention::SetLocalizedTextForTag(eng::ui::Label* txt, const std::string& tag) {
    if (!txt) return;
    // When the tag has no text the label keeps what it shows.
    if (auto text = loc()->GetLocalizedTextForTag(tag)) SetText(txt, *text);
}

void LocalizationExtention::SetLocalizedTextForTag(eng::Object* txt, const std::string& tag) {
    if (txt) SetLocalizedTextForTag(txt->getComponent<eng::ui::Label>(), tag);
}

void LocalizationExtention::SetLocalizedTextForTag(eng::ui::Label* txt, const std::string& tag,
                                                   const std::vector<SpecialTagReplacer>& specialTagsToReplace) {
    if (!txt) return;
    // Placeholders are filled in before SetText, so line breaks inside the values are normalised
    // too.
    if (auto text = loc()->GetLocalizedTextForTag(tag)) SetText(txt, ApplySpecialTags(*text, specialTagsToReplace));
}

void LocalizationExtention::SetLocalizedTextForTag(eng::Object* txt, const std::string& tag,
                                                   const std::vector<SpecialTagReplacer>& specialTagsToReplace) {
    if (txt) SetLocalizedTextForTag(txt->getComponent<eng::ui::Label>(), tag, specialTagsToReplace);
}

void LocalizationExtention::SetLocalizedImageForTag(eng::ui::Image* image, const std::string& tag) {
    if (!image) return;
    // Many tags have no picture for a language; the image then keeps its current sprite, which may
    // be that of the previous language.
    if (auto sprite = loc()->GetLocalizedImageForTag(tag)) image->setSprite(std::move(sprite));
}

void LocalizationExtention::SetText(eng::ui::Label* txt, const std::string& thisText) {
    // A plain label draws its text literally, so nothing is escaped: "&" stays "&".
    if (txt) txt->setText(normaliseLineBreaks(thisText));
}

// --- rich-text labels ---

void RichLabelLocalization::SetTag(eng::ui::RichLabel* txt, const std::string& localizedTag) {
    if (!txt) return;
    if (auto* c = txt->getComponent<RichLocalizedText>()) {
        c->txtTag = localizedTag;
        // Needed when the tag is set before awake has found the label; SetLocalizedText would
        // otherwise write to null and show nothing.
        if (!c->thisText) c->thisText.reset(txt);
        c->SetLocalizedText();
    }
}

void RichLabelLocalization::SetTag(eng::Object* txt, const std::string& localizedTag) {
    if (txt) SetTag(txt->getComponent<eng::ui::RichLabel>(), localizedTag);
}

void RichLabelLocalization::SetLocalizedTextForTag(eng::ui::RichLabel* txt, const std::string& tag) {
    // Unlike a plain label, a rich label is emptied when the tag has no text.
    if (txt) SetText(txt, loc()->GetLocalizedTextForTag(tag).value_or(""));
}

void RichLabelLocalization::SetLocalizedTextForTag(eng::Object* txt, const std::string& tag) {
    if (txt) SetLocalizedTextForTag(txt->getComponent<eng::ui::RichLabel>(), tag);
}

void RichLabelLocalization::SetLocalizedTextForTag(eng::ui::RichLabel* txt, const std::string& tag,
                                                   const std::vector<SpecialTagReplacer>& specialTagsToReplace) {
    if (!txt) return;
    // With replacers a tag without text leaves the label unchanged, in contrast to the overload
    // without them.
    if (auto text = loc()->GetLocalizedTextForTag(tag)) SetText(txt, ApplySpecialTags(*text, specialTagsToReplace));
}

void RichLabelLocalization::SetRichLocalizedTextForTag(eng::Object* txt, const std::string& tag,
                                                       const std::vector<SpecialTagReplacer>& specialTagsToReplace) {
    if (txt) SetLocalizedTextForTag(txt->getComponent<eng::ui::RichLabel>(), tag, specialTagsToReplace);
}

void RichLabelLocalization::SetText(eng::ui::RichLabel* txt, const std::string& thisText) {
    // The text is passed on as it is, line breaks included; only plain labels have theirs
    // normalised.
    if (txt) txt->setText(thisText);
}
