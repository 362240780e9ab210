#pragma once

#include "client/detail/srcDetailView.h"

#include <QStringList>

#include <string>
#include <vector>

// The main window's list of opened windows; what the windows ask of it goes to the journal.
class DetailHostDouble : public TDetailViewHost {
public:
    int DetailViewCount() const override { return static_cast<int>(views.size()); }
    TDetailView* GetDetailView(int index) const override {
        return index >= 0 && index < DetailViewCount() ? views[static_cast<size_t>(index)]
                                                       : nullptr;
    }
    void ShowDetailView(TDetailView* view, bool) override {
        journal.push_back("show " + std::to_string(indexOf(view)));
    }
    void CloseDetailView(TDetailView* view) override {
        journal.push_back("close " + std::to_string(indexOf(view)));
    }
    void VisitAddress(const std::string& address, const std::string& caption, int image) override {
        journal.push_back("visit " + address + " " + caption + " " + std::to_string(image));
    }
    QStringList AddressHistory() const override { return {}; }
    bool CanGoBack() const override { return true; }
    bool CanGoForward() const override { return false; }
    bool GoToAddress(const std::string& address, bool) override {
        journal.push_back("go " + address);
        return true;
    }
    void RestoreFromTray() override { journal.push_back("restore"); }

    int indexOf(const TDetailView* view) const {
        for (size_t i = 0; i < views.size(); ++i) {
            if (views[i] == view) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<TDetailView*> views;
    std::vector<std::string> journal;
};
