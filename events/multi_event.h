#pragma once
// An authored choice between a callback list and an event asset.
#include <memory>

#include "events/callback_list.h"
#include "events/game_event.h"

namespace com::Tarvix::GameEvents {

enum class MultiEventType { CALLBACK_LIST = 0, GAME_EVENT = 1 };

class MultiEvent {
public:
    MultiEventType _type = MultiEventType::CALLBACK_LIST;
    CallbackList<> _uevent;
    std::shared_ptr<GameEventBase> _gevent;

    MultiEventType Type() const { return _type; }
    const CallbackList<>& Uevent() const { return _uevent; }
    const std::shared_ptr<GameEventBase>& Gevent() const { return _gevent; }

    // A typed event raises with its stored arguments.
    void Execute() const {
        switch (_type) {
            case MultiEventType::CALLBACK_LIST: _uevent.Invoke(); break;
            case MultiEventType::GAME_EVENT:
                if (_gevent) _gevent->Raise();
                break;
            default: break;
        }
    }
};

}  // namespace com::Tarvix::GameEvents
