// Formula grid recalculation against its floor: 1,000 rows x 20 columns (12 stored numbers,
// 8 calculation fields referring to others, every column with SUM($COL) and AVG($COL)),
// every row calculated and the Total results, against converting the same 20,000 texts to
// numbers and back with std::from_chars and std::to_chars.
#include "client/detail/srcFormulaProc.h"
#include "foundation/srcPrjDataTask.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 1000;
constexpr int Stored = 12;
constexpr int Calculated = 8;
constexpr int Columns = Stored + Calculated;

// Builds the 20 fields F0 to F19. The order matters: RowData writes its values by position, and
// the formulas refer to the fields by number.
std::shared_ptr<TFormulaFieldGroup> BenchGroup() {
    auto group = std::make_shared<TFormulaFieldGroup>();
    group->Name = "Bench";
    for (int i = 0; i < Columns; ++i) {
        auto field = std::make_unique<TFormulaField>();
        field->Name = "F" + std::to_string(i);
        if (i < Stored) {
            field->Kind = i % 2 == 0 ? ffkInteger : ffkFloat;
        } else {
            // Each refers to two stored fields and, after the first, to the one before.
            const int c = i - Stored;
            field->Kind = ffkCalculation;
            // For c = 3 this is field F15 with ${F3}*${F4}+${F14}/2. The products reach F8 at
            // most, so they use stored fields only, while the last term chains the calculated
            // ones: F19 depends on F12 to F18.
            field->Formula = "${F" + std::to_string(c) + "}*${F" + std::to_string(c + 1) + "}";
            if (c > 0) {
                field->Formula += "+${F" + std::to_string(i - 1) + "}/2";
            }
        }
        // The order fixes the indexes used later: formula cell 0 is the sum, 1 the average.
        for (const char* text : { "SUM($COL)", "AVG($COL)" }) {
            auto formula = std::make_unique<TFormulaText>();
            formula->Name = text[0] == 'S' ? "Sum" : "Avg";
            formula->Text = text;
            field->Texts.Add(std::move(formula));
        }
        group->Add(std::move(field));
    }
    return group;
}

// Row 2 starts "14;1.500000;16;3.500000". The calculated fields stay empty but keep their
// separators, so a row has 19 semicolons.
std::string RowData(int row) {
    std::string data;
    for (int i = 0; i < Columns; ++i) {
        if (i > 0) {
            data += ';';
        }
        if (i < Stored) {
            data += i % 2 == 0 ? std::to_string(row * 7 + i) : std::to_string(row * 0.25 + i);
        }
    }
    return data;
}

// cells is built from classes and evaluator, so those two must be declared before it.
struct BenchGrid {
    TTaskClassIDList classes;
    plat::FormulaEvaluator evaluator;
    TFieldGroupHeaderCells cells { classes, evaluator };
    std::vector<std::unique_ptr<TTaskBase>> containers;

    BenchGrid() {
        auto cls = std::make_unique<TTaskClassID>();
        cls->Name = "C";
        cls->FieldGroup = BenchGroup();
        classes.Add(std::move(cls));
        for (int row = 0; row < Rows; ++row) {
            auto container = std::make_unique<TTaskBase>();
            container->ClassData = RowData(row);
            // The row finds its fields through the class name "C". AddRow gets a bare pointer, and
            // containers keeps the task alive while the benchmark runs.
            cells.AddRow("C", nullptr, container.get(), row);
            containers.push_back(std::move(container));
        }
        cells.AssignGridColumns();
    }
};

void BM_FormulaRecalculate(benchmark::State& state) {
    BenchGrid grid;
    TFieldGroupHeaderCell& group = *grid.cells.GetGroup(0);
    for (auto _ : state) {
        for (int row = 0; row < Rows; ++row) {
            group.CalculateRow(row);
        }
        // Comes after the rows, since the totals are taken over their results. The column range
        // includes both ends, 0 to 19.
        grid.cells.CalculateFormulas(fmTotal, 0, Columns - 1);
        benchmark::DoNotOptimize(group.GetFieldColumn(Columns - 1)->GetFormulaCell(0)->Total.Value);
    }
    // Timing errors would prove nothing.
    for (int i = 0; i < Columns; ++i) {
        const TFieldHeaderCell& column = *group.GetFieldColumn(i);
        // Looks at the last row and the average of each column. Because of the chain, a failure in
        // an earlier calculated field can show in the later ones too.
        if (column.GetValueCell(Rows - 1)->State != csValue
            || column.GetFormulaCell(1)->Total.Status != 0) {
            state.SkipWithError("a cell did not calculate");
        }
    }
}
BENCHMARK(BM_FormulaRecalculate)->Unit(benchmark::kMillisecond);

void BM_FormulaTextsFloor(benchmark::State& state) {
    BenchGrid grid;
    std::vector<std::string> texts;
    TFieldGroupHeaderCell& group = *grid.cells.GetGroup(0);
    for (int i = 0; i < Columns; ++i) {
        for (int row = 0; row < Rows; ++row) {
            texts.push_back(group.GetFieldColumn(i)->GetValueCell(row)->CurrentText);
        }
    }
    std::vector<std::string> out(texts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) {
            // Set anew for each text, because from_chars leaves the value untouched when it cannot
            // read a number; such a text counts as 0.
            double value = 0;
            std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), value);
            // 15 significant digits with sign, point and exponent take at most 22 characters, so
            // to_chars cannot run out of room and end.ptr needs no check.
            char buf[32];
            const auto end
                = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
            out[i].assign(buf, end.ptr);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FormulaTextsFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
