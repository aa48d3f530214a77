#pragma once
// What the rate-us dialog's layout file may bind.
void RegisterRateUsLayoutTypes();
