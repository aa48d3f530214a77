#pragma once
// Registers the screens' components with the layout loader.
void RegisterScreenLayoutTypes();
