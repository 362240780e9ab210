#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

// Why an evaluation failed; never 0, and never 5 or 6, which the formula grid keeps for
// its own statuses.
enum FormulaErrorCode : int {
    feNone = 0,
    feSyntax = 1,
    feUnknownFunction = 2,
    feUnknownVariable = 3,
    feArgumentCount = 4,
    feDivisionByZero = 7,
    feNotFinite = 8,
    feTooDeep = 9,
    feListValue = 10,
};

class FormulaError : public std::runtime_error {
public:
    FormulaError(FormulaErrorCode code, const std::string& message)
        : std::runtime_error(message)
        , code_(code) { }
    FormulaErrorCode code() const { return code_; }

private:
    FormulaErrorCode code_;
};

// A list of values bound to a name that starts with '$'. As a whole argument of a call it
// stands for all its values; anywhere else it must hold exactly one.
struct FormulaList {
    std::string_view name;
    std::span<const double> values;
};

// Arithmetic expressions over named numbers: + - * / ^, unary signs, parentheses,
// comparisons = <> < <= > >= (1 or 0) and functions. Numbers use '.' whatever the locale;
// function and variable names ignore ASCII case. Each expression text is compiled once and
// kept; nesting is bounded, so no text can exhaust the stack. One thread at a time.
class FormulaEvaluator {
public:
    using Function = std::function<double(std::span<const double>)>;
    static constexpr int AnyCount = -1;
    // Deeper nesting of parentheses, signs, powers and calls is refused.
    static constexpr int MaxDepth = 100;

    // With SUM, AVG, MIN, MAX, COUNT, ABS, INT, SQRT, ROUND, POWER and IF.
    FormulaEvaluator();
    ~FormulaEvaluator();
    FormulaEvaluator(const FormulaEvaluator&) = delete;
    FormulaEvaluator& operator=(const FormulaEvaluator&) = delete;

    // A function of exactly argCount arguments (AnyCount: any number); one of the same
    // name is replaced. The callback must not throw; a result that is not finite fails
    // the evaluation.
    void RegisterFunction(std::string_view name, int argCount, Function fn);
    void RegisterFunction(std::string_view name, int minArgs, int maxArgs, Function fn);

    // The value of the expression with count variables (the first of two equal names
    // wins). Throws FormulaError; ErrorCode() tells the outcome of the last call.
    double Evaluate(std::string_view expression, int count, const double* values,
        const std::string* names, std::span<const FormulaList> lists = {});
    int ErrorCode() const { return errorCode_; }

    struct Program;
    struct FunctionDef {
        std::string name; // upper case
        int minArgs = 0;
        int maxArgs = AnyCount;
        Function fn;
    };

private:
    const Program& Compile(std::string_view expression);
    [[noreturn]] void Fail(FormulaErrorCode code, const std::string& message);

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view> {}(text);
        }
    };

    std::vector<FunctionDef> functions_;
    std::unordered_map<std::string, std::unique_ptr<Program>, TextHash, std::equal_to<>> programs_;
    std::vector<double> stack_;
    std::vector<double> bound_;
    std::vector<std::span<const double>> boundLists_;
    std::vector<size_t> marks_;
    int errorCode_ = feNone;
};

} // namespace plat
