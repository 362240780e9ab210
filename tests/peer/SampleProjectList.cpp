#include "tests/peer/SampleProjectList.h"

#include "tests/peer/PeerFieldReader.h"

#include <algorithm>

namespace peer {

namespace {

// A date field (type 13) with its text.
std::string DateField(const std::string& digits) {
    return std::string { '\x0D', static_cast<char>(digits.size()) } + digits;
}

} // namespace

std::string ProjectListItemRecord(const ProjectListEntry& e) {
    return RecordWriter()
        .Integer(e.prjNo)
        .Integer(e.mainPrjNo)
        .Short("127.0.0.1")
        .Integer(0)
        .Integer(e.prjOrder)
        .Integer(e.subOrder)
        .Short(e.name)
        .Bool(true)
        .Byte(e.status)
        .Byte(0)
        .Bool(e.enabled)
        .Raw(DateField("20240301"))
        .Raw(DateField("20241231"))
        .Bytes();
}

std::string ProjectListReply(int32_t total, const std::vector<ProjectListEntry>& rows,
    const std::string& delDate, const std::vector<std::pair<int32_t, int32_t>>& deleted) {
    RecordWriter body;
    body.Integer(total, "TOTAL").Integer(static_cast<int32_t>(rows.size()), "ROWS");
    for (const ProjectListEntry& e : rows) {
        body.Record(ProjectListItemRecord(e));
    }
    RecordWriter gone;
    gone.DateTime(delDate, "DEL_DATE").Integer(static_cast<int32_t>(deleted.size()), "CNT");
    for (const auto& [prjNo, mainPrjNo] : deleted) {
        gone.Integer(prjNo).Integer(mainPrjNo);
    }
    body.Record(gone.Bytes(), "DELETED");
    return body.Bytes();
}

std::vector<ProjectListEntry> SampleProjectList(int count) {
    std::vector<ProjectListEntry> list {
        { 1, 1, 1, 0, "Apollo", true, 1 },
        { 2, 1, 1, 1, "Apollo Lander", true, 7 },
        { 3, 3, 2, 0, "Gemini", false, 13 },
        { 4, 4, 3, 0, "Saturn", true, 2 },
    };
    for (int32_t no = 5; static_cast<int>(list.size()) < count; ++no) {
        list.push_back({ no, no, no, 0, "Project " + std::to_string(no), true, 0 });
    }
    list.resize(static_cast<std::size_t>(std::max(count, 0)));
    return list;
}

void InstallSampleProjectList(
    TestPeer& peer, int count, std::vector<std::pair<int32_t, int32_t>> deleted) {
    const auto list = SampleProjectList(count);
    peer.SetResponder(8, 1, [list, deleted](const Packet& request) {
        const auto page
            = DecodeRequest<std::pair<int32_t, uint16_t>>(request, 8, 1, [](FieldReader& r) {
                  r.date("DEL_DATE");
                  const int32_t number = r.integer("PAGE");
                  return std::pair(number, r.word("ROWS"));
              });
        if (!page || page->first < 1 || page->second == 0) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        const std::size_t first = static_cast<std::size_t>(page->first - 1) * page->second;
        std::vector<ProjectListEntry> rows;
        for (std::size_t i = first; i < list.size() && i < first + page->second; ++i) {
            rows.push_back(list[i]);
        }
        return Script { Step::Reply(ReplyTo(request, 1,
            ProjectListReply(
                static_cast<int32_t>(list.size()), rows, "20240315102030", deleted))) };
    });
}

} // namespace peer
