// Appending to the recording file so that every record is whole on disk or not there at all, and
// noticing a file that lost its name or was cut short by another program. The system calls go
// through a table tests can replace.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class QFile;

namespace recordfile {

enum class Outcome {
    Written,   // on disk, synced
    Failed,    // not written; the file is cut back to what it held before
    Deleted,   // written, but the file no longer has a name: everything in it goes at close
    Shortened, // another program cut the file shorter than what was written to it
};

struct Result {
    Outcome outcome = Outcome::Written;
    QString reason; // the system's words for a failure
};

struct Created {
    bool ok = false;
    bool made = false; // no file of that name was there before
    QString reason;    // the system's words when not ok
};
// Opens `path` as the recording file: made afresh, or an existing file emptied once it is sure to
// be opened. Anything but a regular file (a pipe, a device, a folder) is refused with the reason
// "not a regular file", and nothing here waits. Every write goes to the file's end, so a file
// cut short meanwhile is never padded out to where we were, and one another program added to
// takes our next records after its bytes.
Created create(QFile& file, const QString& path);
// Closes `file` and removes `path` if it is still the file `create` made there.
void removeMade(QFile& file, const QString& path);

// Writes `line` at the end of the open file and syncs it; a file found shorter than what was
// written to it takes nothing.
Result append(QFile& file, const QByteArray& line);
// Whether the open file is still as we left it: Written, Deleted (no name left in any folder) or
// Shortened (shorter than what was written to it; a longer one is as we left it).
Outcome check(const QFile& file);
// Syncs the folder that holds `path`, so that a new file's name survives a power cut.
// False with the system's reason when it cannot.
bool syncFolder(const QString& path, QString* reason = nullptr);

struct SystemCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
};
// The calls in use; tests swap entries to inject failures and put the table back after.
SystemCalls& systemCalls();
SystemCalls defaultSystemCalls();

} // namespace recordfile
