// Writing a whole file over an old one of the same name. An old file the user may not write
// (read-only, or another user's) is refused and left as it was. Where the folder takes a new file,
// the bytes go to a new file beside the old one, which takes the old one's place (its owner and
// permissions where the system lets us) only once every byte is on the disk: a failure leaves the
// old file as it was. A file with more than one name (hard links), another user's file we may
// write, or one in a folder that refuses a new file for a reason other than space, is written in
// place instead, so that every name and its owner keep seeing it; its new length is reserved on
// the disk before the first old byte is written over, so a disk without room leaves it as it was.
// Only a write that fails after that (a failing disk) leaves the part written.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace platform {

// Puts a folder's names (a file made or renamed in it) on the disk. `path` names a file in the
// folder; `fsyncFn` stands in for fsync in tests. Returns 0 or the system's error number; a folder
// that cannot be synced (EINVAL) counts as done.
int syncFolderOf(const QString& path, int (*fsyncFn)(int) = nullptr);

// The file a name stands for: its links followed one by one, each relative to its own folder, to a
// name that is no link, which may not exist yet. Reads no file and opens none, so a pipe or a
// device never blocks it. Returns 0 with `end` set, or the system's error (ELOOP for a loop).
int followLinks(const QString& path, QString* end);

class FileReplace {
public:
    enum class Mode {
        Replace, // a new file takes the old one's place
        InPlace, // the old file is written over and cut to the new length
    };

    explicit FileReplace(const QString& path);
    ~FileReplace(); // an open write not committed is cancelled
    FileReplace(const FileReplace&) = delete;
    FileReplace& operator=(const FileReplace&) = delete;

    // False, with errorString(), when the file cannot be written at all; nothing has changed then.
    bool open();
    // Every write's and the end's result counts: false, with errorString() (the system's reason),
    // once any byte failed to reach the file. A failed write or commit cancels the whole write.
    bool write(QByteArrayView bytes);
    bool commit();
    void cancel();

    Mode mode() const { return mode_; }
    // After a failure: whether a file of that name is still as it was before.
    bool oldFileIntact() const { return mode_ == Mode::Replace || written_ == 0; }
    QString errorString() const { return error_; }

    // For tests: asked before a new file is made in `folder`; an errno other than 0 makes the
    // making fail with it, as a folder the user may not write does.
    static void setNewFileRefusal(std::function<int(const QString& folder)> refusal);
    // For tests: stands in for the file system's reservation of `length` bytes of the open file
    // `fd`; returns 0 or an errno (EOPNOTSUPP: the file system reserves nothing).
    static void setReservation(std::function<int(int fd, qint64 length)> reserve);

private:
    bool fail(int err);
    bool flushBuffer();
    bool reserve();
    void finishFailed();

    QString path_;   // as given
    QString target_; // the file written, a link followed
    QString temp_;   // the new file beside it, in Replace mode
    Mode mode_ = Mode::Replace;
    int fd_ = -1;
    bool exists_ = false;
    bool failed_ = false;
    unsigned oldMode_ = 0;
    unsigned oldUid_ = 0;
    unsigned oldGid_ = 0;
    qint64 oldSize_ = 0;
    qint64 written_ = 0;
    QByteArray buffer_;
    QString error_;
};

} // namespace platform
