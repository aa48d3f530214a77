/*
 * Tells the layout loader which puzzle components a layout may name and which of their fields and
 * handlers it may bind. Each type gets a schema that pairs a string with a member. The strings are
 * the contract with the layouts: a C++ member can be renamed together with its pointer here, but a
 * changed string no longer matches layouts that use the old one. The registration has to run
 * before a layout that uses these types is loaded.
 */
#include "puzzle/puzzle_layout.h"

#include "engine/ui/layout_schema.h"
#include "engine/ui/ui.h"
#include "puzzle/answer_panel.h"
#include "puzzle/game_char.h"
#include "puzzle/game_play.h"
#include "puzzle/game_screen_widgets.h"
#include "puzzle/help.h"
#include "puzzle/hint_dialogs.h"
#include "puzzle/input_manager.h"
#include "puzzle/input_panel.h"
#include "puzzle/puzzle_grid.h"
#include "puzzle/puzzle_keyboard.h"
#include "puzzle/word.h"
#include "screens/ui_controller.h"

void RegisterPuzzleLayoutTypes() {
    using eng::ui::Schema;
    // The registry is one shared instance. The schema callbacks below capture nothing, so they do
    // not depend on this function's locals.
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<GamePlay>("GamePlay", [](Schema<GamePlay>& s) {
        // Other components reach the row and the pool through these pointers: with answerPanel
        // unbound, for example, InputPanel::RevealLetter returns without doing anything.
        s.field("btnBack", &GamePlay::btnBack)
            .field("skipNotice", &GamePlay::skipNotice)
            .field("header", &GamePlay::header)
            .field("answerPanel", &GamePlay::answerPanel)
            .field("inputPanel", &GamePlay::inputPanel)
            .field("helpPanel", &GamePlay::helpPanel)
            .handler("OnBackButtonPressed", &GamePlay::OnBackButtonPressed);
    });
    r.add<AnswerPanel>("AnswerPanel", [](Schema<AnswerPanel>& s) {
        s.field("answerButtonTemplate", &AnswerPanel::answerButtonTemplate);
    });
    r.add<InputPanel>("InputPanel", [](Schema<InputPanel>& s) {
        // The tile list puzzleCharaterButtons is not bound here. It has to be filled by other
        // means before PrepareInputPanel, which deals exactly as many letters as the list has
        // entries.
        s.field("btnRemoveLetters", &InputPanel::btnRemoveLetters)
            .field("textDefaultColor", &InputPanel::textDefaultColor)
            .field("textHighlightColor", &InputPanel::textHighlightColor)
            .handler("OnRevealLetterButtonPressed", &InputPanel::OnRevealLetterButtonPressed)
            .handler("OnRemoveExtraLetterButtonPressed", &InputPanel::OnRemoveExtraLetterButtonPressed);
    });
    r.add<InputChar>("InputChar", [](Schema<InputChar>& s) {
        s.field("txtChar", &InputChar::txtChar)
            .field("btn", &InputChar::btn)
            .field("highlightParticle", &InputChar::highlightParticle)
            .handler("OnTilePressed", [](InputChar& tile) {
                // A lambda, because GamePlay needs to be told which tile was pressed. Without a
                // GamePlay the press does nothing.
                if (GamePlay::Exists()) GamePlay::Instance()->AddCharacterToAnswer(&tile);
            });
    });
    r.add<AnswerChar>("AnswerChar", [](Schema<AnswerChar>& s) {
        s.field("txtChar", &AnswerChar::txtChar)
            .field("letterHighlight", &AnswerChar::letterHighlight)
            .field("animator", &AnswerChar::animator);
    });
    // The order of the bound list matters: PreparePuzzleGrid puts picture k into entry k.
    r.add<PuzzleGrid>("PuzzleGrid",
                      [](Schema<PuzzleGrid>& s) { s.field("pictureFrames", &PuzzleGrid::pictureFrames); });
    // May stay unbound; the picture then still zooms but is not moved in front of its siblings.
    r.add<PictureZoom>("PictureZoom",
                       [](Schema<PictureZoom>& s) { s.field("frameParent", &PictureZoom::frameParent); });
    r.add<Help>("Help", [](Schema<Help>& s) {
        s.field("_canvas", &Help::_canvas)
            .field("firstInputChar", &Help::firstInputChar)
            .field("helpContent_1", &Help::helpContent_1)
            .field("helpContent_2", &Help::helpContent_2)
            .field("helpContent_3", &Help::helpContent_3);
    });
    r.add<HelpScreen>("HelpScreen", [](Schema<HelpScreen>& s) { s.field("pointer", &HelpScreen::pointer); });
    // screenName has to equal the name on the screen stack, or the keyboard ignores keys whenever
    // a UIController exists. If it is left out, the default from the class holds.
    r.add<PuzzleKeyboard>("PuzzleKeyboard", [](Schema<PuzzleKeyboard>& s) {
        s.field("gamePlay", &PuzzleKeyboard::gamePlay).field("screenName", &PuzzleKeyboard::screenName);
    });
    // Nothing to bind; the entry only makes the type name known to the registry.
    r.add<Word>("Word", {});
    r.add<GameTitle>("GameTitle", [](Schema<GameTitle>& s) {
        s.field("title", &GameTitle::title).field("episode", &GameTitle::episode);
    });
    r.add<HintPrice>("HintPrice", [](Schema<HintPrice>& s) {
        s.field("reveal", &HintPrice::reveal).field("price", &HintPrice::price);
    });
    // This is the dialog component, not InputPanel::RevealLetter, which carries out the hint.
    // Handler names are registered per type, so RemoveLetters can use the same two names below.
    r.add<RevealLetter>("RevealLetter", [](Schema<RevealLetter>& s) {
        s.field("txtMessage", &RevealLetter::txtMessage)
            .handler("OnYesButtonPressed", &RevealLetter::OnYesButtonPressed)
            .handler("OnCloseButtonPressed", &RevealLetter::OnCloseButtonPressed);
    });
    r.add<RemoveLetters>("RemoveLetters", [](Schema<RemoveLetters>& s) {
        s.field("txtMessage", &RemoveLetters::txtMessage)
            .handler("OnYesButtonPressed", &RemoveLetters::OnYesButtonPressed)
            .handler("OnCloseButtonPressed", &RemoveLetters::OnCloseButtonPressed);
    });
    r.add<GetMoreCoins>("GetMoreCoins", [](Schema<GetMoreCoins>& s) {
        s.field("txtWatchVideo", &GetMoreCoins::txtWatchVideo)
            .field("noVideoNotice", &GetMoreCoins::noVideoNotice)
            .field("watchButton", &GetMoreCoins::watchButton)
            .handler("OnWatchVideoButtonPressed", &GetMoreCoins::OnWatchVideoButtonPressed)
            .handler("OnCloseButtonPressed", &GetMoreCoins::OnCloseButtonPressed);
    });
}
