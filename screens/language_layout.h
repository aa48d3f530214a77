#pragma once
// Registers the language picker's components with the layout loader.
void RegisterLanguageLayoutTypes();
