#pragma once

#include "document/Persistent.h"

#include <cstdint>
#include <string>

// A check box placed in a document (the marks of a history list): a control of the view,
// shown and toggled there, never written to a file.
class TRVCheckBoxControl : public TComponent {
public:
    std::string Caption; // in the system's code page
    bool Checked = false;
    int32_t Width = 17;
    int32_t Height = 17;
    int32_t Color = 0xFFFFFF;
};
