#pragma once

#include "platform/core/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Progress of a compression or a transfer: total and position in bytes. Setting cancel
// stops the operation, which then fails. On the GUI thread pending events are processed
// before each call.
using TProgressEvent
    = std::function<void(void* sender, bool& cancel, int64_t total, int64_t position)>;

constexpr int ZipChunkSize = 65535;

// Calls the event when there is one (processing pending events first on the GUI thread);
// false when it asked to cancel.
bool ReportProgress(const TProgressEvent& progress, int64_t total, int64_t position);

// Most bytes an inflation into memory may produce (default 256 MiB): a small body from
// outside must not be able to exhaust memory.
int64_t InflateLimit();
void SetInflateLimit(int64_t bytes);

// One zlib stream at level 1 of the whole source, read in chunks of at most 65,535 bytes.
// Both streams are rewound first and the target is written from its start without being
// shortened: pass an empty target. The target is rewound at the end.
bool CompressStream(plat::MemoryStream& source, plat::MemoryStream& target,
    int chunkSize = ZipChunkSize, const TProgressEvent& progress = {});
// Inflates one zlib stream the same way; false when the stream is damaged, ends early, is
// followed by more bytes, would inflate past InflateLimit() or is cancelled.
bool DecompressStream(plat::MemoryStream& source, plat::MemoryStream& target,
    int chunkSize = ZipChunkSize, const TProgressEvent& progress = {});

struct ZState;

// Inflation of one zlib stream that arrives in pieces. Bytes after the stream's end make it
// fail: a body is exactly one stream, and extra bytes mean the frame was misread.
class TZipInflater {
public:
    using Sink = std::function<void(const char* data, size_t size)>;

    // Output reaches the sink in pieces of at most outputPiece (and 65,535) bytes.
    explicit TZipInflater(int64_t limit, size_t outputPiece = ZipChunkSize);
    ~TZipInflater();
    TZipInflater(const TZipInflater&) = delete;
    TZipInflater& operator=(const TZipInflater&) = delete;

    // Inflates one piece and hands the output to sink; false once the stream is damaged or
    // its output passes the limit.
    bool Feed(const char* data, size_t size, const Sink& sink);
    // The stream's end has been reached.
    bool Finished() const { return finished_; }
    int64_t Produced() const { return produced_; }

private:
    std::unique_ptr<ZState> state_;
    int64_t limit_;
    size_t piece_;
    int64_t produced_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};
