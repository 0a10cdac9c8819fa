// What Windows itself says of the top-level windows, for the tests that drive
// the real program under Wine from outside, as a task bar or a screen reader
// sees it (Wine draws every window inside its own desktop, where the X tools
// see one window):
//
//   winlist.exe windows           one line per visible top-level window, from
//                                 the top of the z-order down:
//                                 HWND<TAB>FLAGS<TAB>X,Y,W,H<TAB>CLIENT<TAB>OWNER<TAB>TITLE
//                                 (the window with its frame, then its client
//                                 area, both on the screen)
//                                 FLAGS: F foreground, T in the task bar,
//                                 S a system menu (close box), M modal owner
//                                 disabled; OWNER the owner's title, or -
//   winlist.exe close TITLE       what a task bar's Close and Alt+F4 send
//
// Output is UTF-8.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring titleOf(HWND hwnd)
{
    std::wstring title(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    title.resize(size_t(GetWindowTextW(hwnd, title.data(), int(title.size()))));
    return title;
}

// Windows' own rule for a button in the task bar.
bool inTaskbar(HWND hwnd)
{
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (ex & WS_EX_TOOLWINDOW)
        return false;
    return (ex & WS_EX_APPWINDOW) || !GetWindow(hwnd, GW_OWNER);
}

std::vector<HWND> visibleTopLevels()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (IsWindowVisible(hwnd) && GetWindowTextLengthW(hwnd) > 0)
                reinterpret_cast<std::vector<HWND> *>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

int list()
{
    const HWND foreground = GetForegroundWindow();
    for (HWND hwnd : visibleTopLevels()) {
        std::string flags;
        if (hwnd == foreground)
            flags += 'F';
        if (inTaskbar(hwnd))
            flags += 'T';
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_SYSMENU)
            flags += 'S';
        if (!IsWindowEnabled(hwnd))
            flags += 'M';
        RECT r{}, c{};
        GetWindowRect(hwnd, &r);
        GetClientRect(hwnd, &c);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        const HWND owner = GetWindow(hwnd, GW_OWNER);
        const std::wstring ownerTitle = owner ? titleOf(owner) : std::wstring();
        std::printf("%p\t%s\t%ld,%ld,%ld,%ld\t%ld,%ld,%ld,%ld\t%s\t%s\n", static_cast<void *>(hwnd),
                    flags.empty() ? "-" : flags.c_str(), r.left, r.top, r.right - r.left,
                    r.bottom - r.top, origin.x, origin.y, c.right, c.bottom,
                    ownerTitle.empty() ? "-" : utf8(ownerTitle).c_str(),
                    utf8(titleOf(hwnd)).c_str());
    }
    return 0;
}

int close(const std::wstring &title)
{
    int sent = 0;
    for (HWND hwnd : visibleTopLevels())
        if (titleOf(hwnd) == title) {
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            ++sent;
        }
    return sent ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"windows")
        return list();
    if (command == L"close" && argc == 3)
        return close(argv[2]);
    std::fputs("usage: winlist.exe windows | close TITLE\n", stderr);
    return 2;
}
