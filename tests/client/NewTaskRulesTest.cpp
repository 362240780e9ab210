/*
 * Checks the rules for creating and changing containers: the expiration choice, the start date,
 * the characters of a name, the request bodies and what a modify reply changes in the local
 * containers. The body tests build the expected bytes by hand, so the order of the fields is part
 * of the check, and then decode the same bytes with the peer's reader. The flags that come out of
 * writing a modify request have the form that applying the reply takes.
 */
#include "client/tasks/srcNewTaskRules.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/DateTime.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/peer/PeerContainerMoves.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recbytes;
using testsupport::Hex;

namespace {

TEST(NewTaskRules, LogExpirationShowsItsEntryElseCustom) {
    // 1095 is 3 times 365 and has an entry of its own; 45 lies between entries and -3 below them,
    // so both show "Custom".
    const struct {
        int days;
        const char* caption;
    } cases[] = { { 0, "None" }, { 1, "1 Day" }, { 30, "1 Month" }, { 1095, "3 Years" },
        { 45, "Custom" }, { -3, "Custom" } };
    for (const auto& c : cases) {
        const int index = LogExpirationIndex(c.days);
        // at() throws for an index outside the list, so a wrong index fails the test and does not
        // read past the end.
        EXPECT_STREQ(LogExpirationChoices().at(static_cast<std::size_t>(index)).caption, c.caption)
            << c.days;
    }
}

TEST(NewTaskRules, WeekendStartsMoveToMonday) {
    // 2024-03-16 is a Saturday.
    const TDateTime saturday = *plat::TryEncodeDate(2024, 3, 16) + 0.75;
    const TDateTime monday = *plat::TryEncodeDate(2024, 3, 18);
    // The time is dropped along with the weekend: Saturday and Sunday at 18:00 both become Monday
    // at 0:00.
    EXPECT_EQ(NewTaskStartDate(saturday), monday);
    EXPECT_EQ(NewTaskStartDate(saturday + 1), monday);
    EXPECT_EQ(NewTaskStartDate(monday + 0.5), monday);
    // Monday plus 4.2 is Friday at 04:48, a working day, so only the time is dropped.
    EXPECT_EQ(NewTaskStartDate(monday + 4.2), monday + 4);
    const plat::DateTimeParts end = plat::DecodeDateTime(EndOfDay(monday));
    EXPECT_EQ(end.day, 18);
    EXPECT_EQ(end.hour, 23);
    EXPECT_EQ(end.minute, 59);
    EXPECT_EQ(end.second, 59);
}

TEST(NewTaskRules, NamesMayNotHoldABackslashOrWhatTheCodePageLacks) {
    EXPECT_EQ(ForbiddenNameCharacter(QStringLiteral("Plan 2024")), QString());
    EXPECT_EQ(ForbiddenNameCharacter(QStringLiteral("Caf\u00e9")), QString());
    // The offending character itself is returned; an empty string means that the name may be used.
    EXPECT_EQ(ForbiddenNameCharacter(QStringLiteral("a\\b")), QStringLiteral("\\"));
    EXPECT_EQ(ForbiddenNameCharacter(QStringLiteral("x\u4e2dy")), QStringLiteral("\u4e2d"));
}

TEST(NewTaskRules, NewProjectBodyCarriesTheParentAndTheRecord) {
    TTaskInfoData record;
    record.Name = "Mars";
    record.OwnerNo = 7;
    TStreamData params;
    WriteAddProjectParams(params, 12, record);
    // The record is written by itself first, because the body holds it as a nested block named
    // INFO after the parent number.
    TStreamData info;
    record.WriteToStream(info);
    EXPECT_EQ(
        Hex(params.Stream().Bytes()), Hex(Int(12, "PNO") + Sub(info.Stream().Bytes(), "INFO")));
    peer::Packet packet { 8, 3, 1, 0, "", 0, 0, params.Stream().Bytes() };
    const auto decoded = peer::DecodeAddProject(packet);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->record.name, "Mars");
    EXPECT_EQ(decoded->record.ownerNo, 7);
}

// Apollo (0) > Design (1) > Docs (2), Apollo > Build (3), all bob's (9), project 12 of 10.
TEST(NewTaskRules, ModifyBodyFlagsEachTargetByWhatChangesForIt) {
    proptest::Project f;
    const proptest::Classes classes;
    // Design starts in another class group than the new class. Docs is already in that group under
    // a different class name and already has the new owner, so the two targets get opposite flags.
    f["Design"].ClassID = "Build";
    f["Docs"].ClassID = "Review";
    f["Docs"].OwnerNo = 5;
    f["Docs"].OwnerIsGroup = true;
    TTaskInfoData record;
    record.Name = "Design";
    record.OwnerNo = 5;
    record.OwnerID = "devs";
    record.OwnerIsGroup = true;
    record.ClassID = "Design";
    const uint32_t bits = ntbName | ntbOwner | ntbClass;
    TStreamData params;
    std::vector<bool> flags;
    const std::vector<TTaskBase*> targets { &f["Design"], &f["Docs"] };
    WriteModifyContainersParams(
        params, bits, record, classes.list, classes["Design"], targets, flags);
    TStreamData info;
    record.WriteToStream(info);
    // The body opens with 18 booleans. Positions 0, 1 and 6 are true for the three bits that are
    // set, and the loop adds positions 7 to 17 as false.
    std::string expected = Bool(true) + Bool(true) + Bool(false) + Bool(false) + Bool(false)
        + Bool(false) + Bool(true);
    for (int i = 7; i < 18; ++i) {
        expected += Bool(false);
    }
    expected += Sub(info.Stream().Bytes(), "INFO") + Int(2, "CNT");
    // Design: another group, the same name, another owner.
    expected += Int(12) + Int(10) + Int(1) + Int(9) + Bool(false) + Bool(true) + Bool(false)
        + Bool(false) + Bool(true);
    // Docs: the same group, a new name sent with its present one, the owner already.
    expected += Int(12) + Int(10) + Int(2) + Int(5) + Bool(true) + Bool(false) + Bool(true)
        + Bool(false) + Bool(false) + Str("Docs");
    EXPECT_EQ(Hex(params.Stream().Bytes()), Hex(expected));
    // One flag for each target, in the order of the targets: true for Design, which changes its
    // group, and false for Docs.
    EXPECT_EQ(flags, (std::vector<bool> { true, false }));

    peer::Packet packet { 8, 31, 1, 0, "", 0, 0, params.Stream().Bytes() };
    const auto decoded = peer::DecodeModifyContainers(packet);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bits, bits);
    ASSERT_EQ(decoded->targets.size(), 2u);
}

TEST(NewTaskRules, ModifyReplyCopiesWhatTheBitsNameAndTheIconsOnlyToTreeContainers) {
    proptest::Project f;
    TTaskInfoData record;
    // Name, Status and FontColor are filled in as well but have no bit below, so none of them may
    // reach a target.
    record.Name = "New";
    record.SupportiveIcon = 7;
    record.StatusIconMode = false;
    record.Status = 4;
    record.ClassID = "Build";
    record.FontColor = 0x112233;
    record.LogExpirationDays = 45;
    f["Design"].ClassData = "old";
    f["Docs"].ClassData = "kept";
    f.team.ClassData = "team";
    const std::vector<TTaskBase*> targets { &f["Design"], &f["Docs"], &f.team };
    const uint32_t bits = ntbSupportiveIcon | ntbIconMode | ntbClass | ntbLogExpiration;
    // The last list goes with the targets by position: Design and the team lose their class data,
    // Docs keeps "kept" although its class is changed too.
    ApplyModifyContainers(bits, record, 45000.5, targets, { true, false, true });
    EXPECT_EQ(f["Design"].SupportiveIcon, 7);
    EXPECT_FALSE(f["Design"].StatusIconMode);
    EXPECT_EQ(f["Design"].ClassID, "Build");
    EXPECT_EQ(f["Design"].ClassData, "");
    EXPECT_EQ(f["Docs"].ClassData, "kept");
    EXPECT_EQ(f.team.ClassData, "");
    EXPECT_EQ(f.team.LogExpirationDays, 45);
    for (const TTaskBase* t : targets) {
        // The log date goes to all the targets and depends on no bit.
        EXPECT_EQ(t->LastLogDate, 45000.5);
        // Unnamed by the bits.
        EXPECT_NE(t->Name, "New");
        EXPECT_NE(t->Status, 4);
        EXPECT_NE(t->FontColor, 0x112233);
    }
}

} // namespace
