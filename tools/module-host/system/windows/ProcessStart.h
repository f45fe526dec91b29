#pragma once

// CreateProcessW, tried again when Wine's server answers ERROR_INTERNAL_ERROR.
// Under Wine on a loaded machine a start can fail that way for a moment (the
// server could not set the new process up yet) and succeed when tried again;
// Windows itself does not answer it for a start that could work later, so
// every other failure is answered at once. The last error is the last try's.

#include <windows.h>

namespace module_host::system
{
inline BOOL startProcess(const wchar_t* program, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                         void* environment, const wchar_t* folder, STARTUPINFOW* startup,
                         PROCESS_INFORMATION* process)
{
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt)
    {
        if (CreateProcessW(program, commandLine, nullptr, nullptr, inheritHandles, flags, environment, folder,
                           startup, process))
            return TRUE;
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == tries)
        {
            SetLastError(error);
            return FALSE;
        }
        Sleep(static_cast<DWORD>(50 * attempt));
    }
}
} // namespace module_host::system
