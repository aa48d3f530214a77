// Frame cost of the flow framework while it waits: 1,000 sequences each on a step that waits
// (seconds, or for ItemComplete), and an initialization handler with 1,000 items initializing or
// waiting on a dependence. Each figure is one engine frame minus nothing: the scene holds only
// the waiting objects, so the whole frame is their overhead (target: under 50 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "events/initialization_handler.h"
#include "events/sequence.h"

namespace {

using namespace com::Tarvix;

void BM_EmptyFrame(benchmark::State& state) {
    eng::Log::setEcho(false);
    eng::Engine e;
    for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

struct Idle : eng::ComponentT<Idle> {};

// The same 1,000 objects with a component that does nothing: what the scene costs without waits.
void BM_ObjectsOnly(benchmark::State& state) {
    eng::Log::setEcho(false);
    eng::Engine e;
    for (int i = 0; i < 1000; ++i) e.createObject("Seq")->addComponent<Idle>();
    e.step(1.0 / 60);
    for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_ObjectsOnly)->Unit(benchmark::kMicrosecond);

// range(0): 0 = each waits a long time before its step, 1 = each waits for ItemComplete.
void BM_SequencesWaiting(benchmark::State& state) {
    eng::Log::setEcho(false);
    eng::Engine e;
    for (int i = 0; i < 1000; ++i) {
        auto* s = e.createObject("Seq")->addComponent<Sequence::Sequence>();
        Sequence::SequenceItem it;
        if (state.range(0) == 0)
            it._waitBefore = 1e9f;
        else
            it._autocomplete = false;
        s->_items = {it};
        s->Run();
    }
    e.step(1.0 / 60);
    for (auto _ : state) e.step(1.0 / 60);
    state.SetLabel(state.range(0) == 0 ? "1,000 waiting seconds" : "1,000 waiting for ItemComplete");
}
BENCHMARK(BM_SequencesWaiting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Pending : eng::ComponentT<Pending, InitializationHandler::InitWrapperItemBase> {
    void Init() override {}  // never finishes
};

// range(0): 0 = 1,000 items initializing, 1 = one item initializing and 999 waiting on it.
void BM_InitItemsWaiting(benchmark::State& state) {
    eng::Log::setEcho(false);
    eng::Engine e;
    auto* h = e.createObject("Init")->addComponent<InitializationHandler::InitializationHandler>();
    Pending* first = nullptr;
    for (int i = 0; i < 1000; ++i) {
        auto* item = e.createObject("Item")->addComponent<Pending>();
        if (!first)
            first = item;
        else if (state.range(0) == 1)
            item->InitData()._list.push_back(first);
        h->_initializationItems.push_back(item);
    }
    h->Init();
    e.step(1.0 / 60);
    for (auto _ : state) e.step(1.0 / 60);
    state.SetLabel(state.range(0) == 0 ? "1,000 initializing" : "999 waiting on a dependence");
}
BENCHMARK(BM_InitItemsWaiting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
