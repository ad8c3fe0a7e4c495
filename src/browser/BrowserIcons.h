#pragma once
// The pictures of the browser: one per item kind (0 database, 1 group, 2
// person, 3 test), drawn in two tints, the basket's a warm one.
#include <QIcon>

namespace BrowserIcons {

QIcon Icon(int kind, bool container = false);
QPixmap Picture(int kind, int size);
// The picture of the search results panel.
QPixmap SearchPicture(int size);

}  // namespace BrowserIcons
