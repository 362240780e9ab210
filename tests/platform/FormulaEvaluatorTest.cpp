#include "platform/core/FormulaEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using plat::FormulaError;
using plat::FormulaEvaluator;
using plat::FormulaList;

namespace {

// ALIAS0 = 2, ALIAS1 = 0.5, ALIAS2 = -3; $COL = 1, 0, 2.5; $ONE = 4; $NONE empty.
struct Fixture {
    std::vector<std::string> names { "ALIAS0", "ALIAS1", "ALIAS2" };
    std::vector<double> values { 2, 0.5, -3 };
    std::vector<double> column { 1, 0, 2.5 };
    std::vector<double> one { 4 };
    std::vector<FormulaList> lists {
        { "$COL", column },
        { "$ONE", one },
        { "$NONE", {} },
    };

    double Run(FormulaEvaluator& ev, const std::string& text) {
        return ev.Evaluate(
            text, static_cast<int>(names.size()), values.data(), names.data(), lists);
    }
};

} // namespace

TEST(FormulaEvaluator, ValuesOfOperatorsAndFunctions) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        // precedence and associativity
        { "1+2*3", 7 },
        { "(1+2)*3", 9 },
        { "10-4-3", 3 },
        { "24/4/2", 3 },
        { "2^3^2", 512 },
        { "-2^2", -4 },
        { "2^-1", 0.5 },
        { "--3", 3 },
        { "+3-+2", 1 },
        { "1+2=3", 1 },
        { "2*3<>6", 0 },
        { "1<2", 1 },
        { "2<=2", 1 },
        { "3>4", 0 },
        { "4>=5", 0 },
        { "1<2<3", 1 }, // (1<2)<3
        { " 1.5e2 + .5 + 2. ", 152.5 },
        { "1E-1*10", 1 },
        // variables, any case
        { "ALIAS0*ALIAS1", 1 },
        { "alias2+Alias0", -1 },
        // functions, any case
        { "SUM(1,2,3)", 6 },
        { "sum()", 0 },
        { "Avg(1,2,6)", 3 },
        { "MIN(3,-1,2)", -1 },
        { "MAX(3,-1,2)", 3 },
        { "COUNT()", 0 },
        { "COUNT(7,7)", 2 },
        { "ABS(ALIAS2)", 3 },
        { "INT(-2.7)", -2 },
        { "INT(2.7)", 2 },
        { "SQRT(16)", 4 },
        { "ROUND(2.5)", 3 },
        { "ROUND(-2.5)", -3 },
        { "ROUND(3.14159, 2)", 3.14 },
        { "ROUND(1234, -2)", 1200 },
        { "POWER(2, 10)", 1024 },
        { "IF(1, 2, 3)", 2 },
        { "IF(0, 2, 3)", 3 },
        { "IF(ALIAS0 = 0, 0, 1/ALIAS0)", 0.5 },
        { "IF(0, 1/0, 7)", 7 }, // the branch not taken is not run
        { "IF(1, 7, SQRT(-1))", 7 },
        { "SUM(IF(1,1,2), IF(0,1,2))", 3 },
        // lists: spread as a whole argument, one value elsewhere
        { "SUM($COL)", 3.5 },
        { "sum($col)", 3.5 },
        { "COUNT($COL, 9, $COL)", 7 },
        { "MAX($COL)", 2.5 },
        { "SUM( $COL )", 3.5 },
        { "SUM($NONE)", 0 },
        { "$ONE*2", 8 },
        { "ABS($ONE)", 4 },
    };
    FormulaEvaluator ev;
    Fixture fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(fx.Run(ev, c.text), c.value);
        EXPECT_EQ(ev.ErrorCode(), 0);
    }
}

TEST(FormulaEvaluator, ErrorsRaiseWithCodeAndMessage) {
    struct Case {
        const char* text;
        int code;
        const char* message;
    };
    const Case cases[] = {
        { "", plat::feSyntax, "Syntax error at position 1: unexpected end, value expected" },
        { "1+", plat::feSyntax, "Syntax error at position 3: unexpected end, value expected" },
        { "(1+2", plat::feSyntax, "Syntax error at position 5: ')' expected" },
        { "1 2", plat::feSyntax, "Syntax error at position 3: operator expected" },
        { "2#3", plat::feSyntax, "Syntax error at position 2: unexpected character" },
        { "1,5", plat::feSyntax, "Syntax error at position 2: operator expected" },
        { "SUM(1;2)", plat::feSyntax, "Syntax error at position 6: unexpected character" },
        { "SUM(1 2)", plat::feSyntax, "Syntax error at position 7: ')' or ',' expected" },
        { "$+1", plat::feSyntax, "Syntax error at position 1: name expected after '$'" },
        { "FOO(1)", plat::feUnknownFunction, "Unknown function: FOO" },
        { "ALIAS9+1", plat::feUnknownVariable, "Unknown variable: ALIAS9" },
        { "SUM($ROWS)", plat::feUnknownVariable, "Unknown variable: $ROWS" },
        { "ROUND(1,2,3)", plat::feArgumentCount, "Wrong number of arguments for ROUND: 3" },
        { "ABS()", plat::feArgumentCount, "Wrong number of arguments for ABS: 0" },
        { "AVG()", plat::feArgumentCount, "Wrong number of arguments for AVG: 0" },
        { "IF(1,2)", plat::feArgumentCount, "Wrong number of arguments for IF: 2" },
        { "if(1,2,3,4)", plat::feArgumentCount, "Wrong number of arguments for if: 4" },
        { "ABS($COL)", plat::feArgumentCount, "Wrong number of arguments for ABS: 3" },
        { "MIN($NONE)", plat::feArgumentCount, "Wrong number of arguments for MIN: 0" },
        { "1/(ALIAS0-2)", plat::feDivisionByZero, "Division by zero at position 2" },
        { "SQRT(-1)", plat::feNotFinite, "Invalid result of SQRT at position 1" },
        { "10^400", plat::feNotFinite, "Invalid result at position 3" },
        { "1e999", plat::feNotFinite, "Number out of range at position 1" },
        { "$COL+1", plat::feListValue, "$COL holds 3 values where one is expected at position 1" },
        { "$NONE", plat::feListValue, "$NONE holds 0 values where one is expected at position 1" },
    };
    FormulaEvaluator ev;
    Fixture fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Twice: the second run takes the kept compilation and must fail alike.
        for (int run = 0; run < 2; ++run) {
            try {
                fx.Run(ev, c.text);
                ADD_FAILURE() << "no error";
            } catch (const FormulaError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
                EXPECT_EQ(e.code(), c.code);
            }
            EXPECT_EQ(ev.ErrorCode(), c.code);
            EXPECT_NE(ev.ErrorCode(), 5);
            EXPECT_NE(ev.ErrorCode(), 6);
        }
        // A good evaluation clears the code again.
        EXPECT_EQ(fx.Run(ev, "1"), 1);
        EXPECT_EQ(ev.ErrorCode(), 0);
    }
}

TEST(FormulaEvaluator, NestingIsBoundedWithoutExhaustingTheStack) {
    FormulaEvaluator ev;
    Fixture fx;
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += open;
        }
        text += "1";
        for (int i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    // Within the bound every form works.
    EXPECT_EQ(fx.Run(ev, nested(FormulaEvaluator::MaxDepth - 1, "(", ")")), 1);
    EXPECT_EQ(fx.Run(ev, nested(FormulaEvaluator::MaxDepth - 1, "ABS(", ")")), 1);

    const std::string deep[] = {
        nested(100000, "(", ")"),
        nested(100000, "-", ""),
        nested(100000, "SUM(", ")"),
        nested(100000, "2^", ""),
        nested(100000, "IF(1,", ",0)"),
    };
    for (const std::string& text : deep) {
        SCOPED_TRACE(text.substr(0, 8));
        EXPECT_THROW(fx.Run(ev, text), FormulaError);
        EXPECT_EQ(ev.ErrorCode(), plat::feTooDeep);
    }
    // A long flat chain is no nesting.
    std::string flat = "0";
    for (int i = 0; i < 100000; ++i) {
        flat += "+1";
    }
    EXPECT_EQ(fx.Run(ev, flat), 100000);
}

TEST(FormulaEvaluator, RegisteredFunctionsAndWhatTheyReplace) {
    FormulaEvaluator ev;
    Fixture fx;
    EXPECT_THROW(fx.Run(ev, "SetDefault(0, 7)"), FormulaError);
    EXPECT_EQ(ev.ErrorCode(), plat::feUnknownFunction);

    // Registering after a failed compilation makes the same text work.
    ev.RegisterFunction(
        "SetDefault", 2, [](std::span<const double> a) { return a[0] != 0 ? a[0] : a[1]; });
    EXPECT_EQ(fx.Run(ev, "SetDefault(0, 7)"), 7);
    EXPECT_EQ(fx.Run(ev, "SETDEFAULT(ALIAS0, 7)"), 2);
    EXPECT_THROW(fx.Run(ev, "setdefault(1)"), FormulaError);
    EXPECT_EQ(ev.ErrorCode(), plat::feArgumentCount);

    // A function of the same name replaces the built-in one; a non-finite result fails.
    ev.RegisterFunction("sum", FormulaEvaluator::AnyCount,
        [](std::span<const double> a) { return a.empty() ? NAN : 42.0; });
    EXPECT_EQ(fx.Run(ev, "SUM(1)"), 42);
    EXPECT_THROW(fx.Run(ev, "SUM()"), FormulaError);
    EXPECT_EQ(ev.ErrorCode(), plat::feNotFinite);
}

TEST(FormulaEvaluator, VariablesFirstMatchAndNonFiniteInputs) {
    FormulaEvaluator ev;
    const std::string names[] = { "alias1", "ALIAS1", "ALIAS2" };
    const double values[] = { 1, 2, INFINITY };
    EXPECT_EQ(ev.Evaluate("ALIAS1", 3, values, names), 1);
    EXPECT_THROW(ev.Evaluate("ALIAS2", 3, values, names), FormulaError);
    EXPECT_EQ(ev.ErrorCode(), plat::feNotFinite);
    EXPECT_THROW(ev.Evaluate("ALIAS2*0", 3, values, names), FormulaError);
    // Fewer variables than names given: the count holds.
    EXPECT_THROW(ev.Evaluate("ALIAS2", 2, values, names), FormulaError);
    EXPECT_EQ(ev.ErrorCode(), plat::feUnknownVariable);
}
