/*
 * Runs a set of items in dependency order: Init() gathers them and works out their full
 * dependences, Schedule() starts what is ready and collects what has finished, and Poll() repeats
 * that step from the engine's update until the run ends. Items signal completion only through
 * their InitState, which the handler reads on its next step. Because an item's Init() or an end
 * callback may call back into the handler, each run has its own cancel token, and EndRun() settles
 * the state before firing callbacks. Items are held as raw pointers, so life tokens decide whether
 * a component may still be touched.
 */
#include "events/initialization_handler.h"

#include <algorithm>
#include <functional>

#include "foundation/assets.h"

namespace com::Tarvix::InitializationHandler {

namespace {

bool contains(const std::vector<IInitWrapper*>& v, const IInitWrapper* w) {
    return std::find(v.begin(), v.end(), w) != v.end();
}

// A component that is not an item gives null, just as a null pointer does, so callers filter both
// with one check.
IInitWrapper* asItem(const eng::Ref<eng::Component>& r) { return dynamic_cast<IInitWrapper*>(r.get()); }

// Empty for an item that is not a component. That looks the same as an expired token, so
// Task::component and presence in _life record the difference.
std::weak_ptr<eng::LifeToken> lifeOf(IInitWrapper* w) {
    if (auto* c = dynamic_cast<eng::Component*>(w)) return c->lifeToken();
    return {};
}

}  // namespace

// --- InitHandlerData ---

void InitHandlerData::Init() {
    dependences.clear();
    for (auto& r : _list)
        if (auto* w = asItem(r); w && !contains(dependences, w)) dependences.push_back(w);
    for (auto* w : _codeDependences)
        if (w && !contains(dependences, w)) dependences.push_back(w);
}

void InitHandlerData::ComputeRuntimeDependences() {
    runtimeDependences.clear();
    for (auto* d : dependences) DoComputeRuntimeDependences(runtimeDependences, d);
}

// An item on a cycle ends up in its own list, which ReportStuck() relies on. With A -> B -> A, the
// walk for A adds B, then A, then stops because B is already listed, giving {B, A}.
void InitHandlerData::DoComputeRuntimeDependences(std::vector<IInitWrapper*>& list, IInitWrapper* dependence) {
    if (!contains(list, dependence)) list.push_back(dependence);
    for (auto* d : dependence->InitData().dependences)
        if (!contains(list, d)) DoComputeRuntimeDependences(list, d);
}

// --- InitWrapperItemBase ---

std::string InitWrapperItemBase::DisplayText() const {
    return (object() ? object()->name() : std::string("?")) + " (" + Common::ShortTypeName(typeid(*this)) + ")";
}

void InitWrapperItemBase::remap(const eng::CloneMap& m) {
    for (auto& r : _initDependences._list) m.remap(r);
}

// --- InitializationHandler ---

InitializationHandler::~InitializationHandler() { stopPolling(); }

void InitializationHandler::remap(const eng::CloneMap& m) {
    for (auto& r : _initializationItems) m.remap(r);
}

void InitializationHandler::start() {
    if (autorun) Init();
}

void InitializationHandler::onDestroy() {
    if (running_ && token) {
        *token = true;
        // Uses the text stored in the task, since the item itself may already be destroyed.
        for (auto& t : _waitingTasks)
            if (!t.done) eng::Log::error("Cancelled initialization of " + t.text + " due to exit application.");
        EndRun();
    }
    stopPolling();
}

// False before the first Init(), because _initializeCount starts at -1 while the set is empty.
// With no enabled items the count is 0 and this is true at once.
bool InitializationHandler::Finished() const {
    return _initializingItems.empty() && _toInitialize.empty() &&
           static_cast<int>(_initializedItems.size()) == _initializeCount;
}

// Uses w only as a map key and never dereferences it, so a dangling pointer may be passed. A
// pointer absent from _life counts as present.
bool InitializationHandler::gone(IInitWrapper* w) const {
    auto it = _life.find(w);
    if (it == _life.end()) return false;
    auto life = it->second.lock();
    return !life || !life->alive;
}

bool InitializationHandler::isInitialized(IInitWrapper* w) const { return _initializedItems.count(w) > 0; }
bool InitializationHandler::isInitializing(IInitWrapper* w) const { return _initializingItems.count(w) > 0; }

void InitializationHandler::Init() {
    // A Schedule() of the old run still on the call stack holds its own copy of the token and
    // stops when it sees true. _endEvt does not fire for the interrupted run.
    if (running_) {
        // A run still going is left to end by itself; its items are taken in again.
        *token = true;
        stopPolling();
        running_ = false;
    }
    _toInitialize.clear();
    _runtimeItems.clear();
    _stuck.clear();
    _waitingTasks.clear();
    _count = 0;
    token = std::make_shared<bool>(false);

    auto takeIn = [this](IInitWrapper* w) {
        if (!w) return;
        w->InitData().InitState(InitState::NOT_INITIALIZED);
        w->InitData().runtimeDependences.clear();
        _toInitialize.push_back(w);
        _runtimeItems.push_back(w);
    };
    for (auto& r : _initializationItems) takeIn(asItem(r));
    for (auto* w : _initAddedByCode) takeIn(w);
    _initializingItems.clear();
    _initializedItems.clear();

    // Direct dependences of all items must be rebuilt before the next loop, because each closure
    // walks through the other items' lists.
    for (size_t i = _toInitialize.size(); i-- > 0;) _toInitialize[i]->InitData().Init();
    // Going backwards lets a disabled item be erased without skipping its neighbour. It stays in
    // _runtimeItems.
    for (size_t i = _toInitialize.size(); i-- > 0;) {
        IInitWrapper* w = _toInitialize[i];
        if (w->IsEnabled()) {
            w->InitData().ComputeRuntimeDependences();
            w->InitData().InitState(InitState::NOT_INITIALIZED);
            w->InitData().AvailableState(AvailableState::AVAILABLE);
        } else {
            _toInitialize.erase(_toInitialize.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Items and dependences destroyed during the run are seen as gone, never touched.
    _life.clear();
    auto watch = [this](IInitWrapper* w) {
        if (dynamic_cast<eng::Component*>(w)) _life.emplace(w, lifeOf(w));
    };
    for (auto* w : _runtimeItems) {
        watch(w);
        for (auto* d : w->InitData().runtimeDependences) watch(d);
    }
    // An item listed twice is one item to finish (it is started once).
    std::vector<IInitWrapper*> distinct;
    for (auto* w : _toInitialize)
        if (!contains(distinct, w)) distinct.push_back(w);
    // Must count distinct items because _initializedItems is a set: for {A, A, B} it can reach 2
    // but not 3.
    _initializeCount = static_cast<int>(distinct.size());
    ExecuteItems();
}

void InitializationHandler::ExecuteItems() {
    _waitingTasks.clear();
    running_ = true;
    // When every item finishes inside its own Init(), the run ends here and no update callback is
    // registered.
    if (!Schedule(false)) return;
    if (!pollToken_ && eng::Engine::hasCurrent()) {
        pollEngine_ = &eng::Engine::current();
        pollToken_ = pollEngine_->onBeforeUpdate.add([this] { Poll(); });
    }
    if (pollEngine_) pollEngine_->requestFrame();
}

void InitializationHandler::InitItem(IInitWrapper* item) {
    if (auto it = std::find(_toInitialize.begin(), _toInitialize.end(), item); it != _toInitialize.end())
        _toInitialize.erase(it);
    _initializingItems.insert(item);
    // Set before Init(), which may set INITIALIZED itself; a later write would erase that
    // completion.
    item->InitData().InitState(InitState::INITIALIZING);
    Task task{item, lifeOf(item), dynamic_cast<eng::Component*>(item) != nullptr, {}, false};
    item->Init();
    task.text = item->DisplayText();
    _waitingTasks.push_back(std::move(task));
}

bool InitializationHandler::Schedule(bool fromPoll) {
    auto token = this->token;  // an item's Init() may start a new run (or destroy the handler)
    // Repeats because a completion can free other items. If B depends on A and A finishes inside
    // its own Init(), the first pass starts and collects A and the second starts B, all in one
    // call.
    for (bool first = true;; first = false) {
        // A poll only looks for completions; what they make ready is collected below.
        if (!(fromPoll && first)) {
            // Ready items: nothing enabled and unfinished among their dependences.
            std::vector<IInitWrapper*> ready, waiting;
            std::unordered_set<IInitWrapper*> seen;
            for (size_t i = 0; i < _toInitialize.size(); ++i) {
                IInitWrapper* w = _toInitialize[i];
                if (isInitializing(w) || isInitialized(w) || !seen.insert(w).second) continue;  // listed twice
                if (gone(w)) {
                    eng::Log::error("An initialization item was destroyed before it started.");
                    --_initializeCount;
                    continue;
                }
                bool blocked = false;
                // Enabled state is read again on each pass, so a dependence that is disabled or
                // destroyed during the run stops blocking.
                for (auto* d : w->InitData().runtimeDependences) {
                    if (!gone(d) && d->IsEnabled() && !isInitialized(d)) {
                        w->InitData().InitState(InitState::WAITING_DEPENDENCE);
                        blocked = true;
                        break;
                    }
                }
                (blocked ? waiting : ready).push_back(w);
            }
            _toInitialize = std::move(waiting);
            _count += static_cast<int>(ready.size());
            for (auto* w : ready) {
                InitItem(w);
                // The run was cancelled from inside the item's Init(), so the member lists no
                // longer belong to this step.
                if (*token) return false;
            }
        }
        // Completions: an item may also finish inside its own Init().
        bool any = false;
        for (auto& t : _waitingTasks) {
            bool gone = false;
            if (t.component) {
                auto life = t.life.lock();
                gone = !life || !life->alive;
            }
            // The life check comes first so that a destroyed item is not dereferenced. Such an
            // item still counts as finished, which lets its dependents start and the total be
            // reached.
            if (gone || t.item->InitData().InitState() == InitState::INITIALIZED) {
                if (gone) eng::Log::error("Initialization item " + t.text + " was destroyed before it finished.");
                t.done = any = true;
                _initializingItems.erase(t.item);
                _initializedItems.insert(t.item);
                --_count;
            }
        }
        if (!any) {
            // Nothing finished but some items are still running, so the run stays open. With none
            // running, no further completion can come and the run ends, stuck or not.
            if (!_waitingTasks.empty()) return true;  // wait for the next step
            if (!Finished()) ReportStuck();
            EndRun();
            return false;
        }
        std::erase_if(_waitingTasks, [](const Task& t) { return t.done; });
        if (Finished()) {
            EndRun();
            return false;
        }
    }
}

void InitializationHandler::Poll() {
    if (!running_) {
        stopPolling();
        return;
    }
    if (Schedule(true)) {
        if (pollEngine_) pollEngine_->requestFrame();
    }
}

// Callbacks come last, with running_ already false, so one of them can call Init() and begin a new
// run without this function undoing it.
void InitializationHandler::EndRun() {
    running_ = false;
    stopPolling();
    FinishInit();
}

// Removes the callback from the engine it was added to, which need not be the current one by now.
// Repeated calls do nothing, as the token is then 0.
void InitializationHandler::stopPolling() {
    if (pollToken_ && pollEngine_) pollEngine_->onBeforeUpdate.remove(pollToken_);
    pollToken_ = 0;
    pollEngine_ = nullptr;
}

// Runs before EndRun(), so end callbacks can already read StuckItems().
void InitializationHandler::ReportStuck() {
    std::vector<IInitWrapper*> left;
    for (auto* w : _toInitialize)
        if (!contains(left, w)) left.push_back(w);
    _stuck = left;
    // A path of direct dependences from `from` back to `to`, for naming a cycle.
    std::function<bool(IInitWrapper*, IInitWrapper*, std::vector<IInitWrapper*>&)> path =
        [&](IInitWrapper* from, IInitWrapper* to, std::vector<IInitWrapper*>& trail) {
            for (auto* d : from->InitData().dependences) {
                // Items already on the trail are skipped to keep the search finite, except the
                // target, which closes the cycle. For A -> B -> A the trail becomes A, B, A.
                if (gone(d) || !d->IsEnabled() || (contains(trail, d) && d != to)) continue;
                trail.push_back(d);
                if (d == to || path(d, to, trail)) return true;
                trail.pop_back();
            }
            return false;
        };
    for (auto* w : left) {
        std::string why;
        std::vector<IInitWrapper*> trail{w};
        // The closure also passes through disabled items while the path search does not, so an
        // item can list itself and still have no live cycle to name.
        if (contains(w->InitData().runtimeDependences, w) && path(w, w, trail)) {
            why = "dependency cycle ";
            for (size_t i = 0; i < trail.size(); ++i) why += (i ? " -> " : "") + trail[i]->DisplayText();
        } else {
            for (auto* d : w->InitData().runtimeDependences) {
                if (gone(d) || !d->IsEnabled() || isInitialized(d)) continue;
                why = contains(_runtimeItems, d)
                          ? "it waits on " + d->DisplayText() + ", which cannot start either"
                          : "it depends on " + d->DisplayText() + ", which this initialization handler does not start";
                // Only the first unfinished dependence is named.
                break;
            }
        }
        eng::Log::error("Initialization of " + w->DisplayText() + " cannot start: " + why + ".");
    }
}

}  // namespace com::Tarvix::InitializationHandler
