// Checking and installing a 200 MB update package against libzip's plain extraction of the
// same package (the baseline): the check inflates every member once, hashing it into a kept
// file, the install links those in, flushes and swaps. Run by hand: build/bench/bench_update
#include "launcher/UpdateInstall.h"
#include "launcher/UpdatePublish.h"
#include "launcher/UpdateSettings.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 20;
constexpr size_t FileSize = size_t(10) << 20;

// The package, made once: twenty 10 MB files that deflate about as programs do.
struct Fixture {
    fs::path dir;
    std::string package;
    std::vector<TPublicKey> keys;
    std::string version = "v2.0.0";

    Fixture() {
        dir = fs::temp_directory_path() / ("bench_update_" + std::to_string(::getpid()));
        fs::create_directories(dir / "release");
        uint32_t x = 1;
        std::string bytes(FileSize, '\0');
        for (int f = 0; f < FileCount; ++f) {
            for (size_t i = 0; i < bytes.size(); ++i) {
                x = x * 1103515245u + 12345u;
                bytes[i] = static_cast<char>((x >> 16) & (i % 4 == 0 ? 0xFF : 0x1F));
            }
            std::ofstream(dir / "release" / ("file" + std::to_string(f) + ".bin"), std::ios::binary)
                << bytes;
        }
        const TUpdateKeyPair key = MakeUpdateKeyPair();
        keys = ParseUpdateSettings(key.PublicHex, "").PublicKeys;
        std::vector<TPackageSource> sources;
        std::string problem;
        package = (dir / "package.zip").string();
        if (!CollectPackageSources((dir / "release").string(), sources, problem)
            || !WriteUpdatePackage(package, version, sources, key.Secret, problem)) {
            throw std::runtime_error(problem);
        }
    }
    ~Fixture() { fs::remove_all(dir); }

    std::string freshTarget() const {
        const fs::path target = dir / "target";
        fs::remove_all(target);
        fs::create_directories(target / "Conf");
        return target.string() + "/";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PlainExtraction(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = f.freshTarget();
        state.ResumeTiming();
        zip_t* archive = zip_open(f.package.c_str(), ZIP_RDONLY, nullptr);
        std::vector<char> buffer(1 << 16);
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            const std::string path = target + zip_get_name(archive, i, 0);
            zip_file_t* in = zip_fopen_index(archive, i, 0);
            const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            for (zip_int64_t n; (n = zip_fread(in, buffer.data(), buffer.size())) > 0;) {
                benchmark::DoNotOptimize(::write(out, buffer.data(), static_cast<size_t>(n)));
            }
            ::close(out);
            zip_fclose(in);
        }
        zip_discard(archive);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * FileSize);
}
BENCHMARK(BM_PlainExtraction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckAndInstall(benchmark::State& state) {
    Fixture& f = fixture();
    const std::atomic<bool> cancel { false };
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = f.freshTarget();
        state.ResumeTiming();
        const int fd = ::open(f.package.c_str(), O_RDONLY | O_CLOEXEC);
        const TPackageCheck check = CheckUpdatePackage(fd, f.keys, f.version);
        std::string problem;
        if (!check.Ok
            || InstallUpdatePackage(check, target, cancel, {}, problem) != TInstallResult::Done) {
            state.SkipWithError((check.Problem + problem).c_str());
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * FileSize);
}
BENCHMARK(BM_CheckAndInstall)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
