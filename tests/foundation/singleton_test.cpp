/*
 * Checks a singleton accessor that finds its instance or creates one on a plain object. The base's
 * creation step registers the first component and destroys the object of a later one. A type that
 * overrides that step skips both, and is found only when Instance() searches.
 */
#include <gtest/gtest.h>

#include "foundation/singleton.h"

namespace {

struct Registered : Singleton<Registered> {};
// Replaces the base's awake without calling it, so nothing is registered at creation and
// duplicates are not removed.
struct OwnCreation : Singleton<OwnCreation> {
    void awake() override {}
};

}  // namespace

TEST(Singleton, CreatesBareControllerOnceWhenNothingIsFound) {
    eng::Engine e;
    Registered* a = Registered::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->object()->name(), "Controller");
    EXPECT_FALSE(a->object()->persistent());
    EXPECT_EQ(Registered::Instance(), a);
    EXPECT_EQ(e.findObjectsOfType<Registered>().size(), 1u);
}

TEST(Singleton, DuplicateDestroysItsOwnObjectAtCreation) {
    eng::Engine e;
    auto* first = e.createObject("First")->addComponent<Registered>();
    auto* dupObject = e.createObject("Second");
    dupObject->addComponent<Registered>();
    // The duplicate's object is gone only after a step.
    e.step(0.016);
    EXPECT_EQ(Registered::Instance(), first);
    EXPECT_EQ(e.findPath("Second"), nullptr);
}

TEST(Singleton, ExistsIsFalseAfterDestructionAndCreatesNothing) {
    eng::Engine e;
    auto* o = e.createObject("Svc");
    o->addComponent<Registered>();
    EXPECT_TRUE(Registered::Exists());
    e.destroy(o);
    e.step(0.016);
    EXPECT_FALSE(Registered::Exists());
    EXPECT_TRUE(e.findObjectsOfType<Registered>().empty());
}

TEST(Singleton, OwnCreationStepIsFoundBySearchAndDuplicatesSurvive) {
    eng::Engine e;
    auto* first = e.createObject("A")->addComponent<OwnCreation>();
    e.createObject("B")->addComponent<OwnCreation>();
    EXPECT_FALSE(OwnCreation::Exists());
    EXPECT_EQ(OwnCreation::Instance(), first);
    EXPECT_EQ(e.findObjectsOfType<OwnCreation>().size(), 2u);
}
