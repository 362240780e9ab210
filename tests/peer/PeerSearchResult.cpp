/*
 * Decodes search requests, builds their replies and installs three responders on the test peer.
 * The search window's request and the project window's log filter share one matching lambda, so
 * both find the same containers for the same criteria. Live containers and logs are fetched anew
 * for each request when their sources were given; otherwise the sample data stands in. A request
 * that cannot be decoded is answered with status -1.
 */
#include "tests/peer/PeerSearchResult.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>

namespace peer {

namespace {

constexpr uint16_t CmdSearch = 11;
constexpr uint16_t SubSearchProjectList = 1;
constexpr uint16_t SubSearchGetResult = 2;

// Builds the value from the highest byte down: 02 01 00 00 gives 0x0102, that is 258. The caller
// must make sure that four bytes exist from the given position.
uint32_t Le32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

} // namespace

std::optional<SearchResultRequest> DecodeSearchResult(const Packet& request) {
    if (request.mainCmd != CmdSearch || request.subCmd != SubSearchGetResult || !request.params) {
        return std::nullopt;
    }
    const auto fields = ParseRecord(*request.params);
    if (!fields) {
        return std::nullopt;
    }
    const Field* task = FindNamed(*fields, "TASK");
    const Field* log = FindNamed(*fields, "LOG");
    const Field* proj = FindNamed(*fields, "PROJ");
    const Field* logOpt = FindNamed(*fields, "LOG_OPT");
    // "LOG_OPT" may be absent, but one of the wrong type refuses the whole request.
    if (!task || task->type != 5 || !log || log->type != 5 || !proj || proj->type != 17
        || (logOpt && logOpt->type != 17)) {
        return std::nullopt;
    }
    // The field's content is a record of its own and is parsed a second time. Refusing an empty
    // one here makes reading element 0 and size() - 1 below valid.
    const auto numbers = ParseRecord(proj->AsRecord());
    if (!numbers || numbers->empty()) {
        return std::nullopt;
    }
    SearchResultRequest result { task->AsInt() != 0, log->AsInt() != 0, {}, std::nullopt };
    const auto isInt = [](const Field& f) { return f.type == 4 && f.tagKind == 0; };
    // The leading count must equal the number of fields after it: 2, 7, 9 is accepted as projects
    // 7 and 9, while 3, 7, 9 is refused. A single 0 is a valid empty list.
    if (!std::all_of(numbers->begin(), numbers->end(), isInt)
        || (*numbers)[0].AsInt() != static_cast<int64_t>(numbers->size() - 1)) {
        return std::nullopt;
    }
    // Starts at 1 to step over the count.
    for (size_t i = 1; i < numbers->size(); ++i) {
        result.projects.push_back(static_cast<int32_t>((*numbers)[i].AsInt()));
    }
    if (logOpt) {
        result.logOpt = logOpt->AsRecord();
    }
    return result;
}

// The second field is taken by position, not by name. Its value is a four-byte count followed by
// words, each with a one-byte length in front: 01 00 00 00 03 "foo" gives the one word "foo".
std::optional<std::vector<std::string>> LogOptionKeywords(const std::string& logOpt) {
    const auto fields = ParseRecord(logOpt);
    if (!fields || fields->size() < 2 || (*fields)[1].type != 10) {
        return std::nullopt;
    }
    const std::string& value = (*fields)[1].value;
    if (value.size() < 4) {
        return std::nullopt;
    }
    const uint32_t count = Le32At(value, 0);
    std::vector<std::string> words;
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // The position is tested before the length byte is read, then the word's end is checked
        // against the value. A count larger than the data therefore ends at the first word that is
        // not there. Zero-length words pass.
        if (at >= value.size() || at + 1 + static_cast<uint8_t>(value[at]) > value.size()) {
            return std::nullopt;
        }
        const size_t length = static_cast<uint8_t>(value[at]);
        words.push_back(value.substr(at + 1, length));
        at += 1 + length;
    }
    return words;
}

Packet SearchResultReply(
    int8_t status, const std::vector<TaskPair>& pairs, const std::vector<SearchProject>& projects) {
    RecordWriter w;
    // With any other status the parameters stay empty and the pairs and projects passed in are
    // ignored.
    if (status == 1) {
        w.Integer(static_cast<int32_t>(pairs.size()), "TASK_CNT");
        for (const auto& [prjNo, taskNo] : pairs) {
            // Pairs carry no names, so a reader depends on the count before them and on the order
            // project, container.
            w.Integer(prjNo).Integer(taskNo);
        }
        w.Integer(static_cast<int32_t>(projects.size()), "PRJ_CNT");
        for (const SearchProject& p : projects) {
            w.Integer(p.prjNo).Record(p.info);
        }
    }
    Packet reply;
    reply.mainCmd = CmdSearch;
    reply.subCmd = SubSearchGetResult;
    reply.status = status;
    reply.params = w.Bytes();
    return reply;
}

Packet SearchProjectListReply(int8_t status, const std::vector<SearchListEntry>& projects) {
    RecordWriter w;
    w.Integer(static_cast<int32_t>(projects.size()), "TOTAL");
    for (const SearchListEntry& p : projects) {
        // The fields of an entry are unnamed, so their order is what identifies them; a field
        // added or moved here shifts the meaning of those after it.
        w.Record(RecordWriter()
                     .Integer(p.prjNo)
                     .Integer(p.mainPrjNo)
                     .Short("127.0.0.1")
                     .Integer(0)
                     .Integer(0)
                     .Integer(0)
                     .Short(p.name)
                     .Bool(true)
                     .Byte(0)
                     .Byte(0)
                     .Bool(p.enabled)
                     .Bytes());
    }
    Packet reply;
    reply.mainCmd = CmdSearch;
    reply.subCmd = SubSearchProjectList;
    reply.status = status;
    reply.params = w.Bytes();
    return reply;
}

void InstallSampleSearch(TestPeer& peer, std::function<std::vector<ContainerSpec>()> liveApollo,
    std::shared_ptr<LogStore> logs) {
    peer.SetResponder(CmdSearch, SubSearchProjectList, [](const Packet&) -> Script {
        return { Step::Reply(SearchProjectListReply(1,
            { { sample::ApolloPrjNo, sample::ApolloMainPrjNo, "Apollo", true },
                { sample::LanderPrjNo, sample::ApolloMainPrjNo, "Apollo Lander", true },
                { sample::DisabledPrjNo, sample::DisabledPrjNo, "Archive", false } })) };
    });
    // Taken once at installation and copied into the lambdas, which outlive this call.
    const ProjectInfo sampled = SampleApolloInfo();
    // The containers of "Apollo" with a log whose title holds a keyword, from the log lists
    // as they are now (the sample's own without a store).
    const auto logsNaming = [sampled, liveApollo, logs](const std::string& logOpt) {
        std::vector<TaskPair> pairs;
        const auto words = LogOptionKeywords(logOpt);
        // Damaged criteria count as no match rather than as a failure, so both callers still
        // answer with status 1.
        if (!words) {
            return pairs;
        }
        const auto named = [&words](const SampleLog& log) {
            const std::string title = Lower(log.title);
            return std::any_of(words->begin(), words->end(), [&](const std::string& w) {
                // An empty keyword is skipped because find would locate it in every title and so
                // match every log. One matching keyword is enough, and both sides are lower-cased
                // first.
                return !w.empty() && title.find(Lower(w)) != std::string::npos;
            });
        };
        for (const ContainerSpec& c : liveApollo ? liveApollo() : sampled.tasks) {
            const std::vector<SampleLog> listed = logs ? logs->Logs(c.no) : SampleLogsOf(c.no);
            // One matching log suffices, so a container with several of them is still listed once.
            if (std::any_of(listed.begin(), listed.end(), named)) {
                pairs.emplace_back(sample::ApolloPrjNo, c.no);
            }
        }
        return pairs;
    };
    // The project window's own filter asks its project's server for the log matches alone.
    peer.SetResponder(8, 47, [logsNaming](const Packet& request) -> Script {
        const auto asked = DecodeTaskLogSearch(request);
        if (!asked) {
            return { Step::Reply(ReplyTo(request, -1, {})) };
        }
        const bool apolloAsked
            = std::find(asked->projects.begin(), asked->projects.end(), sample::ApolloPrjNo)
            != asked->projects.end();
        // Only the parameters of this packet are used; the reply itself is built by ReplyTo from
        // the request.
        const Packet found = TaskLogSearchReply(
            1, apolloAsked ? logsNaming(asked->logOpt) : std::vector<TaskPair> {});
        return { Step::Reply(ReplyTo(request, 1, found.params)) };
    });
    peer.SetResponder(
        CmdSearch, SubSearchGetResult, [sampled, liveApollo, logsNaming](const Packet& request) -> Script {
            const auto asked = DecodeSearchResult(request);
            if (!asked) {
                return { Step::Reply(SearchResultReply(-1, {}, {})) };
            }
            const bool apolloAsked
                = std::find(asked->projects.begin(), asked->projects.end(), sample::ApolloPrjNo)
                != asked->projects.end();
            std::vector<TaskPair> pairs;
            // Log matches need the flag, the criteria and "Apollo" among the asked projects; if
            // one is missing, the reply carries a "TASK_CNT" of 0.
            if (asked->log && asked->logOpt && apolloAsked) {
                pairs = logsNaming(*asked->logOpt);
            }
            std::vector<SearchProject> projects;
            if (apolloAsked) {
                // Works on a copy so that the captured sample stays as it was. Only the containers
                // are exchanged for the live ones; the rest of the project's information still
                // comes from the sample.
                ProjectInfo apollo = sampled;
                if (liveApollo) {
                    apollo.tasks = liveApollo();
                }
                projects.push_back({ sample::ApolloPrjNo, apollo.Bytes() });
            }
            return { Step::Reply(SearchResultReply(1, pairs, projects)) };
        });
}

} // namespace peer
