#pragma once

#include <optional>
#include <string>

namespace vmrdev {

// The vault's saved state on disk.

// The text of the state file; nothing when no file is at the path. Throws
// std::runtime_error when a file is there but cannot be read, so that a
// server never starts over it with another vault and overwrites it.
std::optional<std::string> readStateFile(const std::string& path);

// Replaces the state file as a whole: the text goes to a new file created
// beside it (exclusively, owner-only, since the vault holds passwords), is
// flushed to the disk and renamed over the old one, so that a crash at any
// point leaves either the old state or the new one. Throws std::runtime_error.
void writeStateFile(const std::string& path, const std::string& text);

} // namespace vmrdev
