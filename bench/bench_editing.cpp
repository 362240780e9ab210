// Pasting plain text into the editing surface and opening a document, 1 MB and 5 MB, the
// text wrapped at the page's width and spelling on (offscreen): the time until the text is
// whole and every word checked, and the GUI thread's longest stretch meanwhile (goal: 5 MB
// within a few seconds, no stretch of 100 ms or more).
#include "document/RVItem.h"
#include "document/RichView.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/support/GuiThreadWatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

// Lines of ordinary words, one misspelt in twenty.
std::string Words(size_t bytes) {
    std::string line;
    for (int w = 0; w < 12; ++w) {
        line += w == 5 ? "mispeled " : "ordinary words ";
    }
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) {
        text += line;
        text += '\n';
    }
    return text;
}

void WaitDone(TRichEditSurface& s) {
    while (s.RichViewEdit1->Loading() || s.RichViewEdit1->isReadOnly() || s.LiveSpelling().Busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Starts the work on a shown surface and measures it until the text is whole and checked.
void Measure(benchmark::State& state, const std::function<void(TRichEditSurface&)>& start) {
    for (auto _ : state) {
        TRichEditSurface s;
        s.SetUp({});
        s.resize(900, 700);
        s.show();
        QElapsedTimer clock;
        clock.start();
        testsupport::GuiThreadWatch watch;
        start(s);
        WaitDone(s);
        watch.Stop();
        state.counters["longest_ms"] = static_cast<double>(watch.LongestMs());
        state.counters["whole_ms"] = static_cast<double>(clock.elapsed());
    }
}

void BM_Paste(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    QMimeData data;
    data.setText(QString::fromStdString(Words(bytes)));
    Measure(state, [&](TRichEditSurface& s) { s.RichViewEdit1->insertFromMimeDataPublic(&data); });
}

void BM_Open(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    QTemporaryDir dir;
    TCustomRichView doc;
    doc.Style.TextStyles.Add();
    doc.Style.ParaStyles.Add();
    const std::string words = Words(bytes);
    size_t from = 0;
    while (from < words.size()) {
        const size_t end = words.find('\n', from);
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = words.substr(from, end - from);
        doc.RVData.Items.push_back(std::move(item));
        from = end + 1;
    }
    const QString path = dir.filePath(QStringLiteral("big.rvf"));
    doc.WriteRvfFile(path.toStdString());
    Measure(state, [&](TRichEditSurface& s) { s.OpenFile(path); });
}

} // namespace

BENCHMARK(BM_Paste)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Open)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
