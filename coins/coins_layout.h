#pragma once
// Registers the coin components with the layout loader.
void RegisterCoinLayoutTypes();
