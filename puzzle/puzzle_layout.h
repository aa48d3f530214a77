#pragma once
// Registers the puzzle's components with the layout loader: what the game screen's layout file may bind.
void RegisterPuzzleLayoutTypes();
