#pragma once
// Text widgets: Label (plain) and RichLabel (inline tags), on a shared text graphic.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace eng::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Rich text: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>, <b>, <i>, <size=N>, each closed by its
// </tag>. A tag that is unknown, malformed or closes nothing open is kept as literal text.
std::vector<TextRun> parseRichText(std::string_view text);
// The text without its tags, as it reads on screen.
std::string plainText(std::string_view richText);
// "#RRGGBB", "#RRGGBBAA" or one of red, green, blue, white, black, yellow, orange, grey (gray), cyan, magenta.
std::optional<Color> parseColor(std::string_view s);

class TextGraphic : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t);
    const std::string& font() const { return font_; }
    void setFont(std::string f);
    // Design units (scaled with the canvas).
    float fontSize() const { return fontSize_; }
    void setFontSize(float s);
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a);
    // Wrap at the rect's width; otherwise one line per '\n'.
    bool wrap() const { return wrap_; }
    void setWrap(bool w);
    // Shrink the size (down to minSize) until the text fits the rect.
    bool bestFit() const { return bestFit_; }
    float bestFitMinSize() const { return bestFitMin_; }
    void setBestFit(bool on, float minSize = 10);
    bool bold() const { return (style_ & kBold) != 0; }
    void setBold(bool b);
    bool italic() const { return (style_ & kItalic) != 0; }
    void setItalic(bool i);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);
    // Outline drawn under the text, width in design units (0 = none).
    void setOutline(Color c, float width);
    float outlineWidth() const { return outlineWidth_; }
    Color outlineColor() const { return outlineColor_; }

    // Size the text needs at its font size, in design units (no wrapping unless wrap is on; then
    // at the rect's width).
    Vec2 preferredSize() const;

    void draw(Renderer2D& r, const DrawContext& ctx) const override;

    // The laid-out text for a rect of `width` design units at `scale` pixels per unit (cached).
    const TextBlock& layout(float scale, Vec2 rectSize) const;

protected:
    virtual std::vector<TextRun> runs() const = 0;
    // Layout settings at `scale` pixels per unit for a rect `width` units wide.
    TextLayoutParams layoutParams(float scale, float width) const;
    void invalidate() {
        cacheValid_ = false;
        dirty();
    }

    std::string text_;
    std::string font_ = "Quicksand";
    float fontSize_ = 40;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool wrap_ = false;
    bool bestFit_ = false;
    float bestFitMin_ = 10;
    int style_ = 0;
    float lineSpacing_ = 1;
    float outlineWidth_ = 0;
    Color outlineColor_ = Color::black();

private:
    mutable TextBlock cache_;
    mutable bool cacheValid_ = false;
    mutable float cacheScale_ = 0;
    mutable Vec2 cacheRect_;
};

class Label : public ComponentT<Label, TextGraphic> {
public:
    Label() { raycastTarget_ = false; }
    explicit Label(std::string t) : Label() { text_ = std::move(t); }

protected:
    std::vector<TextRun> runs() const override;
};

class RichLabel : public ComponentT<RichLabel, TextGraphic> {
public:
    RichLabel() { raycastTarget_ = false; }
    explicit RichLabel(std::string t) : RichLabel() { text_ = std::move(t); }
    std::string plainText() const { return ui::plainText(text_); }

protected:
    std::vector<TextRun> runs() const override { return parseRichText(text_); }
};

}  // namespace eng::ui
