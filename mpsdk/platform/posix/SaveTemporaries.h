#pragma once

// The private files a save makes beside its target, all relative to an open
// folder descriptor: the temporary file that receives the new text and the
// backup that keeps the old text of a file written in place.
//
// Their names come from the module (SaveNames): temporary files have one
// pattern, ".TAG-save-PPPPPPPPRRRRRRRR.tmp" (the saving process's id and a
// random part, in hexadecimal), and carry an advisory lock (flock) for as
// long as their save runs. A backup is named ".NAME.TAG-backup" after the
// file it keeps, and is locked the same way.

#include <sys/types.h>

#include <string>

#include <mpsdk/platform/Utf8File.h>

namespace gmpi_sdk::platform::posix_save
{
// An open descriptor, closed when the object ends.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : value(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();

    int get() const { return value; }
    bool valid() const { return value >= 0; }
    int release();
    // Closes now and answers whether the close reported no error.
    bool closeChecked();

private:
    int value = -1;
};

// A new, empty file of the folder that nobody else can open: unnamed
// (O_TMPFILE) where the file system allows, so that a crash leaves nothing,
// otherwise under a fresh temporary name, created exclusively. mode is its
// permission (under the umask); it is locked. name is empty for an unnamed
// file. Answers an invalid descriptor with errno set when nothing was made.
Descriptor createPrivateFile(int folder, mode_t mode, const SaveNames& names, std::string& name);

// Gives an unnamed file a fresh temporary name in the folder (linkat); a
// named file keeps its name. Answers false with errno set.
bool nameTemporary(int folder, int file, const SaveNames& names, std::string& name);

// Whether the name has the pattern of a save's temporary file.
bool isTemporaryName(const std::string& name, const SaveNames& names);

// Takes the lock that keeps every other save of the file out while this one
// writes it in place (an OFD lock on the save's byte range, which holds for
// all names of the file and is dropped when the descriptor closes or the
// process ends). Waits while another save holds it, up to
// saveLockWaitMilliseconds; then answers false with errno EBUSY. A file
// system without locks answers true at once.
bool lockForSaving(int file);

// Whether another process holds the file's lock right now.
bool lockedByAnother(int file);

// Removes the folder's temporary files whose save has ended: not locked, and
// made by a process that no longer runs (or older than ten minutes).
void removeStaleTemporaries(int folder, const SaveNames& names);

// Whether the folder keeps every name once made (append-only or immutable),
// so that a temporary file could never be removed again.
bool folderKeepsItsNames(int folder);

// Syncs the folder, making a rename or a new name in it durable. A folder
// that cannot be synced for reasons that say nothing about the data (opened
// without read access, a file system without folder sync: EBADF, EINVAL,
// ENOTSUP, EROFS) counts as synced.
bool syncFolder(int folder);
} // namespace gmpi_sdk::platform::posix_save
