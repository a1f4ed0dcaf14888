// A device's serial number as one file name, for its link and its lock.
#pragma once

#include <string>

namespace qtx::serve {

// Letters, digits, '_', and '.' and '-' past the first character stay; every other byte (a '/',
// a '\', a control character, each byte of a UTF-8 sequence) becomes "\xNN" in lower-case hex,
// as systemd-escape writes it. Distinct serials give distinct names, and no name is empty, "."
// or "..", starts with '-' or '.', or equals "locks" (the lock folder beside the links). The
// empty serial is "\x"; a name longer than 200 bytes keeps its first 128 and ends in "\x+" and
// the SHA-256 of the serial.
std::string SerialFileName(const std::string& serial);

}  // namespace qtx::serve
