#pragma once

// The options of a find dialog and the search options of the rich-text view, as bits.
enum TFindOption : unsigned {
    frDown = 1u << 0,
    frFindNext = 1u << 1,
    frMatchCase = 1u << 2,
    frWholeWord = 1u << 3,
    frReplace = 1u << 4,
    frReplaceAll = 1u << 5,
};

enum TRVSearchOption : unsigned {
    rvseoMatchCase = 1,
    rvseoDown = 2,
    rvseoWholeWord = 4,
};

// Match case, direction and whole word carry over; the other options are dropped.
constexpr unsigned FindOptionsToSearchOptions(unsigned findOptions) {
    return ((findOptions & frMatchCase) ? rvseoMatchCase : 0u)
        | ((findOptions & frDown) ? rvseoDown : 0u)
        | ((findOptions & frWholeWord) ? rvseoWholeWord : 0u);
}
