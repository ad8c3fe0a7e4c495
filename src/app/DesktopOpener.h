#pragma once
// Hands web addresses and folders to the desktop's opener. Only http(s)
// addresses are passed on, so a stored or typed text can never start a program.
#include <QString>

#include <functional>

namespace DesktopOpener {

bool IsWebAddress(const QString& address);
// Opens an http or https address in the browser; false for anything else.
bool OpenWebAddress(const QString& address);
// Opens a local folder or file with the desktop's default program.
bool OpenLocalPath(const QString& path);
// Opens a document with "xdg-open" and tells `failed` when there is no
// opener or it reports that no program takes the file. The answer may come
// after this returns (the opener looks for a program first); `failed` is
// called at most once, from the event loop.
void OpenDocument(const QString& path, std::function<void()> failed);

}  // namespace DesktopOpener
