/*
 * Builds a small fixed organisation as wire records and installs it on a TestPeer as answers to
 * numbered commands. The file builders put counts ahead of nested records, and
 * InstallSampleOrganisation sends those files unless the client's copy counts as current. Sign-in
 * compares scrambled IDs and picks one of two prepared packets, with SampleUserNo supplying the
 * numbers of bob and carol. InstallLivePresence answers (2,7) from a MessageServer instead of a
 * fixed list, and shares one locked presence map between that answer, the server's callback and
 * the (3,2) handler.
 */
#include "tests/peer/SampleOrganisation.h"

#include "tests/peer/MessageServer.h"
#include "tests/peer/PeerIdFields.h"
#include "tests/peer/PeerScramble.h"
#include "tests/peer/SampleContacts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace peer {

namespace {

// The byte in field 1 tells a group (1) from a user (2, in userNode). No parent is passed in: the
// tree shows only in the level and in the order in which the nodes are written.
std::string groupNode(int level, int32_t no, const std::string& name) {
    return IdInt(0, level) + IdByte(1, 1) + IdInt(2, no) + IdStr(3, name) + IdInt(4, 0);
}
// The name keeps field number 3, as in a group node, although the ID (field 5) is written before
// it.
std::string userNode(int level, int32_t no, const std::string& id, const std::string& name) {
    return IdInt(0, level) + IdByte(1, 2) + IdInt(2, no) + IdStr(5, id) + IdStr(3, name)
        + IdInt(6, 0);
}
// The member count stands right before the members, because the fields are untagged and nothing
// else tells where the list ends. An empty list, as for the root, writes 0 and no numbers.
std::string roleNode(int level, int32_t node, int32_t group, int32_t parent,
    const std::string& name, std::initializer_list<int32_t> members) {
    RecordWriter w;
    w.Integer(level).Integer(node).Integer(group).Integer(parent).Long(name).Integer(
        static_cast<int32_t>(members.size()));
    for (int32_t m : members) {
        w.Integer(m);
    }
    return w.Bytes();
}
// The Raw pieces are ready-made date fields: a type byte 0x0c, a length byte 0x0e (14), then 14
// digits. The literals are split behind the length because a hex escape takes in every hex digit
// that follows it, so the digits of the year would otherwise become part of the escape.
std::string memo(int32_t no, const std::string& title, int32_t order, uint8_t alarmKind) {
    return RecordWriter()
        .Integer(no)
        .Short(title)
        .Raw(std::string("\x0c\x0e"
                         "20240315102030"))
        .Integer(order)
        .Integer(0)
        .Integer(0x80FFFF)
        .Byte(255)
        .Bool(false)
        .Bool(true) // armed
        .Byte(alarmKind)
        .Raw(std::string("\x0c\x0e"
                         "20240315102000"))
        .Byte(1)
        .Short("FFFFFFF")
        .Byte(1)
        .Byte(1)
        .Byte(0)
        .Short("FFFFFFFFFFFF")
        .Bytes();
}

// The status is fixed at 1. User number, user ID and sessions keep the packet's defaults, so a
// caller that needs them in the header sets them on the result.
Packet reply(uint16_t main, uint16_t sub, std::string params) {
    Packet p;
    p.mainCmd = main;
    p.subCmd = sub;
    p.status = 1;
    p.params = std::move(params);
    return p;
}

std::string ageAndData(int32_t age, const std::string& data) {
    return RecordWriter().Integer(age, "FileAge").Record(data, "Data").Bytes();
}

} // namespace

std::string SampleUsersFile() {
    // The order of the lines is the tree: a node belongs to the nearest earlier node one level up,
    // so alice and bob (level 2) are in Dev (level 1) and carol is in Sales. Moving a line can
    // move a person to another group.
    const std::string nodes[] = {
        groupNode(0, 1, "Company"),
        groupNode(1, 2, "Dev"),
        userNode(2, sample::AliceNo, "alice", "Alice Archer"),
        userNode(2, sample::BobNo, "bob", "Bob Baker"),
        groupNode(1, 3, "Sales"),
        userNode(2, sample::CarolNo, "carol", "Carol Cole"),
    };
    RecordWriter w;
    w.Word(1, "VER").Integer(static_cast<int32_t>(std::size(nodes)), "CNT");
    for (const auto& n : nodes) {
        w.Record(n);
    }
    return w.Bytes();
}

namespace {

// The role-group tree: level, node, group, parent node, name, members. Dev and Sales are the
// groups the repository's entries name, with the people of the users file.
struct RoleNode {
    int level;
    int32_t node;
    int32_t group;
    int32_t parent;
    const char* name;
    // Only a view: copying a RoleNode does not copy the numbers. The arrays behind the lists in
    // RoleNodes live as long as that static table, so the functions below can read them at any
    // time.
    std::initializer_list<int32_t> members;
};
const RoleNode RoleNodes[] = {
    { 0, 0, 0, -1, "Roles", {} },
    { 1, 1, 1, 0, "All Users", { sample::AliceNo, sample::BobNo, sample::CarolNo } },
    { 1, 2, sample::DevGroup, 0, "Dev", { sample::AliceNo, sample::BobNo } },
    { 1, 3, sample::SalesGroup, 0, "Sales", { sample::CarolNo } },
    { 1, 10, 10, 0, "Managers", { sample::AliceNo } },
    { 2, 11, 10, 10, "Managers", { sample::AliceNo } }, // an alias of group 10
};

} // namespace

std::string SampleGroupsFile() {
    RecordWriter w;
    w.Word(1, "VER").Integer(static_cast<int32_t>(std::size(RoleNodes)), "CNT");
    for (const RoleNode& n : RoleNodes) {
        w.Record(roleNode(n.level, n.node, n.group, n.parent, n.name, n.members));
    }
    return w.Bytes();
}

std::set<int32_t> SampleUserGroups(int32_t userNo) {
    // Every user is in group 1; the sample's groups hang right below the root, so a group
    // that lists the user is all there is to add.
    std::set<int32_t> groups { 1 };
    // Group 10 stands in the table twice, as node 10 and as its alias, node 11, and the set folds
    // the two. alice gets 1, 2 and 10, bob 1 and 2, carol 1 and 3, and a number in no list gets 1
    // alone.
    for (const RoleNode& n : RoleNodes) {
        if (std::find(n.members.begin(), n.members.end(), userNo) != n.members.end()) {
            groups.insert(n.group);
        }
    }
    return groups;
}

namespace {

// Column summaries and global formulas share this layout. Callers append it with Raw, not Record,
// so its four fields run on inside the surrounding record.
std::string formulaText(int32_t id, const std::string& name, const std::string& text) {
    return RecordWriter().Integer(id).Short(name).Short(text).Bool(false).Bytes();
}

struct SampleFormula {
    const char* name;
    const char* text;
};

struct SampleField {
    int32_t id;
    const char* name;
    uint16_t kind; // 0 integer, 1 floating-point, 2 text, 3 calculation
    const char* formula;
    bool readOnly;
    // Empty by default, so a field without summaries can leave it out; fieldGroup then writes a
    // count of 0.
    std::initializer_list<SampleFormula> summaries = {};
};

std::string fieldGroup(const std::string& name, std::initializer_list<SampleField> fields) {
    RecordWriter w;
    w.Short(name).Short("").Integer(static_cast<int32_t>(fields.size()));
    for (const SampleField& f : fields) {
        w.Integer(f.id).Short(f.name).Word(f.kind).Short(f.formula).Bool(f.readOnly).Bool(false);
        w.Integer(static_cast<int32_t>(f.summaries.size()));
        // Summary numbers derive from the field's: Cost is 3, so its three summaries get 30, 31
        // and 32. They stay distinct while a field has at most ten; an eleventh on field 3 would
        // get 40, the number of the first summary of field 4.
        int32_t id = f.id * 10;
        for (const SampleFormula& summary : f.summaries) {
            w.Raw(formulaText(id++, summary.name, summary.text));
        }
    }
    return w.Bytes();
}

} // namespace

// Summaries over a column, one referring to another, a global over a summary and one whose
// group the grid never holds.
std::string SampleClassesFile() {
    RecordWriter groups;
    groups.Integer(2, "CNT")
        .Raw(fieldGroup("Design fields",
            { { 1, "Hours", 0, "", false, { { "Sum", "SUM($COL)" } } }, { 2, "Rate", 1, "", true },
                { 3, "Cost", 3, "${Hours}*${Rate}", false,
                    { { "Sum", "SUM($COL)" }, { "Average", "AVG($COL)" },
                        { "Check", "SetDefault(${Sum}, 0)" } } } }))
        .Raw(fieldGroup("Review fields",
            { { 4, "Findings", 0, "", false, { { "Most", "MAX($COL)" } } },
                { 5, "Notes", 2, "", false } }));
    // Each class ends with the name of its field group, which has to match a name given to
    // fieldGroup above, as "Design" does with "Design fields".
    RecordWriter classes;
    classes.Integer(2, "CNT");
    classes.Short("Design").Short("Drawings and models").Short("dwg;pdf").Short("Design fields");
    classes.Short("Review").Short("Checks of finished work").Short("").Short("Review fields");
    // Field groups, classes and global formulas go out as three nested records in this order. The
    // globals are numbered from 100, clear of the column summaries, which end at 40 here.
    return RecordWriter()
        .Record(groups.Bytes())
        .Record(classes.Bytes())
        .Record(RecordWriter()
                    .Integer(2)
                    .Raw(formulaText(100, "Total cost", "${Design fields.Cost.Sum}"))
                    .Raw(formulaText(101, "Planned hours", "${Planning fields.Hours.Sum}*2"))
                    .Bytes())
        .Bytes();
}

// Takes the plain ID in exact case. As 0 means nobody, no sample user may have that number.
int32_t SampleUserNo(const std::string& id) {
    if (id == "alice") {
        return sample::AliceNo;
    }
    if (id == "bob") {
        return sample::BobNo;
    }
    return id == "carol" ? sample::CarolNo : 0;
}

// Searches through SampleUserNo instead of keeping a second table, so the two directions cannot
// disagree. A new user has to be added to this list of IDs too.
std::string SampleUserId(int32_t userNo) {
    for (const char* id : { "alice", "bob", "carol" }) {
        if (SampleUserNo(id) == userNo) {
            return id;
        }
    }
    return {};
}

// Sign-in compares this text with the header ID as it arrives and unscrambles nothing, so it
// depends on Scramble giving the same result for the same ID and settings.
std::string SampleWireId(const std::string& id) {
    return Scramble(id, SiteScramble());
}

void InstallSampleOrganisation(TestPeer& peer, const std::string& wireUserId, bool upToDate) {
    Packet signIn = reply(2, 1,
        RecordWriter()
            .Integer(3, "UNITNO")
            .Bool(true, "AD")
            .Integer(0x000080, "FONT")
            .Integer(10, "TEAM_GRPNO")
            .Bytes());
    // The ordinary packet below has no such line, since bob and carol share it and get their
    // numbers when they sign in. It also leaves "AD" out altogether instead of sending false.
    signIn.userNo = sample::AliceNo;
    // bob and carol sign in as themselves, ordinary users; any other ID as alice. Without a
    // given ID the header's own (the typed ID, scrambled) goes back unchanged.
    Packet ordinary = reply(2, 1,
        RecordWriter()
            .Integer(3, "UNITNO")
            .Integer(0x000080, "FONT")
            .Integer(10, "TEAM_GRPNO")
            .Bytes());
    const auto answer = [wireUserId](Packet packet) {
        // Mutable because the call writes the user ID into the lambda's own copy of the packet.
        // The ID is set anew on each call, so none carries over from an earlier request.
        return [wireUserId, packet](const Packet& request) mutable {
            packet.userId = wireUserId.empty() ? request.userId : wireUserId;
            return Script { Step::Reply(packet) };
        };
    };
    // alice, bob and carol sign in, each as himself; an ID the sample does not hold (a typo,
    // or one scrambled with another key) is not known.
    peer.SetResponder(2, 1, [wireUserId, signIn, ordinary](const Packet& request) {
        // Stays empty until the header ID matches; an ID that matches nothing leads to the -31
        // reply. No other part of the request is looked at.
        std::optional<Packet> packet;
        if (request.userId == (wireUserId.empty() ? SampleWireId("alice") : wireUserId)) {
            packet = signIn;
        }
        for (const char* id : { "bob", "carol" }) {
            if (request.userId == SampleWireId(id)) {
                // This is a copy, so setting the number below leaves the captured packet unchanged
                // for the next sign-in.
                packet = ordinary;
                packet->userNo = SampleUserNo(id);
            }
        }
        if (!packet) {
            return Script { Step::Reply(ReplyTo(request, -31, std::string())) };
        }
        packet->userId = wireUserId.empty() ? request.userId : wireUserId;
        return Script { Step::Reply(*packet) };
    });

    // As a server: no data for a client that offers the age of the copy it would send.
    const auto cached = [&peer, upToDate](uint16_t sub, const std::string& file) {
        // The file's bytes are captured by value, because the responder runs after this function
        // has returned.
        peer.SetResponder(2, sub, [sub, file, upToDate](const Packet& request) {
            // Parameters that are absent or do not parse count as not current, so the file is
            // sent. All three files share UsersAge: a client that offers the age it was given gets
            // age 0 and empty data.
            const auto fields = ParseRecord(request.params.value_or(""));
            const bool current
                = upToDate || (fields && NamedValue(*fields, "FileAge") == sample::UsersAge);
            return Script { Step::Reply(
                reply(2, sub, current ? ageAndData(0, "") : ageAndData(sample::UsersAge, file))) };
        });
    };
    cached(2, SampleUsersFile());
    cached(3, SampleGroupsFile());
    cached(6, SampleClassesFile());

    // Each user's contacts, kept for the run.
    InstallSampleContacts(peer);

    // Two lists in one record: team numbers with names, then pairs of team and member. bob is in
    // teams 20 and 21 and carol in 21, so the three pairs stand for two people.
    const std::string teams = RecordWriter()
                                  .Integer(2, "TEAM_CNT")
                                  .Integer(20)
                                  .Short("Backend")
                                  .Integer(21)
                                  .Short("Frontend")
                                  .Integer(3, "MEMBER_CNT")
                                  .Integer(20)
                                  .Integer(sample::BobNo)
                                  .Integer(21)
                                  .Integer(sample::BobNo)
                                  .Integer(21)
                                  .Integer(sample::CarolNo)
                                  .Bytes();
    const std::string coordinators
        = RecordWriter().Integer(1, "CNT").Integer(sample::BobNo).Bytes();
    peer.SetReply(2, 5,
        { Step::Reply(reply(2, 5,
            RecordWriter().Record(teams, "TEAMS").Record(coordinators, "COORDINATORS").Bytes())) });

    // This list and the user number in its header are fixed for alice, whoever asks.
    Packet presence = reply(2, 7,
        RecordWriter()
            .Integer(2, "CNT")
            .Integer(sample::BobNo)
            .Byte(3)
            .Integer(sample::CarolNo)
            .Byte(4)
            .Short(sample::MsgAddr, "MSG_ADDR")
            .Integer(sample::MsgPort, "MSG_PORT")
            .Bytes());
    presence.userNo = sample::AliceNo;
    presence.sessionA = sample::ServerSessionA;
    presence.sessionB = sample::SessionB;
    peer.SetResponder(2, 7, answer(presence));

    peer.SetReply(9, 2,
        { Step::Reply(reply(9, 2,
            RecordWriter()
                .Integer(2, "CNT")
                // A once alarm long past (switched off at load) and a weekly one.
                .Record(memo(1, "Call bob", 2, 0))
                .Record(memo(2, "Plan week", 1, 1))
                .Bytes())) });
}

void InstallLivePresence(TestPeer& peer, MessageServer& messages) {
    // The presence each user last asked for; the message server's hello starts it at 3.
    struct Presence {
        // The message server's callback and the peer's responders both reach the map, so each
        // access goes through Of or Set under this lock.
        std::mutex mutex;
        std::map<int32_t, uint8_t> states;
        uint8_t Of(int32_t user) {
            std::lock_guard lock(mutex);
            const auto it = states.find(user);
            return it == states.end() ? 3 : it->second;
        }
        void Set(int32_t user, std::optional<uint8_t> state) {
            std::lock_guard lock(mutex);
            if (state) {
                states[user] = *state;
            } else {
                // With the entry gone, Of answers 3 again and not the last state before the drop.
                states.erase(user);
            }
        }
    };
    // Shared ownership keeps the map alive in the callbacks after this function returns. peer and
    // messages are captured by reference, so each must still exist whenever the other calls back.
    auto presence = std::make_shared<Presence>();
    // Only the other users' signed-in sessions hear of it: a connection still signing in, or
    // a request's own, would read the push in place of the reply it waits for.
    messages.OnPresence = [&peer, presence](int32_t user, bool online) {
        // The map changes before the push goes out, so a client that asks (2,7) on hearing the
        // push finds the new state.
        presence->Set(user, online ? std::optional<uint8_t>(3) : std::nullopt);
        Packet push = reply(3, online ? 2 : 1, RecordWriter().Byte(online ? 3 : 1).Bytes());
        // The header names the user the push is about, not its receiver: when bob (8) comes
        // online, alice and carol each get a (3,2) holding 3 with user number 8.
        push.userNo = user;
        Script script;
        for (const int32_t other : { sample::AliceNo, sample::BobNo, sample::CarolNo }) {
            if (other != user) {
                script.push_back(Step::ToUser(other, push));
            }
        }
        peer.PushToUsers(script);
    };
    // A user's own change (Available, Away, away by idling) goes to the other users'
    // sessions; the sender gets no reply.
    peer.SetResponder(3, 2, [presence](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        Script script;
        // Only a single byte field with tag kind 0, from a request with a user number, is
        // accepted. Anything else returns an empty script and leaves the map alone.
        if (!fields || fields->size() != 1 || fields->front().tagKind != 0
            || fields->front().type != TypeByte || request.userNo == 0) {
            return script;
        }
        const auto state = static_cast<uint8_t>(fields->front().AsInt());
        // 3, 4 and 5 pass. The 1 that the push for a dropped user carries cannot be set by
        // request.
        if (state < 3 || state > 5) {
            return script;
        }
        presence->Set(request.userNo, state);
        Packet push = reply(3, 2, RecordWriter().Byte(state).Bytes());
        push.userNo = request.userNo;
        for (const int32_t user : { sample::AliceNo, sample::BobNo, sample::CarolNo }) {
            if (user != request.userNo) {
                script.push_back(Step::ToUser(user, push));
            }
        }
        return script;
    });
    peer.SetResponder(2, 7, [&messages, presence](const Packet& request) {
        RecordWriter w;
        // Gathered first because the count goes ahead of the entries and must leave out the asking
        // user: with all three connected, alice gets a "CNT" of 2.
        std::vector<int32_t> online;
        for (const int32_t user : messages.Users()) {
            if (user != request.userNo) {
                online.push_back(user);
            }
        }
        w.Integer(static_cast<int32_t>(online.size()), "CNT");
        for (const int32_t user : online) {
            w.Integer(user).Byte(presence->Of(user));
        }
        // The port is the message server's own, not sample::MsgPort as in the fixed list.
        w.Short(sample::MsgAddr, "MSG_ADDR").Integer(messages.Port(), "MSG_PORT");
        Packet reply27 = reply(2, 7, w.Bytes());
        reply27.userNo = request.userNo;
        reply27.userId = request.userId;
        reply27.sessionA = sample::ServerSessionA;
        reply27.sessionB = sample::SessionB;
        return Script { Step::Reply(reply27) };
    });
}

} // namespace peer
