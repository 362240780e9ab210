#pragma once

// What foundation takes of the widgets, which it does not link: the hourglass of long
// listings and the colour dialog's custom colours. The program installs them at start-up.
void InstallFoundationHooks();
