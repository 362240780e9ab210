/*
 * Checks how the task class file is read, how its field values and formulas are checked and
 * rewritten, and how its classes reach a combo box. TwoClassFile builds the bytes of a small valid
 * file by hand; the tests load them from disk or straight from a stream and compare the resulting
 * lists. The damage test assembles its own broken records instead. The formula rules are free
 * functions and are tested with tables of cases, without a file.
 */
#include "client/session/srcFormulaRules.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/Unit_FileDir.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <map>

using namespace testsupport;
using namespace recbytes;

namespace {

// Layout of one formula text, used both inside a field and in the global list. The reader takes
// the values in this order, so a change to the order must be made on both sides.
std::string FormulaTextBytes(
    int32_t id, std::string_view name, std::string_view text, bool hidden) {
    return Int(id) + Str(name) + Str(text) + Bool(hidden);
}

// "Classid.dat" with the group "Money" (three fields) and two classes, the second bound to
// a group that does not exist, and one global formula.
std::string TwoClassFile() {
    // A field is its number, name, kind, formula, two flags and a count of formula texts. The
    // count is 0 here, so nothing follows it.
    const std::string cost
        = Int(3) + Str("Cost") + Word(1) + Str("") + Bool(false) + Bool(false) + Int(0);
    const std::string note
        = Int(4) + Str("Note") + Word(2) + Str("") + Bool(true) + Bool(true) + Int(0);
    // The count 1 after the flags announces the one formula text appended here. Raising it without
    // adding a text would make the reader take the next bytes for an entry.
    const std::string total = Int(5) + Str("Total") + Word(3) + Str("${Cost}*2") + Bool(false)
        + Bool(false) + Int(1) + FormulaTextBytes(11, "Sum", "${Total}+1", true);
    const std::string groups
        = Int(1, "CNT") + Str("Money") + Str("second") + Int(3) + cost + note + total;
    // A class is its name, description, extensions and the name of its field group. The group is
    // bound by name, which is why the groups record comes before this one in the file.
    const std::string classes = Int(2, "CNT") + Str("Design") + Str("Drawings") + Str("dwg;pdf")
        + Str("Money") + Str("Review") + Str("Checks") + Str("") + Str("Nope");
    const std::string globals = Int(1) + FormulaTextBytes(21, "Grand", "${Cost}", false);
    // Three sub-records in a fixed order. Each has its own end, so a bad count in one cannot run
    // into the next.
    return Sub(groups) + Sub(classes) + Sub(globals);
}

std::vector<std::string> ClassNames(const TTaskClassIDList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.push_back(list.GetItem(i)->Name);
    }
    return names;
}

} // namespace

// The list holds one entry more than the file: index 0 is the nameless no-class entry, so the
// first class in the file lands at index 1.
TEST(TaskClassFile, LoadsTheNoClassEntryThenTheClassesInFileOrder) {
    TempDir dir;
    const std::string path = dir.file("Classid.dat");
    ASSERT_TRUE(WriteFileBytes(path, TwoClassFile()));

    TTaskClassIDFile file;
    file.LoadFromFile(path);

    EXPECT_EQ(file.FileAge, GetFileAge(path));
    EXPECT_EQ(ClassNames(file.Classes), (std::vector<std::string> { "", "Design", "Review" }));
    EXPECT_EQ(file.Classes.GetItem(0)->FieldGroup, nullptr);
    const TTaskClassID* design = file.Classes.GetItem(1);
    EXPECT_EQ(design->Description, "Drawings");
    EXPECT_EQ(design->Extensions, "dwg;pdf");
    ASSERT_NE(design->FieldGroup, nullptr);
    // Compares addresses: the class shares the group object held in FieldGroups and has no copy of
    // its own.
    EXPECT_EQ(design->FieldGroup.get(), file.FieldGroups.FindByName("Money"));
    EXPECT_EQ(file.Classes.GetItem(2)->FieldGroup, nullptr) << "unknown group name";
    EXPECT_EQ(file.Classes.IndexOfName("Review"), 2);
    // Names are matched with case, and a name that is not found gives -1.
    EXPECT_EQ(file.Classes.IndexOfName("review"), -1);

    const TFormulaFieldGroup& money = *design->FieldGroup;
    EXPECT_EQ(money.SecondText, "second");
    ASSERT_EQ(money.FieldCount(), 3);
    EXPECT_EQ(money.IndexOfField("Total"), 2);
    const TFormulaField& note = *money.GetField(1);
    EXPECT_EQ(note.Id, 4);
    EXPECT_EQ(note.Kind, ffkText);
    EXPECT_TRUE(note.ReadOnly);
    EXPECT_TRUE(note.Hidden);
    const TFormulaField& total = *money.GetField(2);
    EXPECT_EQ(total.Kind, ffkCalculation);
    EXPECT_EQ(total.Formula, "${Cost}*2");
    ASSERT_EQ(total.Texts.Count(), 1);
    EXPECT_EQ(total.Texts.GetItem(0)->Id, 11);
    EXPECT_EQ(total.Texts.GetItem(0)->Text, "${Total}+1");
    EXPECT_TRUE(total.Texts.GetItem(0)->Hidden);

    ASSERT_EQ(file.GlobalFormulas.Count(), 1);
    EXPECT_EQ(file.GlobalFormulas.GetItem(0)->Name, "Grand");
    EXPECT_EQ(file.GlobalFormulas.IndexOfName("Grand"), 0);

    // A reload replaces every list rather than adding to it.
    file.LoadFromFile(path);
    // Two classes plus the no-class entry. Without clearing first, the second load would leave
    // more than three.
    EXPECT_EQ(file.Classes.Count(), 3);
    EXPECT_EQ(file.FieldGroups.Count(), 1);
}

// With no file to read, even the no-class entry is not added, so the count is 0 and not 1. Code
// that expects index 0 to exist must not rely on it before a successful load.
TEST(TaskClassFile, MissingFileLeavesEverythingEmptyAndAgeUnchanged) {
    TempDir dir;
    TTaskClassIDFile file;
    file.LoadFromFile(dir.file("Classid.dat"));
    EXPECT_EQ(file.FileAge, -1);
    EXPECT_EQ(file.Classes.Count(), 0);
    // A file that is absent and was not loaded before counts as unchanged, so no reload is asked
    // for.
    EXPECT_FALSE(file.FileChanged(dir.file("Classid.dat")));
}

TEST(TaskClassFile, FileChangedFollowsTheFileDate) {
    TempDir dir;
    const std::string path = dir.file("Classid.dat");
    ASSERT_TRUE(WriteFileBytes(path, TwoClassFile()));
    TTaskClassIDFile file;
    EXPECT_TRUE(file.FileChanged(path)) << "never loaded";
    file.LoadFromFile(path);
    EXPECT_FALSE(file.FileChanged(path));
    // An older date, whatever the second now is (a stamp two seconds on from :58 is no date).
    ASSERT_TRUE(SetFileDateTime(path, 43831.5)); // 2020-01-01 12:00
    // The new date is earlier than the loaded one, so the check has to be for a different date,
    // not for a later one.
    EXPECT_TRUE(file.FileChanged(path));
}

// A count from the file must end at the end of its record, also when a field of another
// kind stands where an entry should begin.
TEST(TaskClassFile, DamagedCountsStopAtTheEndOfTheirRecord) {
    // The largest int32. A loop that trusted it would run about two billion times or read past the
    // data, so the reader must also stop when the record ends.
    const int32_t huge = 0x7FFFFFFF;
    const std::string field
        = Int(3) + Str("Cost") + Word(1) + Str("") + Bool(false) + Bool(false) + Int(0);
    // One good class, which shows that the reader finds the next sub-record again after a damaged
    // one.
    const std::string okClasses = Sub(Int(1, "CNT") + Str("A") + Str("") + Str("") + Str("G"));
    struct Case {
        const char* name;
        std::string bytes;
        int groups;
        // -1 where no group is expected, which skips the field check below.
        int fields; // of the first group
        int classes; // with the no-class entry
        int globals;
    };
    // Entries before the damage are kept. With a huge field count and one real field the group has
    // 1 field; with a foreign byte in front of that field it has 0, since reading stops at the
    // first value of the wrong kind and does not skip it. The last case announces 1000 bytes but
    // supplies a single integer, and yields no globals.
    const Case cases[] = {
        { "group count",
            Sub(Int(huge, "CNT") + Str("G") + Str("") + Int(1) + field) + okClasses + Sub(Int(0)),
            1, 1, 2, 0 },
        { "field count",
            Sub(Int(1, "CNT") + Str("G") + Str("") + Int(huge) + field) + okClasses + Sub(Int(0)),
            1, 1, 2, 0 },
        { "field count before a foreign field",
            Sub(Int(1, "CNT") + Str("G") + Str("") + Int(huge) + Byte(9) + field) + okClasses
                + Sub(Int(0)),
            1, 0, 2, 0 },
        { "formula count",
            Sub(Int(1, "CNT") + Str("G") + Str("") + Int(1) + Int(3) + Str("Cost") + Word(1)
                + Str("") + Bool(false) + Bool(false) + Int(huge))
                + okClasses + Sub(Int(0)),
            1, 1, 2, 0 },
        { "class count",
            Sub(Int(0, "CNT")) + Sub(Int(huge, "CNT") + Str("A") + Str("") + Str("") + Str(""))
                + Sub(Int(0)),
            0, -1, 2, 0 },
        { "global count", Sub(Int(0, "CNT")) + okClasses + Sub(Int(huge) + Byte(1)), 0, -1, 2, 0 },
        { "sub-record size past the end",
            Sub(Int(0, "CNT")) + okClasses + Header(17, "") + Le32(1000) + Int(1), 0, -1, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStreamData data;
        data.Stream().SetBytes(c.bytes);
        TTaskClassIDFile file;
        file.LoadFromStream(data);
        EXPECT_EQ(file.FieldGroups.Count(), c.groups);
        // The second test matters when the group count is wrong: EXPECT_EQ above does not end the
        // test, and GetItem(0) would then be asked of an empty list.
        if (c.fields >= 0 && file.FieldGroups.Count() > 0) {
            EXPECT_EQ(file.FieldGroups.GetItem(0)->FieldCount(), c.fields);
        }
        EXPECT_EQ(file.Classes.Count(), c.classes);
        EXPECT_EQ(file.GlobalFormulas.Count(), c.globals);
    }
}

// The text is cut at the semicolons, the pieces are trimmed and the empty ones dropped, so six
// pieces become three entries. The list passed in is replaced, which the "stale" entry proves.
TEST(TaskClassID, ExtensionsSplitTrimmedAndMatchedAsSubstrings) {
    TTaskClassID cls;
    cls.Extensions = " doc ; ;pdf;;txt ;";
    TStringList list { "stale" };
    cls.GetExtensions(list);
    EXPECT_EQ(list, (TStringList { "doc", "pdf", "txt" }));

    struct Case {
        const char* extensions;
        const char* text;
        bool allowed;
    };
    // An empty extension list allows everything. Otherwise the text is searched for in the whole
    // string, with case: "doc" is found in "docx;pdf", while "docx" is not found in "DOCX".
    const Case cases[] = {
        { "docx;pdf", "doc", true }, // a substring, not a whole entry
        { "", "anything", true },
        { "docx;pdf", "xls", false },
        { "DOCX", "docx", false },
    };
    for (const Case& c : cases) {
        cls.Extensions = c.extensions;
        EXPECT_EQ(cls.AllowsExtension(c.text), c.allowed) << c.extensions << " / " << c.text;
    }
}

// An empty value passes for kinds 0 and 3, the latter refusing anything else. Kind 0 must fit an
// int32, so -2147483648 passes and 2147483648, one above the maximum, does not. Kind 2 refuses a
// semicolon, and the unknown kind 9 accepts what it is given.
TEST(FormulaRules, ValidateFieldValueByKind) {
    const std::string notInt = "Not Integer number (ex: 50)";
    const std::string notFloat = "Not Floating point type numer (ex: 20.50)";
    struct Case {
        int kind;
        const char* value;
        bool valid;
        std::string message;
    };
    const Case cases[] = {
        { 0, "", true, "" },
        { 3, "", true, "" },
        { 0, "50", true, "" },
        { 0, "-2147483648", true, "" },
        { 0, "2147483648", false, notInt },
        { 0, "5.0", false, notInt },
        { 0, "12abc", false, notInt },
        { 1, "20.50", true, "" },
        { 1, "-1e3", true, "" },
        { 1, "twenty", false, notFloat },
        { 1, "1,000", false, notFloat }, // a group separator (the tests run in the C locale)
        { 2, "a b", true, "" },
        { 2, "a;b", false, "Cannot use \";\"" },
        { 3, "1", false, "Cannot modify" },
        { 9, "anything", true, "" },
    };
    for (const Case& c : cases) {
        // Starts filled so that the valid cases prove the message is emptied on success, not just
        // left alone.
        std::string message = "left over";
        EXPECT_EQ(ValidateFieldValue(c.kind, c.value, message), c.valid)
            << c.kind << " / " << c.value;
        EXPECT_EQ(message, c.message) << c.kind << " / " << c.value;
    }
}

// The whole text must be a number: "1),SetDefault(0" fails although it starts with a digit, so
// field text cannot bring formula code with it. Kind 2 fails even for "12", and kind 3 is read as
// a floating point number.
TEST(FormulaRules, ReadFieldNumberByKind) {
    struct Case {
        int kind;
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        { 0, "", true, 0 },
        { 0, "+42", true, 42 },
        { 0, "-7", true, -7 },
        { 0, "4.0", false, 0 },
        { 0, "2147483648", false, 0 },
        { 1, "2.5", true, 2.5 },
        { 1, "+1e3", true, 1000 },
        { 1, "2,5", false, 0 }, // a decimal comma only where the user's locale has one
        { 1, "inf", false, 0 },
        { 1, "1),SetDefault(0", false, 0 },
        { 2, "12", false, 0 },
        { 3, "3.25", true, 3.25 },
        { 3, "1e-7", true, 1e-7 },
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the failing cases prove the value is set to 0 and not left as it
        // was.
        double value = -1;
        EXPECT_EQ(ReadFieldNumber(c.kind, c.text, value), c.ok) << c.kind << " / " << c.text;
        EXPECT_EQ(value, c.value) << c.kind << " / " << c.text;
    }
}

TEST(FormulaRules, ReplaceFieldRefsTurnsReferencesIntoAliases) {
    const std::map<std::string, int32_t> numbers = { { "Cost", 3 }, { "Qty", 7 }, { "abc", 9 } };
    int calls = 0;
    // Returns nothing and leaves `number` alone for an unknown name. The caller cannot see the
    // miss, and the number of the previous reference stays in use.
    const TFieldRefLookup lookup = [&](const std::string& name, int32_t& number) {
        ++calls;
        if (auto it = numbers.find(name); it != numbers.end()) {
            number = it->second;
        }
    };
    struct Case {
        std::string formula;
        bool withLookup;
        std::string result;
        int calls;
    };
    // A reference runs from "${" to the closing brace, or to the end of the text if there is none:
    // "a${abc" looks up "abc" and gives "aALIAS9". A lone "$" is plain text. An empty name
    // vanishes without a lookup. Two references to Cost cost two calls, as results are not cached.
    const Case cases[] = {
        { "${Cost}*2", true, "ALIAS3*2", 1 },
        { MakeFieldRef("Cost") + "+" + MakeFieldRef("Cost"), true, "ALIAS3+ALIAS3", 2 },
        { "$5 + $x + cost$", true, "$5 + $x + cost$", 0 },
        { "${}x", true, "x", 0 },
        { "a${abc", true, "aALIAS9", 1 },
        { "${Qty}-${Unknown}", true, "ALIAS7-ALIAS7",
            2 }, // an unresolved name keeps the last number
        { "${a}+${b}", false, "ALIAS0+ALIAS0", 0 },
    };
    for (const Case& c : cases) {
        calls = 0;
        // Without a lookup the references are still replaced, with the number 0.
        EXPECT_EQ(ReplaceFieldRefs(c.formula, c.withLookup ? lookup : nullptr), c.result)
            << c.formula;
        EXPECT_EQ(calls, c.calls) << c.formula;
    }
}

TEST(FormulaRules, SetDefaultTakesTheSecondOnlyForZero) {
    EXPECT_EQ(FormulaSetDefault(2.5, 7), 2.5);
    // A negative value is kept, so the test is for zero and not for a value above zero.
    EXPECT_EQ(FormulaSetDefault(-1, 7), -1);
    EXPECT_EQ(FormulaSetDefault(0, 7), 7);
}

// A QComboBox needs a QApplication, so one must exist before this test runs.
TEST(GuiTaskClass, FillComboBoxWithAndWithoutTheExtraEntries) {
    TStreamData data;
    data.Stream().SetBytes(TwoClassFile());
    TTaskClassIDFile file;
    file.LoadFromStream(data);

    struct Case {
        bool includeNoClass;
        bool addAny;
        QStringList texts;
        // Leaving out the no-class entry makes the items start at class index 1.
        int firstClassIndex; // class index of the first item that carries a class
    };
    const Case cases[] = {
        { false, true, { "-- Any --", "Design", "Review" }, 1 },
        { true, false, { "", "Design", "Review" }, 0 },
    };
    for (const Case& c : cases) {
        QComboBox combo;
        combo.addItem("stale");
        file.FillComboBox(combo, c.includeNoClass, c.addAny);
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) {
            texts << combo.itemText(i);
        }
        EXPECT_EQ(texts, c.texts);
        const int offset = c.addAny ? 1 : 0;
        if (c.addAny) {
            // The extra entry carries no data, which is how a caller can tell it from a class.
            EXPECT_FALSE(combo.itemData(0).isValid());
        }
        for (int i = offset; i < combo.count(); ++i) {
            // The items hold the addresses of the list's own entries, so `file` must outlive any
            // use of them. For "Design" in the first case, i is 1 and the index is 1 + 1 - 1 = 1.
            EXPECT_EQ(combo.itemData(i).value<TTaskClassID*>(),
                file.Classes.GetItem(c.firstClassIndex + i - offset));
        }
    }
}
