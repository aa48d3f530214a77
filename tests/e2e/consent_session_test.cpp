// Consent, sessions and the privacy notice's link and decline, through the real binary: sessions
// counted on the headless clock (10 s in the background start one, 9 s do not, one key per local
// day), the consent form while consent is required and until answered, its error paths, the
// policy link, and a decline that asks first and then ends the game cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class ConsentSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_consent_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    wstest::ProgramRun run(const std::string& script, std::vector<std::string> sets = {}) {
        std::ofstream(dir / "run.txt") << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string()};
        for (auto& s : sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        args.push_back("--script");
        args.push_back((dir / "run.txt").string());
        return wstest::runWordsight(args, dir / "stderr.txt",
                                    {"LANG=en_GB.UTF-8", "TZ=UTC", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    std::string log() {
        std::ifstream in(dir / "data" / "wordsight.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

const char* kAccept = "wait 0.5s\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\n";

TEST_F(ConsentSession, TenSecondsInTheBackgroundStartASessionAndEachDayHasItsKey) {
    // Starts 30 s before midnight: the launch and the session after 10 s away fall on day 45 of
    // 2024, the one after 12 s away on day 46.
    std::string script = std::string(kAccept) + R"(wait 0.6s
expect-stored sessionCount 2
expect-stored sessionOfDay_2024_45 1
expect-stored lastPauseTime absent
background 9s
wait 1.5s
expect-stored sessionCount 2
background 10s
wait 0.9s
expect-stored sessionCount 2
wait 0.2s
expect-stored sessionCount 3
expect-stored sessionOfDay_2024_45 2
expect-stored lastPauseTime absent
background 12s
wait 1.1s
expect-stored sessionCount 4
expect-stored sessionOfDay_2024_45 2
expect-stored sessionOfDay_2024_46 1
)";
    auto r = run(script, {"sessions.headlessStart=2024-02-14T23:59:30"});
    ASSERT_EQ(r.code, 0) << r.err;
    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    // Written as local times: the top bit makes the text negative.
    EXPECT_EQ(prefs.getString("firstOpenDate").rfind('-', 0), 0u) << prefs.getString("firstOpenDate");
    EXPECT_EQ(prefs.getString("lastAccessedDate").rfind('-', 0), 0u) << prefs.getString("lastAccessedDate");
    eng::KeyValueStore::close();
}

TEST_F(ConsentSession, TheFormShowsWhileConsentIsRequiredAndComesBackUntilAnswered) {
    std::string script = std::string(kAccept) + R"(wait 1s
expect-active Consent/Form/Panel/Agree
tap Consent/Form/Panel/Close
wait 1s
expect-active Consent/Form/Panel/Agree
expect-stored consentAnswered absent
tap Consent/Form/Panel/Disagree
wait 1s
expect-stored consentAnswered 1
tap Canvas/HomeScreen/Play
wait 1.2s
expect-top GameScreen
)";
    auto r = run(script, {"consent.required=true"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string text = log();
    size_t shown = 0;
    for (size_t at = text.find("Consent: form shown"); at != std::string::npos;
         at = text.find("Consent: form shown", at + 1))
        ++shown;
    EXPECT_EQ(shown, 2u) << text;
    EXPECT_NE(text.find("Consent: form loaded (status Obtained)"), std::string::npos) << text;

    // Answered on an earlier run: the form stays away (the log goes on from the first run's).
    size_t before = text.size();
    r = run("wait 1.5s\ntap Canvas/HomeScreen/Play\nwait 1.2s\nexpect-top GameScreen\n", {"consent.required=true"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(log().find("Consent: form shown", before), std::string::npos);
}

TEST_F(ConsentSession, NotRequiredLoadsTheFormButDoesNotShowIt) {
    auto r = run(std::string(kAccept) + "wait 1s\ntap Canvas/HomeScreen/Play\nwait 1.2s\nexpect-top GameScreen\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string text = log();
    EXPECT_NE(text.find("Consent: form loaded (status NotRequired)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Consent: form shown"), std::string::npos) << text;
}

TEST_F(ConsentSession, AFailingStepIsLoggedAsAnErrorAndTheGameGoesOn) {
    for (const char* failing : {"consent.updateFails=true", "consent.loadFails=true", "consent.showFails=true",
                                "consent.formAvailable=false"}) {
        SCOPED_TRACE(failing);
        fs::remove_all(dir / "data");
        auto r = run(std::string(kAccept) + "wait 1s\ntap Canvas/HomeScreen/Play\nwait 1.2s\nexpect-top GameScreen\n",
                     {"consent.required=true", failing});
        ASSERT_EQ(r.code, 0) << r.err;
        std::string text = log();
        EXPECT_EQ(text.find("Consent: form shown"), std::string::npos) << text;
        if (std::string(failing) == "consent.formAvailable=false") {
            // No form to load: nothing to report either.
            EXPECT_EQ(text.find("platform::consent::FormError"), std::string::npos) << text;
        } else {
            EXPECT_NE(r.err.find("platform::consent::FormError"), std::string::npos) << r.err;
        }
    }
}

TEST_F(ConsentSession, ThePrivacyLinkOpensThePolicy) {
    auto r = run(R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Link
wait 2 frames
expect-opened https://*
expect-opened https://example.com/wordsight/privacy
expect-top ForcedPrivacyPolicy
)");
    ASSERT_EQ(r.code, 0) << r.err;
}

TEST_F(ConsentSession, DecliningAsksBackOrTheBackKeyReturnsAndQuitEndsTheGame) {
    auto r = run(R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Decline
wait 0.3s
expect-active Canvas/ForcedPrivacyPolicy/ConfirmDecline
expect-text Canvas/ForcedPrivacyPolicy/ConfirmDecline/Panel/txtDeclineTitle Quit Wordsight?
tap Canvas/ForcedPrivacyPolicy/ConfirmDecline/Panel/Back
wait 0.3s
expect-inactive Canvas/ForcedPrivacyPolicy/ConfirmDecline
expect-top ForcedPrivacyPolicy
# the back key goes back to the notice too
tap Canvas/ForcedPrivacyPolicy/Panel/Decline
wait 0.3s
back
wait 0.3s
expect-inactive Canvas/ForcedPrivacyPolicy/ConfirmDecline
expect-active Canvas/ForcedPrivacyPolicy/Panel/Accept
tap Canvas/ForcedPrivacyPolicy/Panel/Decline
wait 0.3s
tap Canvas/ForcedPrivacyPolicy/ConfirmDecline/Panel/Quit
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(log().find("Privacy terms declined; quitting"), std::string::npos);
    eng::KeyValueStore::open((dir / "data").string());
    EXPECT_FALSE(eng::KeyValueStore::prefs().hasKey("privacyOK"));
    // The store was closed properly: the session counted at launch is there.
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("sessionCount", 0), 2);
    eng::KeyValueStore::close();
}

}  // namespace
