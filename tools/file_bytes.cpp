// file_bytes.cpp — reading and replacing whole files. A settings file is rewritten in place by
// the shell (truncated, then written), so a plain read can see it empty or half-written, and a
// rename can put a stale result over a newer file; the share modes and the check before the
// rename are what keep the two writers apart.
#include "tools/file_bytes.h"

#include "kit/owners.h"

#include <windows.h>

namespace {

// How long a file held open by another program is waited for, and the step of the wait.
constexpr DWORD patienceMs = 2000;
constexpr DWORD retryStepMs = 5;

// Attributes a replacement takes over from the file it replaces.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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

bool heldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Whether the wait begun at start may go on; the subtraction survives the tick count's wrap.
bool withinPatience(DWORD start) {
    return GetTickCount() - start < patienceMs;
}

FileRead readOpenFile(HANDLE file, std::string& contents, size_t maxBytes) {
    contents.clear();
    char block[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, block, sizeof block, &n, nullptr))
            return FileRead::unreadable;
        if (n == 0)
            return FileRead::read;
        if (n > maxBytes - contents.size())
            return FileRead::tooLarge;
        contents.append(block, n);
    }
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

// The bytes decide, not the time of the last write: the plugin writes every key anew whenever
// it saves, mostly with the value the file already has, and a result made from the same bytes
// is the right result still.
bool sameFile(const FileSnapshot& a, const FileSnapshot& b) {
    return a.attributes == b.attributes && a.bytes == b.bytes;
}

} // namespace

FileRead readFileBytes(const char* path, std::string& contents, size_t maxBytes) {
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return FileRead::unreadable;
    return readOpenFile(file.get(), contents, maxBytes);
}

FileRead readSettledFile(const char* path, FileSnapshot& snapshot, size_t maxBytes) {
    const DWORD start = GetTickCount();
    Handle file;
    for (;;) {
        // No FILE_SHARE_WRITE: the open fails while a writer has the file, and no writer
        // can open it until this read is done.
        file.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (file.get() != INVALID_HANDLE_VALUE)
            break;
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return FileRead::unreadable;
        if (!withinPatience(start))
            return FileRead::busy;
        Sleep(retryStepMs);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        return FileRead::unreadable;
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes)
        return FileRead::tooLarge;
    snapshot.attributes = info.dwFileAttributes;
    return readOpenFile(file.get(), snapshot.bytes, maxBytes);
}

bool isReadOnly(const FileSnapshot& snapshot) {
    return (snapshot.attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileReplacement replaceUnchangedFile(const char* path, const FileSnapshot& seen, const std::string& bytes) {
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folderOf(path).c_str(), "skf", 0, temporary))
        return FileReplacement::failed;
    FileReplacement outcome = FileReplacement::failed;
    if (writeAll(temporary, bytes) &&
        SetFileAttributesA(temporary, (seen.attributes & keptAttributes) | FILE_ATTRIBUTE_ARCHIVE)) {
        // The check comes last before the rename, so that a writer has the least time to come
        // between them; a writer that has the file open makes the rename fail, and it is tried again.
        const DWORD start = GetTickCount();
        for (;;) {
            FileSnapshot now;
            const FileRead read = readSettledFile(path, now, seen.bytes.size());
            if (read == FileRead::busy) {
                outcome = FileReplacement::busy;
                break;
            }
            if (read != FileRead::read || !sameFile(now, seen)) {
                outcome = FileReplacement::changed;
                break;
            }
            if (MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING))
                return FileReplacement::replaced;
            if (!heldByAnother(GetLastError()))
                break;
            if (!withinPatience(start)) {
                outcome = FileReplacement::busy;
                break;
            }
            Sleep(retryStepMs);
        }
    }
    SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temporary);
    return outcome;
}
