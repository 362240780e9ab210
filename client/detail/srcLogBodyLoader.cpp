#include "client/detail/srcLogBodyLoader.h"

#include "document/RichView.h"
#include "platform/ui/RichViewControl.h"

#include <QCoreApplication>

#include <memory>
#include <thread>


TLogBodyLoader::TLogBodyLoader(TRichView* view, QObject* parent)
    : QObject(parent)
    , view_(view) { }

void TLogBodyLoader::Abandon() {
    ++generation_;
    busy_ = false;
}

void TLogBodyLoader::Load(const std::string& path) {
    Abandon();
    if (!view_) {
        return;
    }
    busy_ = true;
    const int generation = generation_;
    // The worker alone touches the model until it hands it over.
    auto model = std::make_shared<std::unique_ptr<TCustomRichView>>(EmptyModelLike(view_->Model()));
    QPointer<TLogBodyLoader> self(this);
    std::thread([self, generation, path, model] {
        const TLogBodyStatus status = LoadLogBodyFile(path, **model);
        // Back on the GUI thread, where the loader may have gone or moved on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, status, model] {
                if (!self || self->generation_ != generation) {
                    return;
                }
                self->busy_ = false;
                self->status_ = status;
                if (self->view_ && status != TLogBodyStatus::UnknownVersion
                    && status != TLogBodyStatus::Missing) {
                    self->view_->ShowModel(std::move(*model));
                }
                emit self->Finished(status);
            },
            Qt::QueuedConnection);
    }).detach();
}
