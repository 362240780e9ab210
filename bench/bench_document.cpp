// Reading and writing a 10 MB log document, each against only cutting the same bytes
// into lines: the records, items and text conversions should cost a small multiple of
// the line scan (goal: within 5x). Freeing a read document is measured apart.
#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 10u << 20;

// Paragraphs of mixed runs in three styles (one UTF-16), with breaks, tabs and markers.
void Fill(TCustomRichView& view) {
    view.Style.TextStyles.Add();
    view.Style.TextStyles.Add().Charset = 204;
    view.Style.TextStyles.Add().Unicode = true;
    view.Style.ParaStyles.Add();
    view.Style.ParaStyles.Add();
    view.Style.ListStyles.RVData = &view.RVData;
    view.Style.ListStyles.Add();
    std::mt19937 rng(42);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    size_t bytes = 0;
    while (bytes < kTargetBytes) {
        const int para = pick(2);
        if (pick(10) == 0) {
            auto marker = std::make_unique<TRVMarkerItemInfo>();
            marker->ListNo = 0;
            marker->ParaNo = para;
            view.RVData.Items.push_back(std::move(marker));
        } else if (pick(20) == 0) {
            auto brk = std::make_unique<TRVBreakItemInfo>();
            brk->ParaNo = para;
            view.RVData.Items.push_back(std::move(brk));
            continue;
        }
        const bool continues
            = !view.RVData.Items.empty() && view.RVData.Items.back()->StyleNo == snListMarker;
        for (int run = 0, runs = 1 + pick(3); run < runs; ++run) {
            const int style = pick(3);
            std::string text(static_cast<size_t>(20 + pick(120)), 'a');
            for (char& c : text) {
                c = static_cast<char>(0x20 + pick(0x5F));
            }
            if (style == 2) {
                std::string wide;
                for (char c : text) {
                    wide += c;
                    wide += '\x04';
                }
                text = wide;
            }
            bytes += text.size() + 16;
            view.RVData.addText(text, style, para, style == 2, run > 0 || continues);
            if (pick(8) == 0) {
                auto tab = std::make_unique<TRVTabItemInfo>();
                tab->ParaNo = para;
                tab->Set(ContinuesPara, true);
                view.RVData.Items.push_back(std::move(tab));
            }
        }
    }
}

const TCustomRichView& Model() {
    static const auto view = [] {
        auto v = std::make_unique<TCustomRichView>();
        Fill(*v);
        return v;
    }();
    return *view;
}

const std::string& Document() {
    static const std::string bytes = [] {
        plat::MemoryStream stream;
        Model().WriteRvfStream(stream);
        return stream.Bytes();
    }();
    return bytes;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        // Every line as a view, as a reader would hold it.
        const std::string_view all(bytes);
        std::vector<std::string_view> lines;
        for (size_t pos = 0; pos < all.size();) {
            const size_t end = std::min(all.find('\n', pos), all.size());
            lines.push_back(all.substr(pos, end - pos));
            pos = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

std::unique_ptr<TCustomRichView> Read(benchmark::State& state, plat::MemoryStream& stream) {
    auto view = std::make_unique<TCustomRichView>();
    stream.Rewind();
    const TRVFReadStatus status = view->ReadRvfStream(stream);
    if (!status.Success) {
        state.SkipWithError(status.Error.c_str());
    }
    benchmark::DoNotOptimize(view->RVData.ItemCount());
    return view;
}

// Reading builds the model; freeing the model read before is timed on its own below.
void BM_ReadDocument(benchmark::State& state) {
    const std::string& bytes = Document();
    plat::MemoryStream stream(bytes); // reading leaves the bytes as they are
    for (auto _ : state) {
        auto view = Read(state, stream);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

void BM_FreeDocument(benchmark::State& state) {
    plat::MemoryStream stream(Document());
    for (auto _ : state) {
        state.PauseTiming();
        auto view = Read(state, stream);
        state.ResumeTiming();
        view.reset();
    }
}
BENCHMARK(BM_FreeDocument)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
    const TCustomRichView& view = Model();
    for (auto _ : state) {
        plat::MemoryStream stream;
        if (!view.WriteRvfStream(stream)) {
            state.SkipWithError("write failed");
        }
        benchmark::DoNotOptimize(stream.Size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
