#pragma once

#include <string>

// Two texts that name one existing file: "./a.txt" beside "a.txt", a symbolic or a hard link.
// False when either does not exist; equal texts are the caller's own test.
bool NameSameExistingFile(const std::string& a, const std::string& b);
