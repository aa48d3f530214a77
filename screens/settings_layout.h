#pragma once
// Registers the settings screen, its switches and its dialogs with the layout loader.
void RegisterSettingsLayoutTypes();
