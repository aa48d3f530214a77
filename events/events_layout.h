#pragma once
// The flow framework's components as layout files name them (engine/ui/layout_schema.h):
//   {"type": "Sequence", "fields": {"_autoRun": true, "_endEvt": "OnIntroDone",
//        "_items": [["OnTitleShown", 0.5, 0, true], ["OnHintShown", 1.0, 0.25, true]]}}
//     each step: [game event raised, wait before, wait after, completes by itself]
//   {"type": "InitializationHandler", "fields": {"autorun": true, "_initializationItems": ["Fonts", "Atlas"]}}
//   {"type": "TimelinePlayer", "fields": {"asset": "Timelines/Intro", "playOnAwake": true, "loop": false, "speed": 1}}
//   {"type": "GameEventsReceiver"}
//   {"type": "ParticleEmitter", "fields": {"burst": 12, "speed": [300, 700], "lifetime": [0.6, 1], ...}}
// Events are named by their asset names (GameEventAssets).
void RegisterEventLayoutTypes();
