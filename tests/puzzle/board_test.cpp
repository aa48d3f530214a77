/*
 * Drives the answer row, the tile pool and the controller through the bare board. A test deals a
 * level with Play, may overwrite the pool with SetTiles, then moves letters by taps or by setting
 * slots directly and reads the result back as row and pool text. The verdict on a full row shows
 * from outside: a wrong word leaves an icon_error event and WrongAnswer triggers, an accepted one
 * leaves level_end. The event list outlives a single board, so a test that reads it must clear it
 * first.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/analytics.h"
#include "tests/puzzle/board_fixture.h"

using puzzletest::Board;

namespace {

// Reads the trigger flag itself, not the animation state. The tests ask right after the taps,
// without stepping the engine.
bool Triggered(AnswerChar* s, const char* trigger) { return s->animator->isTriggerSet(trigger); }

// Keeps the order of recording, so back() is the newest event. On an empty list back() is
// undefined.
std::vector<std::string> EventNames() {
    std::vector<std::string> out;
    for (auto& ev : platform::analytics::recentEvents()) out.push_back(ev.name);
    return out;
}

}  // namespace

// --- the row ---

TEST_F(Board, RowSlotsAreNamedNumberedAndSizedForTheirCount) {
    // Builds the row from a bare count with no level dealt; thisLevel is null here.
    row->PrepareAnswerPanel(4);
    ASSERT_EQ(row->GetAnswerCharCount(), 4);
    for (int i = 0; i < 4; ++i) {
        AnswerChar* s = row->GetAnswerChar(i);
        EXPECT_EQ(s->object()->name(), "btn-char-" + std::to_string(i));
        EXPECT_EQ(s->characterId, i);
        // -1 means no pool tile is linked to the slot. Real tile ids start at 0.
        EXPECT_EQ(s->inputCharacterId, -1);
        EXPECT_EQ(s->object()->rect.sizeDelta, eng::Vec2(110, 110));
        EXPECT_TRUE(s->object()->activeSelf());
    }
    EXPECT_FALSE(row->isAnswerPanelFull());
    EXPECT_EQ(row->GetEmptyChar(), row->GetAnswerChar(0));

    // Slot size depends on the count: four slots were 110 wide, eleven shrink to 80.
    row->PrepareAnswerPanel(11);
    EXPECT_EQ(row->GetAnswerChar(0)->object()->rect.sizeDelta, eng::Vec2(80, 80));
    // The old slots go at the end of the frame; the list holds only the new ones at once.
    EXPECT_EQ(row->GetAnswerCharCount(), 11);
    // Ends the frame so that the four replaced slot objects are gone before the children are
    // counted.
    e.step(1.0 / 60);
    EXPECT_EQ(row->object()->childCount(), 11u);

    // A row of no slots counts as full, since no slot is empty. So a full row does not by itself
    // mean that there is a word in it.
    row->PrepareAnswerPanel(0);
    EXPECT_TRUE(row->isAnswerPanelFull());
    EXPECT_EQ(row->GetAnswerString(), "");
    EXPECT_EQ(row->GetEmptyChar(), nullptr);
}

TEST_F(Board, RowReadsItsWordAndFindsEmptyAndWrongSlots) {
    Play("CAT");
    // Sets slots directly, past the controller, so no word check runs. The second argument is the
    // id of the tile the letter came from.
    row->GetAnswerChar(0)->SetChacter(U'C', 0);
    row->GetAnswerChar(2)->SetChacter(U'T', 2);
    // Empty slots are skipped: C, empty, T reads as "CT". The text can therefore be shorter than
    // the row and its positions do not map to slots.
    EXPECT_EQ(row->GetAnswerString(), "CT");
    EXPECT_EQ(row->GetEmptyChar(), row->GetAnswerChar(1));
    EXPECT_EQ(row->GetAllEmptyChar(), std::vector<AnswerChar*>{row->GetAnswerChar(1)});
    // An empty slot counts as wrong too, so slot 1 is in both lists.
    EXPECT_EQ(row->GetAllWrongAnswerInputs(), std::vector<AnswerChar*>{row->GetAnswerChar(1)});

    row->GetAnswerChar(1)->SetChacter(U'T', 2);
    row->GetAnswerChar(2)->SetChacter(U'A', 1);
    // The row now reads CTA against CAT: slot 0 matches, slots 1 and 2 do not, and they are listed
    // in row order.
    EXPECT_EQ(row->GetAllWrongAnswerInputs(), (std::vector<AnswerChar*>{row->GetAnswerChar(1), row->GetAnswerChar(2)}));

    // Stored in lower case: the tiles' upper-case letters never match it.
    GamePlay::thisLevel->answer = "cat";
    EXPECT_EQ(row->GetAllWrongAnswerInputs().size(), 3u);
}

TEST_F(Board, DisplayRowShowsAWordWithoutTouchingThePlayedSlots) {
    Play("CAT");
    AnswerChar* first = row->GetAnswerChar(0);
    row->PrepareAnswerPanel(std::string("Été"));
    EXPECT_EQ(row->GetAnswerCharCount(), 3);
    EXPECT_EQ(row->GetAnswerChar(0), first);
    e.step(1.0 / 60);
    ASSERT_EQ(row->object()->childCount(), 3u);
    // Read from the child objects because the word overload leaves the list behind GetAnswerChar
    // alone. The word is five bytes in UTF-8 but gives three slots, and its case is kept: É first,
    // é last.
    auto* shown = row->object()->child(0)->getComponent<AnswerChar>();
    EXPECT_EQ(shown->GetCharacter(), U'É');
    EXPECT_EQ(row->object()->child(2)->getComponent<AnswerChar>()->GetCharacter(), U'é');
}

TEST_F(Board, TileAndSlotKeepTheirIdentityAcrossStates) {
    Play("CAT");
    InputChar* t = pool->tile(0);
    // A used tile keeps its letter so that ResetCharacter can bring it back. GetCharacter alone
    // therefore cannot tell whether a tile is free; ask isEmpty as well.
    t->SetEmpty();
    EXPECT_TRUE(t->isEmpty());
    EXPECT_EQ(t->GetCharacter(), U'C');
    EXPECT_FALSE(t->btn->interactable());
    t->ResetCharacter();
    EXPECT_FALSE(t->isEmpty());
    EXPECT_TRUE(t->btn->interactable());

    AnswerChar* s = row->GetAnswerChar(0);
    s->SetChacter(U'C', 5);
    s->SetEmpty();
    // Emptying a slot leaves the tile id readable. ResetCharacter is the call that puts it back to
    // -1.
    EXPECT_EQ(s->inputCharacterId, 5);
    EXPECT_TRUE(s->isEmpty());
    s->SetChacter(U'C', 5);
    s->ResetCharacter();
    EXPECT_EQ(s->inputCharacterId, -1);
}

// --- the deal ---

TEST_F(Board, DealBeforeTheTutorialPutsTheAnswerOnTheFirstTiles) {
    Play("Cat");
    EXPECT_EQ(pool->thisLevelAnswer(), U"CAT");
    EXPECT_EQ(PoolText().substr(0, 3), U"CAT");
    // The answer overwrites the start of characterSet: tile 3 shows entry 3, not entry 0.
    for (int i = 3; i < 14; ++i) EXPECT_EQ(pool->tile(i)->GetCharacter(), pool->characterSet[static_cast<size_t>(i)]);
    EXPECT_EQ(row->GetAnswerCharCount(), 3);
}

TEST_F(Board, DealAfterTheTutorialShufflesTheSameLetters) {
    // The stored HelpShown key switches the deal to shuffling, so it has to be set before Play.
    eng::KeyValueStore::prefs().setInt("HelpShown", 1);
    bool moved = false;
    // A shuffle may leave CAT in front by chance, so up to ten deals are tried until one moves it.
    // The letters are compared in every deal, as multisets because a filler can repeat an answer
    // letter.
    for (int run = 0; run < 10 && !moved; ++run) {
        Play("CAT");
        std::multiset<char32_t> got, want{U'C', U'A', U'T'};
        for (int i = 0; i < 14; ++i) got.insert(*pool->tile(i)->GetCharacter());
        for (size_t i = 3; i < 14; ++i) want.insert(pool->characterSet[i]);
        EXPECT_EQ(got, want);
        moved = PoolText().substr(0, 3) != U"CAT";
    }
    EXPECT_TRUE(moved);
}

TEST_F(Board, DealRestoresEveryTileAndTheRemoveButton) {
    Play("CAT");
    pool->RemoveExtraLetters();
    EXPECT_FALSE(pool->btnRemoveLetters->interactable());
    Play("DOG");
    // Finding neither mark means that no tile is still used up or hidden from the hint before.
    EXPECT_EQ(PoolText().find_first_of(U"-_"), std::u32string::npos);
    EXPECT_TRUE(pool->btnRemoveLetters->interactable());
    EXPECT_FLOAT_EQ(pool->btnRemoveLetters->getComponent<eng::ui::CanvasGroup>()->alpha(), 1.f);
}

TEST_F(Board, UnusualAnswersWarnWithTheLevelAndStillDeal) {
    // Must exist before Play, since the warnings are logged during the deal.
    eng::LogCapture log;
    Play("ÖGA");  // Ö is not among the fillers A-Z
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "outside the filler alphabet (Ö)"));
    EXPECT_EQ(PoolText().substr(0, 3), U"ÖGA");

    log.clear();
    Play("ABCDEFGHIJKLMNOP");  // 16 letters, 14 tiles
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "16 letters but the pool only 14 tiles"));
    // The first 14 letters, A to N, get a tile; O and P get none. The row is sized by the answer,
    // not by the pool, and still has 16 slots.
    EXPECT_EQ(PoolText(), U"ABCDEFGHIJKLMN");
    EXPECT_EQ(row->GetAnswerCharCount(), 16);
}

// --- taps and the check ---

TEST_F(Board, TapsFillTheFirstFreeSlotAndSendLettersBack) {
    Play("CAT");
    TapTile(1);  // A
    TapTile(0);  // C
    EXPECT_EQ(RowText(), U"AC_");
    // The slot remembers tile 1, which is how a tap on the slot finds the tile to give the letter
    // back to.
    EXPECT_EQ(row->GetAnswerChar(0)->inputCharacterId, 1);
    EXPECT_TRUE(pool->tile(1)->isEmpty());
    TapTile(1);  // already in the row: nothing
    EXPECT_EQ(RowText(), U"AC_");

    TapSlot(0);
    EXPECT_EQ(RowText(), U"_C_");
    EXPECT_FALSE(pool->tile(1)->isEmpty());
    TapSlot(0);  // empty slot: nothing
    // Tile 0 is still out because its C sits in slot 1; the A is back on tile 1.
    EXPECT_EQ(PoolText().substr(0, 3), U"_AT");
}

TEST_F(Board, AWrongWordPlaysTheAnimationAndTheFirstRemovalResetsEverySlot) {
    platform::analytics::clearRecentEvents();
    Play("CAT");
    // The third letter fills the row, and that starts the check.
    Spell(U"TAC");
    EXPECT_EQ(RowText(), U"TAC");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Triggered(row->GetAnswerChar(i), "WrongAnswer")) << i;
    ASSERT_FALSE(platform::analytics::recentEvents().empty());
    auto err = platform::analytics::recentEvents().back();
    EXPECT_EQ(err.name, "icon_error");
    EXPECT_EQ(err.params[0], platform::analytics::Parameter("level_name", "1"));

    // A tile tap while the row is full moves nothing.
    std::u32string before = PoolText();
    // Spell took tiles 0 to 2, the first matches, so tile 5 still has its filler and TileOf finds
    // a free tile.
    TapTile(TileOf(pool->characterSet[5]));
    EXPECT_EQ(PoolText(), before);

    TapSlot(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Triggered(row->GetAnswerChar(i), "Reset")) << i;
    EXPECT_EQ(RowText(), U"T_C");
}

TEST_F(Board, ARightWordIsAcceptedWhateverTheStoredCase) {
    struct Case {
        const char* stored;
        std::u32string typed;
    } cases[] = {{"cat", U"CAT"}, {"Été", U"ÉTÉ"}, {"ÅÄÖ", U"ÅÄÖ"}};
    // The deal puts upper-case letters on the tiles while the stored answer stays as authored, so
    // the check has to ignore case, accented letters included.
    for (auto& c : cases) {
        // Cleared in each round, or the level_end of the previous word could pass for this one.
        platform::analytics::clearRecentEvents();
        Play(c.stored);
        Spell(c.typed);
        auto names = EventNames();
        ASSERT_FALSE(names.empty()) << c.stored;
        EXPECT_EQ(names.back(), "level_end") << c.stored;
        EXPECT_FALSE(Triggered(row->GetAnswerChar(0), "WrongAnswer")) << c.stored;
    }
}

// --- the remove-letters hint ---

TEST_F(Board, RemoveHintKeepsTheAnswerTilesAndEmptiesTheRest) {
    Play("CAT");
    SetTiles(U"XCYATZQRSUVWBD");
    TapTile(3);  // A into slot 0, where it is wrong
    // Setting the slot by hand skips the controller, so its tile must be emptied by hand as well
    // to keep the two in step.
    row->GetAnswerChar(2)->SetChacter(U'T', 4);
    pool->tile(4)->SetEmpty();
    ASSERT_EQ(RowText(), U"A_T");

    pool->RemoveExtraLetters();
    EXPECT_EQ(RowText(), U"__T");  // the A at slot 0 was wrong and went back
    // Kept: C, A (back from the row) and T (still in slot 2); the rest emptied and hidden.
    EXPECT_EQ(PoolText(), U"-C-A_---------");
    EXPECT_FALSE(pool->btnRemoveLetters->interactable());
    EXPECT_FLOAT_EQ(pool->btnRemoveLetters->getComponent<eng::ui::CanvasGroup>()->alpha(), 0.7f);
}

TEST_F(Board, RemoveHintKeepsAnEarlierRepeatAndHidesTheLaterTileInUse) {
    Play("CAT");
    SetTiles(U"TCAXTQRSUVWBDE");
    // The player's T comes from tile 4 and sits in the right slot.
    row->GetAnswerChar(2)->SetChacter(U'T', 4);
    pool->tile(4)->SetEmpty();
    pool->RemoveExtraLetters();
    EXPECT_EQ(RowText(), U"__T");  // the slot keeps its letter
    // The lowest tile with a needed letter is kept. Tile 0 covers the T, which makes tile 4
    // surplus although its letter is in slot 2.
    EXPECT_EQ(PoolText(), U"TCA-----------");
}

TEST_F(Board, RemoveHintWithRepeatedLettersKeepsOneTilePerLetter) {
    Play("LOOP");
    SetTiles(U"OLOXPOQRSUVWBD");
    pool->RemoveExtraLetters();
    // LOOP needs two O's: tiles 0 and 2 supply them, and the third O on tile 5 goes. L and P keep
    // tiles 1 and 4.
    EXPECT_EQ(PoolText(), U"OLO-P---------");
}

// --- the reveal hint ---

TEST_F(Board, RevealFillsAnEmptySlotAndNeverTouchesAFilledOne) {
    Play("CAT");
    for (int run = 0; run < 10; ++run) {
        Play("CAT");
        TapTile(2);  // T into slot 0 (wrong there)
        pool->RevealLetter();
        std::u32string r = RowText();
        EXPECT_EQ(r[0], U'T');
        // Slots 1 and 2 are both empty and either may be picked. The wrong T in slot 0 stays, as
        // empty slots come first.
        EXPECT_TRUE(r == U"TA_" || r == U"T_T") << text::Encode(r);
        int revealed = r[1] == U'A' ? 1 : 2;
        AnswerChar* s = row->GetAnswerChar(revealed);
        // A revealed slot is locked and ringed, so a tap cannot take its letter out again.
        EXPECT_FALSE(s->getComponent<eng::ui::Button>()->interactable());
        EXPECT_TRUE(s->object()->find("ring-reveal")->activeSelf());
        EXPECT_TRUE(row->GetAnswerChar(0)->getComponent<eng::ui::Button>()->interactable());
    }
}

TEST_F(Board, RevealOnAFullWrongRowReplacesOneWrongLetterAndChecksAgain) {
    platform::analytics::clearRecentEvents();
    Play("CAT");
    Spell(U"CTA");
    pool->RevealLetter();
    std::u32string r = RowText();
    // The wrong letter went back to its tile and the right one came in: the row is full again.
    EXPECT_TRUE(r == U"CAA" || r == U"CTT") << text::Encode(r);
    EXPECT_EQ(EventNames().back(), "icon_error");
}

TEST_F(Board, RevealCompletesTheWord) {
    platform::analytics::clearRecentEvents();
    Play("CAT");
    // Leaves slot 2 as the one empty slot, so the reveal can only bring the T.
    Spell(U"CA");
    pool->RevealLetter();
    EXPECT_EQ(RowText(), U"CAT");
    EXPECT_EQ(EventNames().back(), "level_end");
}

TEST_F(Board, RevealWithoutATileForTheLetterChangesNothing) {
    Play("CAT");
    // The pool has no T, which is the one letter still missing once CA is placed.
    SetTiles(U"CAXXXXXXXXXXXX");
    Spell(U"CA");
    pool->RevealLetter();
    EXPECT_EQ(RowText(), U"CA_");
}

TEST_F(Board, DelayedHintsRunByNameHalfASecondLater) {
    Play("CAT");
    pool->RevealLetterAfterDelay(0.5f);
    pool->RemoveExtraLettersAfterDelay(0.5f);
    // Both hints wait under their method names, so renaming a method means changing these strings
    // too.
    EXPECT_TRUE(pool->isInvoking("RevealLetter"));
    EXPECT_TRUE(pool->isInvoking("RemoveExtraLetters"));
    // 0.45 s is short of the 0.5 s delay; the next 0.1 s brings it to 0.55 s.
    e.advance(0.45);
    EXPECT_EQ(RowText(), U"___");
    e.advance(0.1);
    EXPECT_NE(RowText(), U"___");
    EXPECT_FALSE(pool->btnRemoveLetters->interactable());
}

TEST_F(Board, ResetInputCharWithAnUnknownIdDoesNothing) {
    Play("CAT");
    TapTile(0);
    // The ids end at 13. A miss must leave tile 0, whose letter is in the row, marked as used.
    pool->ResetInputChar(99);
    EXPECT_TRUE(pool->tile(0)->isEmpty());
}
