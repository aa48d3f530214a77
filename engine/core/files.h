#pragma once

#include <string>

namespace eng {

// The whole of a file, in one read through stdio. (A file stream would also do, but the first one a
// process makes sets up the C++ locale, a tenth of a millisecond on the way to the first frame.)
bool readWholeFile(const std::string& path, std::string& out);

}  // namespace eng
