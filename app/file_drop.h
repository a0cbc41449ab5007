#pragma once
// Files dropped on the window (dragged from a file manager): the first local
// file is handed on to be opened, once the drop is over.
#include <functional>
#include <string>

class QWidget;

namespace zr45 {

void accept_file_drops(QWidget* window, std::function<void(const std::string& file)> open);

}  // namespace zr45
