#pragma once

#include "client/detail/srcLogBody.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TRichView;

// Reads a log-body file on a worker (file, inflation and document into a model of plain
// data) and hands the model to the view, which shows its first screen at once and the rest
// between events. A new load abandons the one under way; a body not read at all leaves the
// view as it was.
class TLogBodyLoader : public QObject {
    Q_OBJECT
public:
    explicit TLogBodyLoader(TRichView* view, QObject* parent = nullptr);
    // Waits for the workers still reading, abandoned ones too.
    ~TLogBodyLoader() override;

    void Load(const std::string& path);
    // A body record held in memory (one the cache could not keep).
    void LoadBytes(std::shared_ptr<const std::string> record);
    // Forgets the load under way; its result is dropped.
    void Abandon();
    bool Busy() const { return busy_; }
    // A worker, of this load or of one abandoned, has not handed its result back yet.
    bool Reading() const;
    TLogBodyStatus LastStatus() const { return status_; }

signals:
    // The model reached the view (still being shown in slices) or was not read.
    void Finished(TLogBodyStatus status);

private:
    struct TWorker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the workers that have ended.
    void reapWorkers();
    void start(std::function<TLogBodyStatus(TCustomRichView&)> read);

    QPointer<TRichView> view_;
    std::vector<TWorker> workers_;
    int generation_ = 0;
    bool busy_ = false;
    TLogBodyStatus status_ = TLogBodyStatus::Missing;
};
