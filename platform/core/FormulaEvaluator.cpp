#include "platform/core/FormulaEvaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace plat {

namespace {

enum class Op : uint8_t {
    Const,
    Var,
    List, // a list that must hold one value
    Spread, // a list as a whole argument
    Mark, // a call's arguments start here
    Call,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    JumpIfZero,
    Jump,
};

struct Instr {
    Op op;
    int arg = 0; // slot, function or jump target
    bool spread = false; // a call whose argument count is known only when it runs
    int pos = 0; // 1-based, for messages
    double value = 0;
};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return Upper(x) == Upper(y);
    });
}

std::string UpperName(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || IsDigit(c);
}

std::string At(int pos) {
    return " at position " + std::to_string(pos);
}

struct CompileError {
    FormulaErrorCode code;
    std::string message;
};

} // namespace

struct FormulaEvaluator::Program {
    FormulaErrorCode error = feNone;
    std::string message;
    std::vector<Instr> code;
    std::vector<std::string> variables; // as first written
    std::vector<std::string> lists;
};

namespace {

// Recursive descent into postfix code. Every nesting passes through ParseUnary, which counts
// it, so the depth of recursion is bounded by MaxDepth whatever the text.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FormulaEvaluator::FunctionDef>& functions,
        FormulaEvaluator::Program& program)
        : text_(text)
        , functions_(functions)
        , program_(program) { }

    void Run() {
        Next();
        ParseExpr();
        if (tok_ != Tok::End) {
            Syntax("operator expected");
        }
    }

private:
    enum class Tok {
        End,
        Number,
        Name,
        Plus,
        Minus,
        Star,
        Slash,
        Caret,
        LParen,
        RParen,
        Comma,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
    };

    int Pos() const { return static_cast<int>(start_) + 1; }

    [[noreturn]] void Syntax(const std::string& what) const {
        throw CompileError { feSyntax, "Syntax error" + At(Pos()) + ": " + what };
    }

    void Next() {
        while (pos_ < text_.size()
            && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r'
                || text_[pos_] == '\n')) {
            ++pos_;
        }
        start_ = pos_;
        if (pos_ >= text_.size()) {
            tok_ = Tok::End;
            return;
        }
        const char c = text_[pos_];
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            LexNumber();
            return;
        }
        if (IsNameStart(c)) {
            ++pos_;
            while (pos_ < text_.size() && IsNameChar(text_[pos_])) {
                ++pos_;
            }
            if (pos_ - start_ == 1 && c == '$') {
                Syntax("name expected after '$'");
            }
            tok_ = Tok::Name;
            return;
        }
        ++pos_;
        static constexpr std::pair<char, Tok> singles[] = {
            { '+', Tok::Plus },
            { '-', Tok::Minus },
            { '*', Tok::Star },
            { '/', Tok::Slash },
            { '^', Tok::Caret },
            { '(', Tok::LParen },
            { ')', Tok::RParen },
            { ',', Tok::Comma },
            { '=', Tok::Eq },
        };
        for (const auto& [ch, tok] : singles) {
            if (c == ch) {
                tok_ = tok;
                return;
            }
        }
        switch (c) {
        case '<':
            if (next == '>' || next == '=') {
                ++pos_;
                tok_ = next == '>' ? Tok::Ne : Tok::Le;
            } else {
                tok_ = Tok::Lt;
            }
            return;
        case '>':
            if (next == '=') {
                ++pos_;
                tok_ = Tok::Ge;
            } else {
                tok_ = Tok::Gt;
            }
            return;
        default:
            Syntax("unexpected character");
        }
    }

    void LexNumber() {
        size_t end = pos_;
        while (end < text_.size() && IsDigit(text_[end])) {
            ++end;
        }
        if (end < text_.size() && text_[end] == '.') {
            ++end;
            while (end < text_.size() && IsDigit(text_[end])) {
                ++end;
            }
        }
        // An exponent only when digits follow; "2e" leaves the "e" to the next token.
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
            size_t exp = end + 1;
            if (exp < text_.size() && (text_[exp] == '+' || text_[exp] == '-')) {
                ++exp;
            }
            if (exp < text_.size() && IsDigit(text_[exp])) {
                while (exp < text_.size() && IsDigit(text_[exp])) {
                    ++exp;
                }
                end = exp;
            }
        }
        const auto [ptr, ec] = std::from_chars(text_.data() + pos_, text_.data() + end, number_);
        if (ec == std::errc::result_out_of_range || !std::isfinite(number_)) {
            throw CompileError { feNotFinite, "Number out of range" + At(Pos()) };
        }
        if (ec != std::errc() || ptr != text_.data() + end) {
            Syntax("bad number");
        }
        pos_ = end;
        tok_ = Tok::Number;
    }

    std::string_view TokText() const { return text_.substr(start_, pos_ - start_); }

    void Emit(Op op, int arg = 0, int pos = 0, double value = 0) {
        program_.code.push_back(Instr { op, arg, false, pos, value });
    }

    void Expect(Tok tok, const char* what) {
        if (tok_ != tok) {
            Syntax(std::string(what) + " expected");
        }
        Next();
    }

    static int Slot(std::vector<std::string>& names, std::string_view name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (SameName(names[i], name)) {
                return static_cast<int>(i);
            }
        }
        names.emplace_back(name);
        return static_cast<int>(names.size() - 1);
    }

    void ParseExpr() {
        static constexpr std::pair<Tok, Op> comparisons[] = {
            { Tok::Eq, Op::Eq },
            { Tok::Ne, Op::Ne },
            { Tok::Lt, Op::Lt },
            { Tok::Le, Op::Le },
            { Tok::Gt, Op::Gt },
            { Tok::Ge, Op::Ge },
        };
        ParseAdditive();
        for (;;) {
            const auto* found = std::find_if(std::begin(comparisons), std::end(comparisons),
                [this](const auto& entry) { return entry.first == tok_; });
            if (found == std::end(comparisons)) {
                return;
            }
            Next();
            ParseAdditive();
            Emit(found->second);
        }
    }

    void ParseAdditive() {
        ParseTerm();
        while (tok_ == Tok::Plus || tok_ == Tok::Minus) {
            const Op op = tok_ == Tok::Plus ? Op::Add : Op::Sub;
            const int pos = Pos();
            Next();
            ParseTerm();
            Emit(op, 0, pos);
        }
    }

    void ParseTerm() {
        ParseUnary();
        while (tok_ == Tok::Star || tok_ == Tok::Slash) {
            const Op op = tok_ == Tok::Star ? Op::Mul : Op::Div;
            const int pos = Pos();
            Next();
            ParseUnary();
            Emit(op, 0, pos);
        }
    }

    // A sign binds looser than "^": -2^2 is -4, 2^-1 is 0.5.
    void ParseUnary() {
        if (++depth_ > FormulaEvaluator::MaxDepth) {
            throw CompileError { feTooDeep, "Expression nested too deeply" + At(Pos()) };
        }
        if (tok_ == Tok::Minus) {
            Next();
            ParseUnary();
            Emit(Op::Neg);
        } else if (tok_ == Tok::Plus) {
            Next();
            ParseUnary();
        } else {
            ParsePower();
        }
        --depth_;
    }

    void ParsePower() {
        ParsePrimary();
        if (tok_ == Tok::Caret) {
            const int pos = Pos();
            Next();
            ParseUnary(); // right-associative: 2^3^2 is 2^9
            Emit(Op::Pow, 0, pos);
        }
    }

    void ParsePrimary() {
        switch (tok_) {
        case Tok::Number:
            Emit(Op::Const, 0, Pos(), number_);
            Next();
            return;
        case Tok::LParen:
            Next();
            ParseExpr();
            Expect(Tok::RParen, "')'");
            return;
        case Tok::Name: {
            const std::string name(TokText());
            const int pos = Pos();
            Next();
            if (tok_ == Tok::LParen) {
                ParseCall(name, pos);
            } else if (name.front() == '$') {
                Emit(Op::List, Slot(program_.lists, name), pos);
            } else {
                Emit(Op::Var, Slot(program_.variables, name), pos);
            }
            return;
        }
        case Tok::End:
            Syntax("unexpected end, value expected");
        default:
            Syntax("value expected");
        }
    }

    // A list name standing alone as an argument.
    bool AtSpreadArgument() const {
        if (tok_ != Tok::Name || text_[start_] != '$') {
            return false;
        }
        size_t p = pos_;
        while (p < text_.size()
            && (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\r' || text_[p] == '\n')) {
            ++p;
        }
        return p < text_.size() && (text_[p] == ',' || text_[p] == ')');
    }

    [[noreturn]] static void WrongCount(const std::string& name, size_t count) {
        throw CompileError { feArgumentCount,
            "Wrong number of arguments for " + name + ": " + std::to_string(count) };
    }

    void ParseCall(const std::string& name, int pos) {
        Next(); // '('
        if (SameName(name, "IF")) {
            ParseIf(name);
            return;
        }
        const auto fn = std::find_if(functions_.begin(), functions_.end(),
            [&](const FormulaEvaluator::FunctionDef& f) { return SameName(f.name, name); });
        if (fn == functions_.end()) {
            throw CompileError { feUnknownFunction, "Unknown function: " + name };
        }
        Emit(Op::Mark);
        size_t count = 0;
        bool spread = false;
        if (tok_ != Tok::RParen) {
            for (;;) {
                if (AtSpreadArgument()) {
                    Emit(Op::Spread, Slot(program_.lists, TokText()), Pos());
                    Next();
                    spread = true;
                } else {
                    ParseExpr();
                }
                ++count;
                if (tok_ != Tok::Comma) {
                    break;
                }
                Next();
            }
        }
        Expect(Tok::RParen, "')' or ','");
        if (!spread
            && (static_cast<int>(count) < fn->minArgs
                || (fn->maxArgs != FormulaEvaluator::AnyCount
                    && static_cast<int>(count) > fn->maxArgs))) {
            WrongCount(name, count);
        }
        Emit(Op::Call, static_cast<int>(fn - functions_.begin()), pos);
        program_.code.back().spread = spread;
    }

    // IF(condition, then, else) runs only the branch it takes, so IF(B=0, 0, A/B) is safe.
    void ParseIf(const std::string& name) {
        size_t count = 0;
        const auto argument = [&](bool last) {
            if (tok_ == Tok::RParen) {
                WrongCount(name, count);
            }
            ParseExpr();
            ++count;
            if (!last && tok_ == Tok::RParen) {
                WrongCount(name, count);
            }
            if (last && tok_ == Tok::Comma) {
                WrongCount(name, count + 1);
            }
            Expect(last ? Tok::RParen : Tok::Comma, last ? "')'" : "','");
        };
        argument(false);
        const size_t jumpIfZero = program_.code.size();
        Emit(Op::JumpIfZero);
        argument(false);
        const size_t jump = program_.code.size();
        Emit(Op::Jump);
        program_.code[jumpIfZero].arg = static_cast<int>(program_.code.size());
        argument(true);
        program_.code[jump].arg = static_cast<int>(program_.code.size());
    }

    std::string_view text_;
    const std::vector<FormulaEvaluator::FunctionDef>& functions_;
    FormulaEvaluator::Program& program_;
    size_t pos_ = 0;
    size_t start_ = 0;
    Tok tok_ = Tok::End;
    double number_ = 0;
    int depth_ = 0;
};

double Sum(std::span<const double> args) {
    return std::accumulate(args.begin(), args.end(), 0.0);
}

double Round(std::span<const double> args) {
    const double x = args[0];
    const double digits = args.size() > 1 ? std::trunc(args[1]) : 0;
    if (digits >= 0) {
        const double scale = std::pow(10.0, std::min(digits, 308.0));
        const double scaled = x * scale;
        return std::isfinite(scaled) ? std::round(scaled) / scale : x;
    }
    const double scale = std::pow(10.0, std::min(-digits, 308.0));
    return std::round(x / scale) * scale;
}

} // namespace

FormulaEvaluator::FormulaEvaluator() {
    RegisterFunction("SUM", AnyCount, Sum);
    RegisterFunction("AVG", 1, AnyCount,
        [](std::span<const double> a) { return Sum(a) / static_cast<double>(a.size()); });
    RegisterFunction("MIN", 1, AnyCount,
        [](std::span<const double> a) { return *std::min_element(a.begin(), a.end()); });
    RegisterFunction("MAX", 1, AnyCount,
        [](std::span<const double> a) { return *std::max_element(a.begin(), a.end()); });
    RegisterFunction(
        "COUNT", AnyCount, [](std::span<const double> a) { return static_cast<double>(a.size()); });
    RegisterFunction("ABS", 1, [](std::span<const double> a) { return std::fabs(a[0]); });
    RegisterFunction("INT", 1, [](std::span<const double> a) { return std::trunc(a[0]); });
    RegisterFunction("SQRT", 1, [](std::span<const double> a) { return std::sqrt(a[0]); });
    RegisterFunction("ROUND", 1, 2, Round);
    RegisterFunction("POWER", 2, [](std::span<const double> a) { return std::pow(a[0], a[1]); });
}

FormulaEvaluator::~FormulaEvaluator() = default;

void FormulaEvaluator::RegisterFunction(std::string_view name, int argCount, Function fn) {
    RegisterFunction(name, argCount == AnyCount ? 0 : argCount, argCount, std::move(fn));
}

void FormulaEvaluator::RegisterFunction(
    std::string_view name, int minArgs, int maxArgs, Function fn) {
    FunctionDef def { UpperName(name), minArgs, maxArgs, std::move(fn) };
    const auto it = std::find_if(functions_.begin(), functions_.end(),
        [&](const FunctionDef& f) { return f.name == def.name; });
    if (it != functions_.end()) {
        *it = std::move(def);
    } else {
        functions_.push_back(std::move(def));
    }
    // Compiled code names functions by index and was checked against the old set.
    programs_.clear();
}

const FormulaEvaluator::Program& FormulaEvaluator::Compile(std::string_view expression) {
    if (const auto it = programs_.find(expression); it != programs_.end()) {
        return *it->second;
    }
    // Formulas come from a grid's definitions, so this stays small; a flood of distinct
    // texts starts the cache afresh rather than growing it without end.
    if (programs_.size() >= 4096) {
        programs_.clear();
    }
    auto program = std::make_unique<Program>();
    try {
        Parser(expression, functions_, *program).Run();
    } catch (const CompileError& error) {
        program->code.clear();
        program->error = error.code;
        program->message = error.message;
    }
    return *programs_.emplace(std::string(expression), std::move(program)).first->second;
}

void FormulaEvaluator::Fail(FormulaErrorCode code, const std::string& message) {
    errorCode_ = code;
    throw FormulaError(code, message);
}

double FormulaEvaluator::Evaluate(std::string_view expression, int count, const double* values,
    const std::string* names, std::span<const FormulaList> lists) {
    errorCode_ = feNone;
    const Program& program = Compile(expression);
    if (program.error != feNone) {
        Fail(program.error, program.message);
    }

    bound_.clear();
    for (const std::string& name : program.variables) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            if (SameName(names[i], name)) {
                found = i;
            }
        }
        if (found < 0) {
            Fail(feUnknownVariable, "Unknown variable: " + name);
        }
        bound_.push_back(values[found]);
    }
    boundLists_.clear();
    for (const std::string& name : program.lists) {
        const auto it = std::find_if(lists.begin(), lists.end(),
            [&](const FormulaList& list) { return SameName(list.name, name); });
        if (it == lists.end()) {
            Fail(feUnknownVariable, "Unknown variable: " + name);
        }
        boundLists_.push_back(it->values);
    }

    stack_.clear();
    marks_.clear();
    const auto checked = [&](double value, int pos) {
        if (!std::isfinite(value)) {
            Fail(feNotFinite, "Invalid result" + At(pos));
        }
        return value;
    };
    const auto binary = [&](auto fn) {
        const double b = stack_.back();
        stack_.pop_back();
        stack_.back() = fn(stack_.back(), b);
    };
    const std::vector<Instr>& code = program.code;
    for (size_t pc = 0; pc < code.size(); ++pc) {
        const Instr& in = code[pc];
        switch (in.op) {
        case Op::Const:
            stack_.push_back(in.value);
            break;
        case Op::Var:
            stack_.push_back(bound_[static_cast<size_t>(in.arg)]);
            break;
        case Op::List: {
            const auto list = boundLists_[static_cast<size_t>(in.arg)];
            if (list.size() != 1) {
                Fail(feListValue,
                    program.lists[static_cast<size_t>(in.arg)] + " holds "
                        + std::to_string(list.size()) + " values where one is expected"
                        + At(in.pos));
            }
            stack_.push_back(list[0]);
            break;
        }
        case Op::Spread: {
            const auto list = boundLists_[static_cast<size_t>(in.arg)];
            stack_.insert(stack_.end(), list.begin(), list.end());
            break;
        }
        case Op::Mark:
            marks_.push_back(stack_.size());
            break;
        case Op::Call: {
            const FunctionDef& fn = functions_[static_cast<size_t>(in.arg)];
            const size_t mark = marks_.back();
            marks_.pop_back();
            const size_t argc = stack_.size() - mark;
            if (in.spread
                && (static_cast<int>(argc) < fn.minArgs
                    || (fn.maxArgs != AnyCount && static_cast<int>(argc) > fn.maxArgs))) {
                Fail(feArgumentCount,
                    "Wrong number of arguments for " + fn.name + ": " + std::to_string(argc));
            }
            const double result = fn.fn(std::span<const double>(stack_.data() + mark, argc));
            if (!std::isfinite(result)) {
                Fail(feNotFinite, "Invalid result of " + fn.name + At(in.pos));
            }
            stack_.resize(mark);
            stack_.push_back(result);
            break;
        }
        case Op::Neg:
            stack_.back() = -stack_.back();
            break;
        case Op::Add:
            binary([&](double a, double b) { return checked(a + b, in.pos); });
            break;
        case Op::Sub:
            binary([&](double a, double b) { return checked(a - b, in.pos); });
            break;
        case Op::Mul:
            binary([&](double a, double b) { return checked(a * b, in.pos); });
            break;
        case Op::Div:
            binary([&](double a, double b) {
                if (b == 0) {
                    Fail(feDivisionByZero, "Division by zero" + At(in.pos));
                }
                return checked(a / b, in.pos);
            });
            break;
        case Op::Pow:
            binary([&](double a, double b) { return checked(std::pow(a, b), in.pos); });
            break;
        case Op::Eq:
            binary([](double a, double b) { return a == b ? 1.0 : 0.0; });
            break;
        case Op::Ne:
            binary([](double a, double b) { return a != b ? 1.0 : 0.0; });
            break;
        case Op::Lt:
            binary([](double a, double b) { return a < b ? 1.0 : 0.0; });
            break;
        case Op::Le:
            binary([](double a, double b) { return a <= b ? 1.0 : 0.0; });
            break;
        case Op::Gt:
            binary([](double a, double b) { return a > b ? 1.0 : 0.0; });
            break;
        case Op::Ge:
            binary([](double a, double b) { return a >= b ? 1.0 : 0.0; });
            break;
        case Op::JumpIfZero: {
            const double condition = stack_.back();
            stack_.pop_back();
            if (condition == 0) {
                pc = static_cast<size_t>(in.arg) - 1;
            }
            break;
        }
        case Op::Jump:
            pc = static_cast<size_t>(in.arg) - 1;
            break;
        }
    }
    // A variable handed in as infinity or NaN and returned as it is.
    if (!std::isfinite(stack_.back())) {
        Fail(feNotFinite, "Invalid result");
    }
    return stack_.back();
}

} // namespace plat
