/*
 * Reads log bodies on worker threads and shows them on the GUI thread. Each start raises the
 * generation, gives a worker its own empty model and lets it post the filled model back as a
 * queued call. That call takes effect only if the loader still exists and the generation is
 * unchanged. Loads are to be started and abandoned on the GUI thread, since the generation and
 * busy flag have no locking.
 */
#include "client/detail/srcLogBodyLoader.h"

#include "document/RichView.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/RichViewControl.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

TLogBodyLoader::TLogBodyLoader(TRichView* view, QObject* parent)
    : QObject(parent)
    , view_(view) { }

TLogBodyLoader::~TLogBodyLoader() {
    // Raising the generation first makes any result delivered during the wait below a stale one,
    // so it is dropped.
    Abandon();
    // A worker never outlives its loader: at exit it would still read while the program ends.
    plat::WaitPumping([this] { return !Reading(); }, -1, plat::NoPoll);
    // A finished thread is still joinable, and destroying a joinable std::thread ends the program.
    for (TWorker& worker : workers_) {
        worker.thread.join();
    }
}

bool TLogBodyLoader::Reading() const {
    return std::any_of(workers_.begin(), workers_.end(),
        [](const TWorker& worker) { return !worker.done->load(); });
}

void TLogBodyLoader::Abandon() {
    // The worker is not stopped: if it started as generation 4, it runs on, finds 5 and its result
    // is dropped.
    ++generation_;
    busy_ = false;
}

void TLogBodyLoader::reapWorkers() {
    std::erase_if(workers_, [](TWorker& worker) {
        if (!worker.done->load()) {
            return false;
        }
        worker.thread.join();
        return true;
    });
}

void TLogBodyLoader::Load(const std::string& path) {
    start([path](TCustomRichView& model) { return LoadLogBodyFile(path, model); });
}

void TLogBodyLoader::LoadBytes(std::shared_ptr<const std::string> record) {
    start([record](TCustomRichView& model) { return ReadLogBodyBytes(*record, model); });
}

void TLogBodyLoader::start(std::function<TLogBodyStatus(TCustomRichView&)> read) {
    Abandon();
    reapWorkers();
    // With the view gone, the previous load has still been abandoned, but no Finished follows.
    if (!view_) {
        return;
    }
    busy_ = true;
    const int generation = generation_;
    // The worker alone touches the model until it hands it over.
    auto model = std::make_shared<std::unique_ptr<TCustomRichView>>(EmptyModelLike(view_->Model()));
    // Shared, so the worker's flag stays valid when the vector moves or erases its entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    QPointer<TLogBodyLoader> self(this);
    std::thread thread([self, generation, read = std::move(read), model, done] {
        const TLogBodyStatus status = read(**model);
        // Back on the GUI thread, where the loader may have gone or moved on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, status, model] {
                if (!self || self->generation_ != generation) {
                    return;
                }
                // State is settled before the signal, so a slot may query the loader or start
                // another load.
                self->busy_ = false;
                self->status_ = status;
                if (self->view_ && status != TLogBodyStatus::UnknownVersion
                    && status != TLogBodyStatus::Missing) {
                    self->view_->ShowModel(std::move(*model));
                }
                emit self->Finished(status);
            },
            Qt::QueuedConnection);
        // Set only after the result is posted; Reading() turning false therefore means posted, not
        // yet shown.
        done->store(true);
        plat::WakeWaiters();
    });
    workers_.push_back({ std::move(thread), std::move(done) });
}
