#pragma once

#include <QString>

namespace dramolex::ui {

// Started from the desktop menu, the program's working folder is whatever the
// menu gives (usually the home folder), where chart images and a log named
// without a folder would land unnoticed. The menu entry sets
// DRAMOLEX_MENU_START=1; the program then works in the user's documents folder
// under dramolex/ (created if missing). Returns that folder, or an empty string
// when not started from the menu or the folder cannot be used. The first call
// changes the working folder; later calls only answer.
QString menuStartFolder();

} // namespace dramolex::ui
