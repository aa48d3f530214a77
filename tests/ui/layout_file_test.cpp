// Layout files: what they build, what they bind, and how every authoring mistake is reported with
// its file and object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_schema.h"
#include "engine/ui/scene_dump.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui.h"

namespace {

using namespace eng;
using namespace eng::ui;

// A screen component as the game's are: references, a value, a list and a handler.
class Panel : public ComponentT<Panel> {
public:
    // Bound from a path to an object, but it refers to that object's Label; a path to an object
    // without one is reported as an error.
    Ref<Label> title;
    // Points at the object itself, so no particular component is needed there. It stays null until
    // a layout binds it.
    Object* body = nullptr;
    std::vector<Ref<Image>> cells;
    int count = 0;
    // Filled from a theme colour name such as "accent", which is looked up while the layout is
    // built.
    Color tint;
    // Counted per instance, so the tests can tell which copy a button is wired to. It is not in
    // the schema, so a layout cannot set it.
    int pressed = 0;
    void OnPressed() { ++pressed; }
    // Deliberately no remap(): the layout's schema re-points the fields of copies.
};

void registerPanel() {
    // The registry is shared by the whole process while the fixture is constructed for each test,
    // so the flag keeps Panel from being added again.
    static bool done = false;
    if (done) return;
    done = true;
    // This string is what a layout writes as the component's "type" and as the prefix in
    // "Panel.OnPressed".
    LayoutRegistry::instance().add<Panel>("Panel", [](Schema<Panel>& s) {
        s.field("title", &Panel::title)
            .field("body", &Panel::body)
            .field("cells", &Panel::cells)
            .field("count", &Panel::count)
            .field("tint", &Panel::tint)
            .handler("OnPressed", &Panel::OnPressed);
    });
}

// One valid screen shared by several tests, so a change here shifts their expected values. Paths
// such as "Body/A" start from the object that holds the Panel. B and Go have no "image" key of
// their own: the Image that cells[1] needs on B has to come from the "card" style.
const char* kGood = R"({
  "name": "Screen", "rect": "stretch",
  "components": [{"type": "Panel", "fields": {"title": "Head/Title", "body": "Body", "cells": ["Body/A", "Body/B"],
                                              "count": 3, "tint": "accent"}}],
  "children": [
    {"name": "Head", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 170]},
     "children": [{"name": "Title", "label": {"text": "Hello", "size": 60, "bold": true}}]},
    {"name": "Body", "children": [{"name": "A", "image": {"color": "wrong", "alpha": 0}}, {"name": "B", "style": "card"}]},
    {"name": "Go", "rect": {"pos": [0, -300], "size": [500, 150]}, "style": "primaryButton", "button": {"onClick": "Panel.OnPressed"},
     "animator": {"default": "Idle", "clips": [{"name": "Idle", "duration": 0.2, "tracks": [{"property": "scale", "keys": [[0, 1, 1], [0.2, 2, 2, "OutCubic"]]}]}]}}
  ]
})";

class LayoutFile : public ::testing::Test {
protected:
    LayoutFile() {
        Log::setEcho(false);
        registerPanel();
        // The tag hooks are global too. Clearing them here means each test starts without tag
        // support, whatever ran before it.
        LayoutRegistry::instance().tags = {};
    }
    Engine e;
};

TEST_F(LayoutFile, BuildsTheTreeWithWidgetsStylesAndBoundFields) {
    // The layout is passed as text; the second argument is the name that errors carry.
    LayoutBuild b = buildLayout(kGood, "Good.json");
    ASSERT_TRUE(b.ok()) << (b.errors.empty() ? "" : b.errors[0].text());
    // The build yields a template; the checks run on a copy of it, which is where references could
    // still point at the wrong tree.
    Object* screen = e.instantiate(*b.root);
    auto* panel = screen->getComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->count, 3);
    EXPECT_EQ(panel->tint, *Theme::current().color("accent"));
    // References point into the copy, not the template.
    EXPECT_EQ(panel->title.get(), screen->find("Head/Title")->getComponent<Label>());
    EXPECT_EQ(panel->body, screen->find("Body"));
    // Stops the test here on a wrong size, since the next check indexes the list.
    ASSERT_EQ(panel->cells.size(), 2u);
    EXPECT_EQ(panel->cells[1].get(), screen->find("Body/B")->getComponent<Image>());
    // The style gave the button its rounded sprite and accent colour.
    auto* go = screen->find("Go")->getComponent<Image>();
    ASSERT_NE(go, nullptr);
    EXPECT_NE(go->sprite(), nullptr);
    EXPECT_EQ(go->color(), *Theme::current().color("accent"));
    // Opacity applies after the colour, whatever order the keys come in.
    EXPECT_EQ(screen->find("Body/A")->getComponent<Image>()->color().a, 0.f);
    EXPECT_EQ(screen->find("Head")->rect.pivot, (Vec2{0.5f, 1}));
}

TEST_F(LayoutFile, HandlersAreBoundOnEveryCopy) {
    LayoutBuild b = buildLayout(kGood, "Good.json");
    ASSERT_TRUE(b.ok());
    Object* first = e.instantiate(*b.root);
    // Both copies come from one template. Clicking one of them twice and the other once gives
    // different counts, so handlers that were swapped, shared or left on the template would all
    // show up.
    Object* second = e.instantiate(*b.root);
    second->find("Go")->getComponent<Button>()->click();
    second->find("Go")->getComponent<Button>()->click();
    first->find("Go")->getComponent<Button>()->click();
    EXPECT_EQ(first->getComponent<Panel>()->pressed, 1);
    EXPECT_EQ(second->getComponent<Panel>()->pressed, 2);
}

TEST_F(LayoutFile, AnimationClipsBecomeStates) {
    LayoutBuild b = buildLayout(kGood, "Good.json");
    Object* screen = e.instantiate(*b.root);
    auto* anim = screen->find("Go")->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    // The clip's name becomes the state's name, and "default" picks the state by that same name.
    EXPECT_TRUE(anim->hasState("Idle"));
    EXPECT_EQ(anim->defaultState(), "Idle");
}

// Each mistake is reported with the file and the object that holds it.
struct Mistake {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* json;
    // The object the error should name, without the root: "A" is a child of S. It is empty when
    // the mistake sits on the root itself or the text cannot be parsed.
    const char* object;
    // A part of the message that must appear, not the full text.
    const char* message;
};

// A bad reference is charged to the object whose component holds it, not to its target: in
// ReferenceOfTheWrongKind the path "A" resolves, yet the error belongs to the root. A sprite name
// with a leading "@" asks for a shape instead of a picture, hence the two separate sprite cases.
const Mistake kMistakes[] = {
    {"UnknownField", R"({"name": "S", "components": [{"type": "Panel", "fields": {"titel": "X"}}]})", "",
     "Panel has no field 'titel'"},
    {"UnknownComponent", R"({"name": "S", "components": [{"type": "Pannel"}]})", "", "unknown component type 'Pannel'"},
    {"UnknownHandler",
     R"({"name": "S", "components": [{"type": "Panel"}], "children": [{"name": "B", "button": {"onClick": "Panel.OnPresed"}}]})",
     "B", "no handler 'Panel.OnPresed'"},
    {"HandlerNobodyHas", R"({"name": "S", "children": [{"name": "B", "button": {"onClick": "OnPressed"}}]})", "B",
     "no handler 'OnPressed'"},
    {"DuplicateName", R"({"name": "S", "children": [{"name": "A"}, {"name": "A"}]})", "A", "duplicate object name 'A'"},
    {"MissingSprite", R"({"name": "S", "children": [{"name": "P", "image": {"sprite": "Pictures/UI/no-such"}}]})", "P",
     "missing sprite 'Pictures/UI/no-such'"},
    {"MissingShape", R"({"name": "S", "children": [{"name": "P", "image": {"sprite": "@blob"}}]})", "P",
     "no shape 'blob'"},
    {"UnresolvedReference", R"({"name": "S", "components": [{"type": "Panel", "fields": {"body": "Nowhere"}}]})", "",
     "reference 'Nowhere' does not resolve"},
    {"ReferenceOfTheWrongKind",
     R"({"name": "S", "components": [{"type": "Panel", "fields": {"title": "A"}}], "children": [{"name": "A"}]})", "",
     "the object has no Label"},
    {"WrongValueType", R"({"name": "S", "components": [{"type": "Panel", "fields": {"count": "three"}}]})", "",
     "Panel.count must be a number"},
    {"UnknownStyle", R"({"name": "S", "children": [{"name": "A", "style": "fancy"}]})", "A", "no style 'fancy'"},
    {"UnknownColour", R"({"name": "S", "children": [{"name": "A", "image": {"color": "puce"}}]})", "A",
     "no colour 'puce'"},
    {"UnknownKey", R"({"name": "S", "children": [{"name": "A", "lable": {}}]})", "A", "unknown key 'lable'"},
    {"BadKey",
     R"({"name": "S", "children": [{"name": "A", "animator": {"clips": [{"name": "X", "tracks": [{"property": "spin", "keys": [[0, 1]]}]}]}}]})",
     "A", "property 'spin'"},
    {"MissingPrefab", R"({"name": "S", "children": [{"name": "A", "prefab": "Prefabs/Items/NoSuch"}]})", "A",
     "missing prefab"},
    {"NotJson", R"({"name": "S", )", "", "not valid JSON"},
};

// LayoutFile is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LayoutMistake : public LayoutFile, public ::testing::WithParamInterface<Mistake> {};

TEST_P(LayoutMistake, IsReportedWithFileAndObject) {
    const Mistake& m = GetParam();
    LayoutBuild b = buildLayout(m.json, "Broken.json");
    // Has to stop the test when the list is empty, because the failure text below reads errors[0].
    ASSERT_FALSE(b.errors.empty());
    bool found = false;
    // One mistake may lead to further errors, so any entry will do, but file, object and message
    // must all match on the same one.
    for (const LayoutError& err : b.errors)
        if (err.file == "Broken.json" && err.object == m.object && err.message.find(m.message) != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << "got: " << b.errors[0].text();
}

// The generator turns the name field into the suffix, so a failure reads as UnknownField rather
// than as an index.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutMistake, ::testing::ValuesIn(kMistakes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutFile, ATagWithoutLocalizationIsAnErrorAndAMissingTagIsNamed) {
    const char* doc = R"({"name": "S", "children": [{"name": "L", "label": {"tag": "txtNothing"}}]})";
    LayoutBuild b = buildLayout(doc, "Tags.json");
    // No hooks are set yet, so the tag itself is refused, whichever name it has.
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_NE(b.errors[0].message.find("no tag support"), std::string::npos);

    // The attach hook captures this list by reference, so the hooks are cleared at the end of the
    // test, before the list goes away.
    std::vector<std::string> attached;
    LayoutRegistry::instance().tags.attach = [&](Object&, const std::string& tag, TagTarget) {
        attached.push_back(tag);
    };
    // Knows a single tag, so the same document now fails for its name and no longer for missing
    // support.
    LayoutRegistry::instance().tags.exists = [](const std::string& tag, TagTarget) { return tag == "txtPlay"; };
    b = buildLayout(doc, "Tags.json");
    ASSERT_EQ(b.errors.size(), 1u);
    // Pins the whole printed form: file, object and message, joined by ": ".
    EXPECT_EQ(b.errors[0].text(), "Tags.json: L: missing string-table tag 'txtNothing'");
    b = buildLayout(R"({"name": "S", "children": [{"name": "L", "label": {"tag": "txtPlay"}}]})", "Tags.json");
    EXPECT_TRUE(b.ok());
    // Looks at the last entry alone, so it makes no claim about whether the missing tag was passed
    // to attach.
    EXPECT_EQ(attached.back(), "txtPlay");
    LayoutRegistry::instance().tags = {};
}

TEST_F(LayoutFile, PrefabsBuildInPlaceWithTheirOwnReferences) {
    // The answer slot of the game is a prefab with a component bound inside it.
    const char* doc =
        R"({"name": "S", "children": [{"name": "SlotTemplate", "prefab": "Prefabs/Items/AnswerSlot", "active": false}]})";
    LayoutBuild b = buildLayout(doc, "Prefab.json");
    // The slot's component type belongs to the game; without it registered only that is reported.
    for (const auto& err : b.errors) EXPECT_NE(err.message.find("AnswerChar"), std::string::npos) << err.text();
    // A tree is expected even when errors were reported, as a build with mistakes still yields
    // what it could make.
    ASSERT_NE(b.root, nullptr);
    Object* slot = b.root->find("SlotTemplate");
    ASSERT_NE(slot, nullptr);
    // "active" is written on the placing object and has to reach the prefab's root; find must
    // still see the children of the inactive slot.
    EXPECT_FALSE(slot->activeSelf());
    EXPECT_NE(slot->find("Face"), nullptr);
    EXPECT_NE(slot->find("letterHighlight"), nullptr);
}

TEST_F(LayoutFile, DumpListsPathsStateRectsAndComponents) {
    LayoutBuild b = buildLayout(kGood, "Good.json");
    Object* screen = e.instantiate(*b.root);
    // Dumped paths begin with this name, so it is fixed here to keep the expected strings
    // independent of what the copy is called.
    screen->setName("Screen");
    // Gives two different states to look for: Body is off itself, while Body/A is on but hidden by
    // its parent.
    screen->find("Body")->setActive(false);
    const std::string dump = dumpTree(*screen);
    EXPECT_NE(dump.find("Screen  on  stretch  [Panel]\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Screen/Body  off"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Screen/Body/A  on(hidden)"), std::string::npos) << dump;
    // The position and size come from the layout text; the anchor is not given there, so 0.5,0.5
    // is the default.
    EXPECT_NE(
        dump.find(
            "Screen/Go  on  anchor 0.5,0.5 pos 0,-300 size 500x150  [Image Button Animator onClick(Panel.OnPressed)]"),
        std::string::npos)
        << dump;
}

}  // namespace
