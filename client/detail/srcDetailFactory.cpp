#include "client/detail/srcDetailFactory.h"

#include "client/detail/srcPrjDetail.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcTaskControl.h"

TDetailFormFactory::TDetailFormFactory(
    TDetailEnvironment environment, TRepositoryTabFactory repositoryTab)
    : env_(std::move(environment))
    , repositoryTab_(std::move(repositoryTab)) { }

TDetailView* TDetailFormFactory::CreateDetailView(int kind) {
    if (kind == TDetailWindowRoles::dkSearch) {
        auto search = std::make_unique<TfrmSearchCtrl>();
        if (env_.Login) {
            search->SetLoginIdentity(env_.Login());
        }
        return new TfrmDetail(env_, TDetailWindowRoles::dkSearch, std::move(search));
    }
    if (kind == TDetailWindowRoles::dkCoordination) {
        return new TfrmDetail(
            env_, TDetailWindowRoles::dkCoordination, std::make_unique<TfrmCoordinateCtrl>());
    }
    if (kind != TDetailWindowRoles::dkProject) {
        return nullptr;
    }
    auto control = std::make_unique<TfrmTaskControl>();
    if (env_.Login) {
        control->SetLoginIdentity(env_.Login());
    }
    auto* window = new TfrmPrjDetail(env_, std::move(control));
    if (repositoryTab_) {
        window->SetRepositoryTab(repositoryTab_(*window, env_));
    }
    return window;
}
