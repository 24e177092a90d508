#pragma once
// The address book's screens for the main window's menu and toolbar.

namespace talvika {
class MainWindow;
void registerAddressBook(MainWindow* window);
}
