// A desktop per test, windows whose procedure logs every message, and message names for
// readable sequences.
#pragma once

#include "platform/win/HeadlessBackend.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wintest {

struct TLogEntry {
    win::HWND Hwnd;
    win::UINT Msg;
    win::WPARAM WParam;
    win::LPARAM LParam;
    win::WINDOWPOS Pos; // a copy for the two WINDOWPOS messages
    win::DWORD Time;    // the clock when it arrived
};

// Every message a logging window receives, in order.
extern std::vector<TLogEntry> gLog;
// Lets a test answer a message itself: return true with the result set.
extern std::function<bool(win::HWND, win::UINT, win::WPARAM, win::LPARAM, win::LRESULT&)> gHandler;

win::LRESULT LogProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// Class names: "Log" (plain), "LogDbl" (CS_DBLCLKS), both with a COLOR_WINDOW background.
inline constexpr const char* kLog = "Log";
inline constexpr const char* kLogDbl = "LogDbl";

std::string MsgName(win::UINT msg);
// The names of the logged messages of one window, keeping only the listed ones (all when
// the list is empty).
std::vector<std::string> Names(win::HWND hwnd, const std::vector<std::string>& only = {});

class TWinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A top-level overlapped window at (x, y) of the given size, hidden unless `style` says.
    win::HWND MakeWindow(int x, int y, int w, int h, win::DWORD style = win::WS_OVERLAPPEDWINDOW,
                         win::DWORD exStyle = 0, const char* cls = kLog,
                         win::HWND parent = nullptr);
};

} // namespace wintest
