#pragma once

#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoUI.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TSockThread;
class TStreamData;

// The controller of a project window's Repository tab: it loads the roots and presets and
// activates roots. Entry points run on the GUI thread; their jobs run on the request
// runner's worker, which changes only the plain model while the busy counter is raised.
class TRepoProcess {
public:
    TRepoProcess(
        TRepoLogin login, const std::string& repoInfoFolder, TSvrInfo server, int32_t mainPrjNo);
    ~TRepoProcess();
    TRepoProcess(const TRepoProcess&) = delete;
    TRepoProcess& operator=(const TRepoProcess&) = delete;

    // Roots and public presets from the server, then the private presets: the job's
    // result (0 done, 1 failed, 2 cancelled).
    uint8_t LoadRepository();
    // Activates an inactive root (its trees, rights and pairing) or drops an active one's
    // trees. 1 when refused: not a root, busy, locked for a user who is not an
    // administrator, or no local home.
    uint8_t ToggleRootActive(TRepoDirNode* rootNode);
    bool EnsureLocalHome(TRepoRootInfo& root, TSockThread* thread);
    // An administrator, or an entry of the user, of one of his groups or a modifier that
    // grants any of CD..CR.
    bool HasAnyRootRight(const TPrjUserAdvList& entries) const;

    // The roots and public presets of a (7,15) reply.
    void ReadRootList(TStreamData& params);

    // The worker routines of the two jobs.
    void LoadRepositoryWork(TSockThread* thread);
    void LoadRootWork(TSockThread* thread);
    bool LoadServerTree(TSockThread* thread, TRepoDirNode* root);
    bool LoadLocalTree(TSockThread* thread, TRepoDirNode* localRoot);

    // The folder question for a root without a local home (the tab's dialog); true when
    // it set LocalHome.
    std::function<bool(TRepoRootInfo& root)> AskLocalRootPath;

    std::unique_ptr<TRepoUIProc> RepoUI;
    std::unique_ptr<TRepoTransQueue> Queue;
    TSvrInfo Server;
    TRepoDirNode* WorkNode = nullptr; // the root a load job works on
    bool Loaded = false;
};
