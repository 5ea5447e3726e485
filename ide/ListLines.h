// ListLines: the list boxes of the IDE (error list, Watches and Stack), one line per error, watch or stack item.
#pragma once

#include "Text.h"

#include <cstddef>
#include <functional>
#include <string>

class QListWidget;
class QWidget;

namespace ide {

// The height of a list box line in pixels.
constexpr int ListItemHeight = 15;

// A list box named "ListBox" whose lines are itemHeight pixels high and that shows only whole lines: whatever its
// height, the part below the last whole line stays empty, and scrolling goes line by line. Like a list box, it has
// no horizontal scroll bar.
QListWidget* NewListBox(QWidget* parent, int itemHeight = ListItemHeight);

// Gives a Watches or Stack window its name, caption, size and font, and a list box named "ListBox" that fills it.
QListWidget* SetUpListWindow(QWidget* window, const char* name, const char* caption, int width, int height);

// Makes the list hold count lines, line i being line(i). A line that is already equal is left untouched, so an
// unchanged list does not flicker; missing lines are appended and the surplus is removed from the end.
// The lines are a program's bytes, shown in its text encoding.
void UpdateListLines(QListWidget& list, size_t count, const std::function<std::string(size_t)>& line,
                     platform::TTextEncoding encoding);

}  // namespace ide
