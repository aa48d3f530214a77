#pragma once
// Gives the layout loader its "tag": a label or picture with a tag follows the current language.
void RegisterLocalizationLayoutTypes();
