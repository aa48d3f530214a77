/*
 * Fills in the game screen's header and hint prices, and supplies the pool with its tiles and
 * filler letters. GameTitle polls GamePlay::thisLevel each frame, while HintPrice reads its price
 * only when enabled. The two functions in puzzle are independent of these widgets and keep no
 * state of their own.
 */
#include "puzzle/game_screen_widgets.h"

#include "coins/currency_manager.h"
#include "engine/core/engine.h"
#include "foundation/text.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "puzzle/game_char.h"
#include "puzzle/game_play.h"
#include "puzzle/input_panel.h"
#include "puzzle/puzzle_rules.h"
#include "screens/episode_names.h"

void GameTitle::update() {
    const Level* now = GamePlay::thisLevel.get();
    std::string word = "Level", name;
    if (auto t = LocalizationManager::Instance()->GetLocalizedTextForTag("txtLevel")) word = *t;
    if (now)
        if (auto& info = LevelReader::Instance()->currentEpisode()) name = EpisodeDisplayName(info->episodeNumber);
    // With no level loaded both labels are emptied.
    if (auto* l = title.get()) l->setText(now ? word + " " + now->levelNumber : std::string());
    if (auto* l = episode.get()) l->setText(name);
}

void HintPrice::onEnable() {
    const CurrencyManager defaults;  // the prices until a wallet says otherwise
    // Exists() is asked first so that showing a price does not itself bring a wallet into being.
    const CurrencyManager* wallet = CurrencyManager::Exists() ? CurrencyManager::Instance() : &defaults;
    int p = reveal ? wallet->revealLetterCoinPrice : wallet->removeExtraLetterCoinPrice;
    if (auto* l = price.get()) l->setText(std::to_string(p));
}

namespace puzzle {

void BuildPoolTiles(InputPanel& pool, const eng::Object& tileTemplate, int count, int columns, eng::Vec2 step) {
    // Rounds up and needs columns above zero: 10 tiles in 4 columns give (10 + 3) / 4 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int col = i % columns, row = i / columns;
        eng::Object* t = eng::engine().instantiate(tileTemplate, pool.object());
        t->setName("tile-" + std::to_string(i));
        // Offsets are taken from the grid's middle. With 4 columns and 3 rows, tile 0 sits at -1.5
        // steps across and +1 step up; a short last row stays aligned to the left.
        t->rect.anchoredPosition = {(col - (columns - 1) / 2.f) * step.x, ((rows - 1) / 2.f - row) * step.y};
        auto* tile = t->getComponent<InputChar>();
        if (!tile) continue;
        // The id an answer slot stores to send a letter back to its tile.
        tile->characterId = i;
        pool.puzzleCharaterButtons.emplace_back(tile);
    }
}

std::vector<char32_t> FillerAlphabet(const std::string& languageCode) {
    std::vector<char32_t> set = DefaultCharacterSet();
    // The language's own letters, so they turn up as fillers too and do not give the answer away.
    if (auto info = LocalizationInfo::Load())
        for (const Langauge& l : info->LanguageList)
            if (l.LangaugeCode == languageCode) {
                // Decoded to code points, so an accented letter is one entry and not several
                // bytes. Letters already in the default set are added again, not merged.
                std::u32string extra = text::Decode(l.fillerLetters);
                set.insert(set.end(), extra.begin(), extra.end());
            }
    return set;
}

}  // namespace puzzle
