#pragma once

#include "client/detail/srcLogBody.h"

#include <QObject>
#include <QPointer>

#include <string>

class TRichView;

// Reads a log-body file on a worker (file, inflation and document into a model of plain
// data) and hands the model to the view, which shows its first screen at once and the rest
// between events. A new load abandons the one under way; a body not read at all leaves the
// view as it was.
class TLogBodyLoader : public QObject {
    Q_OBJECT
public:
    explicit TLogBodyLoader(TRichView* view, QObject* parent = nullptr);

    void Load(const std::string& path);
    // Forgets the load under way; its result is dropped.
    void Abandon();
    bool Busy() const { return busy_; }
    TLogBodyStatus LastStatus() const { return status_; }

signals:
    // The model reached the view (still being shown in slices) or was not read.
    void Finished(TLogBodyStatus status);

private:
    QPointer<TRichView> view_;
    int generation_ = 0;
    bool busy_ = false;
    TLogBodyStatus status_ = TLogBodyStatus::Missing;
};
