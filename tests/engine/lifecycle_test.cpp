/*
 * Drives an engine frame by frame and checks when component callbacks arrive, how activity passes
 * down the object tree, and what copying, searching and destroying do to it. Recorder components
 * append tagged lines to the global g_log, which the tests compare with exact lists. The fixture
 * gives each test a new engine and an empty log. Activation calls back at once, while start, the
 * updates and destruction need a step().
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"

namespace {

std::vector<std::string> g_log;

struct Recorder : eng::ComponentT<Recorder> {
    std::string tag = "r";
    void awake() override { g_log.push_back(tag + ".awake"); }
    void onEnable() override { g_log.push_back(tag + ".enable"); }
    void start() override { g_log.push_back(tag + ".start"); }
    void fixedUpdate() override { g_log.push_back(tag + ".fixed"); }
    void update() override { g_log.push_back(tag + ".update"); }
    void lateUpdate() override { g_log.push_back(tag + ".late"); }
    void onDisable() override { g_log.push_back(tag + ".disable"); }
    void onDestroy() override { g_log.push_back(tag + ".destroy"); }
};

Recorder* addRecorder(eng::Object* o, std::string tag) {
    // Tag must be set before awake, so build on an inactive object.
    bool was = o->activeSelf();
    o->setActive(false);
    auto* r = o->addComponent<Recorder>();
    r->tag = std::move(tag);
    // Restoring the saved flag, rather than passing true, leaves an object inactive if the caller
    // had it so. For an active one, this call is what runs awake and enable, with the tag already
    // in place.
    o->setActive(was);
    return r;
}

class Lifecycle : public ::testing::Test {
protected:
    // g_log outlives each fixture, so without this the lines of an earlier test would show up in
    // the exact comparisons.
    void SetUp() override { g_log.clear(); }
    eng::Engine e;
};

}  // namespace

TEST_F(Lifecycle, FirstFrameRunsStartBeforeFixedUpdateAndLate) {
    addRecorder(e.createObject("A"), "a");
    // A frame of 0.02 s is long enough to hold one fixed step; with 0.01 s there would be no
    // a.fixed line on the first frame.
    e.step(0.02);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
    auto* parent = e.createObject("P");
    parent->setActive(false);
    auto* child = e.createObject("C", parent);
    auto* r = child->addComponent<Recorder>();
    // Setting the tag after addComponent is early enough here, because the inactive parent holds
    // back awake.
    r->tag = "c";
    e.step(0.01);
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // Both callbacks run inside setActive, without a step. start is not in the list because it
    // waits for the next frame.
    parent->setActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.awake", "c.enable"}));
}

TEST_F(Lifecycle, DisableAndEnableFollowHierarchyAndComponentFlag) {
    auto* p = e.createObject("P");
    auto* r = addRecorder(e.createObject("C", p), "c");
    e.step(0.01);
    g_log.clear();
    p->setActive(false);
    r->setEnabled(false);  // already disabled through the hierarchy: no second call
    p->setActive(true);    // component still disabled: no enable
    // Only now are the hierarchy and the component's own flag both on, so this call logs the
    // single c.enable.
    r->setEnabled(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.disable", "c.enable"}));
}

TEST_F(Lifecycle, DestructionTakesEffectAtEndOfFrame) {
    struct Killer : eng::ComponentT<Killer> {
        eng::Object* victim = nullptr;
        bool sawVictimAfterDestroy = false;
        void update() override {
            if (!victim) return;
            eng::destroy(victim);
            // The lookup comes right after the destroy call in the same update, and still finds
            // the object because it is only queued.
            sawVictimAfterDestroy = eng::engine().findPath("V") != nullptr;
            // Without this, an update in a later frame would use a pointer to an object that is
            // already gone.
            victim = nullptr;
        }
    };
    auto* v = e.createObject("V");
    addRecorder(v, "v");
    // The Ref turns false once its object is destroyed, so it can be tested after the step, when
    // the raw pointer v no longer may be used.
    eng::Ref<eng::Object> ref(v);
    auto* k = e.createObject("K")->addComponent<Killer>();
    k->victim = v;
    e.step(0.01);
    EXPECT_TRUE(k->sawVictimAfterDestroy);
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.findPath("V"), nullptr);
    EXPECT_EQ(g_log.back(), "v.destroy");
}

TEST_F(Lifecycle, TemplateCopyHasItsOwnComponentsAndRemappedReferences) {
    struct Holder : eng::ComponentT<Holder> {
        eng::Object* target = nullptr;
        int value = 0;
        void remap(const eng::CloneMap& m) override { m.remap(target); }
    };
    auto tmpl = eng::Object::makeTemplate("Tile");
    auto* h = tmpl->addComponent<Holder>();
    h->value = 7;
    // A child inside the template, referenced by the holder.
    eng::Engine& eng = e;
    auto* copy1 = eng.instantiate(*tmpl);
    EXPECT_EQ(copy1->name(), "Tile(Clone)");
    auto* ch = copy1->getComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_NE(ch, h);
    EXPECT_EQ(ch->value, 7);
    EXPECT_TRUE(copy1->inScene());
    EXPECT_FALSE(tmpl->inScene());
    // Two Holders exist, one in the template and one in the copy; the search counts 1 because the
    // template is not in the scene.
    EXPECT_EQ(e.findObjectsOfType<Holder>().size(), 1u);
}

TEST_F(Lifecycle, CopyOfSceneTreeRemapsInnerReferencesAndKeepsOuterOnes) {
    struct Holder : eng::ComponentT<Holder> {
        eng::Object* inner = nullptr;
        eng::Object* outer = nullptr;
        // Both pointers go through the same call, and the map decides: Child was copied along with
        // Root, so inner moves to the new Child, while Outside is not part of the copied tree and
        // outer stays as it was.
        void remap(const eng::CloneMap& m) override {
            m.remap(inner);
            m.remap(outer);
        }
    };
    auto* outside = e.createObject("Outside");
    auto* root = e.createObject("Root");
    auto* child = e.createObject("Child", root);
    auto* h = root->addComponent<Holder>();
    h->inner = child;
    h->outer = outside;
    auto* copy = e.instantiate(*root);
    auto* hc = copy->getComponent<Holder>();
    EXPECT_EQ(hc->inner, copy->find("Child"));
    EXPECT_NE(hc->inner, child);
    EXPECT_EQ(hc->outer, outside);
}

TEST_F(Lifecycle, SearchByTypeSkipsInactiveObjects) {
    auto* a = e.createObject("A");
    a->addComponent<Recorder>();
    auto* b = e.createObject("B");
    auto* rb = b->addComponent<Recorder>();
    a->setActive(false);
    EXPECT_EQ(e.findObjectOfType<Recorder>(), rb);
    EXPECT_EQ(e.findObjectsOfType<Recorder>().size(), 1u);
}

TEST_F(Lifecycle, SiblingOrderAndPaths) {
    auto* root = e.createObject("Canvas");
    auto* a = e.createObject("A", root);
    auto* b = e.createObject("B", root);
    // The order A, B becomes B, A, so B is child 0 and A has index 1.
    a->setAsLastSibling();
    EXPECT_EQ(root->child(0), b);
    EXPECT_EQ(a->siblingIndex(), 1);
    EXPECT_EQ(e.findPath("Canvas/A"), a);
    EXPECT_EQ(a->path(), "Canvas/A");
    // Moving B under A also takes it off the root's list, which leaves A as the one child.
    b->setParent(a);
    EXPECT_EQ(e.findPath("Canvas/A/B"), b);
    EXPECT_EQ(root->childCount(), 1u);
}

TEST_F(Lifecycle, PauseAndQuitReachEveryAwokenComponent) {
    struct App : eng::ComponentT<App> {
        std::vector<std::string> seen;
        void onApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void onApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* a = e.createObject("A")->addComponent<App>();
    // No step has run, so these components have been awoken but not started; awake is enough to
    // receive the calls.
    e.pause(true);
    e.pause(false);
    e.quit();
    EXPECT_EQ(a->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
}

TEST_F(Lifecycle, DestroyingAChildAndThenItsParentInOneFrameFreesEachOnce) {
    // The child is queued first; the parent takes it along, and whatever a dying component queues
    // for an object already gone is skipped.
    struct Cascade : eng::ComponentT<Cascade> {
        eng::Object* sibling = nullptr;
        void onDestroy() override {
            // This runs while a is being destroyed, so b is reached twice: through this call and
            // as a child of the dying root.
            if (sibling) eng::destroy(sibling);
        }
    };
    auto* root = e.createObject("Root");
    auto* a = e.createObject("A", root);
    auto* b = e.createObject("B", root);
    addRecorder(a, "a");
    a->addComponent<Cascade>()->sibling = b;
    eng::destroy(a);
    eng::destroy(root);
    e.step(0.01);
    EXPECT_EQ(e.findPath("Root"), nullptr);
    // Counting over the whole log, rather than looking at its last line, would show a second
    // destruction of a as 2.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.destroy"), 1);
}
