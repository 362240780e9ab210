#include "foundation/Unit_Zip.h"

#include "platform/core/Synchronize.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

std::atomic<int64_t> inflateLimit { int64_t(256) << 20 };

// The step in which an inflation into memory takes its room.
constexpr size_t InflateBlock = size_t(1) << 20;

size_t clampChunk(int chunkSize) {
    return static_cast<size_t>(std::clamp(chunkSize, 1, ZipChunkSize));
}

} // namespace

// A zlib state with its output buffer. Setting one up costs more than handling a small
// packet, so each thread keeps one spare state of each kind.
struct ZState {
    explicit ZState(bool inflating)
        : inflating(inflating) {
        open = (inflating ? inflateInit(&z) : deflateInit(&z, 1)) == Z_OK;
    }
    ~ZState() {
        if (open) {
            inflating ? inflateEnd(&z) : deflateEnd(&z);
        }
    }
    ZState(const ZState&) = delete;
    ZState& operator=(const ZState&) = delete;
    bool Reset() { return open && (inflating ? inflateReset(&z) : deflateReset(&z)) == Z_OK; }

    const bool inflating;
    bool open = false;
    z_stream z {};
    std::unique_ptr<char[]> out { new char[ZipChunkSize] };
};

namespace {

std::unique_ptr<ZState>& spare(bool inflating) {
    thread_local std::unique_ptr<ZState> kept[2];
    return kept[inflating ? 1 : 0];
}

// The thread's spare state of the kind, or a new one; reset for a new stream either way.
std::unique_ptr<ZState> takeState(bool inflating) {
    std::unique_ptr<ZState> state = std::move(spare(inflating));
    if (!state || !state->Reset()) {
        state = std::make_unique<ZState>(inflating);
    }
    return state;
}

void giveBack(std::unique_ptr<ZState> state) {
    if (state && state->open && !spare(state->inflating)) {
        spare(state->inflating) = std::move(state);
    }
}

} // namespace

bool ReportProgress(const TProgressEvent& progress, int64_t total, int64_t position) {
    if (!progress) {
        return true;
    }
    if (plat::IsGuiThread()) {
        // The caller's code stays on the stack meanwhile: its window must not go.
        const plat::WaitScope waiting;
        QCoreApplication::processEvents();
    }
    bool cancel = false;
    progress(nullptr, cancel, total, position);
    return !cancel;
}

int64_t InflateLimit() {
    return inflateLimit.load();
}
void SetInflateLimit(int64_t bytes) {
    inflateLimit.store(bytes);
}

bool CompressStream(plat::MemoryStream& source, plat::MemoryStream& target, int chunkSize,
    const TProgressEvent& progress) {
    const size_t chunk = clampChunk(chunkSize);
    source.Rewind();
    target.Rewind();
    std::unique_ptr<ZState> state = takeState(false);
    if (!state->open) {
        return false;
    }
    z_stream& z = state->z;
    char* out = state->out.get();
    // The source is read in place, a chunk at a time, as a stream read would hand it over.
    const std::string& bytes = source.Bytes();
    const size_t total = bytes.size();
    bool ok = ReportProgress(progress, static_cast<int64_t>(total), 0);
    size_t consumed = 0;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        const size_t n = std::min(chunk, total - consumed);
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = ZipChunkSize;
            if (deflate(&z, flush) == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            target.Write(out, ZipChunkSize - z.avail_out);
        } while (z.avail_out == 0);
        consumed += n;
        if (ok && n > 0) {
            ok = ReportProgress(
                progress, static_cast<int64_t>(total), static_cast<int64_t>(consumed));
        }
    }
    giveBack(std::move(state));
    source.Seek(static_cast<int64_t>(consumed));
    target.Rewind();
    return ok;
}

bool DecompressStream(plat::MemoryStream& source, plat::MemoryStream& target, int chunkSize,
    const TProgressEvent& progress) {
    const size_t chunk = clampChunk(chunkSize);
    source.Rewind();
    target.Rewind();
    const std::string& bytes = source.Bytes();
    const int64_t total = static_cast<int64_t>(bytes.size());
    TZipInflater inflater(InflateLimit(), chunk);
    // The output is gathered in blocks and joined only once the stream has ended whole: a
    // target grown as it fills would hold its old and its new room at every growth, half as
    // much again as the limit by the time a forged body is refused.
    // A short body, most of them, takes room for what text usually inflates to.
    constexpr int64_t UsualInflation = 8;
    const size_t firstRoom = static_cast<size_t>(
        std::min<int64_t>(InflateBlock, std::max<int64_t>(total, 1) * UsualInflation));
    std::vector<std::string> blocks;
    bool cancelled = !ReportProgress(progress, total, 0);
    auto sink = [&](const char* data, size_t size) {
        if (blocks.empty() || blocks.back().size() + size > InflateBlock) {
            const size_t room = blocks.empty() ? firstRoom : InflateBlock;
            blocks.emplace_back().reserve(room);
        }
        blocks.back().append(data, size);
        cancelled = cancelled || !ReportProgress(progress, total, inflater.Produced());
    };
    size_t consumed = 0;
    bool ok = true;
    while (ok && !cancelled && consumed < bytes.size()) {
        const size_t n = std::min(chunk, bytes.size() - consumed);
        ok = inflater.Feed(bytes.data() + consumed, n, sink);
        consumed += n;
    }
    // The last report stands for the reader's final, empty read.
    cancelled = cancelled || !ReportProgress(progress, total, inflater.Produced());
    source.Seek(static_cast<int64_t>(consumed));
    const bool whole = ok && !cancelled && inflater.Finished();
    if (whole) {
        target.Reserve(inflater.Produced());
        for (std::string& block : blocks) {
            target.Write(block);
            std::string().swap(block);
        }
    }
    target.Rewind();
    return whole;
}

TZipInflater::TZipInflater(int64_t limit, size_t outputPiece)
    : state_(takeState(true))
    , limit_(limit)
    , piece_(std::clamp<size_t>(outputPiece, 1, ZipChunkSize)) {
    failed_ = !state_->open;
}

TZipInflater::~TZipInflater() {
    giveBack(std::move(state_));
}

bool TZipInflater::Feed(const char* data, size_t size, const Sink& sink) {
    if (finished_ && size > 0) {
        failed_ = true; // bytes after the stream's end: not one clean stream
    }
    if (failed_ || finished_) {
        return !failed_;
    }
    z_stream& z = state_->z;
    char* out = state_->out.get();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(piece_);
        const int r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = piece_ - z.avail_out;
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            failed_ = true;
            return false;
        }
        if (produced > 0) {
            if (produced_ + static_cast<int64_t>(produced) > limit_) {
                failed_ = true;
                return false;
            }
            produced_ += static_cast<int64_t>(produced);
            sink(out, produced);
        }
        if (r == Z_STREAM_END) {
            finished_ = true;
            failed_ = z.avail_in > 0;
            return !failed_;
        }
        // Z_BUF_ERROR: no progress is possible until more input arrives.
        if (r == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0)) {
            return true;
        }
    }
}
