/*
 * Checks how TTaskClassIDFile::Download refreshes a cached class file, against a scripted TestPeer
 * and a temporary folder. Each call of DownloadOnce plays one start of the client: it connects,
 * downloads to the given path and returns the packet's status. The file and its date are the state
 * that passes from one start to the next. The peer journals the requests, and OfferedAges reads
 * back which date the client offered. The tests then compare status, file bytes and file date
 * after good, empty, refused and broken replies.
 */
#include "client/session/srcTaskClassID.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"
#include "tests/client/TaskClassFile.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using classfile::ClassRecord;
using classfile::kOldAge;
using classfile::kServerAge;

peer::Packet TaskClassReply(int8_t status, std::optional<std::string> params) {
    peer::Packet p;
    p.mainCmd = 2;
    p.subCmd = 6;
    p.status = status;
    p.params = std::move(params);
    return p;
}

std::string AgeAndData(int32_t age, const std::string& data) {
    return peer::RecordWriter().Integer(age, "FileAge").Record(data, "Data").Bytes();
}

// The "FileAge" of every (2,6) request the peer received on a connection.
std::vector<int64_t> OfferedAges(const peer::TestPeer& server, int connection) {
    std::vector<int64_t> ages;
    for (const peer::Received& r : server.Journal(connection)) {
        if (!r.packet || r.packet->mainCmd != 2 || r.packet->subCmd != 6) {
            continue;
        }
        const auto fields = peer::ParseRecord(r.packet->params.value_or(""));
        const peer::Field* age = fields ? peer::FindNamed(*fields, "FileAge") : nullptr;
        // The -999 marks a request without a readable FileAge, so that it cannot be taken for -1,
        // the age offered when there is no file yet.
        ages.push_back(age ? age->AsInt() : -999);
    }
    return ages;
}

// One start of the client: a fresh connection and a fresh class file object.
int8_t DownloadOnce(const peer::TestPeer& server, const std::string& path) {
    TSockClient connection(server.Host(), server.Port());
    if (!connection.Connect()) {
        ADD_FAILURE() << "cannot connect to the peer";
        return 0;
    }
    TCmdPacket packet;
    TTaskClassIDFile file;
    file.Download(path, connection, packet);
    return packet.Status;
}

} // namespace

TEST(NetTaskClass, SecondStartWithAnUnchangedDateDoesNotDownloadAgain) {
    TempDir dir;
    const std::string path = dir.file("Classid.dat");
    const std::string record = ClassRecord({ "Design" });
    peer::TestPeer server;
    server.SetReply(2, 6, { peer::Step::Reply(TaskClassReply(1, AgeAndData(kServerAge, record))) });

    EXPECT_EQ(DownloadOnce(server, path), 1);
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(record));
    EXPECT_EQ(GetFileAge(path), kServerAge);
    TTaskClassIDFile loaded;
    loaded.LoadFromFile(path);
    // ClassRecord got one name, yet two classes load and the named one is at index 1. The count is
    // asserted first because GetItem(1) needs the second entry.
    ASSERT_EQ(loaded.Classes.Count(), 2);
    EXPECT_EQ(loaded.Classes.GetItem(1)->Name, "Design");

    // The server finds the offered date current and sends no data.
    server.SetReply(2, 6,
        { peer::Step::Reply(
            TaskClassReply(1, peer::RecordWriter().Integer(kServerAge, "FileAge").Bytes())) });
    EXPECT_EQ(DownloadOnce(server, path), 1);
    // The journals are read by connection number, 0 for the first start and 1 for the second, so
    // both connections must have arrived.
    ASSERT_TRUE(server.WaitConnections(2));
    EXPECT_EQ(OfferedAges(server, 0), std::vector<int64_t> { -1 }) << "no file yet";
    EXPECT_EQ(OfferedAges(server, 1), std::vector<int64_t> { kServerAge });
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(record));
    EXPECT_FALSE(loaded.FileChanged(path));
}

// Whatever goes wrong, the cache stays whole with its own date: nothing half-written is
// ever taken for a current file.
TEST(NetTaskClass, FailedOrEmptyRepliesKeepTheCacheAndItsDate) {
    const std::string oldRecord = ClassRecord({ "Old" });
    const std::string newRecord = ClassRecord({ "New" });
    struct Case {
        const char* name;
        peer::Step step;
        bool success;
    };
    const Case cases[] = {
        { "empty Data", peer::Step::Reply(TaskClassReply(1, AgeAndData(kServerAge, ""))), true },
        { "no Data",
            peer::Step::Reply(
                TaskClassReply(1, peer::RecordWriter().Integer(kServerAge, "FileAge").Bytes())),
            true },
        { "refused", peer::Step::Reply(TaskClassReply(-34, AgeAndData(kServerAge, newRecord))),
            false },
        { "dropped inside the body",
            peer::Step::Reply(
                TaskClassReply(1, AgeAndData(kServerAge, newRecord)), peer::Fault::CloseInBody),
            false },
        { "bad check value",
            peer::Step::Reply(
                TaskClassReply(1, AgeAndData(kServerAge, newRecord)), peer::Fault::BadCheck),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("Classid.dat");
        ASSERT_TRUE(WriteFileBytes(path, oldRecord));
        // The date is set after the write, since writing stamps the file with the present time.
        // kOldAge is then what the client must offer and what must remain.
        ASSERT_EQ(SetFileAge(path, kOldAge), 0);
        peer::TestPeer server;
        server.SetReply(2, 6, { c.step });

        const int8_t status = DownloadOnce(server, path);
        // Success does not mean that a file was written: the rows with empty or absent Data end
        // with status 1 and still have to leave the old bytes and kOldAge in place.
        EXPECT_EQ(status == 1, c.success) << int(status);
        EXPECT_EQ(OfferedAges(server, 0), std::vector<int64_t> { kOldAge });
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(oldRecord));
        EXPECT_EQ(GetFileAge(path), kOldAge);
    }
}

TEST(NetTaskClass, FailedSendWritesNothing) {
    TempDir dir;
    const std::string path = dir.file("Classid.dat");
    TSockClient connection("127.0.0.1", peer::RefusingPort().Port());
    EXPECT_FALSE(connection.Connect());
    TCmdPacket packet;
    // The download runs on a socket whose Connect has just failed. It must not end with status 1,
    // and GetFileAge gives -1 because no file was made.
    TTaskClassIDFile().Download(path, connection, packet);
    EXPECT_NE(packet.Status, 1);
    EXPECT_EQ(GetFileAge(path), -1);
}
