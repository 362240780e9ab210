// Evaluates an expression taken from the input, with variables taken from it too: the
// first line is the expression, each further line the value of ALIAS0, ALIAS1, ... and,
// all of them together, of the list $COL. Only FormulaError may leave an evaluation, and
// no text may exhaust the stack or hang.
#include "platform/core/FormulaEvaluator.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::FormulaEvaluator* evaluator = [] {
        auto* ev = new plat::FormulaEvaluator;
        ev->RegisterFunction(
            "SetDefault", 2, [](std::span<const double> a) { return a[0] != 0 ? a[0] : a[1]; });
        return ev;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t eol = input.find('\n');
    const std::string_view expression = input.substr(0, eol);
    std::vector<std::string> names;
    std::vector<double> values;
    for (size_t pos = eol; pos != std::string_view::npos && names.size() < 64;) {
        const size_t next = input.find('\n', pos + 1);
        const std::string_view line = input.substr(pos + 1, next - pos - 1);
        double value = 0;
        std::from_chars(line.data(), line.data() + line.size(), value);
        names.push_back("ALIAS" + std::to_string(names.size()));
        values.push_back(value);
        pos = next;
    }
    const plat::FormulaList lists[] = { { "$COL", values } };
    // Twice: the second run takes the kept compilation.
    for (int run = 0; run < 2; ++run) {
        try {
            evaluator->Evaluate(
                expression, static_cast<int>(names.size()), values.data(), names.data(), lists);
            if (evaluator->ErrorCode() != 0) {
                __builtin_trap();
            }
        } catch (const plat::FormulaError& error) {
            if (error.code() == 0 || evaluator->ErrorCode() != error.code()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
