// Start-up cost of the built-in skin: making the default data module from its embedded stored
// form (what the first skinned component pays once), beside decoding the same 84 images from
// their PNG files (what loading the skin from disk would cost) and copying the stored form's
// bytes (the floor).
#include "core/uGR32_Png.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

void BM_LoadBuiltInSkin(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<vadiro::TVaDiroResDM> dm(vadiro::CreateVaDiroResDM());
        benchmark::DoNotOptimize(dm->VaDiroImageListMain()->Count());
    }
}

void BM_DecodeSkinPngs(benchmark::State& state) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VADIRO_SKIN_DIR "/png"))
        files.push_back(entry.path());
    for (auto _ : state) {
        for (const auto& file : files) {
            vadiro::TVaDiroImage image;
            bool alpha = false;
            vadiro::LoadPNGintoBitmap32(image, file, alpha);
            benchmark::DoNotOptimize(image.Bits());
        }
    }
}

void BM_CopyStoredForm(benchmark::State& state) {
    auto form = vadiro::BuiltInResDMStream();
    std::vector<uint8_t> copy(form.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), form.data(), form.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_LoadBuiltInSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSkinPngs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStoredForm)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
    bench_support::RegisterRatio("built-in skin / decoding its PNGs", "BM_LoadBuiltInSkin",
                                 "BM_DecodeSkinPngs");
    bench_support::RegisterRatio("built-in skin / memcpy of its stored form", "BM_LoadBuiltInSkin",
                                 "BM_CopyStoredForm");
    return true;
}();

} // namespace
