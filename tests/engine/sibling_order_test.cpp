// Showing a parent shows every child, even when a child's onEnable reorders its siblings (an overlay
// bringing itself to the front, a dialog placing itself last).
#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

// When Child1 moves to the end, Child2 slips into its slot, so a walk by plain index would go on
// with Child3 and leave Child2 hidden.
struct ToFront : eng::ComponentT<ToFront> {
    void onEnable() override { object()->setAsLastSibling(); }
};
// The opposite shift: earlier siblings move up by one, which would trip a walk from last to first.
struct ToBack : eng::ComponentT<ToBack> {
    void onEnable() override { object()->setSiblingIndex(0); }
};
struct HideSelf : eng::ComponentT<HideSelf> {
    void onEnable() override { object()->setActive(false); }
};

}  // namespace

TEST(SiblingOrder, ReorderingDuringActivationSkipsNoSibling) {
    eng::Engine e;
    for (int mover = 0; mover < 3; ++mover) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE("mover " + std::to_string(mover) + " kind " + std::to_string(kind));
            eng::Object* root = e.createObject("Root");
            root->setActive(false);
            std::vector<eng::Object*> kids;
            for (int i = 0; i < 4; ++i) kids.push_back(e.createObject("Child" + std::to_string(i), root));
            if (kind == 0) kids[mover]->addComponent<ToFront>();
            // Child0 is already at index 0, so moving it would change nothing; the movers here are
            // children 1 to 3.
            if (kind == 1) kids[mover + 1]->addComponent<ToBack>();
            if (kind == 2) kids[mover]->addComponent<HideSelf>();
            root->setActive(true);
            for (int i = 0; i < 4; ++i) {
                bool hid = kind == 2 && i == mover;
                EXPECT_EQ(kids[i]->activeInHierarchy(), !hid) << kids[i]->name();
            }
            // Destruction waits for the end of the frame, so the step clears this tree before the
            // next round builds another Root.
            eng::destroy(root);
            e.step(1.0 / 60);
        }
    }
}
