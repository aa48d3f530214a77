/*
 * Runs the scene: it owns the root objects, keeps a flat list of components for the callbacks, and
 * drives timers and coroutines from one step per frame. A step advances the clocks, runs posted
 * functions, then starts, fixed steps, updates, delayed calls and rendering, and only near its end
 * frees what was destroyed. Destruction is therefore queued, with life tokens telling later code
 * whether a target still exists. Coroutines record what they wait for in their entry, and the
 * matching phase of the step resumes them. Between steps, the idle query tells the caller how long
 * it may sleep.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace eng {
namespace {
// The engine constructed last. Each engine remembers the one before it, so a nested engine hands
// the role back when it is destroyed.
Engine* g_current = nullptr;
constexpr double kEps = 1e-6;  // delays arrive as floats
}  // namespace

Engine::Engine() : previous_(g_current) { g_current = this; }

Engine::~Engine() {
    if (!quitting_) quit();
    // Tear the scene down with the usual callbacks so services can release what they hold.
    inFrame_ = false;
    // This only queues the roots. The processDestroy call below runs the callbacks and takes them
    // out of roots_, which is why the loop can walk that list unharmed.
    for (auto& r : roots_) destroy(r.get());
    processDestroy();
    // Coroutine frames are not freed by their handles, so those still held here must be destroyed
    // by hand before the entries go.
    for (auto& e : routines_)
        if (e->root) e->root.destroy();
    routines_.clear();
    roots_.clear();
    if (g_current == this) g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::hasCurrent() { return g_current != nullptr; }

void destroy(Object* o) {
    if (o && o->engine()) o->engine()->destroy(o);
}
void destroy(Component* c) {
    if (c && c->object() && c->object()->engine()) c->object()->engine()->destroy(c);
}

// --- scene ---

Object* Engine::createObject(std::string name, Object* parent) {
    auto owned = std::make_unique<Object>(std::move(name));
    Object* o = owned.get();
    o->engine_ = this;
    // The parent owns the child through children_, and a root is owned by roots_. Under a parent
    // that is not in a scene, the active state is left alone, as there is none to inherit.
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(std::move(owned));
        o->engine_ = parent->engine_ ? parent->engine_ : this;
        if (parent->engine_) o->refreshActive(parent->activeInHierarchy_);
    } else {
        roots_.push_back(std::move(owned));
        o->refreshActive(true);
    }
    markDirty();
    return o;
}

Object* Engine::instantiate(const Object& source, Object* parent) {
    auto owned = std::make_unique<Object>(source.name() + "(Clone)");
    // Filled while copying and then used to remap references. This must be finished before
    // enterScene, or component callbacks could still see objects of the source.
    CloneMap map;
    source.copyInto(*owned, map);
    // Re-point references inside the copy before anything runs.
    std::vector<Object*> stack{owned.get()};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        CloneRemapHook hook = cloneRemapHook();
        for (auto& c : o->components_) {
            c->remap(map);
            if (hook) hook(*c, map);
        }
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    Object* o = owned.get();
    // A parent outside any scene is ignored and the copy becomes a root.
    if (parent && parent->engine_) {
        o->parent_ = parent;
        parent->children_.push_back(std::move(owned));
    } else {
        roots_.push_back(std::move(owned));
    }
    o->enterScene(this);
    o->refreshActive(o->parent_ ? o->parent_->activeInHierarchy_ : true);
    markDirty();
    return o;
}

void Engine::destroy(Object* o) {
    // The flag makes a second request harmless. The object stays in the scene, with its memory
    // valid, until processDestroy handles the queue.
    if (!o || o->pendingDestroy_) return;
    o->pendingDestroy_ = true;
    destroyObjects_.push_back({o, o->lifeToken()});
}

void Engine::destroy(Component* c) {
    if (!c || c->pendingDestroy_) return;
    c->pendingDestroy_ = true;
    destroyComponents_.push_back({c, c->lifeToken()});
}

Object* Engine::findPath(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        // Roots may share a name, so a failed search under one goes on to the next. For "A/b/c",
        // each root named A is asked for "b/c".
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* found = r->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void Engine::setScreenSize(Vec2 s) {
    if (s == screenSize_) return;
    screenSize_ = s;
    markDirty();
}

void Engine::registerComponent(Component* c) { components_.push_back(c); }

void Engine::unregisterComponent(Component* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) {
        *it = nullptr;
        // A null is left in place of the entry because erasing it would shift the list under a
        // running index loop and make it skip a component. processDestroy closes the holes.
        componentsHaveHoles_ = true;
    }
}

void Engine::destroyComponentNow(Component* c) {
    // Cleared before the callback, so onDisable cannot be sent twice if the callback leads back
    // here. The token dies only after onDestroy, which still sees its component as alive.
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    stopRoutinesOf(c);
    if (c->awoken_) c->onDestroy();
    c->token_->alive = false;
    cancelInvoke(c, {}, true);
    unregisterComponent(c);
}

void Engine::destroyNow(Object* o) {
    // Deactivate the subtree first (onDisable), then onDestroy children before parents.
    std::vector<Object*> order;
    // The stack visits a parent before its children, so walking order backwards later reaches
    // every child before its parent.
    std::vector<Object*> stack{o};
    while (!stack.empty()) {
        Object* cur = stack.back();
        stack.pop_back();
        order.push_back(cur);
        for (auto& ch : cur->children_) stack.push_back(ch.get());
    }
    // The whole subtree gets onDisable before the first onDestroy, so a component being disabled
    // can still reach its neighbours.
    for (Object* cur : order)
        for (auto& c : cur->components_)
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Object* cur = *it;
        for (auto& c : cur->components_) {
            stopRoutinesOf(c.get());
            if (c->awoken_ && c->token_->alive) c->onDestroy();
            c->token_->alive = false;
            cancelInvoke(c.get(), {}, true);
            unregisterComponent(c.get());
        }
        cur->activeInHierarchy_ = false;
        cur->token_->alive = false;
    }
    // Takes ownership out of the tree and holds the subtree until this function returns. Memory is
    // freed only after the callbacks have run and the object is detached.
    std::unique_ptr<Object> owned;
    if (o->parent_) {
        owned = o->parent_->detachChild(o);
    } else {
        auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == o; });
        if (it != roots_.end()) {
            owned = std::move(*it);
            roots_.erase(it);
        }
    }
    markDirty();
}

void Engine::processDestroy() {
    // Destruction may queue more destruction (onDestroy of a service destroying its helpers).
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // The queue is moved out first, so requests made by callbacks land in a fresh one and are
        // handled by the next round of the outer loop.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& d : comps) {
            if (!d.alive()) continue;
            Component* c = d.target;
            Object* o = c->object_;
            if (o->pendingDestroy_) continue;  // goes with its object
            destroyComponentNow(c);
            auto it = std::find_if(o->components_.begin(), o->components_.end(), [&](auto& p) { return p.get() == c; });
            if (it != o->components_.end()) o->components_.erase(it);
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        // Objects whose ancestor is also going are left to the ancestor, decided before anything is
        // freed; anything already taken along with an earlier one is skipped by its token.
        std::vector<Doomed<Object>> tops;
        for (auto& d : objs) {
            if (!d.alive()) continue;
            bool ancestorGoing = false;
            for (Object* p = d.target->parent_; p && !ancestorGoing; p = p->parent_) ancestorGoing = p->pendingDestroy_;
            if (!ancestorGoing) tops.push_back(d);
        }
        for (auto& d : tops)
            if (d.alive()) destroyNow(d.target);
    }
    // Closing the holes moves entries, so it waits until the destruction callbacks are over.
    if (componentsHaveHoles_) {
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        componentsHaveHoles_ = false;
    }
}

// --- frame loop ---

template <typename F>
void Engine::forEachActive(F&& f) {
    // Index loop: components added during the pass are visited too, removed ones leave holes.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // A component needs its start call before it gets updates. One created during update is
        // therefore first updated in the next frame, after runStarts has reached it.
        if (c && c->started_ && c->enabledCalled_ && !c->pendingDestroy_) f(c);
    }
}

void Engine::runStarts() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->started_ && c->enabledCalled_ && !c->pendingDestroy_) {
            // Set before the call, so a nested pass cannot start the component again.
            c->started_ = true;
            c->start();
        }
    }
}

void Engine::step(double dt) {
    // Keeps the clocks from running backwards. Scaled time drives updates, delayed calls and
    // ordinary waits; unscaled time drives wake-ups and real-time waits.
    if (dt < 0) dt = 0;
    inFrame_ = true;
    time_.frameCount++;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    frameRequested_ = false;
    if (wakeAt_ >= 0 && time_.unscaledTime + kEps >= wakeAt_) wakeAt_ = -1;

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        // Swapped out under the lock and run without it, so a posted function may itself post
        // without deadlocking. What it posts runs in the next step.
        posted.swap(posted_);
    }
    for (auto& fn : posted) fn();

    runStarts();
    fixedAccumulator_ += time_.deltaTime;
    // The remainder carries over to the next frame. If the fixed step were 0.02, a scaled delta of
    // 0.05 from an empty accumulator would run two passes and leave 0.01. A frame may thus have no
    // pass or several.
    while (fixedAccumulator_ + kEps >= Time::fixedDeltaTime) {
        fixedAccumulator_ -= Time::fixedDeltaTime;
        time_.fixedTime += Time::fixedDeltaTime;
        forEachActive([](Component* c) { c->fixedUpdate(); });
        resumeRoutines(WaitKind::FixedStep);
    }

    onBeforeUpdate.raise();
    // Second call, for components that appeared during the fixed steps or onBeforeUpdate, so that
    // they still get this frame's update.
    runStarts();
    forEachActive([](Component* c) { c->update(); });
    resumeRoutines(WaitKind::NextFrame);
    runInvokes();
    forEachActive([](Component* c) { c->lateUpdate(); });
    if (onRender) onRender();
    resumeRoutines(WaitKind::EndOfFrame);
    // Runs after rendering and the last routine phase, so pointers to objects destroyed in this
    // frame stay valid until here. Reaping follows, because destruction marks more routines as
    // stopped.
    processDestroy();
    reapRoutines();
    input_.endFrame();
    inFrame_ = false;
    onEndOfFrame.raise();
}

void Engine::advance(double seconds, double frameDt) {
    double done = 0;
    while (done + kEps < seconds) {
        // The last step is cut short to land on the total: 0.05 seconds at 0.02 a frame gives
        // steps of 0.02, 0.02 and 0.01. frameDt must be above zero, or the loop makes no progress.
        double dt = std::min(frameDt, seconds - done);
        step(dt);
        done += dt;
    }
}

void Engine::stepFrames(int frames, double frameDt) {
    for (int i = 0; i < frames; ++i) step(frameDt);
}

double Engine::secondsUntilNextWork() const {
    // Zero asks for a frame at once, a positive result is the time that may be slept, and -1 means
    // that nothing is scheduled.
    if (dirty_ || frameRequested_ || input_.hasPending()) return 0;
    {
        std::lock_guard lock(const_cast<std::mutex&>(postMutex_));
        if (!posted_.empty()) return 0;
    }
    double next = -1;
    auto consider = [&](double s) { next = next < 0 ? s : std::min(next, s); };
    for (auto& e : routines_) {
        if (e->stopped) continue;
        switch (e->wait) {
            case WaitKind::Seconds:
                // Turns scaled time into real time: 1 second left at a time scale of 0.5 is 2
                // seconds of sleep. With time stopped the wait cannot end by itself, so a long
                // 3600 stands in and avoids dividing by zero.
                consider(time_.timeScale > 0 ? (e->until - time_.time) / time_.timeScale : 3600);
                break;
            case WaitKind::RealSeconds: consider(e->until - time_.unscaledTime); break;
            case WaitKind::None: break;
            default: return 0;  // frame-bound waits need the very next frame
        }
    }
    for (auto& inv : invokes_)
        if (!inv.cancelled) consider(time_.timeScale > 0 ? (inv.due - time_.time) / time_.timeScale : 3600);
    if (wakeAt_ >= 0) consider(wakeAt_ - time_.unscaledTime);
    if (next >= 0 && next < 0) next = 0;
    return next < 0 ? -1 : std::max(0.0, next);
}

void Engine::wakeAfter(double seconds) {
    double at = time_.unscaledTime + std::max(0.0, seconds);
    // Only the earliest wake-up is kept: asking for 5 seconds and then 2 leaves 2, and a later
    // request for 10 changes nothing.
    if (wakeAt_ < 0 || at < wakeAt_) wakeAt_ = at;
}

void Engine::pause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (auto* c = components_[i]; c && c->awoken_ && !c->pendingDestroy_) c->onApplicationPause(paused);
}

void Engine::quit() {
    if (quitting_) return;
    // Set before the callbacks, so a handler that calls quit again returns at once and each
    // component is told a single time.
    quitting_ = true;
    for (size_t i = 0; i < components_.size(); ++i)
        if (auto* c = components_[i]; c && c->awoken_ && !c->pendingDestroy_) c->onApplicationQuit();
}

void Engine::post(std::function<void()> fn) {
    // The lock lets other threads hand work to the thread that calls step.
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

// --- delayed calls ---

void Engine::addInvoke(Component* c, std::string name, double delay, double repeat, std::function<void()> fn) {
    // Due times are on the scaled clock, so delayed calls stand still while the time scale is
    // zero. The sequence number identifies the call and breaks ties between equal due times.
    invokes_.push_back(
        {c, c->lifeToken(), std::move(name), time_.time + std::max(0.0, delay), repeat, ++invokeSeq_, std::move(fn)});
}

void Engine::cancelInvoke(const Component* c, std::string_view name, bool all) {
    // Only marks the calls. runInvokes may be in the middle of the list, and it erases marked ones
    // when it finishes.
    for (auto& inv : invokes_)
        if (inv.target == c && (all || inv.name == name)) inv.cancelled = true;
}

bool Engine::isInvoking(const Component* c, std::string_view name, bool any) const {
    for (auto& inv : invokes_)
        if (!inv.cancelled && inv.target == c && (any || inv.name == name)) return true;
    return false;
}

void Engine::runInvokes() {
    // Due calls in due order; calls scheduled now wait for a later frame even with delay 0.
    std::vector<size_t> due;
    for (size_t i = 0; i < invokes_.size(); ++i)
        if (!invokes_[i].cancelled && invokes_[i].due <= time_.time + kEps && invokes_[i].seq <= invokeSeq_)
            due.push_back(i);
    std::stable_sort(due.begin(), due.end(), [&](size_t a, size_t b) {
        return invokes_[a].due != invokes_[b].due ? invokes_[a].due < invokes_[b].due
                                                  : invokes_[a].seq < invokes_[b].seq;
    });
    std::vector<std::uint64_t> seqs;
    // Positions are swapped for sequence numbers and each call is looked up again, since an
    // earlier callback may have cancelled it or made the vector reallocate.
    for (size_t i : due) seqs.push_back(invokes_[i].seq);
    for (auto seq : seqs) {
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const Invoke& v) { return v.seq == seq; });
        if (it == invokes_.end() || it->cancelled) continue;
        auto tok = it->token.lock();
        if (!tok || !tok->alive) {
            it->cancelled = true;
            continue;
        }
        // Copied because the callback may schedule another call and move the entry it came from.
        // The entry is also updated before the call, so a one-shot no longer counts as pending
        // inside its own callback.
        auto fn = it->fn;
        if (it->repeat > 0) {
            // Advances from the old due time, not from now, so the rhythm does not drift. A call
            // runs at most once a frame: with a repeat of 0.1, due at 0.1 and time at 0.35, it
            // runs once and is due at 0.2, to catch up in later frames.
            it->due += it->repeat;
        } else {
            it->cancelled = true;
        }
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& v) { return v.cancelled; }),
                   invokes_.end());
}

// --- routines ---

RoutineHandle Engine::startRoutine(Component* host, Routine r, std::string name) {
    if (!r.valid() || !host || host->destroyed() || !host->object()->activeInHierarchy()) {
        if (host && !host->destroyed())
            Log::warning("Routine '" + name + "' could not start: host '" + host->name() + "' is inactive");
        return {};
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = ++nextRoutineId_;
    e->name = std::move(name);
    e->host = host;
    e->hostToken = host->lifeToken();
    // The entry takes over the coroutine frame, and reapRoutines or the engine's destructor frees
    // it.
    e->root = r.release();
    e->current = e->root;
    e->engine = this;
    e->root.promise().entry = e.get();
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    RoutineHandle h{ref.id};
    // Runs the body up to its first wait before returning, so a short routine may already be
    // finished when the caller gets its handle.
    resume(ref);
    return h;
}

void Engine::resume(RoutineEntry& e) {
    e.wait = WaitKind::None;
    e.pred = nullptr;
    e.running = true;
    // current is the innermost coroutine, which differs from root while a nested routine is
    // awaited. The running flag keeps the entry from being reaped or resumed again while its code
    // is on the stack.
    e.current.resume();
    e.running = false;
    if (e.root.done()) e.stopped = true;
}

void Engine::resumeRoutines(WaitKind phase) {
    // Index loop: routines started during the pass are appended and handled on a later pass.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped || e.running) continue;
        // Which waits can end in this phase is known without the host: most routines are passed
        // over without touching their life token (a thousand waiting routines are a cheap frame).
        bool ready = false;
        switch (e.wait) {
            case WaitKind::FixedStep: ready = phase == WaitKind::FixedStep; break;
            case WaitKind::EndOfFrame: ready = phase == WaitKind::EndOfFrame; break;
            // The frame check keeps a wait that began in this frame from ending in the same frame,
            // even when it asks for zero seconds.
            case WaitKind::NextFrame: ready = phase == WaitKind::NextFrame && e.waitFrame < time_.frameCount; break;
            case WaitKind::Seconds:
                ready = phase == WaitKind::NextFrame && e.waitFrame < time_.frameCount && time_.time + kEps >= e.until;
                break;
            case WaitKind::RealSeconds:
                ready = phase == WaitKind::NextFrame && e.waitFrame < time_.frameCount &&
                        time_.unscaledTime + kEps >= e.until;
                break;
            case WaitKind::Until: ready = phase == WaitKind::NextFrame; break;
            case WaitKind::None: break;
        }
        if (!ready) continue;
        auto tok = e.hostToken.lock();
        if (!tok || !tok->alive) {
            e.stopped = true;
            continue;
        }
        // The predicate may read its host: asked only once the host is known to be alive.
        if (e.wait == WaitKind::Until && !(e.pred && e.pred())) continue;
        resume(e);
    }
}

void Engine::reapRoutines() {
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](const std::unique_ptr<RoutineEntry>& e) {
        // A routine that stops itself is still running here, so its frame is left for a later
        // pass.
        if (!e->stopped || e->running) return false;
        if (e->root) e->root.destroy();
        return true;
    });
    routines_.erase(it, routines_.end());
}

void Engine::stopRoutine(Component* host, const RoutineHandle& h) {
    for (auto& e : routines_)
        if (e->id == h.id && (!host || e->host == host)) e->stopped = true;
    if (!inFrame_) reapRoutines();
}

void Engine::stopRoutine(Component* host, std::string_view name) {
    for (auto& e : routines_)
        if (e->host == host && !name.empty() && e->name == name) e->stopped = true;
    if (!inFrame_) reapRoutines();
}

void Engine::stopRoutinesOf(Component* host) {
    bool any = false;
    for (auto& e : routines_)
        if (e->host == host && !e->stopped) e->stopped = any = true;
    if (any && !inFrame_) reapRoutines();
}

bool Engine::isRunning(const RoutineHandle& h) const {
    for (auto& e : routines_)
        if (e->id == h.id) return !e->stopped;
    return false;
}

size_t Engine::routineCount() const {
    size_t n = 0;
    for (auto& e : routines_) n += e->stopped ? 0 : 1;
    return n;
}

// --- coroutine plumbing ---

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // When a nested routine ends, control passes straight to the one awaiting it. If the entry was
    // stopped, by a failure or from outside, the parent is not resumed, so the whole chain ends
    // together.
    if (p.parent && p.entry && !p.entry->stopped) {
        p.entry->current = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception being handled to learn its type. It goes no further than the log,
        // so one failing routine does not break the frame for others.
        throw;
    } catch (const std::exception& ex) {
        Log::error(std::string("Routine failed: ") + ex.what());
    } catch (...) {
        Log::error("Routine failed with an unknown exception");
    }
    if (entry) entry->stopped = true;
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    auto& child = h_.promise();
    // The child shares the parent's entry, so a wait inside it parks the whole chain and the next
    // resume goes to the child. Returning its handle starts it right away.
    child.entry = awaiting.promise().entry;
    child.parent = awaiting;
    if (child.entry) child.entry->current = h_;
    return h_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    const Time& t = e->engine->time();
    e->wait = realtime ? WaitKind::RealSeconds : WaitKind::Seconds;
    // The end time is fixed on the clock chosen here, and resumeRoutines compares it with the same
    // one. A later change of time scale therefore affects ordinary waits but not real-time ones.
    e->until = (realtime ? t.unscaledTime : t.time) + seconds;
    e->waitFrame = t.frameCount;
}

void WaitFrame::await_suspend(Routine::Handle h) const noexcept {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    e->wait = kind;
    e->waitFrame = e->engine->time().frameCount;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    e->wait = WaitKind::Until;
    // Kept in the entry and asked once per NextFrame phase, so secondsUntilNextWork returns 0
    // while such a wait is open.
    e->pred = pred;
    e->waitFrame = e->engine->time().frameCount;
}

}  // namespace eng
