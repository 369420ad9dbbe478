// What tonemill-preview --version prints.
#pragma once

#include <string>

// "tonemill-preview VERSION", then one line per library built into the
// program, "NAME VERSION (LICENCE)", the versions as the libraries' headers
// give them, and a closing line on where the notices are. No final line end.
std::string version_text(const std::string& version);
