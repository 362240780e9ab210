#include "foundation/Packet.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using plat::TcpFailure;

namespace {

std::atomic<int64_t> bodyLimit { int64_t(64) << 20 };

template <class T> void storeLE(char* at, T value) {
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

template <class T> T loadLE(const char* at) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(at[i])) << (8 * i));
    }
    return static_cast<T>(v);
}

bool connectionGone(TcpFailure f) {
    return f == TcpFailure::Reset || f == TcpFailure::Closed || f == TcpFailure::PeerClosed;
}

int sendResult(TcpFailure f) {
    if (f == TcpFailure::None) {
        return trOk;
    }
    return connectionGone(f) ? trDisconnected : trSendError;
}

// Failures while reading the header; any failure inside a body is trReadError.
int headerResult(TcpFailure f) {
    if (f == TcpFailure::None) {
        return trOk;
    }
    if (connectionGone(f)) {
        return trDisconnected;
    }
    return f == TcpFailure::TimedOut ? trTimeout : trReadError;
}

thread_local std::string lastFrameFault;

// A keep-alive and the other short exchanges of a session send and receive the same bytes
// again and again: each thread keeps the last short body it compressed and the last short
// frame body it inflated, each with its other form, so that a repeat is compressed or
// inflated once. A progress event is never skipped: with one the work is done as usual.
constexpr size_t ShortBody = 512;
// What a short body may stand for and still be kept: a few short bytes can inflate to far more.
constexpr size_t KeptForm = 4096;

struct TRepeatedBody {
    std::string from;
    std::string to;
    bool valid = false;

    const std::string* Find(const std::string& bytes, const TProgressEvent& progress) const {
        return valid && !progress && bytes == from ? &to : nullptr;
    }
    void Keep(const std::string& bytes, const std::string& other) {
        valid = bytes.size() <= ShortBody && other.size() <= KeptForm;
        if (valid) {
            from = bytes;
            to = other;
        }
    }
};

thread_local TRepeatedBody lastCompressed;
thread_local TRepeatedBody lastInflated;

bool compressBody(
    plat::MemoryStream& stream, plat::MemoryStream& packed, const TProgressEvent& progress) {
    if (const std::string* known = lastCompressed.Find(stream.Bytes(), progress)) {
        packed.SetBytes(*known);
        stream.SeekEnd();
        return true;
    }
    if (!CompressStream(stream, packed, ZipChunkSize, progress)) {
        return false;
    }
    lastCompressed.Keep(stream.Bytes(), packed.Bytes());
    return true;
}

// The result, with the reason kept for LastFrameFault when it is a broken frame.
int fault(int result, std::string reason) {
    lastFrameFault = std::move(reason);
    return result;
}

int readHeader(plat::TcpClient::Link& link, TFrameHeader& header, int64_t maxLength) {
    lastFrameFault.clear();
    char bytes[FrameHeaderSize];
    if (const int r = headerResult(link.Read(bytes, sizeof bytes)); r != trOk) {
        return r == trReadError ? fault(r, "the frame header could not be read") : r;
    }
    header = DecodeFrameHeader(bytes);
    switch (const int r = CheckFrameHeader(header, maxLength)) {
    case trBadMagic:
        return fault(r, "bad magic number in the frame header");
    case trBadCheck:
        return fault(r, "bad check value in the frame header");
    case trReadError:
        return fault(
            r, "frame length " + std::to_string(header.BodyLength) + " outside what is taken");
    default:
        return r;
    }
}

// A file descriptor closed on every path.
class FileHandle {
public:
    explicit FileHandle(int fd)
        : fd_(fd) { }
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }
    bool Close() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// Reads up to size bytes, stopping early only at the end of the file or on an error.
size_t readUpTo(int fd, char* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO; // nothing written and no reason given
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

namespace {
// (magic + length) mod 1024 on 64-bit values: the sum wraps and the remainder keeps the
// sign of the sum, so a negative sum never matches a 32-bit check value.
int64_t checkOf(uint32_t magic, int64_t length) {
    const auto sum = static_cast<int64_t>(uint64_t(magic) + static_cast<uint64_t>(length));
    return sum % 1024;
}
} // namespace

uint32_t FrameCheckValue(uint32_t magic, int64_t bodyLength) {
    return static_cast<uint32_t>(checkOf(magic, bodyLength));
}

std::array<char, FrameHeaderSize> EncodeFrameHeader(
    int64_t bodyLength, bool contentFlag, bool compressed) {
    std::array<char, FrameHeaderSize> bytes {};
    storeLE(bytes.data(), FrameMagic);
    storeLE(bytes.data() + 8, bodyLength);
    storeLE(bytes.data() + 16, FrameCheckValue(FrameMagic, bodyLength));
    bytes[20] = contentFlag ? 1 : 0;
    bytes[21] = compressed ? 1 : 0;
    return bytes;
}

TFrameHeader DecodeFrameHeader(const char* bytes) {
    TFrameHeader h;
    h.Magic = loadLE<uint32_t>(bytes);
    h.BodyLength = loadLE<int64_t>(bytes + 8);
    h.CheckValue = loadLE<uint32_t>(bytes + 16);
    h.ContentFlag = static_cast<uint8_t>(bytes[20]);
    h.CompressedFlag = static_cast<uint8_t>(bytes[21]);
    return h;
}

int CheckFrameHeader(const TFrameHeader& header, int64_t maxLength) {
    if (header.Magic != FrameMagic) {
        return trBadMagic;
    }
    if (checkOf(header.Magic, header.BodyLength) != static_cast<int64_t>(header.CheckValue)) {
        return trBadCheck;
    }
    if (header.BodyLength < 0 || header.BodyLength > maxLength) {
        return trReadError;
    }
    return trOk;
}

std::string LastFrameFault() {
    return lastFrameFault;
}

int64_t FrameBodyLimit() {
    return bodyLimit.load();
}
void SetFrameBodyLimit(int64_t bytes) {
    bodyLimit.store(bytes);
}

int DecodeFrameBody(std::string wire, uint8_t compressedFlag, plat::MemoryStream& target,
    const TProgressEvent& progress) {
    if (compressedFlag != 1) {
        target.SetBytes(std::move(wire));
        return trOk;
    }
    if (const std::string* known = lastInflated.Find(wire, progress)) {
        target.SetBytes(*known);
        return trOk;
    }
    plat::MemoryStream source(std::move(wire));
    target.Clear();
    if (!DecompressStream(source, target, ZipChunkSize, progress)) {
        target.Clear();
        return trReadError;
    }
    lastInflated.Keep(source.Bytes(), target.Bytes());
    return trOk;
}

int SendFrame(plat::MemoryStream& stream, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress, bool contentFlag) {
    auto link = connection.Pin();
    if (!link) {
        return trDisconnected;
    }
    plat::MemoryStream packed;
    if (compress && !compressBody(stream, packed, progress)) {
        return trSendError;
    }
    const std::string& body = compress ? packed.Bytes() : stream.Bytes();
    const auto header = EncodeFrameHeader(static_cast<int64_t>(body.size()), contentFlag, compress);
    return sendResult(link.WriteBody({ header.data(), header.size() }, body.data(), body.size()));
}

int ReceiveFrame(
    plat::MemoryStream& stream, plat::TcpClient& connection, const TProgressEvent& progress) {
    auto link = connection.Pin();
    if (!link) {
        return trDisconnected;
    }
    TFrameHeader header;
    if (const int r = readHeader(link, header, FrameBodyLimit()); r != trOk) {
        return r;
    }
    // Grown as bytes arrive: a header alone never makes us allocate its length.
    std::string wire;
    wire.reserve(static_cast<size_t>(std::min<int64_t>(header.BodyLength, 1 << 20)));
    const TcpFailure f = link.ReadBody(
        header.BodyLength, [&](const char* data, size_t size) { wire.append(data, size); });
    if (f != TcpFailure::None) {
        return fault(trReadError,
            "frame body cut short after " + std::to_string(wire.size()) + " of "
                + std::to_string(header.BodyLength) + " bytes");
    }
    const int r = DecodeFrameBody(std::move(wire), header.CompressedFlag, stream, progress);
    return r == trReadError ? fault(r, "the compressed frame body does not inflate") : r;
}

int SendCmdPacket(TCmdPacket& packet, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress, bool contentFlag) {
    TStreamData record;
    WritePacketBody(packet, record);
    const int r = SendFrame(record.Stream(), connection, compress, progress, contentFlag);
    packet.Status = static_cast<int8_t>(r);
    return r;
}

int ReceiveCmdPacket(
    TCmdPacket& packet, plat::TcpClient& connection, const TProgressEvent& progress) {
    TStreamData record;
    const int r = ReceiveFrame(record.Stream(), connection, progress);
    if (r == trOk) {
        ReadPacketBody(packet, record);
    } else {
        packet.Status = static_cast<int8_t>(r);
    }
    return r;
}

int SendFileFrame(const std::string& path, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress, bool contentFlag, const std::function<bool()>& beforeLastPiece) {
    auto link = connection.Pin();
    if (!link) {
        return trDisconnected;
    }
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info { };
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return trFileError;
    }
    if (compress) {
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        if (readUpTo(file.fd(), bytes.data(), bytes.size()) != bytes.size()) {
            return trFileError;
        }
        plat::MemoryStream stream(std::move(bytes));
        return SendFrame(stream, connection, true, progress, contentFlag);
    }
    const int64_t size = info.st_size;
    const auto header = EncodeFrameHeader(size, contentFlag, false);
    bool fileShort = false;
    int64_t given = 0;
    const TcpFailure f
        = link.WriteBody({ header.data(), header.size() }, size, [&](char* data, size_t want) {
              if (beforeLastPiece && given + int64_t(want) >= size && !beforeLastPiece()) {
                  fileShort = true;
                  return size_t(0);
              }
              const size_t got = readUpTo(file.fd(), data, want);
              given += int64_t(got);
              fileShort = got != want;
              return got;
          });
    if (fileShort) {
        // The header promised more than the file gave: the peer can no longer find the next
        // frame, so the connection is closed.
        connection.Disconnect();
        return trFileError;
    }
    return sendResult(f);
}

namespace {

// How much is written before the disk is asked to start on it.
constexpr off_t WriteBackStep = off_t(8) << 20;

// The body of a file frame whose header has been read, into fd (-1: it could not be opened).
int receiveFileBody(plat::TcpClient::Link& link, const TFrameHeader& header, int fd,
    int64_t limit, const TProgressEvent& progress, bool writeBack = false,
    int* writeError = nullptr) {
    bool writeFailed = fd < 0;
    off_t written = writeBack && fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : 0;
    off_t queued = written;
    auto write = [&](const char* data, size_t size) {
        if (!writeFailed && !writeAll(fd, data, size)) {
            writeFailed = true;
            if (writeError) {
                *writeError = errno;
            }
        }
        written += static_cast<off_t>(size);
        // A flush at the end then waits for the last step only, not for the whole file.
        if (writeBack && !writeFailed && written - queued >= WriteBackStep) {
            ::sync_file_range(fd, queued, written - queued, SYNC_FILE_RANGE_WRITE);
            queued = written;
        }
    };
    const bool compressed = header.CompressedFlag == 1;
    TZipInflater inflater(limit);
    bool bodyOk = true;
    // After a local failure the rest of the body is still read, so the next frame is found.
    const TcpFailure f = link.ReadBody(header.BodyLength, [&](const char* data, size_t size) {
        if (!compressed) {
            write(data, size);
            return;
        }
        bodyOk = bodyOk && inflater.Feed(data, size, write)
            && ReportProgress(progress, header.BodyLength, inflater.Produced());
    });
    if (f != TcpFailure::None) {
        return fault(trReadError, "file frame body cut short");
    }
    if (!bodyOk || (compressed && !inflater.Finished())) {
        return fault(trReadError, "the compressed file frame body does not inflate");
    }
    return writeFailed ? trFileError : trOk;
}

} // namespace

int ReceiveFileFrame(
    const std::string& path, plat::TcpClient& connection, const TProgressEvent& progress) {
    auto link = connection.Pin();
    if (!link) {
        return trDisconnected;
    }
    TFrameHeader header;
    if (const int r = readHeader(link, header, FrameFileLimit - 1); r != trOk) {
        return r;
    }
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    const int r = receiveFileBody(link, header, file.fd(), FrameFileLimit - 1, progress);
    const bool closed = file.Close();
    return r == trOk && !closed ? trFileError : r;
}

int ReceiveFileFrame(int fd, plat::TcpClient& connection, int64_t maxLength,
    const TProgressEvent& progress, bool writeBack, int* writeError) {
    auto link = connection.Pin();
    if (!link) {
        return trDisconnected;
    }
    const int64_t limit = std::min(maxLength, FrameFileLimit - 1);
    TFrameHeader header;
    if (const int r = readHeader(link, header, limit); r != trOk) {
        return r;
    }
    return receiveFileBody(link, header, fd, limit, progress, writeBack, writeError);
}
