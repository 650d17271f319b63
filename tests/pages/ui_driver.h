// Drives real windows from a test: finds dialogs, controls and message boxes, pumps the queue, and runs a second
// thread that acts as the user while the test's thread sits in a modal loop.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

// Dispatches the thread's queued messages until none are left.
void PumpMessages();

// The first descendant of `root` with the control id, depth first; null when there is none.
HWND FindDescendant(HWND root, int id);
// The first descendant with the id that is a dialog holding `inner` as well, for pages that share control ids.
HWND FindDescendantWith(HWND root, int id, int inner);

// A visible top-level window of the thread whose caption is `caption`; waits up to `milliseconds`.
HWND WaitForWindow(DWORD thread, const char* caption, DWORD milliseconds = 20000);
// Closes a message box or dialog by pressing its button `id`, and waits until it is gone.
void PressAndWait(HWND dialog, int id);
// The text of a message box (its static), or of any window.
std::string TextOf(HWND window);

// The tree's items, depth first, each indented by two spaces per level: "Profile\n  Preprocessor\n..."
std::string TreeOutline(HWND tree);
// Selects the tree item with the text, anywhere in the tree; false when there is none.
bool SelectTreeItem(HWND tree, const char* text);

// Sends a message and waits at most `milliseconds` for its answer; a failure when it does not come.
LRESULT SendWithin(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD milliseconds = 10000);

// Selects a list item as the user does: the selection, then the notification to the list's parent.
void ChooseComboItem(HWND combo, int index, bool post);
// Clicks a button as the user does, posted so that a modal box it opens does not block the caller.
void PostClick(HWND button);
// Types a text into an edit and leaves it, so that it reports the edit.
void TypeText(HWND edit, const char* text);

// Runs `user` on a second thread while `modal` runs on this one, then joins it. Failures of either end the test.
void RunWithUser(const std::function<void()>& modal, const std::function<void()>& user);

}  // namespace test
