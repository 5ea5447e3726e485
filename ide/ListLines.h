// ListLines: the list boxes of the Watches and Stack windows, one line per watch or stack item.
#pragma once

#include "Text.h"

#include <cstddef>
#include <functional>
#include <string>

class QListWidget;
class QWidget;

namespace ide {

// Gives a Watches or Stack window its name, caption, size and font, and a list box named "ListBox" that fills it.
QListWidget* SetUpListWindow(QWidget* window, const char* name, const char* caption, int width, int height);

// Makes the list hold count lines, line i being line(i). A line that is already equal is left untouched, so an
// unchanged list does not flicker; missing lines are appended and the surplus is removed from the end.
// The lines are a program's bytes, shown in its text encoding.
void UpdateListLines(QListWidget& list, size_t count, const std::function<std::string(size_t)>& line,
                     platform::TTextEncoding encoding);

}  // namespace ide
