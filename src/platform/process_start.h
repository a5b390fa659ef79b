#pragma once

// What the process sets up before anything else runs.

namespace platform {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed. Otherwise the next file the process opens would take that number,
// and whatever the program writes on standard output or standard error (the
// result line, an error description) would land in that file.
void OpenClosedStandardDescriptors() noexcept;

// Sets the character-type locale (LC_CTYPE) to C.UTF-8, whatever the
// environment says. The database client converts file names from that
// locale's character set: in the "C" locale a name with "ñ" cannot be
// converted, and the database can never be opened. Every text of the program
// is UTF-8. The other categories stay "C". False when the locale is missing.
bool UseUtf8CharacterTypes() noexcept;

}  // namespace platform
