/*
 * Connects foundation's hook points to the plat functions for the busy cursor and for counting,
 * reading and renaming custom colours.
 */
#include "client/session/srcFoundationHooks.h"

#include "foundation/Unit_FileDir.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/CustomColors.h"

void InstallFoundationHooks() {
    SetBusyCursorHook(&plat::BusyCursor::Hold);
    SetCustomColorHooks(
        { &plat::CustomColorCount, &plat::CustomColorName, &plat::SetCustomColorName });
}
