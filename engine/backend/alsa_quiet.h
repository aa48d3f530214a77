#pragma once
// ALSA reports every failed probe of a sound card on standard error ("ALSA lib confmisc.c:855:
// (parse_card) cannot find card '0'", a dozen lines on a machine without one) before SDL can say
// anything. Those lines are routed into the log file instead; SDL's own one-line summary of
// what failed still reaches the player.
namespace eng {

// Points ALSA's error output at the log (info level), if libasound is present. Call before SDL
// opens audio; harmless to call more than once.
void quietAlsa();

}  // namespace eng
