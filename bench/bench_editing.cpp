// The editor with a large document as a person meets it: plain text pasted into a new
// document, the document saved, cleared by New and opened again, 1 MB and 5 MB, in a shown
// window with spelling on. Each step is timed until its text is whole, every word checked
// and the window painted after it: the whole time, and the GUI thread's longest stretch
// meanwhile (goal: under 100 ms at 5 MB, the paste linear in its size). A key typed near
// the start of the opened document, until it is painted (goal: within 50 ms at 5 MB), and
// keys typed while it opens, until they are in and painted (goal: no stretch over 100 ms).
// A window on a real display costs what an offscreen one does not (the window system, the
// painting of what shows), so every step runs on the display when there is one (DISPLAY,
// under a window manager where a person would have one) and offscreen beside it, each in a
// process of its own: rows are named step/platform/megabytes, and --benchmark_out=out.json
// writes out.xcb.json and out.offscreen.json.
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/support/GuiThreadWatch.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr char kChildPlatform[] = "BENCH_EDITING_PLATFORM";
constexpr int kHangGuardMs = 120'000;

// Lines of ordinary words, one misspelt in twelve.
QString Words(size_t bytes) {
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
    return QString::fromStdString(text);
}

// Pumps events until done holds (or the hang guard ends it).
void PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < kHangGuardMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Counts the paints of the editor's viewport.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* viewport) { viewport->installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count_ += event->type() == QEvent::Paint;
        return false;
    }

private:
    int count_ = 0;
};

bool Busy(TRichEditSurface& s) {
    return s.RichViewEdit1->Loading() || s.RichViewEdit1->Pasting() || s.RichViewEdit1->isReadOnly()
        || s.LiveSpelling().Busy();
}

// A surface shown, exposed and painted, and nothing of its own start left to do.
struct Shown {
    TRichEditSurface Surface;
    std::unique_ptr<PaintCount> Paints;

    Shown() {
        TRichEditSurfaceHost host;
        // The dictionaries the programs ship, as the editor has them.
        host.ProgramDictionaries = QCoreApplication::applicationDirPath() + "/../client/Dictionaries/";
        Surface.SetUp(host);
        Surface.NewDocument();
        Surface.resize(900, 700);
        Paints = std::make_unique<PaintCount>(Surface.RichViewEdit1->viewport());
        Surface.show();
        Surface.activateWindow();
        PumpUntil([this] {
            return Surface.windowHandle() && Surface.windowHandle()->isExposed() && Paints->Count() > 0
                && !Busy(Surface);
        });
        Settle();
    }

    // Waits for the step's work and then for the window to show it.
    void Settle() {
        PumpUntil([this] { return !Busy(Surface); });
        const int before = Paints->Count();
        Surface.RichViewEdit1->viewport()->update();
        PumpUntil([&] { return Paints->Count() > before; });
    }
};

// Times step on a shown surface made ready by prepare.
void Measure(benchmark::State& state, const std::function<void(Shown&)>& prepare,
    const std::function<void(Shown&)>& step) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        prepare(*shown);
        shown->Settle();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        testsupport::GuiThreadWatch watch;
        step(*shown);
        shown->Settle();
        watch.Stop();
        state.counters["longest_ms"] = static_cast<double>(watch.LongestMs());
        state.counters["whole_ms"] = static_cast<double>(clock.elapsed());
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}

size_t Bytes(const benchmark::State& state) {
    return static_cast<size_t>(state.range(0)) << 20;
}

void Paste(Shown& shown, const QString& text) {
    QMimeData data;
    data.setText(text);
    shown.Surface.RichViewEdit1->insertFromMimeDataPublic(&data);
    // The paste may go on after this returns; the data must not go before it is in.
    PumpUntil([&] { return !shown.Surface.RichViewEdit1->Pasting(); });
}

void BM_Paste(benchmark::State& state) {
    const QString text = Words(Bytes(state));
    Measure(state, [](Shown&) {}, [&](Shown& s) { Paste(s, text); });
}

void BM_Save(benchmark::State& state) {
    const QString text = Words(Bytes(state));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.rvf"));
    Measure(state, [&](Shown& s) { Paste(s, text); }, [&](Shown& s) { s.Surface.SaveFile(path); });
}

void BM_New(benchmark::State& state) {
    const QString text = Words(Bytes(state));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.rvf"));
    // Saved first, so New asks nothing.
    Measure(
        state,
        [&](Shown& s) {
            Paste(s, text);
            s.Settle();
            s.Surface.SaveFile(path);
        },
        [](Shown& s) { s.Surface.ActionList1.at(QStringLiteral("rvActionNew1"))->trigger(); });
}

// A document of the size saved and opened again in a shown window, nothing left to do.
void OpenSaved(Shown& s, const QString& path) {
    s.Surface.OpenFile(path);
    s.Settle();
}

QString SavedDocument(QTemporaryDir& dir, size_t bytes) {
    const QString path = dir.filePath(QStringLiteral("big.rvf"));
    Shown writer;
    Paste(writer, Words(bytes));
    writer.Settle();
    writer.Surface.SaveFile(path);
    return path;
}

void SendKey(QWidget* editor, char c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(editor, &release);
}

void BM_Open(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = SavedDocument(dir, Bytes(state));
    Measure(state, [](Shown&) {}, [&](Shown& s) { s.Surface.OpenFile(path); });
}

// One key typed near the start of the opened document, until the window has painted it:
// key_ms, the median of 30 keys, and key_max_ms, the longest.
void BM_Key(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = SavedDocument(dir, Bytes(state));
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        OpenSaved(*shown, path);
        TRichView* editor = shown->Surface.RichViewEdit1;
        editor->moveCursor(QTextCursor::Start);
        editor->moveCursor(QTextCursor::NextWord);
        shown->Settle();
        state.ResumeTiming();
        std::vector<qint64> times;
        testsupport::GuiThreadWatch watch;
        for (int i = 0; i < 30; ++i) {
            const int before = shown->Paints->Count();
            QElapsedTimer clock;
            clock.start();
            SendKey(editor, static_cast<char>('a' + i % 26));
            PumpUntil([&] { return shown->Paints->Count() > before; });
            times.push_back(clock.elapsed());
            shown->Settle();
        }
        watch.Stop();
        std::sort(times.begin(), times.end());
        state.counters["key_ms"] = static_cast<double>(times[times.size() / 2]);
        state.counters["key_max_ms"] = static_cast<double>(times.back());
        state.counters["longest_ms"] = static_cast<double>(watch.LongestMs());
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}

// The document opened while 20 keys are typed 20 ms apart: they wait for it and then go in.
// longest_ms is the GUI thread's longest stretch from the open until the last key is painted.
void BM_HeldKeys(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = SavedDocument(dir, Bytes(state));
    Measure(
        state, [](Shown&) {},
        [&](Shown& s) {
            TRichView* editor = s.Surface.RichViewEdit1;
            int sent = 0;
            QTimer keys;
            keys.setInterval(20);
            QObject::connect(&keys, &QTimer::timeout, [&] {
                if (sent < 20) {
                    SendKey(editor, static_cast<char>('a' + sent++));
                }
            });
            keys.start();
            s.Surface.OpenFile(path);
            PumpUntil([&] { return sent == 20 && !editor->Loading(); });
            keys.stop();
            const QString typed = QStringLiteral("abcdefghijklmnopqrst");
            PumpUntil([&] { return editor->document()->firstBlock().text().startsWith(typed); });
        });
}

// The arguments of one platform's run: a results file named with --benchmark_out gets the
// platform before its extension (out.json: out.xcb.json, out.offscreen.json), so that one
// run does not overwrite the other's.
std::vector<std::string> ArgumentsFor(char** argv, const std::string& platform) {
    constexpr std::string_view out = "--benchmark_out=";
    std::vector<std::string> args;
    for (char** arg = argv; *arg; ++arg) {
        std::string each = *arg;
        if (each.starts_with(out)) {
            const size_t slash = each.rfind('/');
            const size_t dot = each.rfind('.');
            const bool hasExtension = dot != std::string::npos && dot > out.size()
                && (slash == std::string::npos || dot > slash + 1);
            each.insert(hasExtension ? dot : each.size(), "." + platform);
        }
        args.push_back(std::move(each));
    }
    return args;
}

// Runs this program once for each platform, the display's first.
int RunEachPlatform(char** argv) {
    std::vector<const char*> platforms;
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        platforms.push_back("xcb");
    }
    platforms.push_back("offscreen");
    int failed = 0;
    for (const char* platform : platforms) {
        setenv(kChildPlatform, platform, 1);
        setenv("QT_QPA_PLATFORM", platform, 1);
        std::vector<std::string> args = ArgumentsFor(argv, platform);
        std::vector<char*> childArgv;
        for (std::string& arg : args) {
            childArgv.push_back(arg.data());
        }
        childArgv.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv.data(), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "bench_editing: the run on %s failed\n", platform);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* platform = std::getenv(kChildPlatform);
    if (!platform) {
        return RunEachPlatform(argv);
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    const std::pair<const char*, void (*)(benchmark::State&)> steps[]
        = { { "Paste", BM_Paste }, { "Save", BM_Save }, { "New", BM_New }, { "Open", BM_Open },
              { "Key", BM_Key }, { "HeldKeys", BM_HeldKeys } };
    for (const auto& [name, run] : steps) {
        benchmark::RegisterBenchmark((std::string(name) + "/" + platform).c_str(), run)
            ->Arg(1)
            ->Arg(5)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
