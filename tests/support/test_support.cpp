/*
 * Gathers helpers the tests share: building byte strings, matching what the meter heard against an
 * expected command line, and pumping the Qt event loop until a condition holds or time runs out.
 * The capture classes install a platform hook, event filter or standard-error redirect in their
 * constructor and undo it in their destructor, so one must outlive every call it should catch. The
 * process helpers tie a QProcess child's life to the test process and run a callable as an
 * ordinary user, forking first when the test runs as root.
 */
#include "tests/support/test_support.h"

#include "platform/pump.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {

// The char cast keeps one byte per value, so callers pass values in 0..255, e.g. bytes({0x02,
// 0x03}) gives two bytes.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Builds an anchored regular expression one expected letter at a time and matches the whole heard
// text against it. For example, with Polls::Between, "AJM" becomes
// ^(?:A+M)*(?:A+J){1,}(?:A+M)*M(?:A+M)*$, so heard "AAJAJAMM" matches: two reading groups, one
// poll cycle, then M.
bool lineMatches(const QByteArray& heard, const QByteArray& expected, Polls polls) {
    // With Polls::No the poll piece is empty, so nothing may come before, between or after the
    // steps.
    const QString poll = polls == Polls::Between ? QStringLiteral("(?:A+M)*") : QString();
    QString pattern = QStringLiteral("^");
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char c = expected[i];
        pattern += poll;
        if (c == 'A' && i + 1 < expected.size() && expected[i + 1] == 'J') {
            // A run of readings as one counted group: nested repeats would make a failing match
            // take exponential time.
            int pairs = 0;
            // Counts consecutive "AJ" pairs; i leaves the loop just past the last pair.
            while (i + 1 < expected.size() && expected[i] == 'A' && expected[i + 1] == 'J') {
                ++pairs;
                i += 2;
            }
            // Steps back one so the for loop's ++i lands on the first letter after the run: for
            // "AJAJM", i leaves the while at 4, becomes 3, and the next pass reads 'M'.
            --i;
            // {pairs,} requires at least as many readings as expected, so "AJAJ" needs two or more
            // A+J groups.
            pattern += QStringLiteral("(?:A+J){%1,}").arg(pairs);
        } else {
            // Only 'A' may repeat; every other byte must appear exactly once, escaped so that a
            // byte such as '.' or '+' matches itself.
            pattern += c == 'A' ? QStringLiteral("A+")
                                : QRegularExpression::escape(QString(QChar(static_cast<uchar>(c))));
        }
    }
    pattern += poll + QStringLiteral("$");
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 maps each byte to one character, so raw bytes above 0x7F compare one for one with
    // the pattern's escaped characters.
    return re.match(QString::fromLatin1(heard)).hasMatch();
}

bool lineMatches(const QString& heard, const QString& expected, Polls polls) {
    return lineMatches(heard.toLatin1(), expected.toLatin1(), polls);
}

QByteArray lineDiff(const QByteArray& heard, const QByteArray& expected) {
    // Shows both as space-separated hex, since raw meter bytes are often unprintable.
    return "heard " + heard.toHex(' ') + ", expected " + expected.toHex(' ');
}

QByteArray lineDiff(const QString& heard, const QString& expected) {
    return "heard \"" + heard.toLatin1() + "\", expected \"" + expected.toLatin1() + "\"";
}

// Checks `done` before every wait, so it returns true without pumping when the condition already
// holds, and false only once the deadline passes with `done` still false.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Milliseconds left; e.g. seconds 0.5 with 480 ms gone leaves 20.
        const qint64 left = static_cast<qint64>(seconds * 1000) - t.elapsed();
        if (left <= 0)
            return false;
        // A single-shot timer of at most 20 ms ensures an event arrives, so the blocking
        // processEvents wakes and `done` is checked at least that often even when nothing else
        // happens.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(std::min<qint64>(left, 20)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pumpFor(double seconds) {
    // A condition that never holds makes waitUntil run to its deadline.
    waitUntil([] { return false; }, seconds);
}

MessageCapture::MessageCapture(platform::MsgResult a) : answer(a) {
    // Each box is appended to `boxes` and answered with the current `answer`, so a test may change
    // `answer` between boxes. The lambda holds `this`, so the object must not move while
    // installed.
    platform::setMsgResponder([this](const platform::MsgRecord& r) {
        boxes.append(r);
        return answer;
    });
}

MessageCapture::~MessageCapture() {
    // Clears the responder so later boxes no longer reach a destroyed object.
    platform::setMsgResponder({});
}

QStringList MessageCapture::texts() const {
    QStringList out;
    for (const auto& b : boxes)
        out << b.text;
    return out;
}

QList<int>& EndCapture::codes() {
    // A function-local static, because the hook below is a captureless lambda that can reach the
    // list only this way; every EndCapture shares it.
    static QList<int> c;
    return c;
}

EndCapture::EndCapture() {
    // Each new capture starts empty; codes recorded by an earlier one are dropped.
    codes().clear();
    platform::setEndProgramHook([](int code) { codes().append(code); });
}

EndCapture::~EndCapture() {
    platform::setEndProgramHook(nullptr);
}

CaptionLog::CaptionLog(QWidget* w) : w_(w) {
    // Watches the window's own events; the filter never consumes them.
    w->installEventFilter(this);
}

bool CaptionLog::eventFilter(QObject*, QEvent* e) {
    // The title is already set when this event is sent, so windowTitle() reads the new caption.
    if (e->type() == QEvent::WindowTitleChange)
        captions << w_->windowTitle();
    return false;
}

StderrCapture::StderrCapture() {
    // Flushes first so text buffered before the capture still goes to the real standard error.
    std::fflush(stderr);
    char name[] = "/tmp/vantrel-stderr-XXXXXX";
    // mkstemp fills in the X's and opens the file; on failure nothing is redirected and text()
    // returns empty.
    file_ = ::mkstemp(name);
    if (file_ < 0)
        return;
    ::unlink(name);
    // Keeps the original descriptor 2 so the destructor can put it back.
    saved_ = ::dup(2);
    ::dup2(file_, 2);
}

StderrCapture::~StderrCapture() {
    // Flushes so buffered output lands in the capture file before descriptor 2 is restored.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    if (file_ >= 0)
        ::close(file_);
}

QString StderrCapture::text() const {
    std::fflush(stderr);
    if (file_ < 0)
        return {};
    QByteArray all;
    char buf[4096];
    for (off_t at = 0;;) {
        // pread reads from an explicit offset without moving the file position that descriptor 2
        // shares with file_, so writes go on appending after text() is called.
        const ssize_t n = ::pread(file_, buf, sizeof buf, at);
        if (n <= 0)
            break;
        all.append(buf, n);
        at += n;
    }
    return QString::fromLocal8Bit(all);
}

void typeIntoBox(QLineEdit* edit, const QString& typed, const QString& text) {
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, typed);
    // QCOMPARE returns from this function on failure, so the Backspace check runs only when the
    // typed text matched.
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), text.chopped(1));
}

OnEvent::OnEvent(QObject* watched, QEvent::Type type, std::function<void()> action)
    : watched_(watched), type_(type), action_(std::move(action)) {
    watched->installEventFilter(this);
}

bool OnEvent::eventFilter(QObject* watched, QEvent* e) {
    // Runs the action before the target handles the event, and returns false so the event still
    // reaches it.
    if (watched == watched_ && e->type() == type_)
        action_();
    return false;
}

QString pressEditKeys(QLineEdit* edit, const QList<int>& keys) {
    edit->setFocus();
    for (const int key : keys) {
        const QString text = key == Qt::Key_Delete ? QStringLiteral("\x7f") : QString();
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(key), text, Qt::NoModifier);
    }
    return edit->text();
}

void tabWalks(const QList<QWidget*>& order) {
    for (QWidget* next : order) {
        // Each Tab goes to whatever has the focus now, so the walk starts from the focus the test
        // set and each step builds on the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

QString artifactsDir() {
    QString dir = qEnvironmentVariable("VANTREL_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("vantrel-artifacts"));
    // mkpath also succeeds when the folder is already there, so repeated calls return the same
    // path.
    QDir().mkpath(dir);
    return dir;
}

void endWithTest(QProcess& process, std::function<void()> inChild) {
    // Taken in the parent so the child can compare it with its own parent pid after the fork.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, inChild = std::move(inChild)] {
        // Killed, not asked: a stand-in stopped by its test would never see a request to end.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The check comes after prctl: if the parent died before the death signal was armed, that
        // signal would never come.
        if (::getppid() != parent)
            ::_exit(127); // the test ended while this was being started
        if (inChild)
            inChild();
    });
}

unsigned ordinaryUid() {
    // A non-root user is already ordinary, so its own uid is returned.
    if (geteuid() != 0)
        return geteuid();
    const passwd* nobody = getpwnam("nobody");
    // Uses the same fallback id as asOrdinaryUser so both report the same user.
    return nobody ? nobody->pw_uid : 65534;
}

QByteArray asOrdinaryUser(const std::function<QByteArray()>& act) {
    if (geteuid() != 0)
        return act();
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    int fds[2];
    // The pipe carries what `act` returns from the child back to this process.
    if (pipe(fds) != 0)
        return "<no pipe>";
    // Forked without exec, so the child shares this program's code and calls `act` directly.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Groups before user: setgroups and setresgid need root, so they must run before setresuid
        // gives it up, and the geteuid check confirms the drop before `act` runs.
        const QByteArray out = setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
                                       setresuid(uid, uid, uid) == 0 && geteuid() == uid
                                   ? act()
                                   : QByteArray("<cannot drop privileges>");
        (void)!write(fds[1], out.constData(), static_cast<size_t>(out.size()));
        // _exit skips the atexit handlers and static destructors that belong to the test process.
        _exit(0);
    }
    // The parent's write end must be closed for read to return 0 once the child exits.
    close(fds[1]);
    QByteArray out;
    char buf[512];
    // Reads until end of file, retrying when a signal interrupts a read.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buf, n);
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child so it does not linger after its output is read.
    waitpid(pid, &status, 0);
    return out;
}

} // namespace testing
