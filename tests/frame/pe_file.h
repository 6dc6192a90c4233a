// pe_file.h — the export names and imported library names of a PE file as it lies on disk,
// read without loading it.
#pragma once

#include <string>
#include <vector>

struct PeDirectory {
    bool valid = false;
    std::vector<std::string> exports; // the names in the export directory
    std::vector<std::string> imports; // the libraries named in the import directory
};

PeDirectory readPeDirectory(const std::string& path);
