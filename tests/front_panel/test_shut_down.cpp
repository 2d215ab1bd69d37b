// The program's end, run as a process of its own on the meter stand-in: closing the main window,
// a start-up that fails, and the signals that ask a program to end. However it ends, its exit
// says how, and the lock it took on the serial device is gone, so the next program that opens
// the device is not told it is busy.
#include "platform/serial_control.h"
#include "tests/support/standin_process.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using testing::StandinProcess;
using testing::waitUntil;

namespace {

// The program, driven as a user and a window manager would, with COM1 on `device`.
class Program {
public:
    explicit Program(const QString& device) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_COM1"), device);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test run from a background job would pass its ignored signals on.
        testing::endWithTest(process, [] {
            for (const int sig : {SIGINT, SIGTERM, SIGHUP})
                ::signal(sig, SIG_DFL);
        });
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine())
                lines << QString::fromLocal8Bit(process.readLine().trimmed());
        });
        process.start(QStringLiteral(DRIVEN_PROGRAM), {});
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool says(const QString& line, double seconds = 30) {
        return waitUntil([&] { return lines.contains(line); }, seconds);
    }
    bool ended(double seconds = 30) {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, seconds);
    }
    qint64 pid() const { return process.processId(); }

    QProcess process;
    QStringList lines;
};

// The stand-in behind a link of its own. It holds its terminal, so the terminal's number goes to
// no one else while the test runs.
struct Meter {
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("meter"));
    StandinProcess standin;
    QString device; // the terminal behind the link, whose lock the program takes

    bool start() {
        if (!standin.start(link))
            return false;
        device = QFileInfo(link).canonicalFilePath();
        return !device.isEmpty();
    }
};

// Who holds the lock on `device`: the process named in it, 0 when there is no lock.
qint64 lockHolder(const QString& device) {
    const QString file = platform::lockFileFor(device);
    if (!QFile::exists(file))
        return 0;
    qint64 pid = -1;
    QLockFile(file).getLockInfo(&pid, nullptr, nullptr);
    return pid;
}

} // namespace

class TestShutDown : public QObject {
    Q_OBJECT
private slots:
    void endReleasesThePort_data();
    void endReleasesThePort();
    void failedStartUpEndsAfterItsMessage();
};

void TestShutDown::endReleasesThePort_data() {
    QTest::addColumn<int>("signal"); // 0: the main window is closed
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<int>("code");
    QTest::newRow("main window closed") << 0 << QProcess::NormalExit << 0;
    QTest::newRow("interrupt") << int(SIGINT) << QProcess::CrashExit << int(SIGINT);
    QTest::newRow("terminate") << int(SIGTERM) << QProcess::CrashExit << int(SIGTERM);
    QTest::newRow("hang-up") << int(SIGHUP) << QProcess::CrashExit << int(SIGHUP);
}

void TestShutDown::endReleasesThePort() {
    QFETCH(int, signal);
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(int, code);
    Meter meter;
    QVERIFY(meter.start());
    Program program(meter.link);
    QVERIFY2(program.says(QStringLiteral("ready")), qPrintable(program.lines.join(u'\n')));
    QCOMPARE(lockHolder(meter.device), program.pid());

    if (signal == 0)
        program.process.write("close\n");
    else
        ::kill(static_cast<pid_t>(program.pid()), signal);
    QVERIFY(program.ended());
    QCOMPARE(program.process.exitStatus(), status);
    QCOMPARE(program.process.exitCode(), code);
    QCOMPARE(lockHolder(meter.device), 0);
    QVERIFY(!program.lines.join(u'\n').contains(QStringLiteral("box:")));
}

// A second program on a port the first has open: it tells the user, ends only once the message
// is answered, and leaves the first one's lock alone.
void TestShutDown::failedStartUpEndsAfterItsMessage() {
    Meter meter;
    QVERIFY(meter.start());
    Program first(meter.link);
    QVERIFY(first.says(QStringLiteral("ready")));

    Program second(meter.link);
    QVERIFY(second.says(QStringLiteral("box: No device found, try again!")));
    QVERIFY(second.ended());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 1);
    QVERIFY(!second.lines.contains(QStringLiteral("ready")));
    QCOMPARE(lockHolder(meter.device), first.pid());

    first.process.write("close\n");
    QVERIFY(first.ended());
    QCOMPARE(first.process.exitCode(), 0);
    QCOMPARE(lockHolder(meter.device), 0);
}

QTEST_MAIN(TestShutDown)
#include "test_shut_down.moc"
