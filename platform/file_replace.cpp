#include "platform/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>
#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace platform {

namespace {

constexpr qsizetype kBufferBytes = 64 * 1024;

std::function<int(const QString&)>& newFileRefusal() {
    static std::function<int(const QString&)> refusal;
    return refusal;
}

#ifdef Q_OS_UNIX
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}
#endif

std::function<int(int, qint64)>& reservation() {
    static std::function<int(int, qint64)> reserve;
    return reserve;
}

} // namespace

void FileReplace::setReservation(std::function<int(int fd, qint64 length)> reserve) {
    reservation() = std::move(reserve);
}

void FileReplace::setNewFileRefusal(std::function<int(const QString& folder)> refusal) {
    newFileRefusal() = std::move(refusal);
}

FileReplace::FileReplace(const QString& path) : path_(path), target_(path) {}

FileReplace::~FileReplace() {
    cancel();
}

bool FileReplace::fail(int err) {
    failed_ = true;
    error_ = qt_error_string(err);
    return false;
}

#ifdef Q_OS_UNIX

int syncFolderOf(const QString& path, int (*fsyncFn)(int)) {
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = (fsyncFn ? fsyncFn : ::fsync)(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error;
}

int followLinks(const QString& path, QString* end) {
    QString at = path;
    // As many links as the system itself follows in one name.
    for (int hops = 0; hops <= 40; ++hops) {
        const QByteArray name = native(at);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            *end = at; // a name to be made
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            *end = at;
            return 0;
        }
        QByteArray target(qMax<qsizetype>(256, st.st_size + 1), Qt::Uninitialized);
        ssize_t n;
        while ((n = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()))) ==
               target.size())
            target.resize(target.size() * 2);
        if (n < 0)
            return errno;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        // Not cleaned: a ".." after a linked folder is the system's to resolve.
        at = QDir::isAbsolutePath(next) ? next : QFileInfo(at).path() + QLatin1Char('/') + next;
    }
    return ELOOP;
}

bool FileReplace::open() {
    // Through links, the file at the chain's end is written (made if it is new) and the links stay.
    if (const int err = followLinks(path_, &target_))
        return fail(err);
    struct stat st {};
    if (::stat(native(target_).constData(), &st) == 0) {
        // A device or pipe would be swapped for a plain file, or never take the rows.
        if (!S_ISREG(st.st_mode)) {
            failed_ = true;
            error_ = QStringLiteral("not a regular file");
            return false;
        }
        exists_ = true;
        oldMode_ = st.st_mode & 07777;
        oldUid_ = st.st_uid;
        oldGid_ = st.st_gid;
        oldSize_ = st.st_size;
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // A file the user may not write (read-only, another user's) is not replaced, whatever its
    // folder allows: opening it for writing asks the system, ACLs and read-only mounts included.
    int oldFd = -1;
    if (exists_) {
        oldFd = ::open(native(target_).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (oldFd < 0)
            return fail(errno);
        struct stat now {};
        if (::fstat(oldFd, &now) != 0 || !S_ISREG(now.st_mode)) {
            ::close(oldFd);
            failed_ = true;
            error_ = QStringLiteral("not a regular file");
            return false;
        }
    }

    // A new file beside the old one, unless the old one has other names that must see the save,
    // or belongs to another user whom a new file could not be given.
    const bool keepInode = exists_ && (st.st_nlink > 1 || (st.st_uid != ::geteuid() && ::geteuid() != 0));
    if (!keepInode) {
        int madeErr = 0;
        // The folder as the system reads the name: cleaning ".." away would be wrong after a link.
        const qsizetype slash = target_.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral(".") : target_.left(qMax<qsizetype>(slash, 1));
        const auto& refusal = newFileRefusal();
        madeErr = refusal ? refusal(folder) : 0;
        for (int attempt = 0; madeErr == 0 && fd_ < 0 && attempt < 100; ++attempt) {
            // Short, so that it fits wherever the name itself does.
            temp_ =
                folder + QStringLiteral("/.vantrel-%1.tmp")
                             .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            // An old file's permissions come at the end; until then only we may read the new one.
            fd_ = ::open(native(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         exists_ ? 0600 : 0666);
            if (fd_ < 0 && errno != EEXIST)
                madeErr = errno;
        }
        if (fd_ < 0 && madeErr == 0)
            madeErr = EEXIST;
        if (fd_ >= 0) {
            if (oldFd >= 0)
                ::close(oldFd);
            mode_ = Mode::Replace;
            return true;
        }
        temp_.clear();
        // No room for a new file is no room for the list either: the old file stays untouched.
        if (!exists_ || madeErr == ENOSPC || madeErr == EDQUOT) {
            if (oldFd >= 0)
                ::close(oldFd);
            return fail(madeErr);
        }
    }
    // In place: the bytes are kept until the commit, which reserves their length, writes them over
    // the old file from its start and cuts it to the new length.
    mode_ = Mode::InPlace;
    fd_ = oldFd;
    return true;
}

bool FileReplace::flushBuffer() {
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t n =
            ::write(fd_, buffer_.constData() + done, static_cast<size_t>(buffer_.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffer_.remove(0, done);
            return fail(errno);
        }
        done += n;
        written_ += n;
    }
    buffer_.clear();
    return true;
}

bool FileReplace::write(QByteArrayView bytes) {
    if (fd_ < 0 || failed_) {
        finishFailed();
        return false;
    }
    buffer_.append(bytes);
    if (mode_ == Mode::Replace && buffer_.size() >= kBufferBytes && !flushBuffer()) {
        finishFailed();
        return false;
    }
    return true;
}

bool FileReplace::commit() {
    if (fd_ < 0 || failed_ || (mode_ == Mode::InPlace && !reserve()) || !flushBuffer()) {
        finishFailed();
        return false;
    }
    if (mode_ == Mode::InPlace && ::ftruncate(fd_, written_) != 0) {
        fail(errno);
        finishFailed();
        return false;
    }
    // On the disk before it takes the old file's place: a full disk may tell only now.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        fail(errno);
        finishFailed();
        return false;
    }
    if (mode_ == Mode::Replace && exists_) {
        // Where the system lets us: the owner first, since a change of owner drops set-id bits.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && (st.st_uid != oldUid_ || st.st_gid != oldGid_)) {
            if (::fchown(fd_, oldUid_, oldGid_) != 0)
                (void)::fchown(fd_, static_cast<uid_t>(-1), oldGid_);
        }
        (void)::fchmod(fd_, oldMode_);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        fail(errno);
        finishFailed();
        return false;
    }
    if (mode_ == Mode::Replace) {
        if (::rename(native(temp_).constData(), native(target_).constData()) != 0) {
            fail(errno);
            finishFailed();
            return false;
        }
        temp_.clear();
        // The new name on the disk as well. The file is replaced by now whatever this says.
        (void)syncFolderOf(target_);
    }
    return true;
}

bool FileReplace::reserve() {
    const qint64 length = buffer_.size();
    if (length == 0)
        return true;
    const auto& stand = reservation();
    int err = 0;
    if (stand) {
        err = stand(fd_, length);
    } else {
#ifdef __linux__
        // Allocates what the file lacks up to `length`; it never shrinks the file.
        while (::fallocate(fd_, 0, 0, length) != 0 && (err = errno) == EINTR)
            err = 0;
#else
        err = EOPNOTSUPP;
#endif
    }
    if (err == 0)
        return true;
    if (err != EOPNOTSUPP && err != ENOSYS)
        return fail(err);
    // The file system reserves nothing: what goes past the old end is written there first, so a
    // disk without room for it fails before an old byte is written over.
    for (qint64 at = oldSize_; at < length;) {
        const ssize_t n = ::pwrite(fd_, buffer_.constData() + at, static_cast<size_t>(length - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        at += n;
    }
    return true;
}

void FileReplace::finishFailed() {
    failed_ = true;
    buffer_.clear();
    if (mode_ == Mode::InPlace && fd_ >= 0) {
        struct stat st {};
        if (written_ > 0)
            (void)::ftruncate(fd_, written_); // what was written, not a mix with the old contents
        else if (::fstat(fd_, &st) == 0 && st.st_size != oldSize_)
            (void)::ftruncate(fd_, oldSize_); // a reservation that grew the file is undone
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(native(temp_).constData());
        temp_.clear();
    }
}

void FileReplace::cancel() {
    if (fd_ >= 0 || !temp_.isEmpty())
        finishFailed();
}

#else // not Unix: the system's own safe save, every result checked

int syncFolderOf(const QString&, int (*)(int)) {
    return 0;
}

int followLinks(const QString& path, QString* end) {
    *end = path; // the system's safe save writes through a link itself
    return 0;
}

bool FileReplace::open() {
    const QFileInfo info(path_);
    if (info.exists() && !info.isFile()) {
        failed_ = true;
        error_ = QStringLiteral("not a regular file");
        return false;
    }
    fd_ = 0; // open; the bytes are kept until the commit
    return true;
}

bool FileReplace::flushBuffer() {
    return true;
}

bool FileReplace::write(QByteArrayView bytes) {
    if (fd_ < 0 || failed_)
        return false;
    buffer_.append(bytes);
    return true;
}

bool FileReplace::commit() {
    if (fd_ < 0 || failed_)
        return false;
    fd_ = -1;
    QSaveFile file(path_);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(buffer_) == buffer_.size() &&
                    file.flush() && file.error() == QFileDevice::NoError && file.commit();
    if (!ok) {
        failed_ = true;
        error_ = file.errorString();
        file.cancelWriting();
    }
    buffer_.clear();
    return ok;
}

void FileReplace::finishFailed() {
    failed_ = true;
    buffer_.clear();
    fd_ = -1;
}

void FileReplace::cancel() {
    finishFailed();
}

#endif

} // namespace platform
