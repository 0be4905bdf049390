// Looking skin images up by identifier, as every painter does on every paint: the store's
// GetImageByName and its indexed IndexOfRes over a store of the built-in catalogue's size (84
// images) and of 2,000, beside the walk from the first item that compares every identifier
// trimmed and upper-cased, which the index replaces. And making the 200 % variant of a built-in
// image: taking the render the library ships beside resizing the 100 % picture.
#include "core/uGR32_Png.h"
#include "core/uKvComm.h"
#include "platform/vcl/Forms.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "resources/uVaDiroResManager.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

// An identifier naming a picture file by its absolute path, after its first look-up has
// loaded it: the answer of the file system is remembered while the folder is unchanged.
void BM_GetImageByFileName(benchmark::State& state) {
    Fixture f(84);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "glyph.png").string();
    TVaDiroImage img(4, 4);
    SaveBitmap32ToPNG(img, true, 0, path);
    benchmark::DoNotOptimize(f.Store->GetImageByName(path, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Store->GetImageByName(path, true));
    std::filesystem::remove_all(dir);
}

// What a look-up that asks the file system costs: one stat of a missing file.
void BM_StatMissingFile(benchmark::State& state) {
    std::error_code ec;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::filesystem::is_regular_file("VaDiroScrollbar_bar_42", ec));
}

// The first look-up of a built-in image on a 200 % screen makes its variant; each iteration
// makes one (and deletes it again), going round the catalogue. Arg 1 takes the shipped render
// (decoding its PNG, checking the fingerprint of the 100 % picture), arg 0 resizes as without
// renders.
void BM_MakeVariant200(benchmark::State& state) {
    const bool shipped = state.range(0) != 0;
    if (!shipped) SetScaledImagesStream({});
    std::unique_ptr<TVaDiroResDM> module(CreateVaDiroResDM());
    TVaDiroResManager store;
    store.SetImageList(module->VaDiroImageListMain());
    std::vector<std::string> ids;
    for (int i = 0; i < 84; ++i)
        ids.push_back(module->VaDiroImageListMain()->Bitmaps()->Items(i)->ResID());
    gActiveHighDPI = true;
    vcl::Screen->SetPixelsPerInch(192);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetImageByName(ids[i], true));
        store.Delete(ids[i] + "@DPI200");
        i = (i + 1) % ids.size();
    }
    gActiveHighDPI = false;
    vcl::Screen->SetPixelsPerInch(96);
    SetScaledImagesStream(BuiltInScaledImagesStream());
}

BENCHMARK(BM_GetImageByName)->Arg(84)->Arg(2000);
BENCHMARK(BM_MakeVariant200)->Arg(1)->Arg(0);
BENCHMARK(BM_GetImageByFileName);
BENCHMARK(BM_StatMissingFile);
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
    bench_support::RegisterRatio("GetImageByName / one stat, 84 images", "BM_GetImageByName/84",
                                 "BM_StatMissingFile");
    bench_support::RegisterRatio("GetImageByName of a file / one stat", "BM_GetImageByFileName",
                                 "BM_StatMissingFile");
    bench_support::RegisterRatio("200 % variant: shipped render / resize", "BM_MakeVariant200/1",
                                 "BM_MakeVariant200/0");
    return true;
}();

} // namespace
