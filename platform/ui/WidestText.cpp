#include "platform/ui/WidestText.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <vector>

namespace plat {

namespace {

// Latin, Greek, Cyrillic before the combining marks, and the punctuation and symbol blocks
// the single-byte code pages reach: characters that shape alone.
constexpr char16_t kLowEnd = 0x0300;
constexpr char16_t kSymbolsFrom = 0x2000;
constexpr char16_t kSymbolsEnd = 0x2200;
constexpr std::size_t kMeasured = 8;

class CharAdvances {
public:
    explicit CharAdvances(const QFontMetrics& metrics)
        : metrics_(metrics) {
        advances_.fill(-1);
    }

    // The sum of the characters' advances; false when a character needs the shaper.
    bool Estimate(const QString& text, int& sum) {
        sum = 0;
        for (const QChar c : text) {
            const int slot = Slot(c.unicode());
            if (slot < 0) {
                return false;
            }
            int& advance = advances_[static_cast<std::size_t>(slot)];
            if (advance < 0) {
                advance = metrics_.horizontalAdvance(c);
            }
            sum += advance;
        }
        return true;
    }

private:
    static int Slot(char16_t c) {
        if (c < kLowEnd) {
            return c;
        }
        if (c >= kSymbolsFrom && c < kSymbolsEnd) {
            return kLowEnd + (c - kSymbolsFrom);
        }
        return -1;
    }

    const QFontMetrics& metrics_;
    std::array<int, kLowEnd + (kSymbolsEnd - kSymbolsFrom)> advances_ {};
};

} // namespace

int WidestTextAdvance(const QFontMetrics& metrics, std::span<const IndentedText> texts) {
    CharAdvances chars(metrics);
    struct Estimated {
        int width;
        const IndentedText* text;
    };
    std::vector<Estimated> estimates;
    estimates.reserve(texts.size());
    int widest = 0;
    for (const IndentedText& t : texts) {
        int sum = 0;
        if (chars.Estimate(t.text, sum)) {
            estimates.push_back({ t.indent + sum, &t });
        } else {
            widest = std::max(widest, t.indent + metrics.horizontalAdvance(t.text));
        }
    }
    const std::size_t measured = std::min(kMeasured, estimates.size());
    const auto wider = [](const Estimated& a, const Estimated& b) { return a.width > b.width; };
    std::partial_sort(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(measured),
        estimates.end(), wider);
    for (std::size_t i = 0; i < measured; ++i) {
        const IndentedText& t = *estimates[i].text;
        widest = std::max(widest, t.indent + metrics.horizontalAdvance(t.text));
    }
    if (measured < estimates.size()) {
        widest = std::max(widest, estimates[measured].width);
    }
    return widest;
}

} // namespace plat
