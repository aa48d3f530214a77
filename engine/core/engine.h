#pragma once
// The frame loop, clock, scene and schedulers. One Engine is current at a time (tests make their
// own); the backends drive it with step(dt).
//
// Frame order: main-thread queue, start, fixed steps (50 Hz) and their waits, start, update, routine
// waits, delayed calls, late update, render, end-of-frame waits, destruction, end-of-frame hooks.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/notification.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {

struct Time {
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // real seconds since start
    double deltaTime = 0;     // scaled seconds of this frame
    double unscaledDeltaTime = 0;
    double fixedTime = 0;
    double timeScale = 1;
    std::uint64_t frameCount = 0;
    static constexpr double fixedDeltaTime = 0.02;
};

struct RoutineEntry {
    std::uint64_t id = 0;
    std::string name;
    Component* host = nullptr;
    std::weak_ptr<LifeToken> hostToken;
    Routine::Handle root;
    Routine::Handle current;
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::uint64_t waitFrame = 0;  // frame in which the wait began
    std::function<bool()> pred;
    bool running = false;
    bool stopped = false;
    Engine* engine = nullptr;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game code talks to. Set by the most recently constructed live Engine.
    static Engine& current();
    static bool hasCurrent();

    // --- scene ---
    Object* createObject(std::string name, Object* parent = nullptr);
    // Copies a template (or any object) with its components into the scene.
    Object* instantiate(const Object& source, Object* parent = nullptr);
    // Destruction always waits for the end of the current (or next) frame.
    void destroy(Object* o);
    void destroy(Component* c);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // Object by path of names from a root, "Canvas/HomeScreen/Play". Inactive objects count, and so
    // do objects whose destruction waits for the end of the frame.
    Object* findPath(std::string_view path) const;
    const std::string& sceneName() const { return sceneName_; }

    // Search by type over components of active objects, in creation order.
    template <typename T>
    T* findObjectOfType() const {
        for (auto* c : components_)
            if (c && c->object_->activeInHierarchy() && !c->destroyed())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (auto* c : components_)
            if (c && c->object_->activeInHierarchy() && !c->destroyed())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    // --- frame loop ---
    void step(double dt);
    // Steps frames of at most frameDt until `seconds` have passed.
    void advance(double seconds, double frameDt = 1.0 / 60.0);
    void stepFrames(int frames, double frameDt = 1.0 / 60.0);
    const Time& time() const { return time_; }
    void setTimeScale(double s) { time_.timeScale = s; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }

    // Screen size in pixels, set by the backend.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 s);
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool multiTouch() const { return multiTouch_; }
    void setMultiTouch(bool on) { multiTouch_ = on; }

    // Whether the next frame must be drawn; anything that changes what is seen calls markDirty().
    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }
    // Something animates or polls: keep frames coming even if nothing is dirty.
    void requestFrame() { frameRequested_ = true; }
    // Seconds of game time until the loop must run a frame again; 0 = at once, <0 = no timer.
    double secondsUntilNextWork() const;
    // Asks for a frame within `seconds` of real time even when nothing else is due (a retry of a
    // store write, say). The earliest request wins; it is forgotten once a frame has run after it.
    void wakeAfter(double seconds);

    // Hooks the UI and backends attach to the frame.
    std::function<void()> onRender;
    Notification<> onEndOfFrame;    // after destruction: the store commits here
    Notification<> onBeforeUpdate;  // after fixed steps, before start/update: input dispatch

    // Application lifetime, forwarded to every component.
    void pause(bool paused);
    void quit();
    bool quitting() const { return quitting_; }
    // Asks the loop to end (the desktop backend closes the window).
    void requestExit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }
    // "Send the application to the background"; the backend minimises its window.
    std::function<void()> onMoveToBack;

    // Work handed over from other threads, run at the start of the next frame.
    void post(std::function<void()> fn);

    // --- schedulers (used through Component) ---
    RoutineHandle startRoutine(Component* host, Routine r, std::string name);
    void stopRoutine(Component* host, const RoutineHandle& h);
    void stopRoutine(Component* host, std::string_view name);
    void stopRoutinesOf(Component* host);
    bool isRunning(const RoutineHandle& h) const;
    size_t routineCount() const;
    void addInvoke(Component* c, std::string name, double delay, double repeat, std::function<void()> fn);
    void cancelInvoke(const Component* c, std::string_view name, bool all);
    bool isInvoking(const Component* c, std::string_view name, bool any) const;

private:
    friend class Object;
    friend class Component;
    friend struct WaitSeconds;
    friend struct WaitFrame;
    friend struct WaitUntil;
    struct Invoke {
        Component* target;
        std::weak_ptr<LifeToken> token;
        std::string name;
        double due;
        double repeat;  // <= 0: once
        std::uint64_t seq;
        std::function<void()> fn;
        bool cancelled = false;
    };

    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    void runStarts();
    void resumeRoutines(WaitKind phase);
    void resume(RoutineEntry& e);
    void reapRoutines();
    void runInvokes();
    void processDestroy();
    void destroyNow(Object* o);
    void destroyComponentNow(Component* c);
    template <typename F>
    void forEachActive(F&& f);

    std::string sceneName_ = "Main";
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<Component*> components_;
    bool componentsHaveHoles_ = false;
    // With their life tokens: an entry may already be gone with an ancestor when its turn comes.
    template <typename T>
    struct Doomed {
        T* target;
        std::weak_ptr<LifeToken> token;
        bool alive() const {
            auto t = token.lock();
            return t && t->alive;
        }
    };
    std::vector<Doomed<Object>> destroyObjects_;
    std::vector<Doomed<Component>> destroyComponents_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t nextRoutineId_ = 0;
    std::vector<Invoke> invokes_;
    std::uint64_t invokeSeq_ = 0;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    Time time_;
    double fixedAccumulator_ = 0;
    Input input_;
    Vec2 screenSize_{1080, 1920};
    int targetFrameRate_ = 60;
    bool multiTouch_ = true;
    bool dirty_ = true;
    bool frameRequested_ = false;
    double wakeAt_ = -1;  // unscaled time of a requested frame, <0: none
    bool quitting_ = false;
    bool exitRequested_ = false;
    bool inFrame_ = false;
    Engine* previous_ = nullptr;
};

// Shorthands for game code.
inline Engine& engine() { return Engine::current(); }
inline const Time& time() { return Engine::current().time(); }
void destroy(Object* o);
void destroy(Component* c);

}  // namespace eng
