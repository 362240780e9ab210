/*
 * Passes list updates on to a QComboBox that has to outlive the sink.
 */
#pragma once

#include "foundation/srcPrjDataPages.h"

#include <QComboBox>
#include <QString>

// A page box filled by TPages without firing its change handler.
class TComboSink : public TPageItemSink {
public:
    explicit TComboSink(QComboBox& combo)
        : combo_(combo) { }
    void BeginUpdate() override { combo_.blockSignals(true); }
    // Signal blocking is a flag, not a count, so one EndUpdate unblocks the box even after two
    // BeginUpdate calls.
    void EndUpdate() override { combo_.blockSignals(false); }
    void Clear() override { combo_.clear(); }
    void Add(const std::string& text) override { combo_.addItem(QString::fromStdString(text)); }
    void Select(int index) override { combo_.setCurrentIndex(index); }

private:
    QComboBox& combo_;
};
