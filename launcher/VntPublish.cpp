// vantorelle-publish: the publisher's command for update packages.
#include "launcher/PublishCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    return RunPublishCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
