#pragma once

#include "client/session/srcSavedStrings.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"

#include <string>

// The main window as the task-tree windows see it, doing nothing; a test overrides what it needs.
class CtrlMainServicesDouble : public TCtrlMainServices {
public:
    void RestoreFromTray() override { }
    const plat::ImageList& TaskImages() const override { return images; }
    TSavedStrings& SearchKeywords() override { return keywords; }
    void ActivateDetailView(int, const QWidget*) override { }
    void GoToAddress(const std::string&) override { }
    void GoBack() override { }
    void GoForward() override { }
    QMenu* BackMenu() override { return nullptr; }
    QMenu* ForwardMenu() override { return nullptr; }

    plat::ImageList images = plat::MakeTaskIconList();
    TSavedStrings keywords;
};
