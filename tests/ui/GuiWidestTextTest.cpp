#include "platform/ui/WidestText.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace {

std::vector<plat::IndentedText> Filler(int count) {
    std::vector<plat::IndentedText> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back({ 0, QStringLiteral("item %1").arg(i % 10) });
    }
    return texts;
}

int Measured(const QFontMetrics& metrics, const std::vector<plat::IndentedText>& texts) {
    int widest = 0;
    for (const plat::IndentedText& t : texts) {
        widest = std::max(widest, t.indent + metrics.horizontalAdvance(t.text));
    }
    return widest;
}

// Whatever stands where, the widest text sets the width, as if every text were measured.
TEST(GuiWidestText, TheWidestTextIsFoundAmongMany) {
    struct Case {
        const char* name;
        int position; // of the wide text among 40 narrow ones
        plat::IndentedText wide;
    } cases[] = {
        { "wide glyphs, few characters, last", 40, { 0, QStringLiteral("WWWWWWWWWWWW") } },
        { "wide glyphs, first", 0, { 0, QStringLiteral("MMMMMMMMMMMM") } },
        { "a short text far indented", 20, { 300, QStringLiteral("ab") } },
        { "Arabic, which only the shaper measures", 33,
            { 0, QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                   "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645") } },
        { "symbols of a code page", 12, { 0, QString::fromUtf8("\u201cquoted\u201d \u2014 \u20ac 1\u2009000 \u2122 \u2026") } },
    };
    const QFontMetrics metrics { QFont() };
    for (const Case& c : cases) {
        std::vector<plat::IndentedText> texts = Filler(40);
        texts.insert(texts.begin() + c.position, c.wide);
        EXPECT_EQ(plat::WidestTextAdvance(metrics, texts), Measured(metrics, texts)) << c.name;
    }
}

TEST(GuiWidestText, NoTextsNoWidth) {
    const QFontMetrics metrics { QFont() };
    EXPECT_EQ(plat::WidestTextAdvance(metrics, {}), 0);
    const std::vector<plat::IndentedText> few = Filler(3);
    EXPECT_EQ(plat::WidestTextAdvance(metrics, few), Measured(metrics, few));
}

} // namespace
