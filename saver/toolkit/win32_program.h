// The command line on Windows, apart from the system call that fetches it, so
// that its reading can be tested with any text.
#pragma once

#include <string>
#include <string_view>

namespace toolkit::system {

// The argument text of a command line as Windows hands it to a program: the
// text after the program's own name (quoted or not) and after the blanks
// that end the name; blanks after the arguments stay.
std::u16string ArgumentsOf(std::u16string_view commandLine);

}  // namespace toolkit::system
