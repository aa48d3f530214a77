#pragma once
// Registers the start-up screens' components with the layout loader.
void RegisterServiceLayoutTypes();
