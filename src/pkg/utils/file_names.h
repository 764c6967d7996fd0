#pragma once
// Document titles made safe for file names, shared by everything that writes a document under
// its title (the window's PDF viewer hand-off and the PDF print endpoint). Pure functions.

#include <string>
#include <string_view>

namespace rovalt::utils {

// A blank becomes "_", "/" and "\" become "-", any other character that is not an ASCII letter,
// digit, "-", "_" or "." becomes "_" (one "_" per byte of a non-ASCII character); the result is
// cut to 100 characters. "Form 0100/2024" gives "Form_0100-2024".
std::string CleanDocumentTitle(std::string_view title);

}  // namespace rovalt::utils
