#pragma once
// Registers the sharing and more-games components with the layout loader.
void RegisterShareLayoutTypes();
