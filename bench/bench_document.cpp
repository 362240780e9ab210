// Reading and writing a 10 MB log document, each against only cutting the same bytes
// into lines (goal: within 4x each, printed last; freeing a read document, measured apart,
// under a quarter of the read). The baseline holds every line as a view, which any reader
// of this line format has to do at least: each byte looked at once, one list entry per
// line, no record, item or text made. So it is the floor of both directions, with the
// same bytes and the same number of lines as the document's.
#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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

struct Medians {
    double real = 0;
    double cpu = 0;
};

// Prints the table as usual and keeps each benchmark's median times.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) { }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                && !run.error_occurred) {
                medians[run.run_name.function_name]
                    = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Medians> medians;
};

} // namespace

// On a busy machine a burst of load falls on whichever benchmark runs at that moment, so by
// default every benchmark runs in repetitions shuffled among the others' and the medians
// are compared: the split and the document steps then meet the same load. Flags given on
// the command line come later and win.
int main(int argc, char** argv) {
    std::string defaults[]
        = { "--benchmark_enable_random_interleaving=true", "--benchmark_repetitions=9",
              "--benchmark_min_time=0.2", "--benchmark_display_aggregates_only=true" };
    std::vector<char*> args { argv[0] };
    for (std::string& flag : defaults) {
        args.push_back(flag.data());
    }
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // CPU time leaves out the slices the machine gave to other programs; the real time
    // ratio is shown beside it.
    const auto split = reporter.medians.find("BM_SplitLines");
    if (split == reporter.medians.end() || split->second.cpu <= 0 || split->second.real <= 0) {
        return 0;
    }
    const auto ratio = [&](const char* step, const char* base) {
        const auto it = reporter.medians.find(step);
        const auto of = reporter.medians.find(base);
        if (it != reporter.medians.end() && of != reporter.medians.end()) {
            std::printf("%s / %s, medians: %.2fx CPU, %.2fx real\n", step, base,
                it->second.cpu / of->second.cpu, it->second.real / of->second.real);
        }
    };
    ratio("BM_ReadDocument", "BM_SplitLines");
    ratio("BM_WriteDocument", "BM_SplitLines");
    ratio("BM_FreeDocument", "BM_ReadDocument");
    return 0;
}
