#pragma once

#include <cstdint>
#include <vector>

// The numbers of the logs a rule picked, in its order.
template <class Head> std::vector<int32_t> LogNumbers(const std::vector<Head*>& logs) {
    std::vector<int32_t> numbers;
    for (const Head* h : logs) {
        numbers.push_back(h->LogNo);
    }
    return numbers;
}
