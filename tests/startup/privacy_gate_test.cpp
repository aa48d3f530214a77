/*
 * Covers the privacy gate at start-up and the things that hang on its stored answer. Starting a
 * FirstStart reads "privacyOK" and shows either the home screen or the forced notice; tapping the
 * notice then stores the answer or leads through a confirmation to the exit. The fading overlay
 * watches the same key on its own. A final test covers RemoteConfigMain, which waits for the
 * Firebase flag before it copies remote values into its fields.
 */
#include "platform/urls.h"
#include "services/privacy_policy.h"
#include "startup_fixture.h"

TEST_F(StartupTest, PrivacyGateByStoredValue) {
    struct Case {
        const char* name;
        int stored;  // -1: absent
        bool accepted;
    } cases[] = {{"absent", -1, false}, {"0", 0, false}, {"1", 1, true}, {"2", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("privacyOK ") + c.name);
        // Each row starts from empty preferences, and both screens are hidden below, so what is
        // visible afterwards was shown by this start and not by the row before.
        eng::KeyValueStore::prefs().deleteAll();
        if (c.stored >= 0) eng::KeyValueStore::prefs().setInt("privacyOK", c.stored);
        home->setActive(false);
        forced->setActive(false);
        FirstStart* fs = start();
        // Only the exact value 1 counts as accepted; 2 leads to the forced screen just like 0 or
        // no value.
        EXPECT_EQ(fs->hasPolicy, c.accepted);
        EXPECT_EQ(home->activeSelf(), c.accepted);
        EXPECT_EQ(forced->activeSelf(), !c.accepted);
        // The start-up object listens for acceptance only while the gate is up; with the answer
        // already stored there is nothing to wait for.
        EXPECT_EQ(privacyAccepted->eventListeners.size(), c.accepted ? 0u : 1u);
        EXPECT_FALSE(e.multiTouch());
        EXPECT_FALSE(GameSystems::FirebaseInitialized);
        // Destroying the object must also take its listener off the event: row "absent" leaves one
        // behind, and row "0" again expects a count of exactly one.
        e.destroy(fs->object());
        e.step(0.016);
    }
}

TEST_F(StartupTest, AcceptingStoresOneAndShowsTheHomeScreen) {
    FirstStart* fs = start();
    ASSERT_TRUE(forced->activeSelf());
    e.step(0.016);
    // The player taps Accept on the forced screen.
    EXPECT_TRUE(ui.input().tap(forced->find("Panel/Accept")));
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("privacyOK"), 1);
    EXPECT_FALSE(eng::KeyValueStore::prefs().hasPendingWrites());  // saved at once
    EXPECT_FALSE(forced->activeSelf());
    EXPECT_TRUE(home->activeSelf());
    // Once accepted, the listener is gone on both sides: from the event's list and from the
    // component's own count.
    EXPECT_TRUE(privacyAccepted->eventListeners.empty());
    EXPECT_EQ(fs->PrivacyAcceptedEvt.listeners, 0);
    // A second raise does nothing more.
    home->setActive(false);
    // The home screen was hidden just before, so a listener that was still attached would show
    // itself by bringing it back.
    privacyAccepted->Raise();
    EXPECT_FALSE(home->activeSelf());
}

// Walks the long way round: Decline, Back, Decline again, Quit. Declining alone only opens the
// confirmation, and a frame is stepped before each tap.
TEST_F(StartupTest, DecliningAsksFirstAndQuitsOnlyWhenConfirmed) {
    start();
    e.step(0.016);
    eng::Object* confirm = forced->find("ConfirmDecline");
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->activeSelf());
    EXPECT_TRUE(ui.input().tap(forced->find("Panel/Decline")));
    EXPECT_FALSE(e.exitRequested());
    EXPECT_TRUE(confirm->activeSelf());
    e.step(0.016);
    // Back returns to the notice, which still waits for an answer.
    EXPECT_TRUE(ui.input().tap(confirm->find("Panel/Back")));
    EXPECT_FALSE(confirm->activeSelf());
    EXPECT_TRUE(forced->activeSelf());
    EXPECT_FALSE(e.exitRequested());
    e.step(0.016);
    EXPECT_TRUE(ui.input().tap(forced->find("Panel/Decline")));
    e.step(0.016);
    EXPECT_TRUE(ui.input().tap(confirm->find("Panel/Quit")));
    EXPECT_TRUE(e.exitRequested());
    // A refusal is not stored, so the next start finds no value and shows the notice again.
    EXPECT_FALSE(eng::KeyValueStore::prefs().hasKey("privacyOK"));
}

TEST_F(StartupTest, PrivacyScreenFromSettingsCloses) {
    eng::Object* screen = ws::app::buildPrivacyPolicyScreen(canvas);
    screen->setActive(true);
    e.step(0.016);
    EXPECT_TRUE(ui.input().tap(screen->find("Panel/Close")));
    EXPECT_FALSE(screen->activeSelf());
}

TEST_F(StartupTest, ThePolicyLinkOfBothPrivacyScreensOpensTheAddressOfTheSettings) {
    // Addresses are recorded instead of being handed to the system, so the test opens no browser.
    platform::urls::setRecordOnly(true);
    eng::Settings::set("privacyPolicyUrl", "https://example.com/policy");
    eng::Object* screen = ws::app::buildPrivacyPolicyScreen(canvas);
    screen->setActive(true);
    forced->setActive(true);
    for (eng::Object* s : {screen, forced}) {
        SCOPED_TRACE(s->name());
        // Cleared for each screen, so the exact comparison below expects one address and not those
        // of both screens.
        platform::urls::clearOpened();
        e.step(0.016);
        EXPECT_TRUE(ui.input().tap(s->find("Panel/Link")));
        EXPECT_EQ(platform::urls::opened(), (std::vector<std::string>{"https://example.com/policy"}));
    }
    platform::urls::clearOpened();
    // The recording mode outlives the test and has to be switched back by hand. The checks above
    // are non-fatal, so a failed one still reaches this line.
    platform::urls::setRecordOnly(false);
}

// --- the fading overlay ---

TEST_F(StartupTest, OverlayOnFirstRunStaysThenFadesThenGoes) {
    eng::Object* overlay = ws::app::buildFadeOverlay(canvas);
    auto* fade = overlay->getComponent<Desaparece>();
    auto* image = overlay->getComponent<eng::ui::Image>();
    EXPECT_EQ(fade->objetoDesaparece.get(), overlay);
    EXPECT_TRUE(fade->objetoActivo);
    // The overlay stays opaque for its first 3 seconds; 2.9 is just short of that.
    e.advance(2.9, 0.1);
    EXPECT_FALSE(fade->empiezaTiempo);
    EXPECT_FLOAT_EQ(image->color().a, 1);
    e.advance(1.6, 0.1);  // 1.5 s into a 3 s fade (the colour trails by a frame)
    EXPECT_TRUE(fade->empiezaTiempo);
    // At 4.5 s in total the fade has run 1.5 of its 3 seconds, so alpha is about 1 - 1.5 / 3 =
    // 0.5. One 0.1 s frame of lag shifts that by about 0.03, well within the tolerance.
    EXPECT_NEAR(image->color().a, 0.5f, 0.1f);
    EXPECT_NEAR(fade->colorActivo.a, image->color().a, 1e-6);
    // Brings the total to 6.2 s, past the end of the fade at 6 s, when the object itself must be
    // gone.
    e.advance(1.7, 0.1);
    EXPECT_EQ(e.findPath("Canvas/FadeOverlay"), nullptr);
}

TEST_F(StartupTest, OverlayGoesAtOnceWhenPrivacyIsAcceptedOrWasBefore) {
    {
        // Held through a Ref, because the object may be destroyed during the step below and the
        // check must still be able to ask whether it exists.
        eng::Ref<eng::Object> overlay(ws::app::buildFadeOverlay(canvas));
        e.advance(1.0);
        eng::KeyValueStore::prefs().setInt("privacyOK", 1);
        e.step(0.016);
        // Hidden and destroyed at the end of the same frame.
        EXPECT_TRUE(!overlay || !overlay->activeSelf());
        e.step(0.016);
        EXPECT_EQ(e.findPath("Canvas/FadeOverlay"), nullptr);
    }
    // The overlay is less strict than the gate: a stored 2 removes it too, although the gate does
    // not take 2 as acceptance.
    for (int stored : {1, 2}) {
        SCOPED_TRACE(stored);
        eng::KeyValueStore::prefs().setInt("privacyOK", stored);
        ws::app::buildFadeOverlay(canvas);
        e.step(0.016);
        EXPECT_EQ(e.findPath("Canvas/FadeOverlay"), nullptr);
    }
}

// --- remote values copied into fields ---

TEST_F(StartupTest, RemoteConfigMainCopiesValuesOnceReady) {
    auto& rc = platform::firebase::RemoteConfig::DefaultInstance();
    rc.SetDefaultsAsync({{"use_test_ads", "false"}, {"ads_freq_interstitial", "x"}, {"version", "1.2"}});
    // Set to true first, so the check after adding the component shows that the component itself
    // resets the flag.
    GameSystems::AdsInitialized = true;
    auto* m = e.createObject("RemoteConfigMain")->addComponent<RemoteConfigMain>();
    EXPECT_FALSE(GameSystems::AdsInitialized);
    e.stepFrames(3);
    // The defaults are already there, yet nothing is copied: the component waits for
    // FirebaseInitialized, not for the values.
    EXPECT_TRUE(m->test.empty());
    eng::LogCapture cap;
    GameSystems::FirebaseInitialized = true;
    e.step(0.016);
    EXPECT_EQ(m->test, "false");
    // Text that is not an integer does not become 0: the field reads 4, and the one warning below
    // accounts for it. The other fields are still copied.
    EXPECT_EQ(m->frecuenciaAnuncios, 4);  // "x" is no integer
    EXPECT_EQ(cap.count(eng::LogLevel::Warning), 1u);
    EXPECT_EQ(m->version, "1.2");
}
