// file_bytes.h — whole files read into memory, and files replaced so that a failure at any
// point leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileRead { read, unreadable, tooLarge };

FileRead readFileBytes(const char* path, std::string& contents, size_t maxBytes = SIZE_MAX);

// Writes the bytes to a new file in the same folder and renames it over path. False, with
// path untouched and no new file left behind, when any step fails.
bool replaceFileBytes(const char* path, const std::string& bytes);
