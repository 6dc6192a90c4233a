// pe_file.cpp — reads a PE file's headers, maps directory addresses to file offsets through
// the section table and collects the export and import names.
#include "pe_file.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace {
// Collects export and import names from the raw bytes of a PE file. readPeDirectory puts the whole
// file into an Image, and readHeaders must succeed before the directories, section lookups or
// names are used, as they depend on the header pointer and section offset it sets. The directories
// hold addresses relative to the loaded image, so these go through offsetOf before the bytes are
// read.
class Image {
public:
    explicit Image(std::vector<char> bytes) : data(std::move(bytes)) {}

    // Null when T would run past the end: in 100 bytes a DWORD fits at 96 but not at 97. The
    // pointer leads into data and lives no longer than the Image.
    template <class T> const T* at(size_t offset) const {
        return offset + sizeof(T) <= data.size() ? reinterpret_cast<const T*>(data.data() + offset) : nullptr;
    }

    bool readHeaders() {
        const auto* dos = at<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return false;
        nt = at<IMAGE_NT_HEADERS32>(dos->e_lfanew);
        if (!nt || nt->Signature != IMAGE_NT_SIGNATURE)
            return false;
        // The section table follows the optional header, whose size is taken from the file itself.
        sectionsOffset = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
        return true;
    }

    // File offset of a relative virtual address, or 0 when no section holds it.
    size_t offsetOf(DWORD rva) const {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto* section = at<IMAGE_SECTION_HEADER>(sectionsOffset + i * sizeof(IMAGE_SECTION_HEADER));
            // For a section at address 0x2000 with its raw data at 0x600, address 0x2010 becomes
            // offset 0x610.
            if (section && rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        return 0;
    }

    std::string textAt(DWORD rva) const {
        size_t offset = offsetOf(rva);
        std::string text;
        // An address outside the sections gives offset 0 and so an empty text; otherwise reading
        // ends at the terminating zero or the end of the data.
        while (offset && offset < data.size() && data[offset])
            text += data[offset++];
        return text;
    }

    const IMAGE_DATA_DIRECTORY& directory(int index) const { return nt->OptionalHeader.DataDirectory[index]; }

private:
    std::vector<char> data;
    const IMAGE_NT_HEADERS32* nt = nullptr;
    size_t sectionsOffset = 0;
};

void readExports(const Image& image, PeDirectory& result) {
    DWORD rva = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress;
    const auto* exports = rva ? image.at<IMAGE_EXPORT_DIRECTORY>(image.offsetOf(rva)) : nullptr;
    if (!exports)
        return;
    size_t names = image.offsetOf(exports->AddressOfNames);
    // Walks an array of name addresses, so functions exported by ordinal alone don't appear.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (const auto* nameRva = image.at<DWORD>(names + i * sizeof(DWORD)))
            result.exports.push_back(image.textAt(*nameRva));
}

void readImports(const Image& image, PeDirectory& result) {
    DWORD rva = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    if (!rva)
        return;
    size_t offset = image.offsetOf(rva);
    // The list ends at a descriptor without a name, or where the data runs out.
    for (const IMAGE_IMPORT_DESCRIPTOR* descriptor; (descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(offset)) && descriptor->Name;
         offset += sizeof(IMAGE_IMPORT_DESCRIPTOR))
        result.imports.push_back(image.textAt(descriptor->Name));
}
}

PeDirectory readPeDirectory(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Image image(std::move(bytes));
    PeDirectory result;
    // A file that can't be opened yields no bytes, fails here and leaves valid false.
    if (!image.readHeaders())
        return result;
    readExports(image, result);
    readImports(image, result);
    result.valid = true;
    return result;
}
