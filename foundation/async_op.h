#pragma once
// Base of operations a timed routine can wait on: `co_await op;` resumes on the first frame after
// IsDone becomes true. The operation must outlive the wait.
#include <functional>
#include <string>

#include "engine/core/routine.h"

namespace com::Tarvix::Common {

template <typename T>
class AsyncOpBase {
public:
    virtual ~AsyncOpBase() = default;

    std::function<void(const std::string&)> OnComplete;  // derived operations call it

    bool IsDone() const { return _isDone; }
    void IsDone(bool done) {
        _isDone = done;
        OnIsDoneChanged();
    }

    // Stores the callback and returns the operation for chaining.
    T& SetOnComplete(std::function<void(const std::string&)> callback) {
        OnComplete = std::move(callback);
        return static_cast<T&>(*this);
    }

    // The engine's wait test.
    bool keepWaiting() const { return !_isDone; }

    eng::WaitUntil operator co_await() const {
        return eng::wait_until([this] { return !keepWaiting(); });
    }

protected:
    virtual void OnIsDoneChanged() {}
    bool _isDone = false;
};

}  // namespace com::Tarvix::Common
