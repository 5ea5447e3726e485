// Opener: hands a document, folder or address to the desktop's opener program.
#pragma once

#include <string>

namespace platform {

// The opener program: the one set here, else the environment's VARNEX_OPENER, else "xdg-open".
// An empty command goes back to that choice.
void SetOpenerCommand(std::string command);
std::string OpenerCommand();

// Starts the opener with the text as its one argument, never through a shell, and returns at once.
// False when the opener could not be started; what the opener then makes of the text is not followed.
bool ShellOpen(const std::string& text);

}  // namespace platform
