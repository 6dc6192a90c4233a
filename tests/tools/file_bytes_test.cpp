// Settings files read and replaced while other programs hold them as the plugin's writer and
// readers do: a read waits for a writer, a replacement waits for a reader, and a file that
// changed after it was read is never replaced.
#include "tools/file_bytes.h"

#include "kit/owners.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Reads and replaces a real file in a temporary folder named after the process id, while other
// handles hold it or after it has changed. A read fills a FileSnapshot, which the replacement
// takes back to tell whether the file is still the one that was read. Other programs are played by
// handles opened with shared reading and writing, either held for a whole call or closed by a
// second thread after 300 ms. Each test must leave exactly one file in the folder, which shows up
// a forgotten temporary one.
class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        folder = std::string(temp) + "skimlet-file-bytes-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\Skimlet.rc";
        write("Skimlet.feedCount: 0\r\n");
    }

    void TearDown() override {
        EXPECT_EQ(filesInFolder(), 1) << "a temporary file was left behind";
        // DeleteFileA fails on a read-only file, and one test leaves the file that way.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        RemoveDirectoryA(folder.c_str());
    }

    void write(const std::string& bytes) {
        Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }

    std::string contents() {
        std::string bytes;
        EXPECT_EQ(readFileBytes(path.c_str(), bytes), FileRead::read);
        return bytes;
    }

    int filesInFolder() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        int files = 0;
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do
            files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(search, &found));
        FindClose(search);
        return files;
    }

    // The file opened as the C library opens it: fopen(path, "rb") or fopen(path, "wb").
    HANDLE openShared(DWORD access) {
        return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string folder, path;
};

// Closes a handle after a while on a thread of its own: another program done with the file.
DWORD WINAPI closeLater(void* handle) {
    // The thread owns the handle from here on; it is closed on return, after the sleep.
    const Handle taken(static_cast<HANDLE>(handle));
    Sleep(300);
    return 0;
}

// Content and attributes decide, not the act of writing: the same bytes written again still allow
// the replacement, while hiding the file prevents it although no byte differs.
TEST_F(FileBytesTest, AFileThatChangedAfterItWasReadIsNotReplaced) {
    struct Case {
        const char* change;
        FileReplacement outcome;
    } cases[] = {
        {"nothing", FileReplacement::replaced},
        {"the same bytes written again", FileReplacement::replaced},
        {"a value", FileReplacement::changed},
        {"a line added", FileReplacement::changed},
        {"the hidden attribute", FileReplacement::changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // write uses CREATE_ALWAYS with normal attributes, which Windows refuses on a hidden file,
        // so the attributes are reset before each case.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        write("Skimlet.feedCount: 0\r\n");
        FileSnapshot seen;
        ASSERT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
        EXPECT_EQ(seen.bytes, "Skimlet.feedCount: 0\r\n");
        const std::string change = c.change;
        if (change == "the same bytes written again")
            write("Skimlet.feedCount: 0\r\n");
        else if (change == "a value")
            write("Skimlet.feedCount: 9\r\n");
        else if (change == "a line added")
            write("Skimlet.feedCount: 0\r\nSkimlet.x: 1\r\n");
        else if (change == "the hidden attribute")
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
        // Taken after the change, so a refused replacement must leave the other program's text and
        // not the text first read.
        const std::string before = contents();
        EXPECT_EQ(replaceUnchangedFile(path.c_str(), seen, "new"), c.outcome);
        EXPECT_EQ(contents(), c.outcome == FileReplacement::replaced ? "new" : before);
    }
}

TEST_F(FileBytesTest, AReadWaitsForAWriterAndGivesUpOnOneThatStays) {
    // A reader does not hold the read up.
    Handle reader(openShared(GENERIC_READ));
    FileSnapshot seen;
    EXPECT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
    reader.reset();

    {
        // This writer outlasts the call, so the read has to give up with busy.
        Handle writer(openShared(GENERIC_WRITE));
        EXPECT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::busy);
    }
    // The handle is opened before the thread exists, so the read is certain to meet a writer; it
    // must keep trying for the 300 ms until that one closes.
    Handle closer(CreateThread(nullptr, 0, closeLater, openShared(GENERIC_WRITE), 0, nullptr));
    ASSERT_NE(closer.get(), nullptr);
    EXPECT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
    EXPECT_EQ(seen.bytes, "Skimlet.feedCount: 0\r\n");
    WaitForSingleObject(closer.get(), INFINITE);
}

TEST_F(FileBytesTest, AReplacementWaitsForAProgramThatHasTheFileOpen) {
    FileSnapshot seen;
    ASSERT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
    {
        // A mere reader is enough to hold up a replacement, though it does not hold up a read.
        Handle reader(openShared(GENERIC_READ));
        EXPECT_EQ(replaceUnchangedFile(path.c_str(), seen, "new"), FileReplacement::busy);
    }
    EXPECT_EQ(contents(), "Skimlet.feedCount: 0\r\n");

    Handle closer(CreateThread(nullptr, 0, closeLater, openShared(GENERIC_READ), 0, nullptr));
    ASSERT_NE(closer.get(), nullptr);
    // The snapshot from before the busy attempt still serves, since that attempt left the file as
    // it was.
    EXPECT_EQ(replaceUnchangedFile(path.c_str(), seen, "new"), FileReplacement::replaced);
    WaitForSingleObject(closer.get(), INFINITE);
    EXPECT_EQ(contents(), "new");
}

TEST_F(FileBytesTest, AReplacementKeepsHiddenAndSystem) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    FileSnapshot seen;
    ASSERT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
    EXPECT_FALSE(isReadOnly(seen));
    ASSERT_EQ(replaceUnchangedFile(path.c_str(), seen, "new"), FileReplacement::replaced);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    // This sets the whole attribute set, so hidden and system are cleared here, after they were
    // checked.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(readSettledFile(path.c_str(), seen, 1000), FileRead::read);
    // The answer comes from the snapshot, so the file has to be read again after its attributes
    // change.
    EXPECT_TRUE(isReadOnly(seen));
}

TEST_F(FileBytesTest, ReadsAreBounded) {
    FileSnapshot seen;
    // The file holds 22 bytes; over a limit of 5 the read reports tooLarge instead of passing off
    // the first 5 as the file.
    EXPECT_EQ(readSettledFile(path.c_str(), seen, 5), FileRead::tooLarge);
    EXPECT_EQ(readSettledFile((folder + "\\missing.rc").c_str(), seen, 1000), FileRead::unreadable);
    std::string bytes;
    EXPECT_EQ(readFileBytes(path.c_str(), bytes, 5), FileRead::tooLarge);
}

} // namespace
