// dialog_driver.cpp: finding and working dialogs that run on another thread.
#include "support/dialog_driver.h"
#include "support/test_folders.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/message_box.h"

namespace {

// title null means any window of the dialog class "#32770".
struct FindState {
    const char* title;
    HWND found;
};

// Skips invisible windows. It matches either the dialog class or the exact text, and stops the
// enumeration (FALSE) at the first match.
BOOL CALLBACK FindInThread(HWND window, LPARAM data)
{
    auto* state = reinterpret_cast<FindState*>(data);
    if (!IsWindowVisible(window))
        return TRUE;
    char className[64];
    GetClassNameA(window, className, sizeof className);
    if (state->title == nullptr) {
        if (strcmp(className, "#32770") != 0)
            return TRUE;
    } else if (WindowText(window) != state->title) {
        return TRUE;
    }
    state->found = window;
    return FALSE;
}

// Guards g_messages and g_answers, which Hook fills from dialog threads while the test reads and
// queues.
std::mutex g_lock;
std::vector<ShownMessage> g_messages;
std::deque<int> g_answers;

}  // namespace

DialogThread::DialogThread(std::function<void()> body) : body_(std::move(body))
{
    // The thread may run before the constructor returns, so body_ must already be set, as the
    // member initialiser does. The object must outlive the thread, which the destructor's wait
    // provides.
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &id_);
}

DialogThread::~DialogThread()
{
    if (thread_ != nullptr) {
        // After 10 seconds the test fails and the handle is closed even if the thread still runs.
        if (WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0)
            ADD_FAILURE() << "dialog thread did not end";
        CloseHandle(thread_);
    }
}

DWORD WINAPI DialogThread::Run(void* self)
{
    static_cast<DialogThread*>(self)->body_();
    return 0;
}

// Two control ids tried in order; null when neither exists.
HWND FileDialogNameField(HWND fileDialog)
{
    HWND field = GetDlgItem(fileDialog, 0x47c);
    if (field == nullptr)
        field = GetDlgItem(fileDialog, 0x480);
    return field;
}

HWND DialogThread::WaitForDialog(int timeoutMs) const
{
    return WaitForWindow(nullptr, timeoutMs);
}

HWND DialogThread::WaitForWindow(const char* title, int timeoutMs) const
{
    // Polls every 20 ms, so 10000 ms gives up to 501 searches.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        FindState state{title, nullptr};
        EnumThreadWindows(id_, FindInThread, reinterpret_cast<LPARAM>(&state));
        // A dialog is shown once it has been initialised; a message sent to
        // it comes back once its thread is waiting for input again.
        if (state.found != nullptr && IsWindowVisible(state.found)) {
            DWORD_PTR ignored = 0;
            // The reply comes only once the dialog's thread handles messages again, so controls
            // are ready for what the test sends next.
            SendMessageTimeoutA(state.found, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
            return state.found;
        }
        Sleep(20);
    }
    ADD_FAILURE() << "no window " << (title != nullptr ? title : "(dialog)") << " appeared";
    return nullptr;
}

HWND DialogThread::VisibleWindow(const char* title) const
{
    FindState state{title, nullptr};
    EnumThreadWindows(id_, FindInThread, reinterpret_cast<LPARAM>(&state));
    return state.found != nullptr && IsWindowVisible(state.found) ? state.found : nullptr;
}

bool DialogThread::Ended() const
{
    // A joined thread (thread_ null) also counts as ended.
    return thread_ == nullptr || WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0;
}

bool DialogThread::Join(int timeoutMs)
{
    if (thread_ == nullptr)
        return true;
    // On a timeout the handle is kept, so the destructor waits once more.
    bool ended = WaitForSingleObject(thread_, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "dialog did not end";
    if (ended) {
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return ended;
}

void Click(HWND dialog, int id)
{
    // Sent straight to the dialog; the control's own check state does not change, unlike Press.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Press(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

HWND FindChildDialog(HWND parent, int id)
{
    // Only direct children of parent are searched; the first one holding the id wins.
    for (HWND child = FindWindowExA(parent, nullptr, "#32770", nullptr); child != nullptr;
         child = FindWindowExA(parent, child, "#32770", nullptr)) {
        if (GetDlgItem(child, id) != nullptr)
            return child;
    }
    return nullptr;
}

void SetText(HWND dialog, int id, const char* text)
{
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

std::string WindowText(HWND window)
{
    char text[1024];
    // Left empty when the message fails; text longer than 1023 characters is cut.
    text[0] = '\0';
    // WM_GETTEXT works across threads, also for windows of other processes' dialogs.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string GetText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

bool IsChecked(HWND dialog, int id)
{
    return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool checked)
{
    SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::vector<std::string> ListBoxTexts(HWND dialog, int id)
{
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> texts;
    // LB_ERR (-1) makes the loop run zero times, giving an empty list.
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        char text[256];
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::string ListViewText(HWND list, int row, int column)
{
    char text[1024] = "";
    ListView_GetItemText(list, row, column, text, sizeof text);
    return text;
}

std::vector<std::string> ListViewColumn(HWND list, int column)
{
    std::vector<std::string> texts;
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row)
        texts.push_back(ListViewText(list, row, column));
    return texts;
}

std::string TreeItemText(HWND tree, HTREEITEM item)
{
    char text[1024] = "";
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

std::vector<std::string> ComboBoxTexts(HWND dialog, int id)
{
    HWND combo = GetDlgItem(dialog, id);
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        // An entry whose text is 256 characters or longer is read as an empty string.
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

void ChooseComboBoxText(HWND dialog, int id, const char* text)
{
    HWND combo = GetDlgItem(dialog, id);
    // A start index of -1 searches the whole list. Choosing by message does not notify the dialog,
    // hence the WM_COMMAND that follows.
    SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

bool PressDeleteOnRow(HWND list, int row)
{
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    const LRESULT before = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    // Posted, not sent, so the keys arrive through the list's queue as typed keys do.
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0x01530001);
    PostMessageA(list, WM_KEYUP, VK_DELETE, 0xC1530001);
    // Polls every 10 ms for up to 5 seconds for the row count to drop.
    for (int waited = 0; waited < 5000; waited += 10) {
        if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) < before)
            return true;
        Sleep(10);
    }
    return false;
}

MessageRecorder::MessageRecorder()
{
    // The state is global, so a new recorder drops what an earlier one kept. The hook is installed
    // after clearing, so no stale answer is used.
    std::lock_guard<std::mutex> guard(g_lock);
    g_messages.clear();
    g_answers.clear();
    SetMessageBoxHook(Hook);
}

MessageRecorder::~MessageRecorder()
{
    SetMessageBoxHook(nullptr);
}

std::vector<ShownMessage> MessageRecorder::Messages() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_messages;
}

void MessageRecorder::Answer(int button)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_answers.push_back(button);
}

// Answers are used first-in, first-out; the owner argument is ignored.
int MessageRecorder::Hook(void*, unsigned style, const char* title, const char* text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_messages.push_back({style, title, text});
    if (g_answers.empty())
        return IDOK;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

TempFolder::TempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static int serial = 0;
    char path[MAX_PATH];
    // The process id plus a per-process counter keep folders apart, as in "pw-ui-1234-1\" then
    // "pw-ui-1234-2\"; GetTempPathA's result ends with a backslash.
    snprintf(path, sizeof path, "%spw-ui-%lu-%d\\", base, GetCurrentProcessId(), ++serial);
    CreateDirectoryA(path, nullptr);
    path_ = path;
}

TempFolder::~TempFolder()
{
    // The trailing backslash is dropped before removing the tree.
    RemoveFolderTree(path_.substr(0, path_.size() - 1));
}

bool FileExists(const std::string& path)
{
    // Any attributes count, so a folder also exists.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
