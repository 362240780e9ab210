/*
 * Checks how a log body is stored, read back and shown. A body is a record with a version and a
 * data block: version 1 holds a zlib-compressed rich document, version 101 plain text. The first
 * tests build such records by hand and compare bytes, statuses and the items left in a view. The
 * GUI tests load files into a real view, directly and through the loader, which reads on another
 * thread and reports back through the event loop. The last one uses a named pipe to prove that
 * destroying the loader also ends its reader.
 */
#include "client/detail/srcLogBody.h"
#include "client/detail/srcLogBodyLoader.h"

#include "document/RVItem.h"
#include "document/RichView.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Zip.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::Bytes;

namespace {

// A record by hand: "VER" as a named 32-bit integer, "DATA" as a named sub-stream.
std::string Record(std::optional<int32_t> version, std::optional<std::string> data) {
    // An absent argument leaves its field out altogether, which is how the tests get a record
    // without VER.
    std::string out;
    if (version) {
        out += Bytes("24 03") + "VER";
        const auto v = static_cast<uint32_t>(*version);
        // Lowest byte first: version 101 becomes 65 00 00 00. The cast to unsigned keeps the
        // shifts well defined for negative values.
        out += { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
    }
    if (data) {
        out += Bytes("31 04") + "DATA";
        const auto n = static_cast<uint32_t>(data->size());
        out += { char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24) };
        out += *data;
    }
    return out;
}

void AddBasicStyles(TCustomRichView& view) {
    // Items refer to styles by index, so style 0 must exist in both lists before any text is
    // added.
    view.Style.TextStyles.Add().FontName = "Tahoma";
    view.Style.ParaStyles.Add();
}

void AddText(TCustomRichView& view, const std::string& text, bool newPara = true) {
    auto item = std::make_unique<TRVTextItemInfo>(0);
    item->ItemText = text;
    // The flag is the reverse of the argument: an item starts a paragraph unless it is marked as
    // continuing one.
    item->Set(ContinuesPara, !newPara);
    view.RVData.Items.push_back(std::move(item));
}

std::string Rvf(const TCustomRichView& view) {
    plat::MemoryStream s;
    view.WriteRvfStream(s);
    return s.Bytes();
}

std::string Compressed(const std::string& bytes) {
    plat::MemoryStream in(bytes);
    plat::MemoryStream out;
    CompressStream(in, out);
    return out.Bytes();
}

} // namespace

// A document without items still gets a full 8-byte stream, so the reader needs no special case
// for empty data.
TEST(LogBodyRecord, EmptyDocumentIsVersionOneWithACompleteZlibStream) {
    TCustomRichView view;
    AddBasicStyles(view);
    TStreamData record;
    EncodeLogBody(view, record);
    // Level 1 header, an empty final fixed block, the Adler-32 of nothing.
    EXPECT_EQ(testsupport::Hex(record.Stream().Bytes()),
        testsupport::Hex(Record(1, Bytes("78 01 03 00 00 00 00 01"))));
}

TEST(LogBodyRecord, DataCountsTheCompressedBytesOfTheWholeDocument) {
    TCustomRichView view;
    AddBasicStyles(view);
    // Repetition makes the compressed size clearly smaller than the document's, so writing the
    // wrong one of the two lengths cannot pass.
    for (int i = 0; i < 200; ++i) {
        AddText(view, "the same line of a long log body, again and again");
    }
    TStreamData record;
    EncodeLogBody(view, record);
    const std::string document = Rvf(view);
    const std::string zipped = Compressed(document);
    ASSERT_LT(zipped.size(), document.size());
    EXPECT_EQ(record.Stream().Bytes(), Record(1, zipped));
    // The 19 bytes are the framing: 2 + 3 + 4 for VER with its value, 2 + 4 + 4 for DATA with its
    // length.
    EXPECT_EQ(record.Size(), 19 + static_cast<int64_t>(zipped.size()));
}

TEST(LogBodyRecord, ReadingTellsWhatItFoundAndKeepsTheViewOtherwise) {
    TCustomRichView written;
    AddBasicStyles(written);
    AddText(written, "first");
    AddText(written, "second");
    const std::string zipped = Compressed(Rvf(written));
    // The damage is done before compressing, so the stream inflates without error and the fault
    // shows up when the document is parsed. That separates DamagedDocument from DamagedStream.
    const std::string damagedDoc = Compressed(Rvf(written).substr(0, Rvf(written).size() / 2) + "\x01garbage\r\n");
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: no file at all
        TLogBodyStatus status;
        std::vector<std::string> texts; // what the view holds after
    };
    const std::vector<std::string> before { "before" };
    // A file without VER counts as Missing, not as an unknown version. The truncated stream loses
    // 6 bytes, its 4-byte checksum and the end of the compressed data. For the two damaged cases
    // the empty text list is not compared.
    const Case cases[] = {
        { "VER 1", Record(1, zipped), TLogBodyStatus::Whole, { "first", "second" } },
        { "VER 101, two lines", Record(101, std::string("one\r\ntwo")), TLogBodyStatus::Whole, { "one", "two" } },
        { "VER 2", Record(2, zipped), TLogBodyStatus::UnknownVersion, before },
        { "no VER", Record(std::nullopt, zipped), TLogBodyStatus::Missing, before },
        { "missing file", std::nullopt, TLogBodyStatus::Missing, before },
        { "empty file", std::string(), TLogBodyStatus::Missing, before },
        { "truncated stream", Record(1, zipped.substr(0, zipped.size() - 6)), TLogBodyStatus::DamagedStream, {} },
        { "damaged document", Record(1, damagedDoc), TLogBodyStatus::DamagedDocument, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.file("logs_body.dat");
        if (c.file) {
            ASSERT_TRUE(testsupport::WriteFileBytes(path, *c.file));
        }
        TCustomRichView view;
        AddBasicStyles(view);
        AddText(view, "before");
        EXPECT_EQ(LoadLogBodyFile(path, view), c.status);
        // Damage is noticed while reading, so items read up to then may remain. The bound of 2 is
        // the number of items in the written document.
        if (c.status == TLogBodyStatus::DamagedStream || c.status == TLogBodyStatus::DamagedDocument) {
            EXPECT_LE(view.RVData.ItemCount(), 2); // what the reader made of the bytes
            continue;
        }
        std::vector<std::string> texts;
        for (const auto& item : view.RVData.Items) {
            texts.emplace_back(item->ItemText);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(LogBodyRecord, PlainTextIsOneParagraphInTheFirstStyles) {
    plat::MemoryStream text(std::string("one\r\ntwo\nthree"));
    TCustomRichView view;
    AddBasicStyles(view);
    ASSERT_EQ(DecodeTextBody(text, view), TLogBodyStatus::Whole);
    // CR LF and a lone LF each count as one break, so two breaks give three items.
    ASSERT_EQ(view.RVData.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& item = view.RVData.Item(i);
        EXPECT_EQ(item.StyleNo, 0);
        EXPECT_EQ(item.ParaNo, 0);
        EXPECT_FALSE(item.Has(ContinuesPara));
        // The first item starts the paragraph; the later ones are new lines within it, not
        // paragraphs of their own.
        EXPECT_EQ(item.Has(NewLine), i > 0) << i;
    }
}

TEST(GuiLogBody, PlainTextShowsAsOneParagraphWithLineBreaks) {
    testsupport::TempDir dir;
    const std::string path = dir.file("logs_body.dat");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, Record(101, std::string("one\r\ntwo"))));
    TRichView view;
    AddBasicStyles(view.Model());
    EXPECT_EQ(LoadLogBodyFile(path, view), TLogBodyStatus::Whole);
    // A Qt text block is a paragraph, so the line break has to appear as a LineSeparator inside
    // the single block.
    EXPECT_EQ(view.document()->blockCount(), 1);
    EXPECT_EQ(view.document()->firstBlock().text(), QString("one") + QChar::LineSeparator + "two");
}

TEST(GuiLogBody, LoaderShowsTheBodyAndALaterLoadWins) {
    testsupport::TempDir dir;
    TCustomRichView written;
    AddBasicStyles(written);
    AddText(written, "rich body");
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("a.dat"), Record(101, std::string("plain body"))));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("b.dat"), Record(1, Compressed(Rvf(written)))));
    TRichView view;
    AddBasicStyles(view.Model());
    TLogBodyLoader loader(&view);
    // Connected before the first Load, so a signal for the abandoned body would be counted too.
    QSignalSpy finished(&loader, &TLogBodyLoader::Finished);
    loader.Load(dir.file("a.dat"));
    loader.Load(dir.file("b.dat")); // abandons the first
    ASSERT_TRUE(finished.wait(10000));
    // The abandoned worker's result too has come back, and gone through the queue.
    ASSERT_TRUE(plat::WaitPumping([&] { return !loader.Reading(); }, testsupport::kHangGuardMs, plat::NoPoll));
    QCoreApplication::sendPostedEvents();
    // One signal for two loads: the result of a.dat is dropped without being reported or shown.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.toPlainText(), "rich body");
    ASSERT_TRUE(LogBodyReadWhole(loader.LastStatus()));

    // A body that cannot be read leaves the view as it was.
    loader.Load(dir.file("missing.dat"));
    // Waits for a further signal, so a failed load must report its end as well.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(loader.LastStatus(), TLogBodyStatus::Missing);
    EXPECT_EQ(view.toPlainText(), "rich body");
}

TEST(GuiLogBody, LoaderGoneMeansItsReaderIsGone) {
    // A loader that waits for its reader without turning the loop never lets the writer go.
    nettest::Watchdog watchdog { 60 };
    // A writer that holds a pipe open keeps the loader's reader waiting for the body, until
    // it lets go.
    testsupport::TempDir dir;
    // Opening a pipe blocks until the other side opens it too, and a reader sees the end of the
    // data once the last writer has closed. Both give the test control over how long the loader's
    // reader runs.
    const std::string pipe = dir.file("body.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TRichView view;
    AddBasicStyles(view.Model());
    // Held by pointer so that the test picks the moment of destruction.
    auto loader = std::make_unique<TLogBodyLoader>(&view);
    loader->Load(pipe);
    std::atomic<bool> opened { false };
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    // Sets the flag under the lock, so the writer cannot miss it between its check and its wait.
    // Calling it a second time does no harm, which the normal path below relies on.
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        changed.notify_all();
    };
    std::thread writer([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC); // once the reader is there
        opened = true;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return letGo; });
        }
        ::close(fd);
    });
    if (!QTest::qWaitFor([&] { return opened.load(); }, testsupport::kHangGuardMs)) {
        // A reader of the test's own lets the writer's open through, so that it can end.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The thread must be joined before FAIL leaves the test, because destroying a joinable
        // std::thread ends the program.
        release();
        writer.join();
        if (reader >= 0) {
            ::close(reader);
        }
        FAIL() << "the loader's reader never opened the pipe";
    }
    // Only a loader that waits for its reader gives the writer its turn before it is gone.
    QObject turns;
    // The timer fires when the event loop turns, and between here and the probe just the loader's
    // destructor can turn it. Waiting that way runs release, the writer closes, the reader meets
    // the end of the data and finishes. Without such a wait the writer still holds the pipe and
    // the reader is still there to be found.
    QTimer::singleShot(0, &turns, release);
    loader.reset();
    // A non-blocking open for writing fails with ENXIO when no one has the pipe open for reading,
    // so it tells whether the reader is gone.
    const int probe = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Saved at once, since the calls that follow may change errno.
    const int error = errno;
    // Needed when the destructor never turned the loop: the timer has not fired then, and join
    // would wait for ever.
    release();
    writer.join();
    if (probe >= 0) {
        ::close(probe);
    }
    EXPECT_LT(probe, 0) << "the loader's reader outlived it";
    EXPECT_EQ(error, ENXIO);
}
