#pragma once
// The framework's guarded single-instance base. Unlike the game's Singleton<T>, lookup runs under a
// per-type lock, an instance made on demand lives on a persistent "(singleton) ..." object, and once
// any component of the type is destroyed the accessor hands out nothing more for the rest of the run.
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/engine.h"
#include "foundation/type_name.h"

namespace com::Tarvix::Common {

class ISingleton {
public:
    virtual ~ISingleton() = default;
    // Called on an instance the accessor has just created because none existed.
    virtual void OnDynamicCreation() = 0;
};

template <typename T>
class Singleton : public eng::Component, public ISingleton {
public:
    // The resolved instance, or nullptr once the type is quitting.
    static T* Instance() {
        if (applicationIsQuitting) {
            eng::Log::warning("[Singleton] Instance '" + TypeNameOf<T>() +
                              "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        // Adding the component below runs its creation step, which asks for the instance again on
        // this thread while we hold the lock; that inner call just reports what is there.
        if (resolving_) return _instance ? _instance.get() : eng::engine().findObjectOfType<T>();

        std::lock_guard<std::mutex> guard(lock());
        struct Resolving {
            Resolving() { resolving_ = true; }
            ~Resolving() { resolving_ = false; }
        } resolving;

        if (!_instance) {
            eng::Engine& e = eng::engine();
            _instance.reset(e.findObjectOfType<T>());
            if (e.findObjectsOfType<T>().size() >= 2) {
                eng::Log::error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopening the scene might fix it.");
                return _instance.get();
            }
            if (!_instance) {
                eng::Object* host = e.createObject("Singleton");
                T* created = host->addComponent<T>();
                _instance.reset(created);
                host->setName("(singleton) " + TypeNameOf<T>());
                host->setPersistent(true);
                eng::Log::info("[Singleton] An instance of " + TypeNameOf<T>() + " is needed in the scene, so '" +
                               ObjectText(host) + "' was created with setPersistent(true).");
                created->OnDynamicCreation();
            } else {
                eng::Log::info("[Singleton] Using instance already created: " + _instance->object()->name());
            }
        }
        return _instance.get();
    }

    // Whether a live instance is resolved; no search, no lock.
    static bool Exists() { return static_cast<bool>(_instance); }

    // Whether the type has seen one of its components destroyed (final for the run).
    static bool IsQuitting() { return applicationIsQuitting; }

    // Tests run many scenes in one process; this puts the type back to its first-use state.
    static void ResetForTesting() {
        applicationIsQuitting = false;
        _instance.reset();
    }

    std::unique_ptr<eng::Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }

    void awake() override {
        if (!applicationIsQuitting) (void)Instance();
        OnAwake();
    }

    void onDestroy() override { applicationIsQuitting = true; }

    virtual void OnAwake() {}
    void OnDynamicCreation() override {}

protected:
    static inline eng::Ref<T> _instance;
    static inline bool applicationIsQuitting = false;

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static inline thread_local bool resolving_ = false;
};

}  // namespace com::Tarvix::Common
