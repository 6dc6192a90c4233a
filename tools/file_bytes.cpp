// file_bytes.cpp — reading and replacing whole files.
#include "tools/file_bytes.h"

#include "engine/owners.h"

#include <windows.h>

#include <cstdio>

namespace {

// The folder that holds path, as GetTempFileName wants it: "." for a bare file name.
std::string folderOf(const char* path) {
    std::string folder = path;
    const size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // The separator stays: C:\a.rc must give C:\, because C: alone means the current folder of
    // that drive.
    folder.resize(slash + 1);
    return folder;
}

bool writeAll(const char* path, const std::string& bytes) {
    Handle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // WriteFile takes a 32-bit length, so the bytes go in pieces of at most 1 MiB: 2.5 MiB
        // takes at least three calls.
        const DWORD step = left > 1u << 20 ? 1u << 20 : static_cast<DWORD>(left);
        DWORD written = 0;
        // A write that succeeds with 0 bytes would otherwise repeat forever.
        if (!WriteFile(file.get(), bytes.data() + done, step, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    // The bytes must be on the disk before the new file takes the old one's name.
    return FlushFileBuffers(file.get()) != 0;
}

} // namespace

FileRead readFileBytes(const char* path, std::string& contents, size_t maxBytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return FileRead::unreadable;
    contents.clear();
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        // Subtracting cannot wrap, as contents never exceeds maxBytes, whereas a sum could
        // overflow near SIZE_MAX. A file of exactly maxBytes is accepted.
        if (n > maxBytes - contents.size()) {
            std::fclose(file);
            return FileRead::tooLarge;
        }
        contents.append(block, n);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok ? FileRead::read : FileRead::unreadable;
}

bool replaceFileBytes(const char* path, const std::string& bytes) {
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folderOf(path).c_str(), "skf", 0, temporary))
        return false;
    if (writeAll(temporary, bytes) && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temporary);
    return false;
}
