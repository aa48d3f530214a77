/*
 * Walks the step list by index, each phase calling the next: pick an active step, wait, raise its
 * event, await completion, wait again, pick once more. A phase without a delay calls its successor
 * directly; one with a delay starts a routine that makes the call on resuming. All phases share
 * one position and one completion flag.
 */
#include "events/sequence.h"

namespace com::Tarvix::Sequence {

SequenceItem* Sequence::CurrentItem() {
    if (_currentItemIdx < 0 || _currentItemIdx >= static_cast<int>(_items.size())) return nullptr;
    return &_items[static_cast<size_t>(_currentItemIdx)];
}

void Sequence::setState(SequenceState s) {
    if (auto* item = CurrentItem()) item->State(s);
}

void Sequence::awake() {
    if (AutoRun()) Run();
}

void Sequence::Run() {
    _currentItemIdx = -1;
    ExecuteNextItem();
}

void Sequence::EndSequence() { _endEvt.Execute(); }

void Sequence::ExecuteNextItem() {
    // DoWaitForCompletion leaves the flag set through the after-wait; if it stayed set, the next
    // step would count as complete without its own ItemComplete call.
    currentItemComplete = false;
    if (_currentItemIdx != -1) setState(SequenceState::FINISHED);
    const int n = static_cast<int>(_items.size());
    // Skips inactive steps: from index 0 with step 1 inactive, the index passes 1 and stops at 2.
    // With no active step left it rests on the last entry and the end event fires.
    while (_currentItemIdx + 1 < n) {
        ++_currentItemIdx;
        if (_items[static_cast<size_t>(_currentItemIdx)].Active()) {
            ExecuteCurrentItem();
            return;
        }
    }
    _endEvt.Execute();
}

void Sequence::ExecuteCurrentItem() {
    auto* item = CurrentItem();
    if (!item) return;
    if (item->WaitBefore() > 0)
        startRoutine(DoWaitBefore(item->WaitBefore()), "DoWaitBefore");
    else
        DoExecute();
}

void Sequence::DoExecute() {
    auto* item = CurrentItem();
    if (!item) return;
    item->State(SequenceState::EXECUTING);
    // The event may call ItemComplete (or even edit the list): read the step again afterwards.
    const int idx = _currentItemIdx;
    item->Event().Execute();
    item = CurrentItem();
    // A changed index means the event itself moved the run on, so continuing here would advance it
    // a second time.
    if (!item || _currentItemIdx != idx) return;
    if (!item->Autocomplete() && !currentItemComplete) {
        startRoutine(DoWaitForCompletion(eng::time().frameCount), "DoWaitForCompletion");
        return;
    }
    currentItemComplete = false;
    CheckWaitAfter();
}

void Sequence::CheckWaitAfter() {
    auto* item = CurrentItem();
    if (item && item->WaitAfter() > 0)
        startRoutine(DoWaitAfter(item->WaitAfter()), "DoWaitAfter");
    else
        ExecuteNextItem();
}

void Sequence::ItemComplete() {
    auto* item = CurrentItem();
    if (!item) {
        eng::Log::warning("ItemComplete called on sequence '" + obj().path() + "' with no step running.");
        return;
    }
    if (item->Autocomplete()) {
        eng::Log::warning("Called ItemComplete for an item not waiting for ItemComplete.");
        return;
    }
    if (currentItemComplete) {
        eng::Log::warning("called autocomplete more than one time for the same item ?");
        return;
    }
    // Only records the fact: DoExecute reads it when the call came from inside the event,
    // otherwise the polling in DoWaitForCompletion does.
    currentItemComplete = true;
}

eng::Routine Sequence::DoWaitBefore(float seconds) {
    setState(SequenceState::WAITING_BEFORE);
    co_await eng::wait_seconds(seconds);
    DoExecute();
}

eng::Routine Sequence::DoWaitForCompletion(std::uint64_t fromFrame) {
    // Polled once per frame from the next frame on; the step stays EXECUTING meanwhile.
    co_await eng::wait_until([this, fromFrame] { return currentItemComplete && eng::time().frameCount > fromFrame; });
    CheckWaitAfter();
}

eng::Routine Sequence::DoWaitAfter(float seconds) {
    setState(SequenceState::WAITING_AFTER);
    co_await eng::wait_seconds(seconds);
    ExecuteNextItem();
}

}  // namespace com::Tarvix::Sequence
