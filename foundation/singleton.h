#pragma once
// The game's single-instance base: every long-lived service is a component reached through
// Singleton<T>::Instance(). A service that overrides awake() without calling the base keeps its own
// creation step and is found by search on first use instead.
#include <memory>

#include "engine/core/engine.h"

template <typename T>
class Singleton : public eng::Component {
public:
    // The registered service, found by search or created on a bare "Controller" object. Never empty.
    static T* Instance() {
        if (!instance) instance.reset(eng::engine().findObjectOfType<T>());
        if (!instance) {
            eng::Object* host = eng::engine().createObject("Controller");
            T* created = host->addComponent<T>();
            // Its awake() registers it already; services with their own creation step do not.
            if (!instance) instance.reset(created);
        }
        return instance.get();
    }

    // Whether a live instance is registered; neither searches nor creates.
    static bool Exists() { return static_cast<bool>(instance); }

    std::unique_ptr<eng::Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }

    void awake() override {
        if (!instance) {
            instance.reset(static_cast<T*>(this));
        } else if (instance.get() != this) {
            eng::destroy(object());
        }
    }

protected:
    static inline eng::Ref<T> instance;
};
