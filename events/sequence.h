#pragma once
// A timed step runner: a scene component that runs an authored list of steps one after another.
// Each step may wait before, fires its MultiEvent, either completes at once or waits for
// ItemComplete(), and may wait after; when no step is left the end event fires. The waits are timed
// routines on the sequence's own object, on scaled game time: a wait lasts at least one frame and
// ends on the first frame at or after its end time (a time scale of 0 holds it).
//
// A sequence with `_autoRun` starts when it is created (awake): set its steps on the template (or
// the layout) it is copied from. Otherwise call Run().
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "events/multi_event.h"

namespace com::Tarvix::Sequence {

using GameEvents::MultiEvent;

class SequenceItem {
public:
    enum class SequenceState { OFF = 0, WAITING_BEFORE = 1, EXECUTING = 2, WAITING_AFTER = 3, FINISHED = 4 };

    SequenceState _state = SequenceState::OFF;
    std::string _description;  // author's note
    bool _active = true;
    bool _autocomplete = true;
    float _waitBefore = 0;  // seconds; none when 0 or less
    float _waitAfter = 0;
    MultiEvent _event;

    bool Active() const { return _active; }
    bool Autocomplete() const { return _autocomplete; }
    float WaitBefore() const { return _waitBefore; }
    float WaitAfter() const { return _waitAfter; }
    const MultiEvent& Event() const { return _event; }
    MultiEvent& Event() { return _event; }
    SequenceState State() const { return _state; }
    void State(SequenceState s) { _state = s; }
};

using SequenceState = SequenceItem::SequenceState;

class Sequence : public eng::ComponentT<Sequence> {
public:
    std::vector<SequenceItem> _items;
    bool currentItemComplete = false;
    int _currentItemIdx = -1;
    MultiEvent _endEvt;
    bool _autoRun = false;

    std::vector<SequenceItem>& items() { return _items; }
    const std::vector<SequenceItem>& items() const { return _items; }
    // The step at _currentItemIdx; nullptr before any run (or past the end of the list).
    SequenceItem* CurrentItem();
    virtual bool AutoRun() const { return _autoRun; }

    void awake() override;

    // Starts a run from the first step. A wait still pending from an earlier run is not cancelled.
    void Run();
    // Reports the current step complete (for steps that do not complete by themselves).
    void ItemComplete();
    // Fires the end event at once; nothing else changes.
    void EndSequence();

    void ExecuteNextItem();
    void ExecuteCurrentItem();
    void DoExecute();
    void CheckWaitAfter();

private:
    eng::Routine DoWaitBefore(float seconds);
    eng::Routine DoWaitForCompletion(std::uint64_t fromFrame);
    eng::Routine DoWaitAfter(float seconds);
    void setState(SequenceState s);
};

}  // namespace com::Tarvix::Sequence
