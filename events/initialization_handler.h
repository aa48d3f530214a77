#pragma once
// Starts a set of scene components in dependency order. Each item names the items it depends on;
// an item starts once every enabled item it depends on (directly or through others) has finished,
// and independent items start together. Items finish on their own time: one reports completion by
// setting its InitData().InitState(INITIALIZED), and the handler polls once per frame (whether or
// not its own object is active). The end callbacks fire when every item has finished, when the
// handler is destroyed, or when the items left can never start (a dependency cycle, or a
// dependence this handler does not start): those are logged as errors naming the items.
//
//   struct LoadFonts : eng::ComponentT<LoadFonts, InitWrapperItemBase> {
//       void Init() override { ...; InitData().InitState(InitState::INITIALIZED); }
//   };
//   loadAtlas->InitData()._list = {loadFonts};       // the atlas waits for the fonts
//   handler->_initializationItems = {loadFonts, loadAtlas};
//   handler->_endEvt.AddListener([] { ... });
//   handler->Init();                                  // or autorun: at its first run
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "events/callback_list.h"

namespace com::Tarvix::InitializationHandler {

enum class InitState { NOT_INITIALIZED = 0, WAITING_DEPENDENCE = 1, INITIALIZING = 2, INITIALIZED = 3 };
enum class AvailableState { NOT_SET = 0, AVAILABLE = 1, NOT_AVAILABLE = 2 };

class IInitWrapper;

class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Init() = 0;
};

// Per-item dependency record.
class InitHandlerData {
public:
    // Authored: the items this one depends on; entries that are not items are ignored.
    std::vector<eng::Ref<eng::Component>> _list;
    std::vector<IInitWrapper*> dependences;         // direct, rebuilt by Init()
    std::vector<IInitWrapper*> runtimeDependences;  // direct and indirect
    // (Elaborated type names: the properties below share the enums' names.)
    enum InitState _initState {};                 // NOT_INITIALIZED
    enum AvailableState _availableState {};       // NOT_SET
    std::vector<IInitWrapper*> _codeDependences;  // set from code by SetUpDependences

    void InitState(enum InitState s) { _initState = s; }
    enum InitState InitState() const { return _initState; }
    enum AvailableState AvailableState() const { return _availableState; }
    void AvailableState(enum AvailableState s) { _availableState = s; }
    const std::vector<IInitWrapper*>& Dependences() const { return dependences; }
    const std::vector<IInitWrapper*>& RuntimeDependences() const { return runtimeDependences; }

    // The authored entries that are items, then the code ones, each once.
    void Init();
    // The transitive closure of `dependences`, depth first, without repeats (cycles end the walk).
    void ComputeRuntimeDependences();
    static void DoComputeRuntimeDependences(std::vector<IInitWrapper*>& itemRuntimeDependences,
                                            IInitWrapper* dependence);
    template <typename... T>
    void SetUpDependences(T*... items) {
        _codeDependences = {static_cast<IInitWrapper*>(items)...};
    }
    void SetUpDependences(std::vector<IInitWrapper*> items) { _codeDependences = std::move(items); }
};

class IInitWrapper : public IInitializable {
public:
    virtual InitHandlerData& InitData() = 0;
    virtual bool IsEnabled() const = 0;
    // "Name (Kind)", as the logs show an item.
    virtual std::string DisplayText() const = 0;
};

// Base of the items: a scene component with its dependency record.
class InitWrapperItemBase : public eng::Component, public IInitWrapper {
public:
    std::function<void(InitWrapperItemBase*)> _onFinish;
    InitHandlerData _initDependences;

    InitWrapperItemBase() = default;
    // A copy keeps the authored dependences (re-pointed into the copy by remap); the rest is fresh.
    InitWrapperItemBase(const InitWrapperItemBase& o) : eng::Component(o) {
        _initDependences._list = o._initDependences._list;
    }

    InitHandlerData& InitData() override { return _initDependences; }
    // Enabled, on an object active in the scene.
    bool IsEnabled() const override { return isActiveAndEnabled(); }
    void Init() override = 0;
    // Calls _onFinish with the item when set.
    virtual void FinishInit() {
        if (_onFinish) _onFinish(this);
    }
    std::function<void(InitWrapperItemBase*)>& OnFinish() { return _onFinish; }
    std::string DisplayText() const override;
    void remap(const eng::CloneMap& m) override;
};

class InitializationHandler : public eng::ComponentT<InitializationHandler>, public IInitializable {
public:
    InitializationHandler() = default;
    // A copy keeps the authored items and settings; callbacks belong to the original's owners.
    InitializationHandler(const InitializationHandler& o)
        : ComponentT(o), _initializationItems(o._initializationItems), autorun(o.autorun) {}
    ~InitializationHandler() override;

    GameEvents::CallbackList<> _endEvt;
    std::vector<eng::Ref<eng::Component>> _initializationItems;  // authored; non-items are ignored
    std::vector<IInitWrapper*> _initAddedByCode;
    bool autorun = false;

    const std::vector<IInitWrapper*>& RuntimeItems() const { return _runtimeItems; }
    bool Finished() const;
    // Items that could not start in the last run (cycle or missing dependence); empty otherwise.
    const std::vector<IInitWrapper*>& StuckItems() const { return _stuck; }

    // Takes the items in and starts the run.
    void Init() override;
    // Replaces the items added from code (call before Init()).
    void SetUp(std::vector<IInitWrapper*> dependences) { _initAddedByCode = std::move(dependences); }
    // Fires _endEvt.
    void FinishInit() { _endEvt.Invoke(); }

    void start() override;
    void onDestroy() override;
    void remap(const eng::CloneMap& m) override;

private:
    struct Task {
        IInitWrapper* item;
        std::weak_ptr<eng::LifeToken> life;
        bool component = false;  // items that are not components cannot be destroyed under us
        std::string text;
        bool done = false;
    };

    void ExecuteItems();
    void InitItem(IInitWrapper* item);
    // One scheduling step: completions observed, newly ready items started; false once the run ended.
    bool Schedule(bool fromPoll);
    void Poll();
    void EndRun();
    void ReportStuck();
    bool gone(IInitWrapper* w) const;
    bool isInitialized(IInitWrapper* w) const;
    bool isInitializing(IInitWrapper* w) const;
    void stopPolling();

    std::vector<IInitWrapper*> _runtimeItems;
    std::vector<IInitWrapper*> _toInitialize;
    std::unordered_set<IInitWrapper*> _initializingItems;
    std::unordered_set<IInitWrapper*> _initializedItems;
    int _initializeCount = -1;
    int _count = 0;
    std::vector<Task> _waitingTasks;
    std::shared_ptr<bool> token;  // cancelled when true; a new one per run
    std::vector<IInitWrapper*> _stuck;
    std::unordered_map<IInitWrapper*, std::weak_ptr<eng::LifeToken>> _life;  // component items only
    eng::Engine* pollEngine_ = nullptr;
    eng::NotificationToken pollToken_ = 0;
    bool running_ = false;
};

}  // namespace com::Tarvix::InitializationHandler
