#pragma once
// Windows without any window button. Qt's flags cannot say so to an X11
// window manager: without a close, minimise or maximise flag Qt announces
// every function, and the manager draws all buttons. This tells the manager
// directly that the window can only be moved.
class QWidget;

namespace WindowButtons {

// Call when the window is about to be shown (its native window exists then);
// does nothing on platforms other than X11.
void RemoveAll(QWidget& window);

}  // namespace WindowButtons
