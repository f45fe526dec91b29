#pragma once

// Reading and replacing files named by UTF-8 paths: the one place where the
// module meets the platform's file system. Each platform has its own
// implementation file (platform/posix, platform/windows), chosen by the build.
// A file is named by its UTF-8 path; where the platform opens files by
// another form (Windows: UTF-16), this layer converts, with the conversion
// engine below it. An empty path, one holding a zero byte, and (on Windows,
// which has no byte form) one that is no UTF-8 text name no file.
// Text mode throughout: on Windows reads turn CR LF into LF and stop at 0x1A,
// and writes turn LF into CR LF; elsewhere the bytes pass unchanged.
// Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gmpi_sdk::platform
{
// A file open for reading; its layout belongs to the platform's file.
struct InputFile;

// Opens the named file for reading, denying other programs
// no access to it meanwhile. Only a regular file is opened (symbolic links
// are followed): a folder, FIFO, socket or device opens nothing, and the open
// never waits for another program (a FIFO without writer). Answers null when
// nothing was opened: also a name that names no file (above), a name the
// platform cannot represent, or any failure of the open itself. length
// receives the length the file system reports, in bytes on disk: only a hint,
// as text-mode translation, files that report 0 (such as those under /proc)
// and files that change meanwhile make the bytes read differ.
InputFile* openInputFile(const std::string& utf8Path, int64_t& length) noexcept;

// Reads up to size bytes into the buffer: answers how many were read, 0 at
// the end of the file, and -1 when reading failed.
int64_t readInputFile(InputFile& file, char* buffer, size_t size) noexcept;

void closeInputFile(InputFile* file) noexcept;

// The names a save gives the files it makes beside its target, chosen by
// the module so that what a killed save left is found again by the next
// save of the same module: the temporary file ".TAG-save-PPPPPPPPRRRRRRRR.tmp"
// and the backup ".NAME.TAG-backup" of a file written in place. The tag is
// made of ASCII letters, digits, '-' and '_'; a save with any other tag
// writes nothing.
struct SaveNames
{
    std::string tag;

    bool usable() const noexcept
    {
        if (tag.empty())
            return false;
        for (const char c : tag)
        {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
                return false;
        }
        return true;
    }
    std::string temporaryPrefix() const { return "." + tag + "-save-"; }
    std::string backupNameOf(const std::string& fileName) const { return "." + fileName + "." + tag + "-backup"; }
};

// How long a save in place waits for another save of the same file to end
// before it gives up, writing nothing.
constexpr int saveLockWaitMilliseconds = 3000;

// Makes bytes the whole content of the named file, creating
// it when missing, and answers true only when every byte has been written
// and synced to the storage device. Where the platform allows, the new
// content is written to a new file in the same folder and replaces the old
// file in one step, so that a failure at any point leaves the old file as it
// was (and leaves no new file behind). The platform files document when and
// why they write into the existing file instead.
bool replaceFileContent(const std::string& utf8Path, std::string_view bytes, const SaveNames& names) noexcept;
} // namespace gmpi_sdk::platform

// Code written against mpsdk 1.0 names this namespace platform. Where the
// header of that name is on the include path (a build that links
// mpsdk::compat; an installed package, which holds it beside this one), it
// is declared too. Nothing of this project links mpsdk::compat, so its own
// code cannot use it.
#if __has_include(<mpsdk/compat/PlatformNamespace.h>)
#include <mpsdk/compat/PlatformNamespace.h>
#endif
