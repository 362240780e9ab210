#pragma once

// What the detail windows take from the main window.
#include "client/detail/srcDetailForm.h"
#include "client/mainwindow/srcClientMain.h"

#include <string>

// copiedTaskRights is the permission lists' clipboard, shared by every project window.
inline TDetailEnvironment MainDetailEnvironment(TfrmMain& main, std::string& copiedTaskRights) {
    TDetailEnvironment environment;
    environment.Host = &main;
    environment.Users = main.UserTree();
    environment.Picker = main.SelectUser();
    environment.Login = [&main] { return main.LoginIdentity(); };
    environment.CopiedTaskRights = &copiedTaskRights;
    environment.CopiedRepoRights = &main.CopiedRepoRights;
    environment.ShowOptions
        = [&main](QWidget* owner, int page) { main.ShowOptionsPage(page, owner); };
    return environment;
}
