// Looking skin images up by identifier, as every painter does on every paint: the store's
// GetImageByName and its indexed IndexOfRes over a store of the built-in catalogue's size (84
// images) and of 2,000, beside the walk from the first item that compares every identifier
// trimmed and upper-cased, which the index replaces.
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResManager.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vadiro;

struct Fixture {
    std::unique_ptr<TVaDiroImageList> List = std::make_unique<TVaDiroImageList>(nullptr);
    std::unique_ptr<TVaDiroResManager> Store = std::make_unique<TVaDiroResManager>();
    std::vector<std::string> Asked;

    explicit Fixture(int count) {
        Store->SetImageList(List.get());
        TVaDiroImage img(4, 4);
        for (int i = 0; i < count; ++i)
            Store->AddRes(img, "VaDiroScrollbar_bar_" + std::to_string(i), "");
        // Asked as painters ask: spread over the list, written as stored.
        for (int i = 0; i < count; i += std::max(1, count / 64))
            Asked.push_back("VaDiroScrollbar_bar_" + std::to_string(i));
    }
};

void BM_GetImageByName(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Store->GetImageByName(f.Asked[i], true));
        i = (i + 1) % f.Asked.size();
    }
}

void BM_IndexOfRes(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Store->IndexOfRes(f.Asked[i]));
        i = (i + 1) % f.Asked.size();
    }
}

// The walk: every item's identifier trimmed and upper-cased until the first equal one.
void BM_LinearWalk(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    TVaDiroBitmapCollection* items = f.List->Bitmaps();
    size_t i = 0;
    for (auto _ : state) {
        const std::string wanted = KvResIDKey(f.Asked[i]);
        int found = -1;
        for (int k = 0; k < items->Count() && found < 0; ++k)
            if (KvResIDKey(items->Items(k)->ResID()) == wanted) found = k;
        benchmark::DoNotOptimize(found);
        i = (i + 1) % f.Asked.size();
    }
}

BENCHMARK(BM_GetImageByName)->Arg(84)->Arg(2000);
BENCHMARK(BM_IndexOfRes)->Arg(84)->Arg(2000);
BENCHMARK(BM_LinearWalk)->Arg(84)->Arg(2000);

const bool kRatios = [] {
    for (const char* n : {"84", "2000"}) {
        const std::string s = n;
        bench_support::RegisterRatio("GetImageByName / linear walk, " + s + " images",
                                     "BM_GetImageByName/" + s, "BM_LinearWalk/" + s);
        bench_support::RegisterRatio("IndexOfRes / linear walk, " + s + " images",
                                     "BM_IndexOfRes/" + s, "BM_LinearWalk/" + s);
    }
    return true;
}();

} // namespace
