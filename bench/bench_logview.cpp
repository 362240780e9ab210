// Showing a 10 MB log body (offscreen): the first screen against the document reader alone
// on the same document (goal: within 10x), the whole document in slices against filling the
// same view with the same runs through Qt directly (goal: within 1.3x), and the longest
// pause of a 10 ms GUI heartbeat while the slices run (bound: 100 ms). Ratios print last,
// from the medians when the benchmarks run with repetitions.
#include "client/detail/srcLogBody.h"
#include "client/detail/srcLogBodyLoader.h"
#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "document/RichView.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 10u << 20;

void Styles(TCustomRichView& view) {
    view.Style.TextStyles.Add().FontName = "Tahoma";
    TFontInfo& bold = view.Style.TextStyles.Add();
    bold.FontName = "Tahoma";
    bold.Style = SetOf({ fsBold });
    TFontInfo& jump = view.Style.TextStyles.Add();
    jump.Jump = true;
    jump.Color = 0xFF0000;
    view.Style.ParaStyles.Add();
    view.Style.ParaStyles.Add().LeftIndent = 20;
}

// Paragraphs of two or three runs in the three styles until the document is 10 MB.
const std::string& Document() {
    static const std::string bytes = [] {
        TCustomRichView view;
        Styles(view);
        std::mt19937 rng(5);
        const std::string words[] = { "log", "entry", "container", "state", "owner", "review",
            "changed", "the", "of", "milestone" };
        size_t size = 0;
        while (size < kTargetBytes) {
            const int runs = 2 + static_cast<int>(rng() % 2);
            for (int r = 0; r < runs; ++r) {
                auto item = std::make_unique<TRVTextItemInfo>(static_cast<int32_t>(rng() % 3));
                for (int w = 0; w < 6; ++w) {
                    item->ItemText += words[rng() % 10] + " ";
                }
                item->ParaNo = static_cast<int32_t>(rng() % 2);
                if (r > 0) {
                    item->ParaNo = view.RVData.Items.back()->ParaNo;
                    item->Set(ContinuesPara, true);
                }
                if (item->StyleNo == 2) {
                    item->Tag = "http://example.com/" + std::to_string(size);
                }
                size += item->ItemText.size() + 24;
                view.RVData.Items.push_back(std::move(item));
            }
        }
        plat::MemoryStream out;
        view.WriteRvfStream(out);
        return out.Bytes();
    }();
    return bytes;
}

const std::string& BodyFile() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        TCustomRichView view;
        plat::MemoryStream in(Document());
        view.ReadRvfStream(in);
        TStreamData record;
        EncodeLogBody(view, record);
        const std::string p = dir.filePath("logs_body.dat").toStdString();
        record.SaveToFile(p);
        return p;
    }();
    return path;
}

// Each figure of every repetition.
std::map<std::string, std::vector<double>> seconds;

void Keep(const std::string& name, benchmark::State& state, double total) {
    seconds[name].push_back(total / static_cast<double>(state.iterations()));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReaderAlone(benchmark::State& state) {
    const std::string& bytes = Document();
    double total = 0;
    for (auto _ : state) {
        TCustomRichView view;
        plat::MemoryStream in(bytes);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(view.ReadRvfStream(in));
        total += Since(start);
    }
    Keep("reader", state, total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The loader's work up to the first screen: the worker reads and inflates the file into a
// model, the GUI thread shows the first screen.
void BM_FirstScreen(benchmark::State& state) {
    const std::string& path = BodyFile();
    double total = 0;
    for (auto _ : state) {
        TRichView view;
        view.resize(800, 600);
        TLogBodyLoader loader(&view);
        // Asleep until the worker's hand-off: a loop that polls would take a core from it.
        QEventLoop shown;
        QObject::connect(&loader, &TLogBodyLoader::Finished, &shown, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        loader.Load(path);
        shown.exec();
        total += Since(start);
        state.PauseTiming();
        view.FinishLoading();
        state.ResumeTiming();
    }
    Keep("first", state, total);
}

void BM_WholeInSlices(benchmark::State& state) {
    double total = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        auto model = std::make_unique<TCustomRichView>();
        plat::MemoryStream in(Document());
        model->ReadRvfStream(in);
        TRichView view;
        view.resize(800, 600);
        bool loaded = false;
        QObject::connect(&view, &TRichView::Loaded, [&loaded] { loaded = true; });
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer beat;
        beat.setInterval(10);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        beat.start();
        const auto start = std::chrono::steady_clock::now();
        view.ShowModel(std::move(model));
        while (!loaded) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Laid out to the end, as the baseline is.
        benchmark::DoNotOptimize(view.document()->size());
        total += Since(start);
        beat.stop();
    }
    Keep("whole", state, total);
    seconds["gap"].push_back(static_cast<double>(longest) / 1000.0);
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
}

// The bridge without slices: how much of the whole is conversion, how much slicing.
void BM_BridgeAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        TRichView view;
        view.resize(800, 600);
        plat::MemoryStream in(Document());
        view.Model().ReadRvfStream(in);
        const auto start = std::chrono::steady_clock::now();
        view.Format();
        QCoreApplication::processEvents();
        state.SetIterationTime(Since(start));
    }
}

// The same runs straight into Qt: one format per style, a block per paragraph, all in one
// edit block into the same kind of view, laid out to the end. No slices, no model walk and
// none of the kept properties: the least any filling of these runs costs, and so the fair
// floor.
void BM_QtDirect(benchmark::State& state) {
    TCustomRichView model;
    plat::MemoryStream in(Document());
    model.ReadRvfStream(in);
    std::vector<QTextCharFormat> formats;
    for (int i = 0; i < model.Style.TextStyles.Count(); ++i) {
        formats.push_back(plat::CharFormatOfStyle(model.Style.TextStyles[i]));
    }
    std::vector<QTextBlockFormat> blocks;
    for (int i = 0; i < model.Style.ParaStyles.Count(); ++i) {
        blocks.push_back(plat::BlockFormatOfPara(model.Style.ParaStyles[i]));
    }
    double total = 0;
    for (auto _ : state) {
        TRichView view;
        view.resize(800, 600);
        const auto start = std::chrono::steady_clock::now();
        QTextCursor cursor(view.document());
        cursor.beginEditBlock();
        bool first = true;
        for (const auto& item : model.RVData.Items) {
            QTextCharFormat f = formats[static_cast<size_t>(item->StyleNo)];
            if (item->Tag) {
                f.setAnchorHref(QString::fromLatin1(item->Tag->c_str()));
            }
            if (!item->Has(ContinuesPara)) {
                if (first) {
                    cursor.setBlockFormat(blocks[static_cast<size_t>(item->ParaNo)]);
                } else {
                    cursor.insertBlock(blocks[static_cast<size_t>(item->ParaNo)], f);
                }
                first = false;
            }
            cursor.insertText(QString::fromLatin1(item->ItemText.data(),
                                  static_cast<qsizetype>(item->ItemText.size())),
                f);
        }
        cursor.endEditBlock();
        QCoreApplication::processEvents();
        // Qt lays a long document out lazily, on timer events the slices' side runs through:
        // both sides count the layout to the end.
        benchmark::DoNotOptimize(view.document()->size());
        total += Since(start);
    }
    Keep("qt", state, total);
}

BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeInSlices)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BridgeAtOnce)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_QtDirect)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.count("reader") && seconds.count("first") && seconds.count("whole")
        && seconds.count("qt")) {
        const auto median = [](const char* name) { return Median(seconds[name]); };
        std::printf("first screen / reader alone: %.2fx (goal <= 10x)\n",
            median("first") / median("reader"));
        std::printf("whole in slices / Qt directly: %.2fx (goal <= 1.3x)\n",
            median("whole") / median("qt"));
        std::printf("longest heartbeat gap: %.0f ms (bound 100 ms)\n", median("gap") * 1000);
        if (seconds["first"].size() > 1) {
            std::printf("(medians of %zu repetitions)\n", seconds["first"].size());
        }
    }
    return 0;
}
