#pragma once
// Pictures painted (decoded, generated) ahead on worker threads, so that the several a frame is
// about to draw for the first time are made at once on other cores instead of one after another.
//
// Only the painting runs on a worker: the surface is made by the thread that starts the job (or by
// the one that needs it first), because SDL's surface functions set up global state on first use
// that is not safe to race with (it broke SDL's audio format conversion in the game). A paint
// function touches the pixels of the surface it is given and nothing else of SDL's.
#include <SDL.h>

#include <functional>
#include <memory>

namespace eng {

class DecodeJob;

// A w x h RGBA32 picture that `paint` fills (into a cleared surface), once.
std::shared_ptr<DecodeJob> newDecodeJob(int w, int h, std::function<void(SDL_Surface*)> paint);
// Makes the surface here and queues the painting for a worker (once; later calls do nothing).
// Workers hold no reference to the job's owner; a job dropped before a worker reaches it is skipped.
void startDecode(const std::shared_ptr<DecodeJob>& job);
// The painted surface (caller owns it): waits for a worker's painting in progress, or paints here
// if none has begun. Null only when the surface cannot be made. Call once.
SDL_Surface* finishDecode(const std::shared_ptr<DecodeJob>& job);

}  // namespace eng
