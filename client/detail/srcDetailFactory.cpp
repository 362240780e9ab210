#include "client/detail/srcDetailFactory.h"

#include "client/detail/srcPrjDetail.h"
#include "client/tasks/srcSearchCtrl.h"

TDetailFormFactory::TDetailFormFactory(TDetailEnvironment environment)
    : env_(std::move(environment)) { }

TDetailView* TDetailFormFactory::CreateDetailView(int kind) {
    if (kind == TDetailWindowParts::dkSearch) {
        auto search = std::make_unique<TfrmSearchCtrl>();
        if (env_.Login) {
            search->SetLoginIdentity(env_.Login());
        }
        return new TfrmDetail(env_, TDetailWindowParts::dkSearch, std::move(search));
    }
    if (kind != TDetailWindowParts::dkProject) {
        return nullptr;
    }
    auto control = std::make_unique<TfrmTaskControl>();
    if (env_.Login) {
        control->SetLoginIdentity(env_.Login());
    }
    return new TfrmPrjDetail(env_, std::move(control));
}
