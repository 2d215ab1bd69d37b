#include "tools/standin/pty_device.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace standin {

namespace {

// The serial port library's lock file for `device`: the name under /dev with '/' as '_', in the
// first of its folders that is readable and holds the file already or may be written.
QString lockFileOf(const QString& device) {
    static const char* const dirs[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                       "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* d : dirs) {
        const QString dir = QString::fromLatin1(d);
        const QString file = dir + QStringLiteral("/LCK..") + name;
        const QFileInfo info(dir);
        if (info.isReadable() && (QFile::exists(file) || info.isWritable()))
            return file;
    }
    return {};
}

// Whether the library would lock `device` now: no lock there, or one it clears itself. Asked the
// way the library does it, so the verdict is the library's; a lock it clears is cleared here.
bool lockable(const QString& device) {
    const QString file = lockFileOf(device);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return true;
    QLockFile lock(file);
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}

} // namespace

int openLockableTerminal(QString* devicePath) {
    // Numbers go out lowest first, so a few locked ones are passed after as many tries.
    constexpr int kTries = 256;
    std::vector<int> aside;
    int found = -1;
    for (int i = 0; i < kTries && found < 0; ++i) {
        const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            break;
        char name[128];
        if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
            ::close(fd);
            break;
        }
        if (lockable(QString::fromLocal8Bit(name))) {
            found = fd;
            *devicePath = QString::fromLocal8Bit(name);
        } else {
            aside.push_back(fd);
        }
    }
    for (const int fd : aside)
        ::close(fd);
    return found;
}

PtyDevice::PtyDevice(QObject* parent) : QObject(parent) {}

PtyDevice::~PtyDevice() {
    close();
}

QString PtyDevice::devicePath() const {
    return linkPath_.isEmpty() ? slavePath_ : linkPath_;
}

bool PtyDevice::open(const QString& linkPath) {
    close();
    linkPath_ = linkPath;
    QString path;
    const int fd = openLockableTerminal(&path);
    if (fd < 0)
        return false;
    const int sfd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (sfd < 0) {
        ::close(fd);
        return false;
    }
    termios tio{};
    if (tcgetattr(sfd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        tcsetattr(sfd, TCSANOW, &tio);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    if (!linkPath_.isEmpty() && !placeLink(path)) {
        ::close(sfd);
        ::close(fd);
        return false;
    }
    masterFd_ = fd;
    slaveFd_ = sfd;
    slavePath_ = path;
    readNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyDevice::onReadable);
    writeNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyDevice::onWritable);
    return true;
}

void PtyDevice::close() {
    outQueue_.clear();
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    removeLink();
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    if (masterFd_ >= 0)
        ::close(masterFd_);
    slaveFd_ = masterFd_ = -1;
    slavePath_.clear();
}

bool PtyDevice::placeLink(const QString& target) {
    const QByteArray link = QFile::encodeName(linkPath_);
    struct stat st {};
    if (lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return false; // never replace a real file
        ::unlink(link.constData());
    }
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0;
}

void PtyDevice::removeLink() {
    if (linkPath_.isEmpty())
        return;
    const QByteArray link = QFile::encodeName(linkPath_);
    struct stat st {};
    if (lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Only our own link: another stand-in may have moved it meanwhile.
        char buf[4096];
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n >= 0 && QFile::decodeName(QByteArray(buf, n)) == slavePath_)
            ::unlink(link.constData());
    }
}

void PtyDevice::send(const QByteArray& bytes) {
    if (masterFd_ < 0 || bytes.isEmpty())
        return;
    outQueue_.append(bytes);
    flushOut();
}

void PtyDevice::flushOut() {
    while (!outQueue_.isEmpty() && masterFd_ >= 0) {
        const ssize_t n = ::write(masterFd_, outQueue_.constData(), size_t(outQueue_.size()));
        if (n > 0) {
            outQueue_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full (EAGAIN) or gone: wait for the notifier
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(!outQueue_.isEmpty());
}

void PtyDevice::onWritable() {
    flushOut();
    if (outQueue_.isEmpty())
        emit drained();
}

void PtyDevice::onReadable() {
    char buf[4096];
    for (;;) {
        if (masterFd_ < 0)
            return; // a slot closed us
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO && readNotifier_) {
            // No slave open at all (cannot happen while we hold ours); avoid a busy loop.
            readNotifier_->setEnabled(false);
        }
        return;
    }
}

} // namespace standin
