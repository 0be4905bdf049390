// The layered shadow border of an 800 x 600 form on the headless desktop, moved one step: the
// four windows re-laid in one deferred set (a move), and, when the size changes too, the side
// images cut again and handed to the windows (a resize); beside a plain memcpy of the four
// side images' pixels (the floor: what any redraw of the windows must at least copy).
#include "forms/uKvFormBorder.h"
#include "platform/win/HeadlessBackend.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kX = 100, kY = 100, kW = 800, kH = 600;

// A shown form with a default border around it, for one benchmark.
struct TBordered {
    TBordered() {
        win::testing::ResetDesktop();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(kX, kY, kW, kH);
        Form->Show();
        Border = std::make_unique<vadiro::TKvFormLayerBorder>(nullptr);
        Border->InitFrame(Form.get());
        Border->ShowWithForm(nullptr);
        win::testing::ProcessMessages();
    }
    ~TBordered() {
        Border.reset();
        Form.reset();
        win::testing::ResetDesktop();
    }
    std::unique_ptr<vcl::TForm> Form;
    std::unique_ptr<vadiro::TKvFormLayerBorder> Border;
};

void BM_BorderMove(benchmark::State& state) {
    TBordered b;
    int step = 0;
    for (auto _ : state) {
        step ^= 1;
        b.Border->MoveWithForm(kX + step, kY + step);
    }
    benchmark::DoNotOptimize(b.Border->TopBorder);
}

void BM_BorderResize(benchmark::State& state) {
    TBordered b;
    int step = 0;
    for (auto _ : state) {
        step ^= 1;
        b.Border->SetBounds(kX + step, kY + step, kW + step, kH + step);
    }
    benchmark::DoNotOptimize(b.Border->TopBorder);
}

void BM_Memcpy(benchmark::State& state) {
    TBordered b;
    using Side = vadiro::TkvFormLayerBorderType;
    std::vector<std::vector<gfx::TColor32>> dest;
    std::vector<const gfx::TBitmap32*> src;
    for (Side s : {Side::mpflTop, Side::mpflBottom, Side::mpflLeft, Side::mpflRight}) {
        const gfx::TBitmap32* img = b.Border->SideImage(s);
        src.push_back(img);
        dest.emplace_back(size_t(img->Width()) * size_t(img->Height()));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i)
            std::memcpy(dest[i].data(), src[i]->Bits(), dest[i].size() * sizeof(gfx::TColor32));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_BorderMove/800x600", BM_BorderMove);
    benchmark::RegisterBenchmark("BM_BorderResize/800x600", BM_BorderResize);
    benchmark::RegisterBenchmark("BM_Memcpy/four_sides_800x600", BM_Memcpy);
    bench_support::RegisterRatio("border move / memcpy of the four sides", "BM_BorderMove/800x600",
                                 "BM_Memcpy/four_sides_800x600");
    bench_support::RegisterRatio("border resize / memcpy of the four sides",
                                 "BM_BorderResize/800x600", "BM_Memcpy/four_sides_800x600");
    return true;
}();

} // namespace
