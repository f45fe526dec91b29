#pragma once

// The private files a save makes beside its target on Windows: the temporary
// file that receives the new text and the backup that keeps the old text of
// a file written in place.
//
// Their names come from the module (SaveNames): temporary files have one
// pattern, ".TAG-save-PPPPPPPPRRRRRRRR.tmp" (the saving process's id and a
// random part, in hexadecimal). While a save
// runs, its temporary file is open without any sharing and marked for
// deletion, so nobody else can open it and a killed save leaves nothing;
// only just before the replace is the mark taken off. A backup is named
// ".NAME.TAG-backup" after the file it keeps.

#include <windows.h>

#include <string>

#include <mpsdk/platform/Utf8File.h>

namespace gmpi_sdk::platform::windows_save
{
// The path as the wide calls take it past MAX_PATH: full, with the "\\?\"
// prefix, where it (or a temporary name beside it) would be too long
// otherwise; unchanged where it is short.
std::wstring longPathForm(const std::wstring& path);

std::wstring folderOf(const std::wstring& path);

// A fresh path of the temporary pattern in the folder.
std::wstring freshTemporaryPath(const std::wstring& folder, const SaveNames& names);

// Whether the module runs under Wine (its ntdll exports wine_get_version),
// where files live on a Unix file system with Unix mode bits.
bool runsUnderWine();

// A new file of the folder, created exclusively, open for writing without
// any sharing and marked for deletion when its last handle closes. With
// ownerOnly, it is private: on Windows its access list grants the process's
// user alone (a protected list, nothing inherited); under Wine it gets the
// Unix mode 0600. INVALID_HANDLE_VALUE with the system's error when none
// could be made.
HANDLE createPrivateFile(const std::wstring& folder, bool ownerOnly, const SaveNames& names, std::wstring& path);

// The backup of a file written in place, created exclusively under its name,
// open for reading and writing without any sharing, hidden, and private as
// a private file above. INVALID_HANDLE_VALUE with the system's error when
// none could be made.
HANDLE createBackupFile(const std::wstring& path);

// Takes the deletion mark off, so the file stays when its handle closes.
bool keepFile(HANDLE file);
// Marks the file for deletion when its last handle closes.
bool removeWhenClosed(HANDLE file);

// Whether the file name (without folder) has the temporary pattern.
bool isTemporaryName(const std::wstring& name, const SaveNames& names);

// Takes the lock that keeps every other save of the file out while this one
// writes it in place (LockFileEx on the save's byte range), waiting while
// another save holds it, up to saveLockWaitMilliseconds. Answers false with
// ERROR_LOCK_VIOLATION when the wait ran out.
bool lockForSaving(HANDLE file);

// Removes the folder's temporary files whose save has ended: made by a
// process that no longer runs, or older than ten minutes, and not held open
// by anyone.
void removeStaleTemporaries(const std::wstring& folder, const SaveNames& names);

// The backup beside a file: ".NAME.TAG-backup".
std::wstring backupPathOf(const std::wstring& file, const SaveNames& names);
} // namespace gmpi_sdk::platform::windows_save
