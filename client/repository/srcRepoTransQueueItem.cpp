/*
 * Guards a queue row's status against late changes and gives rows their order and display text. A
 * status changes only through SetStatus, which worker and GUI calls may race on.
 * QueueRowStatusText reads the status before the cause, which relies on the writer storing Cause
 * before it sets rtsError.
 */
#include "client/repository/srcRepoTransQueueItem.h"

#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QString>

#include <system_error>

bool TRepoTransQueueItem::SetStatus(uint8_t value) {
    if (value == rtsWaiting) {
        status_.store(value);
        return true;
    }
    uint8_t current = status_.load();
    while (!IsFinalStatus(current)) {
        // A failed exchange reloads current, so a cancel that slips in after the load ends the
        // loop with false instead of being overwritten.
        if (status_.compare_exchange_weak(current, value)) {
            return true;
        }
    }
    return false;
}

std::string TRepoTransQueueItem::DisplayPath() const {
    return "\\" + RootName + "\\" + RelPath + FileName;
}

int CompareQueueItems(const TRepoTransQueueItem& a, const TRepoTransQueueItem& b, int column) {
    const auto sign = [](int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    switch (column) {
    case 0:
        return CompareNatural(a.DisplayPath(), b.DisplayPath());
    case 1:
        return CompareNatural(a.LocalPath, b.LocalPath);
    case 2:
        // Subtracted in 64 bits, since the difference of two int32_t values may not fit in 32.
        return sign(int64_t(a.Size.load()) - b.Size.load());
    case 3:
        if (a.Kind != b.Kind) {
            return a.Kind < b.Kind ? -1 : 1;
        }
        // Within one kind, rows that don't overwrite come first: 0 - 1 = -1.
        return int(a.Overwrite) - int(b.Overwrite);
    default:
        return 0;
    }
}

const char* QueueStatusText(uint8_t status) {
    switch (status) {
    case rtsPreparing:
        return "Preparing...";
    case rtsCancel:
        return "Cancel";
    case rtsLocked:
        return "Locked";
    case rtsError:
        return "Error";
    default:
        return "";
    }
}

std::string QueueRowStatusText(const TRepoTransQueueItem& row) {
    const uint8_t status = row.Status();
    const int cause = row.Cause.load();
    std::string text = QueueStatusText(status);
    if (status == rtsError && cause != 0) {
        text += " (" + SystemErrorText(cause) + ")";
    }
    return text;
}

std::string SystemErrorText(int error) {
    // The C library speaks the locale's encoding; the code page may lack a letter of it.
    const QString text = QString::fromLocal8Bit(std::generic_category().message(error));
    // When the text can't be converted, error 28 reads "error 28".
    return plat::AnsiCodec::FromUnicode(text).value_or("error " + std::to_string(error));
}
