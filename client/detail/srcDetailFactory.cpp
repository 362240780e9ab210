#include "client/detail/srcDetailFactory.h"

#include "client/tasks/srcTaskControl.h"

TDetailFormFactory::TDetailFormFactory(
    TDetailEnvironment environment, std::function<TLoginIdentity()> login)
    : env_(std::move(environment))
    , login_(std::move(login)) { }

TDetailView* TDetailFormFactory::CreateDetailView(int kind) {
    if (kind != TDetailWindowParts::dkProject) {
        return nullptr;
    }
    auto control = std::make_unique<TfrmTaskControl>();
    if (login_) {
        control->SetLoginIdentity(login_());
    }
    return new TfrmDetail(env_, TDetailWindowParts::dkProject, std::move(control));
}
