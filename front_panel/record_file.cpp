#include "front_panel/record_file.h"

#include "platform/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace recordfile {
namespace {

#ifdef Q_OS_UNIX
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString notRegularReason() {
    return QStringLiteral("not a regular file");
}
#endif

} // namespace

SystemCalls defaultSystemCalls() {
#ifdef Q_OS_UNIX
    return {::write, ::fdatasync, ::fsync};
#else
    return {nullptr, nullptr, nullptr};
#endif
}

SystemCalls& systemCalls() {
    static SystemCalls calls = defaultSystemCalls();
    return calls;
}

#ifdef Q_OS_UNIX

namespace {

// What we have written to a regular file: its end as we left it.
off_t writtenEnd(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

} // namespace

Created create(QFile& file, const QString& path) {
    Created result;
    file.close();
    file.setFileName(path);
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](int error) {
        result.reason = error == 0 ? notRegularReason() : systemReason(error);
        return result;
    };
    // A pipe, device or folder is refused before it is opened: opening a pipe for writing waits
    // for a reader, and none of them is a file a recording can be read back from.
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(0);
    // Never blocks, even on a pipe put in the name's place since the look.
    constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    result.made = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(name.constData(), flags | O_CREAT, 0666);
    if (fd < 0)
        return refuse(errno);
    const auto fail = [&](int error) {
        // A file made here goes again, unless its name was taken over meanwhile.
        struct stat mine {}, there {};
        if (result.made && ::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0 &&
            mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            ::unlink(name.constData());
        ::close(fd);
        return refuse(error);
    };
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(0);
    if (::fcntl(fd, F_SETFL, O_APPEND) != 0)
        return fail(errno);
    // Only now that the file is sure to take the recording is what it held given up.
    if (!result.made && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
        return fail(errno);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return fail(EBADF);
    result.ok = true;
    return result;
}

void removeMade(QFile& file, const QString& path) {
    struct stat mine {};
    const bool known = file.handle() >= 0 && ::fstat(file.handle(), &mine) == 0;
    file.close();
    struct stat there {};
    const QByteArray name = QFile::encodeName(path);
    if (known && ::lstat(name.constData(), &there) == 0 && there.st_dev == mine.st_dev &&
        there.st_ino == mine.st_ino)
        ::unlink(name.constData());
}

Result append(QFile& file, const QByteArray& line) {
    const int fd = file.handle();
    struct stat before {};
    if (fd < 0 || ::fstat(fd, &before) != 0)
        return {Outcome::Failed, systemReason(fd < 0 ? EBADF : errno)};
    // Only regular files can be cut back; a device simply takes the bytes or refuses them.
    const bool regular = S_ISREG(before.st_mode);
    const off_t end = regular ? writtenEnd(fd) : 0;
    if (regular && before.st_size < end)
        return {Outcome::Shortened, {}};
    const SystemCalls& sys = systemCalls();

    int error = 0;
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = sys.write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : ENOSPC; // a write that takes nothing is a full disk
            break;
        }
    }
    // Devices that cannot be synced (EINVAL) have nothing to sync.
    if (error == 0 && sys.fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0) {
        // Half a record must not stay behind: the file ends at its last whole line again.
        if (regular && ::ftruncate(fd, before.st_size) == 0) {
            ::lseek(fd, before.st_size, SEEK_SET);
            sys.fdatasync(fd);
        }
        return {Outcome::Failed, systemReason(error)};
    }
    // Cut short between the look and the write: the record went to the new end. Bytes another
    // program added meanwhile only put it further on.
    if (regular && writtenEnd(fd) - line.size() < end)
        return {Outcome::Shortened, {}};
    return {check(file), {}};
}

Outcome check(const QFile& file) {
    struct stat st {};
    const int fd = file.handle();
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Outcome::Written;
    if (st.st_nlink == 0)
        return Outcome::Deleted;
    if (st.st_size < writtenEnd(fd))
        return Outcome::Shortened;
    return Outcome::Written;
}

bool syncFolder(const QString& path, QString* reason) {
    const int error = platform::syncFolderOf(path, systemCalls().fsync);
    if (error != 0 && reason)
        *reason = systemReason(error);
    return error == 0;
}

#else

Created create(QFile& file, const QString& path) {
    Created result;
    result.made = !QFile::exists(path);
    file.close();
    file.setFileName(path);
    result.ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!result.ok)
        result.reason = file.errorString();
    return result;
}

void removeMade(QFile& file, const QString& path) {
    file.close();
    QFile::remove(path);
}

Result append(QFile& file, const QByteArray& line) {
    if (file.write(line) != line.size() || !file.flush())
        return {Outcome::Failed, file.errorString()};
    return {};
}

Outcome check(const QFile&) {
    return Outcome::Written;
}

bool syncFolder(const QString&, QString*) {
    return true;
}

#endif

} // namespace recordfile
