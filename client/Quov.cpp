#include "client/QuovMain.h"

int main(int argc, char* argv[]) {
    return RunQuov(argc, argv);
}
