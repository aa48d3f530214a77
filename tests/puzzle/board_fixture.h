#pragma once
// A bare puzzle board on a headless engine: a row built from a slot template, a pool of tiles and the
// controller wired to both, without the game screen's looks or a level reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/text.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_rules.h"

namespace puzzletest {

class Board : public ::testing::Test {
protected:
    explicit Board(int poolSize = 14) {
        eng::Log::setEcho(false);
        eng::KeyValueStore::prefs().deleteAll();
        GamePlay::thisLevel.reset();
        canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();

        eng::Object* screen = e.createObject("GameScreen", canvas);
        screen->rect.stretch();
        game = screen->addComponent<GamePlay>();
        game->cancelInvoke("LoadLevel");  // levels are given by hand here

        // Slot template: button, animator and a letter label.
        slotTemplate = e.createObject("SlotTemplate", screen);
        slotTemplate->setActive(false);
        slotTemplate->addComponent<eng::ui::Image>();
        slotTemplate->addComponent<eng::ui::Button>();
        auto* slot = slotTemplate->addComponent<AnswerChar>();
        slot->animator.reset(slotTemplate->addComponent<eng::ui::Animator>());
        eng::Object* txt = e.createObject("txt", slotTemplate);
        slot->txtChar.reset(txt->addComponent<eng::ui::Label>());
        eng::Object* ring = e.createObject("ring-reveal", slotTemplate);
        ring->setActive(false);

        eng::Object* rowObj = e.createObject("AnswerRow", screen);
        row = rowObj->addComponent<AnswerPanel>();
        row->answerButtonTemplate = slotTemplate;
        row->onSlotPressed = [this](AnswerChar* s) { game->RemoveCharacterFromAnswer(s); };

        eng::Object* poolObj = e.createObject("Pool", screen);
        pool = poolObj->addComponent<InputPanel>();
        for (int i = 0; i < poolSize; ++i) {
            eng::Object* t = e.createObject("tile-" + std::to_string(i), poolObj);
            t->addComponent<eng::ui::Image>();
            auto* b = t->addComponent<eng::ui::Button>();
            auto* tile = t->addComponent<InputChar>();
            tile->characterId = i;
            tile->btn.reset(b);
            tile->txtChar.reset(e.createObject("txt", t)->addComponent<eng::ui::Label>());
            eng::Ref<InputChar> ref(tile);
            b->onClick.add([this, ref] { game->AddCharacterToAnswer(ref.get()); });
            pool->puzzleCharaterButtons.emplace_back(tile);
        }
        eng::Object* remove = e.createObject("HintRemove", screen);
        pool->btnRemoveLetters = remove->addComponent<eng::ui::Button>();
        remove->addComponent<eng::ui::CanvasGroup>();

        game->answerPanel = row;
        game->inputPanel = pool;
        InputManager::Instance()->EnableTouch();
    }
    ~Board() override {
        GamePlay::thisLevel.reset();
        eng::KeyValueStore::prefs().deleteAll();
    }

    // A level as the reader would hand it over: stored answer as authored, pool and row laid out.
    void Play(const std::string& answer, const std::string& number = "1") {
        auto level = std::make_shared<Level>();
        level->levelNumber = number;
        level->answer = answer;
        level->defaultAnswer = answer;
        GamePlay::thisLevel = level;
        pool->PrepareInputPanel(text::ToUpper(answer));
        row->PrepareAnswerPanel(static_cast<int>(text::Length(answer)));
    }
    // Puts exact letters on the tiles (in pool order), for cases that need a known pool.
    void SetTiles(std::u32string_view letters) {
        for (size_t i = 0; i < letters.size(); ++i) {
            pool->tile(static_cast<int>(i))->SetChacter(letters[i]);
            pool->tile(static_cast<int>(i))->Activate();
        }
    }
    // Row as text, '_' for an empty slot.
    std::u32string RowText() const {
        std::u32string s;
        for (int i = 0; i < row->GetAnswerCharCount(); ++i) {
            auto c = row->GetAnswerChar(i)->GetCharacter();
            s.push_back(c ? *c : U'_');
        }
        return s;
    }
    // Pool letters, '_' for an empty tile, '-' for a removed one (label hidden).
    std::u32string PoolText() const {
        std::u32string s;
        for (int i = 0; i < pool->poolSize(); ++i) {
            InputChar* t = pool->tile(i);
            if (!t->txtChar->enabled())
                s.push_back(U'-');
            else
                s.push_back(t->isEmpty() ? U'_' : *t->GetCharacter());
        }
        return s;
    }
    // Taps tile i / slot i through its button, as the dispatcher would.
    void TapTile(int i) { pool->tile(i)->btn->click(); }
    void TapSlot(int i) { row->GetAnswerChar(i)->getComponent<eng::ui::Button>()->click(); }
    int TileOf(char32_t c) const {
        for (int i = 0; i < pool->poolSize(); ++i)
            if (pool->tile(i)->GetCharacter() == c && !pool->tile(i)->isEmpty()) return i;
        return -1;
    }
    void Spell(std::u32string_view word) {
        for (char32_t c : word) TapTile(TileOf(c));
    }

    eng::Engine e;
    eng::ui::UiSystem ui{e};
    eng::Object* canvas = nullptr;
    eng::Object* slotTemplate = nullptr;
    GamePlay* game = nullptr;
    AnswerPanel* row = nullptr;
    InputPanel* pool = nullptr;
};

}  // namespace puzzletest
