#pragma once
// Pictures decoded ahead on worker threads, so that the several a frame is about to draw for the
// first time decode at once on other cores instead of one after another on the main thread.
#include <SDL.h>

#include <functional>
#include <memory>

namespace eng {

class DecodeJob;

// A decode to run once, on a worker or on whoever needs its result first.
std::shared_ptr<DecodeJob> newDecodeJob(std::function<SDL_Surface*()> decode);
// Queues it for a worker (once; later calls do nothing). Workers hold no reference to the job's
// owner, and a job dropped before a worker reaches it is skipped.
void startDecode(const std::shared_ptr<DecodeJob>& job);
// Its surface: the worker's (waiting for a decode in progress), or decoded here and now if no worker
// has begun. Call once; a surface nobody takes is freed with the job.
SDL_Surface* finishDecode(const std::shared_ptr<DecodeJob>& job);

}  // namespace eng
