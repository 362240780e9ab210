#pragma once

#include <QMessageBox>
#include <QString>

#include <string_view>
#include <utility>
#include <vector>

// The standard message-box flags: buttons in the low nibble, the icon in the next,
// the default button in the third.
enum TMsgBoxFlag : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON4 = 0x300,
    MB_TASKMODAL = 0x2000,
};

// The button a box was answered with.
enum TMsgBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

inline constexpr const char* CaptionError = "Error";
inline constexpr const char* CaptionLoginError = "Login Error";
inline constexpr const char* CaptionWarning = "Warning";
inline constexpr const char* CaptionInformation = "Information";
inline constexpr const char* CaptionQuestion = "Question";

inline constexpr const char* NoPermission = "Sorry, You don't have a Permission";

// Task permissions in the order of their numbers: code at 2n, description at 2n + 1.
// clang-format off
inline constexpr const char* TaskPermissionNames[26] = {
    "TC", "Create/Modify own Container",
    "TM", "Manage(Modify/Delete) other user's Container",
    "TD", "Delete own Container",
    "MR", "Read Manifest Articles",
    "MC", "Write/Modify Manifest Articles",
    "IA", "Add/Modify own Interaction Logs",
    "ID", "Delete own user's Interaction Logs",
    "IR", "Read other user's Interaction Logs",
    "IM", "Manage(Modify/Delete) other user's Logs",
    "AU", "Upload Log attachment files",
    "AD", "Download Log attachment files",
    "IP", "Inherit Current Permission to sub",
    "GR", "Grant Permission to other users",
};
// clang-format on

// Repository permissions, laid out the same way.
// clang-format off
inline constexpr const char* RepoPermissionNames[18] = {
    "CD", "Create, Delete, Rename Own Directory",
    "MD", "Manage(Delete, Rename) Other User's Directory",
    "RF", "Read(Download) File",
    "AF", "Add File + Manage(Add, Delete) Container Prefix",
    "WF", "Write(Overwrite, Delete) Own File",
    "MF", "Manage(Overwrite, Delete) Other User's File",
    "CR", "AF,WF,MF with Container Prefix Rule",
    "IP", "Inherit Current Permission to sub",
    "GR", "Grant Permission to other users",
};
// clang-format on

// Indexed by a container's date display kind.
inline constexpr const char* DateDisplayNames[4] = { "None", "Day", "Month", "Quarter" };

// Indexed by a rule digit of "LOG_RULE".
inline constexpr const char* LogRuleNames[4] = {
    "Active Reading Log (Session)",
    "Unread Reply Log of my Log",
    "Unread Log",
    "Last Read Log",
};

// The memo windows that float above every window step down while a box shows, so that
// the box cannot open hidden behind one; the memo controller registers itself here.
class TMemoWindowsOnTop {
public:
    virtual ~TMemoWindowsOnTop() = default;
    virtual void SuspendMemoWindowsOnTop(bool suspend) = 0;
};

// nullptr unregisters.
void SetMemoWindowsOnTop(TMemoWindowsOnTop* memoWindows);

// What a box of the given flags shows: its icon, its buttons in order with the result
// each one gives, the default one and the one Escape gives (-1 for none).
struct TMessageBoxLayout {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    std::vector<std::pair<QMessageBox::StandardButton, int>> Buttons;
    int DefaultButton = 0;
    int EscapeButton = -1;
};

TMessageBoxLayout MessageBoxLayout(unsigned flags);

// A task-modal box: every window of the program is blocked until it is answered.
// The text is shown as plain text. Returns the result of the button pressed.
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

// A box with the stop icon and the "Error" caption, of text, of bytes in the code page, or
// of a fixed ASCII message.
void ErrorBox(const QString& text);
void ErrorBox(std::string_view ansiBytes);
void ErrorBox(const char* text);
