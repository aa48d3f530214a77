#pragma once
// An authored callback list: the bindings a scene author sets on a listener or a MultiEvent, run in
// the order they were added.
#include <functional>
#include <vector>

namespace com::Tarvix::GameEvents {

template <typename... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    void AddListener(Callback cb) { callbacks_.push_back(std::move(cb)); }
    void RemoveAllListeners() { callbacks_.clear(); }
    size_t size() const { return callbacks_.size(); }
    bool empty() const { return callbacks_.empty(); }

    void Invoke(Args... args) const {
        // A callback may edit the list; the bindings of this call are the ones set when it began.
        auto run = callbacks_;
        for (auto& cb : run)
            if (cb) cb(args...);
    }

private:
    std::vector<Callback> callbacks_;
};

}  // namespace com::Tarvix::GameEvents
