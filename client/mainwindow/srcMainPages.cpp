#include "client/mainwindow/srcMainPages.h"

#include <algorithm>

#include "foundation/AppAddress.h"
#include "foundation/Unit_EncDec.h"

#include <charconv>

namespace {

std::optional<int32_t> number(std::string_view text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TNavigateAddress SplitNavigateAddress(std::string_view address) {
    TNavigateAddress result;
    result.Kind = GetAddressKind(address);
    std::string rest = StripAddressPrefix(address, result.Kind);
    if (result.Kind != akTask) {
        rest = PercentDecode(rest);
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        if (end > start) {
            result.Parts.push_back(rest.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::optional<TTaskTarget> ReadTaskTarget(const std::vector<std::string>& parts) {
    if (parts.empty()) {
        return std::nullopt;
    }
    TTaskAddressItem item;
    // An item without "." reads as all -1: it names nothing.
    if (!ParseTaskAddressItem(parts.front(), item) || item.MainPrjNo < 0 || item.TaskNo < 0) {
        return std::nullopt;
    }
    TTaskTarget target { item.MainPrjNo, item.PrjNo, item.TaskNo, -1 };
    if (parts.size() == 2) {
        const std::optional<int32_t> log = number(parts[1]);
        if (!log) {
            return std::nullopt;
        }
        target.LogNo = *log;
    }
    return target;
}

std::optional<int32_t> ReadRepositoryProject(const std::vector<std::string>& parts) {
    if (parts.empty()) {
        return std::nullopt;
    }
    TTaskAddressItem item;
    if (!ParseTaskAddressItem(parts.front(), item) || item.PrjNo < 0) {
        return std::nullopt;
    }
    return item.PrjNo;
}

int DetailViewInsertIndex(const std::vector<int>& kinds, int kind) {
    if (kind == 0) {
        return 0;
    }
    if (kind == 1) {
        int after = 0;
        for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
            if (kinds[i] != 2) {
                after = i + 1;
            }
        }
        return after;
    }
    return static_cast<int>(kinds.size());
}

QString DetailTabCaption(int kind, const QString& ctrlCaption, int index) {
    const QString number = QStringLiteral(" (%1) ").arg(index + 1);
    return kind == 2 ? QLatin1Char(' ') + ctrlCaption + number : number;
}

int ContactPaneWidth(int current, int names, int bodyWidth) {
    return std::min(std::max(current, names), bodyWidth / 2);
}

int DetailViewAfterClose(int closedIndex, int countLeft) {
    if (countLeft <= 0) {
        return -1;
    }
    return closedIndex < countLeft ? closedIndex : countLeft - 1;
}
