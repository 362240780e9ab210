/*
 * Describes tables as text and generates random ones, as the table half of the document helpers.
 * DescribeTable prints the properties, then the rows and their cells, and hands a cell's content
 * to Describe, which comes back here for a nested table. GenerateTable draws from the caller's
 * engine, so tables and the document around them share one sequence of draws. A table is sized
 * first, then merged, then filled, because merging decides which cells remain to be filled.
 */
#include "tests/document/RVFTestTables.h"

#include "document/RVGraphic.h"
#include "tests/document/RVFTestDocs.h"

namespace rvftest {

namespace {

// Size and hash stand in for the data to keep the text short. std::hash promises equal results
// just within one run of the program, so compare these texts in the same run and do not store
// them.
std::string Image(const std::shared_ptr<const TGraphic>& image) {
    return image ? image->ClassName() + ":" + std::to_string(image->Data().size()) + ":"
            + std::to_string(std::hash<std::string> {}(image->Data()))
                 : "-";
}

// Four digits in the order left, top, right, bottom: 1011 means that the top border is hidden.
std::string Borders(const TRVBooleanRect& r) {
    return std::to_string(r.Left) + std::to_string(r.Top) + std::to_string(r.Right)
        + std::to_string(r.Bottom);
}

// "name=value " for each value, in a fixed order.
class Fields {
public:
    // Text goes in quotes and the rest through std::to_string. The choice must be made at compile
    // time, since neither branch compiles for the other's types. Text is not escaped here: a
    // separator of CR LF puts a real line break into the output.
    template <class V> Fields& operator()(const char* name, const V& value) {
        if constexpr (std::is_convertible_v<V, std::string>) {
            text_ += std::string(name) + "=\"" + std::string(value) + "\" ";
        } else {
            text_ += std::string(name) + "=" + std::to_string(value) + " ";
        }
        // Returning the object lets the calls be chained: f("a", 1)("b", 2) gives a=1 b=2.
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string DescribeCell(const TRVTableCellData& c) {
    Fields f;
    f("span", c.ColSpan)("x", c.RowSpan)("color", c.Color)("border", c.BorderColor)(
        "light", c.BorderLightColor)("bw", c.BestWidth)("bh", c.BestHeight)(
        "vis", Borders(c.VisibleBorders))("valign", c.VAlign)("bs", c.BackgroundStyle)(
        "img", Image(c.BackgroundImage))("file", c.BackgroundImageFileName)("hint", c.Hint);
    // A cell is itself a document, so Describe takes it directly.
    std::string doc = Describe(c);
    return "cell " + f.Text() + "{\n" + doc + "}\n";
}

// Holds the engine by reference, so its draws advance the caller's; a copy would repeat the same
// numbers in the document that follows.
class TableGenerator {
public:
    TableGenerator(TCustomRichView& view, std::mt19937& rng)
        : view_(view)
        , rng_(rng) { }

    // The depth is the number of levels that may still be nested below this table; Cell passes it
    // on reduced by one.
    std::unique_ptr<TRVTableItemInfo> Table(int32_t paraNo, int depth) {
        auto t = std::make_unique<TRVTableItemInfo>();
        t->ParaNo = paraNo;
        t->Set(PageBreak, Pick(6) == 0);
        t->Tag = Pick(3) == 0 ? std::optional<std::string>("tag " + Ascii(3)) : std::nullopt;
        t->ItemText = Pick(2) == 0 ? Ascii(Int(1, 6)) : "";
        t->Hint = Pick(5) == 0 ? Ascii(4) : "";
        t->DeleteProtect = Pick(5) == 0;
        t->BackgroundImageFileName = Pick(5) == 0 ? "c:\\pics\\" + Ascii(3) + ".bmp" : "";
        Properties(*t);
        // A table without rows comes up once in five but still has at least one column.
        const int rows = Pick(5) == 0 ? 0 : Int(1, 3);
        t->SetSize(rows, Int(1, 3));
        // Without rows nothing may be merged: Pick(0) would ask for a number from 0 to -1, which
        // the distribution does not allow. The spans of 1 to 3 are drawn without regard to the
        // room left in the table.
        for (int merges = rows > 0 ? Pick(3) : 0; merges > 0; --merges) {
            t->MergeCells(Pick(rows), Pick(t->ColCount()), Int(1, 3), Int(1, 3));
        }
        // The number is at most that of the rows. Both arguments are evaluated before Maybe
        // chooses, so the inner draw is made even when its value is dropped.
        t->HeadingRowCount = Maybe(Int(0, rows), 0);
        for (TRVTableRow& row : t->Rows) {
            row.VAlign = static_cast<TRVCellVAlign>(Maybe(Pick(4), 0));
            row.PageBreakBefore = Pick(5) == 0;
            for (auto& cell : row.Cells) {
                // A place covered by a merged cell is null and has nothing to fill.
                if (cell) {
                    Cell(*cell, depth);
                }
            }
        }
        return t;
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The value once in four, else the default.
    int Maybe(int value, int def) { return Pick(4) == 0 ? value : def; }
    std::string Ascii(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>(Int(0x20, 0x7E));
        }
        return s;
    }
    int32_t Color() { return Pick(4) == 0 ? clNone : Int(0, 0xFFFFFF); }
    std::shared_ptr<const TGraphic> Picture() {
        if (Pick(6) != 0) {
            return nullptr;
        }
        // Not a real PNG: the first four bytes of the signature and some letters, enough for data
        // that is carried and not decoded.
        return std::make_shared<const TGraphic>("TPNGObject", "\x89PNG" + Ascii(Int(1, 8)));
    }

    // A value passed through Maybe keeps its second argument three times in four, so a table mixes
    // a few unusual values with ordinary ones.
    void Properties(TRVTableItemInfo& t) {
        // Covers the values of 13 option bits, 0 to 8191; otherwise the lowest five are set.
        t.Options = static_cast<uint32_t>(Maybe(Int(0, (1 << 13) - 1), 0b11111));
        t.PrintOptions = static_cast<uint32_t>(Maybe(Pick(8), 0b011));
        t.BestWidth = Maybe(Int(-100, 800), 0);
        t.Color = Maybe(Color(), clWindow);
        t.BackgroundImage = Picture();
        t.BackgroundStyle = static_cast<TRVItemBackgroundStyle>(Maybe(Pick(4), rvbsColor));
        // An empty separator is not stored and reads back as CR LF.
        t.TextRowSeparator = Pick(4) == 0 ? Ascii(Int(1, 3)) : "\r\n";
        t.TextColSeparator = Pick(4) == 0 ? "\t" : "\r\n";
        t.BorderWidth = Maybe(Int(0, 5), 0);
        t.BorderColor = Maybe(Color(), clWindowText);
        t.BorderLightColor = Maybe(Color(), clBtnHighlight);
        t.BorderStyle = static_cast<TRVTableBorderStyle>(Maybe(Pick(5), rvtbRaised));
        t.BorderVSpacing = Maybe(Int(0, 9), 2);
        t.BorderHSpacing = Maybe(Int(0, 9), 2);
        // Just these two sides vary here, and left and bottom in the cells, so a reader that mixed
        // up the sides would show in the text.
        t.VisibleBorders.Top = Pick(5) != 0;
        t.VisibleBorders.Right = Pick(5) != 0;
        t.CellBorderWidth = Maybe(Int(0, 5), 0);
        t.CellBorderColor = Maybe(Color(), clWindowText);
        t.CellBorderLightColor = Maybe(Color(), clBtnHighlight);
        t.CellHPadding = Maybe(Int(0, 4), 1);
        t.CellVPadding = Maybe(Int(0, 4), 1);
        t.CellBorderStyle = static_cast<TRVTableBorderStyle>(Maybe(Pick(5), rvtbLowered));
        t.VRuleWidth = Maybe(Int(0, 3), 0);
        t.VRuleColor = Maybe(Color(), clWindowText);
        t.HRuleWidth = Maybe(Int(0, 3), 0);
        t.HRuleColor = Maybe(Color(), clWindowText);
        t.CellVSpacing = Maybe(Int(0, 9), 2);
        t.CellHSpacing = Maybe(Int(0, 9), 2);
        t.VOutermostRule = Pick(4) == 0;
        t.HOutermostRule = Pick(4) == 0;
    }

    void Cell(TRVTableCellData& c, int depth) {
        // Set before the content, so that the runs' style numbers refer to the view's styles.
        c.Style = &view_.Style;
        c.Color = Maybe(Color(), clNone);
        c.BorderColor = Maybe(Color(), clNone);
        c.BorderLightColor = Maybe(Color(), clNone);
        c.BestWidth = Maybe(Int(0, 300), 0);
        c.BestHeight = Maybe(Int(0, 300), 0);
        c.VisibleBorders.Left = Pick(6) != 0;
        c.VisibleBorders.Bottom = Pick(6) != 0;
        c.VAlign = static_cast<TRVCellVAlign>(Maybe(Pick(4), rvcVDefault));
        c.BackgroundImage = Picture();
        c.BackgroundStyle = static_cast<TRVItemBackgroundStyle>(Maybe(Pick(4), rvbsColor));
        c.BackgroundImageFileName = Pick(6) == 0 ? Ascii(5) : "";
        c.Hint = Pick(6) == 0 ? Ascii(4) : "";
        if (Pick(3) == 0) {
            return; // a new cell's empty run
        }
        // Removes the empty run of a new cell, which would otherwise stand before the generated
        // paragraphs.
        c.Clear();
        for (int p = Int(1, 3); p > 0; --p) {
            const int32_t paraNo = Pick(3);
            // The depth falls by one with each nesting, which ends the recursion: with depth 2
            // there are at most three tables inside one another, counting the outer one.
            if (depth > 0 && Pick(5) == 0) {
                c.Items.push_back(Table(paraNo, depth - 1));
                continue;
            }
            Run(c, paraNo, false);
            for (int more = Pick(3); more > 0; --more) {
                Run(c, paraNo, true);
            }
        }
    }

    void Run(TRVTableCellData& c, int32_t paraNo, bool continues) {
        const int style = Pick(3);
        auto run = std::make_unique<TRVTextItemInfo>(style);
        run->ParaNo = paraNo;
        run->Set(ContinuesPara, continues);
        run->Set(Utf16Text, style == 2);
        run->Tag = Pick(4) == 0 ? std::optional<std::string>(Ascii(2)) : std::nullopt;
        for (int n = Int(0, 6); n > 0; --n) {
            if (style == 2) {
                // The low byte comes first. With a high byte of 0 the character lies in U+0020 to
                // U+007E, with 4 in U+0420 to U+047E, so U+2029, which ends a raw line, cannot
                // arise.
                run->ItemText += static_cast<char>(Int(0x20, 0x7E));
                run->ItemText += static_cast<char>(Pick(2) == 0 ? 0 : 4); // Latin or Cyrillic
            } else {
                run->ItemText += static_cast<char>(Int(0x20, 0xFF));
            }
        }
        c.Items.push_back(std::move(run));
    }

    TCustomRichView& view_;
    std::mt19937& rng_;
};

} // namespace

std::string DescribeTable(const TRVTableItemInfo& t) {
    Fields f;
    f("options", t.Options)("print", t.PrintOptions)("bw", t.BestWidth)("color", t.Color)(
        "img", Image(t.BackgroundImage))("bs", t.BackgroundStyle)("heading", t.HeadingRowCount)(
        "rowsep", t.TextRowSeparator)("colsep", t.TextColSeparator)("border", t.BorderWidth)("bc",
        t.BorderColor)("blc", t.BorderLightColor)("bst", t.BorderStyle)("bvs", t.BorderVSpacing)(
        "bhs", t.BorderHSpacing)("vis", Borders(t.VisibleBorders))("cbw", t.CellBorderWidth)(
        "cbc", t.CellBorderColor)("cblc", t.CellBorderLightColor)("hpad", t.CellHPadding)("vpad",
        t.CellVPadding)("cbst", t.CellBorderStyle)("vrw", t.VRuleWidth)("vrc", t.VRuleColor)(
        "hrw", t.HRuleWidth)("hrc", t.HRuleColor)("cvs", t.CellVSpacing)("chs", t.CellHSpacing)(
        "vout", t.VOutermostRule)("hout", t.HOutermostRule)("file", t.BackgroundImageFileName)(
        "dp", t.DeleteProtect)("rows", t.RowCount())("cols", t.ColCount());
    std::string out = "table(" + f.Text() + ")\n";
    for (const TRVTableRow& row : t.Rows) {
        out += "row valign=" + std::to_string(row.VAlign)
            + " break=" + std::to_string(row.PageBreakBefore) + "\n";
        for (const auto& cell : row.Cells) {
            // Covered places get a line too, so a cell's position in the text still tells its
            // column.
            out += cell ? DescribeCell(*cell) : "covered\n";
        }
    }
    return out;
}

std::unique_ptr<TRVTableItemInfo> GenerateTable(
    TCustomRichView& view, std::mt19937& rng, int32_t paraNo, int depth) {
    return TableGenerator(view, rng).Table(paraNo, depth);
}

} // namespace rvftest
