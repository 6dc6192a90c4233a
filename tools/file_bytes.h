// file_bytes.h — whole files read into memory, and files replaced so that a failure at any
// point leaves the old file as it was. A file that another program rewrites meanwhile (the
// plugin writing its settings) is never read half-written and never replaced by a result made
// from an older state of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileRead { read, unreadable, tooLarge, busy };

FileRead readFileBytes(const char* path, std::string& contents, size_t maxBytes = SIZE_MAX);

// A file's bytes with what shows later whether it is still the same file.
struct FileSnapshot {
    std::string bytes;
    uint32_t attributes = 0;
};

// Reads with writers kept out while it reads; readers are not kept out, so a writer that reads
// the file before it rewrites it is not disturbed. While another program has the file open for
// writing it waits, for two seconds at the most (then busy).
FileRead readSettledFile(const char* path, FileSnapshot& snapshot, size_t maxBytes);

bool isReadOnly(const FileSnapshot& snapshot);

enum class FileReplacement { replaced, changed, busy, failed };

// Writes the bytes to a new file in the same folder, with the attributes of the file seen
// (hidden, system and the like; archive set, as for any change), and renames it over path
// if path still holds the bytes and attributes `seen` holds: else changed, with path untouched. Busy when another
// program kept path open for two seconds; failed when a step fails. Whatever the outcome, no
// new file is left behind.
FileReplacement replaceUnchangedFile(const char* path, const FileSnapshot& seen, const std::string& bytes);
