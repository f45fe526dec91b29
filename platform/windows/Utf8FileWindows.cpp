// Windows opens byte-string names in the ANSI code page, not UTF-8, so the
// UTF-8 path is converted to UTF-16 and opened with the wide call. Text mode
// is kept (reads turn CR LF into LF and stop at 0x1A; writes turn LF into
// CR LF), and other programs may read and write the file meanwhile.

#include "platform/Utf8File.h"

#include <share.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "gui/Utf8Conversion.h"

namespace platform
{
std::FILE* openUtf8File(const std::string& utf8Path, const char* mode, int64_t* length) noexcept
{
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos)
        return nullptr;
    try
    {
        // A name that is not valid UTF-8 names no file: the conversion throws.
        const std::u16string widePath = gmpi_sdk::utf8ToWide(utf8Path);

        // The mode in wide form, with text mode stated so that a changed
        // process-wide default (_fmode) cannot switch it to binary.
        std::wstring wideMode;
        for (const char* c = mode; *c; ++c)
            wideMode.push_back(static_cast<wchar_t>(*c));
        if (wideMode.find(L'b') == std::wstring::npos && wideMode.find(L't') == std::wstring::npos)
            wideMode.push_back(L't');

        static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
        std::FILE* file = _wfsopen(reinterpret_cast<const wchar_t*>(widePath.c_str()), wideMode.c_str(), _SH_DENYNO);
        if (file && length)
            *length = openFileLength(file);
        return file;
    }
    catch (...)
    {
        return nullptr;
    }
}

int64_t openFileLength(std::FILE* file) noexcept
{
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
    return static_cast<int64_t>(status.st_size);
}
} // namespace platform
