/*
 * Checks the shared building blocks: registries that items join on being enabled and leave on
 * being disabled, asset and enum comparison, the awaitable operation, and bounds that hold either
 * an int or a float. In the registry tests an item is handed its registry and identifier while its
 * object is inactive, and activating the object makes it register. Registry and item callbacks
 * write to one shared log, so a test can compare the order of calls across both sides. The later
 * tests need no registry; the awaitable one steps an engine by hand to see when a waiting routine
 * goes on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/assets.h"
#include "foundation/async_op.h"
#include "foundation/attributes.h"
#include "foundation/registries.h"
#include "foundation/scriptable.h"

using namespace com::Tarvix::Common;

namespace {

// One log for registry and items alike, so that their calls can be compared as a single sequence.
// It outlives a test, which is why SetUp clears it.
std::vector<std::string> g_order;

// The registry's base names the item type and the item's base names the registry, so one of them
// has to be declared ahead.
struct Slot;
struct SlotRegistry : AssetRegisterer<Slot, IDAsset> {
    void ReactToRegistration(Slot*) override { g_order.push_back("registry+"); }
    void ReactToUnregistration(Slot*) override { g_order.push_back("registry-"); }
};

struct Slot : RegisteredComponent<SlotRegistry, Slot, IDAsset> {
    void ReactToRegistration() override { g_order.push_back(name() + " joined"); }
    void ReactToUnregistration() override { g_order.push_back(name() + " left"); }
    void HandleOnEnable() override { g_order.push_back(name() + " enable"); }
    void HandleOnDisable() override { g_order.push_back(name() + " disable"); }
};
// Adds nothing to Slot; it exists so that lookups by type have a derived class to tell apart from
// the plain one.
struct SpecialSlot : eng::ComponentT<SpecialSlot, Slot> {};

struct SceneRegistry;
struct Member : RegisteredComponent<SceneRegistry, Member, IDAsset> {};
struct SceneRegistry : SingletonRegisterer<SceneRegistry, Member, IDAsset> {};

class Registries : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        g_order.clear();
    }
    template <typename T = Slot>
    T* addSlot(const std::string& name, std::shared_ptr<IDAsset> id, bool active = true) {
        auto* o = e.createObject(name);
        // Enabling is what registers an item, so the object stays inactive until the registry and
        // the identifier are set. Activated earlier, the component would be enabled without
        // either.
        o->setActive(false);
        auto* s = o->addComponent<T>();
        s->_registerList = &registry;
        s->_referenceID = std::move(id);
        o->setActive(active);
        return s;
    }
    SlotRegistry registry;  // outlives the scene, as an asset does
    // Members are destroyed in reverse order, so the engine and its objects go first and their
    // pointers to the registry stay valid until then.
    eng::Engine e;
};

}  // namespace

TEST_F(Registries, FirstItemUnderAnIdentifierStaysAndOnlyItIsTold) {
    auto id = std::make_shared<IDAsset>("Home");
    auto* first = addSlot("First", id);
    auto* second = addSlot("Second", id);
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.Get(id.get()), first);
    // The registry hears of the item before the item itself does, and both come before the item's
    // own enable. The second slot is enabled as usual but gets no joined call, as its identifier
    // is taken.
    EXPECT_EQ(g_order, (std::vector<std::string>{"registry+", "First joined", "First enable", "Second enable"}));

    // The ignored duplicate going away must not take the registered entry with it.
    g_order.clear();
    second->object()->setActive(false);
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_TRUE(registry.Exists(id.get()));
    EXPECT_EQ(g_order, (std::vector<std::string>{"Second disable"}));

    g_order.clear();
    first->object()->setActive(false);
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_FALSE(registry.Exists(id.get()));
    // Leaving runs the item's disable first, then the registry's callback, then the item's.
    EXPECT_EQ(g_order, (std::vector<std::string>{"First disable", "registry-", "First left"}));
}

TEST_F(Registries, IdentifiersAreMatchedByIdentityNotName) {
    auto a = std::make_shared<IDAsset>("Same");
    auto b = std::make_shared<IDAsset>("Same");
    // Equal by name, yet both slots get in: the registry tells identifiers apart by the object
    // they point to.
    EXPECT_TRUE(*a == *b);
    addSlot("A", a);
    addSlot("B", b);
    EXPECT_EQ(registry.Count(), 2);
}

TEST_F(Registries, MissingIdentifierIsIgnored) {
    addSlot("NoId", nullptr);
    EXPECT_EQ(registry.Count(), 0);
    // Without an identifier the slot still works as a component; neither registration callback
    // runs.
    EXPECT_EQ(g_order, (std::vector<std::string>{"NoId enable"}));
}

TEST_F(Registries, LookupsByPositionIdentifierAndType) {
    auto a = std::make_shared<IDAsset>("A");
    auto b = std::make_shared<IDAsset>("B");
    auto unknown = std::make_shared<IDAsset>("C");
    auto* plain = addSlot("Plain", a);
    auto* special = addSlot<SpecialSlot>("Special", b);
    EXPECT_EQ(registry.At(0), plain);
    EXPECT_EQ(registry.At(1), static_cast<Slot*>(special));
    // Two items fill positions 0 and 1, so 2 and -1 lie just outside either end and give null.
    EXPECT_EQ(registry.At(2), nullptr);
    EXPECT_EQ(registry.At(-1), nullptr);
    EXPECT_TRUE(registry.IsType<SpecialSlot>(b.get()));
    EXPECT_FALSE(registry.IsType<SpecialSlot>(a.get()));
    EXPECT_EQ(registry.GetInstance<SpecialSlot>(b.get()), special);
    // An item is registered under this identifier, but it is a plain Slot, so the typed lookup
    // gives null.
    EXPECT_EQ(registry.GetInstance<SpecialSlot>(a.get()), nullptr);
    EXPECT_EQ(registry.Get(unknown.get()), nullptr);
    EXPECT_FALSE(registry.IsType<Slot>(unknown.get()));
    EXPECT_EQ(registry.Registered().size(), 2u);

    // Re-enabling (loading) the asset empties it.
    registry.OnEnable();
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_TRUE(registry.Registered().empty());
}

TEST_F(Registries, SingletonRegistererStartsEmptyWhenEnabled) {
    // The instance is held per class, not per engine, so it is reset before and after to keep
    // other tests apart.
    SceneRegistry::ResetForTesting();
    auto* reg = e.createObject("Registry")->addComponent<SceneRegistry>();
    auto id = std::make_shared<IDAsset>("M");
    auto* o = e.createObject("Member");
    o->setActive(false);
    auto* m = o->addComponent<Member>();
    m->_registerList = reg;
    m->_referenceID = id;
    o->setActive(true);
    EXPECT_TRUE(reg->ItemExists(id.get()));
    // Switching the registry off and on empties it although the member stays active: the member
    // does not register again by itself.
    reg->object()->setActive(false);
    reg->object()->setActive(true);
    EXPECT_EQ(reg->Count(), 0);
    SceneRegistry::ResetForTesting();
}

// --- asset equality, scriptable enums ---

namespace {
struct OtherAsset : IDAsset {
    using IDAsset::IDAsset;
};
}  // namespace

TEST(IDAssetEquality, NameDecidesOperatorEqualClassDecidesEqualsObject) {
    IDAsset a("Play");
    OtherAsset b("Play");
    IDAsset c("play");
    EXPECT_TRUE(a == b);
    // Same name but another class: the operator and Equals accept the pair, EqualsObject does not.
    EXPECT_FALSE(a.EqualsObject(&b));
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a == c);  // exact, case-sensitive
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_FALSE(a.EqualsObject(nullptr));
    EXPECT_TRUE(a.EqualsObject(&a));
}

TEST(ScriptableEnums, CompareByValue) {
    using namespace com::Tarvix::Common::ScriptableEnum;
    ScriptableEnum::ScriptableEnum three(3);
    ScriptableValue asset("Three");
    asset.enumValue = 3;
    ScriptableValue four("Four");
    four.enumValue = 4;
    EXPECT_TRUE(three == asset);
    EXPECT_FALSE(three == four);
    EXPECT_TRUE(Same(&asset, &three));
    // A bare nullptr has no pointee type, so the cast tells Same which kind of operand is absent.
    // Null on either side never equals a value.
    EXPECT_FALSE(Same(&three, static_cast<const ScriptableValue*>(nullptr)));
    EXPECT_FALSE(Same(static_cast<const ScriptableEnum::ScriptableEnum*>(nullptr), &asset));
    EXPECT_EQ(static_cast<int>(three), 3);
    EXPECT_EQ(three.GetNoneLabel(), "none");
    EXPECT_TRUE(three.GetEnumType() == typeid(ScriptableValue));
}

// --- awaitable operation ---

namespace {
struct Download : AsyncOpBase<Download> {
    int changes = 0;
    void OnIsDoneChanged() override { ++changes; }
};
struct Waiter : eng::ComponentT<Waiter> {
    bool resumed = false;
    // The operation is taken by reference, so it has to live until the wait is over.
    eng::Routine Wait(Download& op) {
        co_await op;
        resumed = true;
    }
};
}  // namespace

TEST(AsyncOp, ChainsAndResumesTheFrameAfterDone) {
    eng::Engine e;
    Download op;
    // The setter returns the derived type and the same object, so calls can be chained without
    // losing Download's own members.
    Download& same = op.SetOnComplete([](const std::string&) {});
    EXPECT_EQ(&same, &op);
    EXPECT_TRUE(static_cast<bool>(op.OnComplete));
    auto* w = e.createObject("W")->addComponent<Waiter>();
    w->startRoutine(w->Wait(op));
    e.stepFrames(3);
    EXPECT_FALSE(w->resumed);
    EXPECT_TRUE(op.keepWaiting());
    // The change callback runs inside this call, before any frame; the waiting routine is looked
    // at after one more step.
    op.IsDone(true);
    EXPECT_EQ(op.changes, 1);
    e.step(0.016);
    EXPECT_TRUE(w->resumed);
}

// --- annotations ---

TEST(Attributes, SingleBoundFixesItsTypeOnFirstSet) {
    NotLessThanAttribute low(2);
    EXPECT_EQ(low.GetInt(), 2);
    // Caught by hand because the message is compared as well: it names the type that is set, the
    // type asked for and the attribute.
    try {
        (void)low.GetFloat();
        FAIL() << "reading a float from an int bound must fail";
    } catch (const std::logic_error& err) {
        EXPECT_STREQ(err.what(), "int is set, asked for float in NotLessThanAttribute");
    }
    NotMoreThanAttribute high(1.5f);
    EXPECT_FLOAT_EQ(high.GetFloat(), 1.5f);
    try {
        (void)high.GetInt();
        FAIL() << "reading an int from a float bound must fail";
    } catch (const std::logic_error& err) {
        EXPECT_STREQ(err.what(), "float is set, asked for int in NotMoreThanAttribute");
    }
    SceneNameAttribute scene;
    EXPECT_TRUE(scene.enableOnly);
}
