#include "logger_data/file_transfer.h"
#include "platform/common_dialog.h"
#include "platform/file_replace.h"
#include "platform/grid.h"
#include "tests/support/list_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::CommonDialog;

using testing::CaptionLog;
using testing::ListWindow;
using testing::asOrdinaryUser;
using testing::ordinaryUid;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the save dialogs in turn: a path, or nullopt for a cancel; records what each asked.
struct DialogScript {
    QList<std::optional<QString>> answers;
    QList<CommonDialog::Request> requests;
    DialogScript() {
        CommonDialog::setResponder([this](const CommonDialog::Request& r) {
            requests << r;
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
    ~DialogScript() { CommonDialog::setResponder({}); }
};

// Rows "1 TAB 10:00:00 TAB 812.5" and on, `n` of them.
QStringList numberedRows(int n) {
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows << QString("%1\t10:00:00\t812.5").arg(i);
    return rows;
}
// The bytes an export of `rows` under the header "No.s", "Time", "W/(M)2" gives.
QByteArray exportBytes(const QStringList& rows) {
    QByteArray out = "No.s\tTime\tW/(M)2\t\r\n";
    for (const QString& r : rows)
        out += r.toLatin1() + "\t\r\n";
    return out;
}

QByteArray writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return "<cannot write>";
    return bytes;
}

// The process may write no file past `bytes` while it lives, as on a disk with that much room left:
// a write past it fails (EFBIG) instead of raising a signal. Needs no privilege.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before_;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    bool ok() const { return ok_; }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

// Bytes the disk has room for: none, "a little" (10), "one short" of `bytes`, else `otherwise`.
qint64 roomFor(const QString& room, qsizetype bytes, qint64 otherwise) {
    return room == "none" ? 0 : room == "a little" ? 10 : room == "one short" ? bytes - 1 : otherwise;
}

// The list saved while the disk has room for `limit` bytes; nothing when the limit cannot be set.
std::optional<bool> saveWithRoom(ListWindow& list, RecordingState& rec, qint64 limit) {
    FileSizeLimit full(limit);
    if (!full.ok())
        return std::nullopt;
    return SaveGridToFile(*list.window, *list.grid, rec);
}

// A folder that refuses a new file with `error` (by default as one the user may not write does),
// while it lives.
struct NoNewFiles {
    explicit NoNewFiles(int error = EACCES) {
        platform::FileReplace::setNewFileRefusal([error](const QString&) { return error; });
    }
    ~NoNewFiles() { platform::FileReplace::setNewFileRefusal({}); }
};

// A file system whose reservation answers `error` without reserving anything, while it lives:
// EOPNOTSUPP as one that cannot reserve, 0 as one that says it did.
struct Reservation {
    explicit Reservation(int error) {
        platform::FileReplace::setReservation([error](int, qint64) { return error; });
    }
    ~Reservation() { platform::FileReplace::setReservation({}); }
};



struct stat statOf(const QString& path) {
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Records the longest text the grid hands the style to draw in a cell, and the cell's width.
class DrawnTextLog : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                longest = std::max(longest, item->text.size());
                widest = std::max(widest, item->rect.width());
                ++cells;
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable qsizetype longest = 0;
    mutable int widest = 0;
    mutable int cells = 0;
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void writesExactBytes_data();
    void writesExactBytes();
    void leavesCaptionAndBottomRightCell();
    void leavesAnOuterHourglass();
    void everySaveDialogAsksBeforeReplacing();
    void cancelFirstAndLaterDialogs();
    void failedExportTellsAndCleansUp_data();
    void failedExportTellsAndCleansUp();
    void failureHalfWayLeavesTheOldFile();
    void fullDiskNeverReplacesTheOldFile_data();
    void fullDiskNeverReplacesTheOldFile();
    void savingOverAFile_data();
    void savingOverAFile();
    void fullDiskWhileWritingInPlace_data();
    void fullDiskWhileWritingInPlace();
    void failureWhileWritingInPlace();
    void inPlaceFileThatCannotBeWritten();
    void fileTheUserMayNotWrite_data();
    void fileTheUserMayNotWrite();
    void hugeCellIsDrawnCutAndSavedWhole();
    void longNamesSave_data();
    void longNamesSave();
    void savingThroughLinks_data();
    void savingThroughLinks();
};

void TestExport::writesExactBytes_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("header only: one line")
        << "Btu/((ft)2.h)" << QStringList{} << QByteArray("No.s\tTime\tBtu/((ft)2.h)\t\r\n");
    QTest::newRow("small list")
        << "W/(M)2" << QStringList{"1\t10:15:02\t812.5", "2\t10:15:04\t 12.5"}
        << QByteArray("No.s\tTime\tW/(M)2\t\r\n1\t10:15:02\t812.5\t\r\n2\t10:15:04\t 12.5\t\r\n");
    QTest::newRow("empty cells give double TABs")
        << "W/(M)2" << QStringList{"3\t\t", "\t10:00:00\t"}
        << QByteArray("No.s\tTime\tW/(M)2\t\r\n3\t\t\t\r\n\t10:00:00\t\t\r\n");
    QTest::newRow("ANSI single bytes")
        << QString::fromUtf8("\xc2\xb5W") << QStringList{"1\t10:00:00\t5\xc2\xb0"}
        << QByteArray("No.s\tTime\t\xb5W\t\r\n1\t10:00:00\t5\xb0\t\r\n");
}

void TestExport::writesExactBytes() {
    QFETCH(QString, unit);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    {
        QFile old(path); // a longer file of that name is replaced whole
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    ListWindow list(rows, unit);
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    CaptionLog log(list.window);
    testing::MessageCapture boxes;
    QVERIFY(SaveGridToFile(*list.window, *list.grid, rec));
    QCOMPARE(readAll(path), bytes);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!rec.File.isOpen());
    QVERIFY(!rec.FileChosen);
    // Progress from the header row on, every few hundred ms; then the caption comes back.
    QCOMPARE(log.captions.first(), QString("0Records Completed"));
    QCOMPARE(log.captions.last(), QString("Real Time List"));
}

void TestExport::leavesCaptionAndBottomRightCell() {
    QTemporaryDir dir;
    ListWindow list({"1\t10:00:00\t1", "2\t10:00:02\t2"});
    RecordingState rec;
    rec.SaveFileName = dir.filePath("a.txt");
    rec.FileChosen = true;
    QVERIFY(SaveGridToFile(*list.window, *list.grid, rec));
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
    QCOMPARE(list.grid->row(), 2);
    QCOMPARE(list.grid->col(), 2);
    QCOMPARE(list.grid->text(), QString("2"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestExport::leavesAnOuterHourglass() {
    // A save can run inside the event pumps of a print: its end puts back only its own hourglass.
    QTemporaryDir dir;
    ListWindow list({"1\t10:00:00\t1"});
    RecordingState rec;
    rec.SaveFileName = dir.filePath("a.txt");
    rec.FileChosen = true;
    platform::BusyPointer printing;
    QVERIFY(SaveGridToFile(*list.window, *list.grid, rec));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    printing.release();
    printing.release(); // once only
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestExport::everySaveDialogAsksBeforeReplacing() {
    QTemporaryDir dir;
    DialogScript script;
    script.answers = {dir.filePath("one.txt"), dir.filePath("two.txt"), dir.filePath("three.txt")};
    QWidget panel;
    CommonDialog cmd(&panel); // one control for the whole run
    RecordingState rec;
    for (int i = 0; i < 3; ++i)
        AskSaveFileName(cmd, rec);
    QCOMPARE(script.requests.size(), 3);
    for (const auto& r : script.requests) {
        QVERIFY(r.confirmOverwrite); // the first of the run too
        QCOMPARE(r.action, CommonDialog::ActionSave);
        QCOMPARE(r.filter, QString("All Files (*.*)|*.*|"));
        QCOMPARE(r.filterIndex, 0);
    }
    QCOMPARE(rec.SaveFileName, dir.filePath("three.txt"));
    QVERIFY(rec.FileChosen);
}

void TestExport::cancelFirstAndLaterDialogs() {
    DialogScript script;
    QWidget panel;
    CommonDialog cmd(&panel);
    RecordingState rec;
    rec.SaveFileName = "/earlier/name.txt";
    rec.FileChosen = true;

    script.answers = {std::nullopt}; // the run's first dialog: a cancel is no error
    AskSaveFileName(cmd, rec);
    QCOMPARE(rec.SaveFileName, QString());
    QVERIFY(!rec.FileChosen);

    script.answers = {QString("/data/kept.txt"), std::nullopt};
    AskSaveFileName(cmd, rec);
    QCOMPARE(rec.SaveFileName, QString("/data/kept.txt"));
    QVERIFY(rec.FileChosen);
    AskSaveFileName(cmd, rec); // a later cancel changes nothing
    QCOMPARE(rec.SaveFileName, QString("/data/kept.txt"));
    QVERIFY(rec.FileChosen);
    rec.FileChosen = false; // as after an export
    script.answers = {std::nullopt};
    AskSaveFileName(cmd, rec);
    QVERIFY(!rec.FileChosen);
    QCOMPARE(script.requests.size(), 4);
}

void TestExport::failedExportTellsAndCleansUp_data() {
    QTest::addColumn<QString>("target"); // relative to a fresh folder, or absolute
    QTest::newRow("folder does not exist") << "missing/list.txt";
    QTest::newRow("name is a folder") << ".";
    QTest::newRow("write fails (device full)") << "/dev/full";
}

void TestExport::failedExportTellsAndCleansUp() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString path = target.startsWith('/') ? target : dir.filePath(target);
    if (!QFile::exists("/dev/full") && target == "/dev/full")
        QSKIP("no /dev/full here");
    ListWindow list(numberedRows(2000)); // more than the file's buffer, so the device is written to
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    QVERIFY(!SaveGridToFile(*list.window, *list.grid, rec));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, platform::MsgIcon::Critical);
    QCOMPARE(boxes.boxes[0].title, QString(platform::AppTitle));
    QVERIFY2(boxes.boxes[0].text.startsWith("Could not save the list to " + path + ": "),
             qPrintable(boxes.boxes[0].text));
    QVERIFY(boxes.boxes[0].text.contains("Nothing was saved"));
    QVERIFY(!rec.File.isOpen());
    // Nothing left behind in the folder, and a device stays a device.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    if (target.startsWith('/'))
        QVERIFY(!QFileInfo(target).isFile());
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
    QVERIFY(!rec.FileChosen);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestExport::failureHalfWayLeavesTheOldFile() {
    // The disk fills up after 64 KiB: the list is several times that.
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QByteArray old = "No.s\tTime\tW/(M)2\t\r\n1\t09:00:00\t1.5\t\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    ListWindow list(numberedRows(20000));
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveGridToFile(*list.window, *list.grid, rec);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!saved);
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"list.txt"});
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains("Nothing was saved"), qPrintable(boxes.boxes[0].text));
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
    // With room again the same save goes through whole.
    rec.FileChosen = true;
    QVERIFY(SaveGridToFile(*list.window, *list.grid, rec));
    QVERIFY(readAll(path).endsWith("20000\t10:00:00\t812.5\t\r\n"));
}

void TestExport::fullDiskNeverReplacesTheOldFile_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("room"); // "none", "a little": 10 bytes, "one short", "exact"
    // From a header-only list, through lists far smaller than any write buffer, to one of many.
    for (const int rows : {0, 1, 30, 700, 5000})
        for (const char* room : {"none", "a little", "one short", "exact"})
            QTest::addRow("%d rows, %s", rows, room) << rows << QString(room);
}

void TestExport::fullDiskNeverReplacesTheOldFile() {
    QFETCH(int, rows);
    QFETCH(QString, room);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.txt");
    const QByteArray old = writeFile(path, "No.s\tTime\tW/(M)2\t\r\n1\t09:00:00\t1.5\t\r\n");
    const QByteArray bytes = exportBytes(numberedRows(rows));
    const bool fits = room == "exact";
    ListWindow list(numberedRows(rows));
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    const std::optional<bool> saved = saveWithRoom(list, rec, roomFor(room, bytes.size(), bytes.size()));
    QVERIFY(saved);
    QCOMPARE(*saved, fits);
    QCOMPARE(readAll(path), fits ? bytes : old);
    QCOMPARE(folderEntries(dir.path()), QStringList{"old.txt"}); // no new file left behind
    QVERIFY(!rec.FileChosen);
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
    if (fits) {
        QVERIFY(boxes.boxes.isEmpty());
        return;
    }
    // The system's reason, and that nothing changed.
    QCOMPARE(boxes.boxes.size(), 1);
    const QString text = boxes.boxes[0].text;
    QVERIFY2(text.startsWith("Could not save the list to " + path + ": " + qt_error_string(EFBIG)),
             qPrintable(text));
    QVERIFY2(text.contains("Nothing was saved; a file of that name is as it was."), qPrintable(text));
}

void TestExport::savingOverAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPlace"); // the old file's inode takes the rows
    QTest::newRow("plain file, mode 0640 kept") << "mode" << false;
    QTest::newRow("owner kept where the system lets us") << "owner" << false;
    QTest::newRow("hard link: written in place, both names see it") << "link" << true;
    QTest::newRow("hard link on a file system that reserves nothing") << "link, no reservation" << true;
    QTest::newRow("folder takes no new file: written in place") << "folder" << true;
    QTest::newRow("folder the user may not write (real)") << "read-only folder" << true;
    QTest::newRow("through a symbolic link: the link stays") << "symlink" << false;
}

void TestExport::savingOverAFile() {
    QFETCH(QString, kind);
    QFETCH(bool, inPlace);
    if (kind == "read-only folder" && geteuid() == 0)
        QSKIP("as root a folder's permissions stop no write; the seam's case covers it");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    writeFile(path, QByteArray(5000, 'o')); // longer than the new contents
    QVERIFY(chmod(QFile::encodeName(path).constData(), 0640) == 0);
    const QString other = dir.filePath("other.txt");
    const QString via = dir.filePath("via.txt");
    if (kind.startsWith("link"))
        QVERIFY(link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    std::optional<Reservation> cannotReserve;
    if (kind == "link, no reservation")
        cannotReserve.emplace(EOPNOTSUPP);
    if (kind == "symlink")
        QVERIFY(QFile::link(path, via));
    if (kind == "owner") {
        if (geteuid() != 0)
            QSKIP("only root may give a file to someone else to see it kept");
        QVERIFY(chown(QFile::encodeName(path).constData(), 4321, 4322) == 0);
    }
    const struct stat before = statOf(path);
    std::optional<NoNewFiles> seam;
    if (kind == "folder")
        seam.emplace();
    if (kind == "read-only folder")
        QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);

    const QStringList rows = numberedRows(30);
    ListWindow list(rows);
    RecordingState rec;
    rec.SaveFileName = kind == "symlink" ? via : path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    const bool saved = SaveGridToFile(*list.window, *list.grid, rec);
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QVERIFY2(saved, qPrintable(boxes.texts().join('\n')));
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(readAll(path), exportBytes(rows));
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    if (kind.startsWith("link")) {
        QCOMPARE(readAll(other), exportBytes(rows));
        QCOMPARE(after.st_nlink, nlink_t(2));
    }
    if (kind == "symlink")
        QVERIFY(QFileInfo(via).isSymLink());
    QStringList expected{"list.txt"};
    if (kind.startsWith("link"))
        expected << "other.txt";
    if (kind == "symlink")
        expected << "via.txt";
    expected.sort();
    QCOMPARE(folderEntries(dir.path()), expected);
}

void TestExport::fullDiskWhileWritingInPlace_data() {
    QTest::addColumn<QString>("why");  // why the old file is written in place
    QTest::addColumn<QString>("room"); // "none", "a little": 10 bytes, "one short", "plenty"
    QTest::addColumn<int>("error");    // the reason the user is given
    for (const char* why : {"folder takes no new file", "hard link", "hard link, no reservation"})
        for (const char* room : {"none", "a little", "one short"})
            QTest::addRow("%s, room %s", why, room) << QString(why) << QString(room) << int(EFBIG);
    // No room for a new file is no reason to write over the old one.
    QTest::newRow("folder has no room for a new file") << "folder has no room"
                                                       << "plenty" << int(ENOSPC);
    QTest::newRow("folder over its quota") << "folder over quota"
                                           << "plenty" << int(EDQUOT);
}

void TestExport::fullDiskWhileWritingInPlace() {
    QFETCH(QString, why);
    QFETCH(QString, room);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QByteArray old = writeFile(path, QByteArray(100, 'o'));
    if (why.startsWith("hard link"))
        QVERIFY(link(QFile::encodeName(path).constData(),
                     QFile::encodeName(dir.filePath("other.txt")).constData()) == 0);
    const QStringList rows = numberedRows(100);
    const QByteArray bytes = exportBytes(rows);
    const struct stat before = statOf(path);
    const QStringList entries = folderEntries(dir.path());
    std::optional<NoNewFiles> seam;
    if (why == "folder takes no new file")
        seam.emplace(EACCES);
    if (why == "folder has no room")
        seam.emplace(ENOSPC);
    if (why == "folder over quota")
        seam.emplace(EDQUOT);
    std::optional<Reservation> cannotReserve;
    if (why.endsWith("no reservation"))
        cannotReserve.emplace(EOPNOTSUPP);
    ListWindow list(rows);
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    const std::optional<bool> saved = saveWithRoom(list, rec, roomFor(room, bytes.size(), bytes.size() * 10));
    QCOMPARE(saved, std::optional<bool>(false));
    // Byte for byte as it was, under the same inode, and nothing new beside it.
    QCOMPARE(readAll(path), old);
    QCOMPARE(statOf(path).st_ino, before.st_ino);
    QCOMPARE(folderEntries(dir.path()), entries);
    QCOMPARE(boxes.boxes.size(), 1);
    const QString text = boxes.boxes[0].text;
    QVERIFY2(text.startsWith("Could not save the list to " + path + ": " + qt_error_string(error)),
             qPrintable(text));
    QVERIFY2(text.contains("Nothing was saved; a file of that name is as it was."), qPrintable(text));
}

void TestExport::failureWhileWritingInPlace() {
    // The folder takes no new file and the file system says it reserved the room, yet the disk
    // fails half-way: the part written stays, and the user is told that the old contents are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    writeFile(path, QByteArray(100, 'o'));
    const QStringList rows = numberedRows(100);
    const QByteArray bytes = exportBytes(rows);
    ListWindow list(rows);
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    NoNewFiles seam;
    Reservation saysReserved(0);
    QCOMPARE(saveWithRoom(list, rec, 1000), std::optional<bool>(false));
    QCOMPARE(readAll(path), bytes.first(1000)); // what was written, nothing of the old file
    QCOMPARE(boxes.boxes.size(), 1);
    const QString text = boxes.boxes[0].text;
    QVERIFY2(text.startsWith("Could not save the list to " + path + ": " + qt_error_string(EFBIG)),
             qPrintable(text));
    QVERIFY2(text.contains("written in place") && text.contains("only the part of the list written"),
             qPrintable(text));
    QCOMPARE(folderEntries(dir.path()), QStringList{"list.txt"});

    // Full from the first byte: the old file is as it was, and the user is told so.
    const QByteArray old = writeFile(path, QByteArray(100, 'o'));
    boxes.boxes.clear();
    rec.FileChosen = true;
    QCOMPARE(saveWithRoom(list, rec, 0), std::optional<bool>(false));
    QCOMPARE(readAll(path), old);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains("Nothing was saved"), qPrintable(boxes.boxes[0].text));
}

void TestExport::inPlaceFileThatCannotBeWritten() {
    if (geteuid() == 0)
        QSKIP("as root a file's permissions stop no write");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QByteArray old = writeFile(path, "kept\r\n");
    QVERIFY(chmod(QFile::encodeName(path).constData(), 0444) == 0);
    NoNewFiles seam;
    ListWindow list(numberedRows(3));
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    QVERIFY(!SaveGridToFile(*list.window, *list.grid, rec));
    QCOMPARE(readAll(path), old);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains(qt_error_string(EACCES)) &&
                 boxes.boxes[0].text.contains("Nothing was saved"),
             qPrintable(boxes.boxes[0].text));
}

void TestExport::fileTheUserMayNotWrite_data() {
    QTest::addColumn<bool>("own"); // the saving user's file, or another user's
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("written"); // the user may write it: saved in place, its owner kept
    QTest::newRow("own read-only file") << true << 0444 << false;
    QTest::newRow("another user's file") << false << 0644 << false;
    QTest::newRow("another user's file all may write") << false << 0666 << true;
}

void TestExport::fileTheUserMayNotWrite() {
    // In a folder the user may write, so that only the file's own permissions stand in the way.
    QFETCH(bool, own);
    QFETCH(int, mode);
    QFETCH(bool, written);
    if (!own && geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const uid_t user = ordinaryUid();
    const uid_t owner = own ? user : 4321;
    QCOMPARE(chown(QFile::encodeName(dir.path()).constData(), user, static_cast<gid_t>(-1)), 0);
    const QString path = dir.filePath("list.txt");
    const QByteArray old = writeFile(path, "kept\r\n");
    QCOMPARE(chown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)), 0);
    QCOMPARE(chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    const struct stat before = statOf(path);
    const QByteArray bytes = exportBytes(numberedRows(30));

    const QByteArray outcome = asOrdinaryUser([&] {
        platform::FileReplace file(path);
        const bool ok = file.open() && file.write(bytes) && file.commit();
        return ok ? QByteArray("saved")
                  : (file.oldFileIntact() ? "intact: " : "changed: ") + file.errorString().toUtf8();
    });
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(folderEntries(dir.path()), QStringList{"list.txt"});
    if (written) {
        QCOMPARE(outcome, QByteArray("saved"));
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QCOMPARE(outcome, "intact: " + qt_error_string(EACCES).toUtf8());
    QCOMPARE(readAll(path), old);
}

void TestExport::hugeCellIsDrawnCutAndSavedWhole() {
    // 20 MB of digits in one cell: the view is given no more than a column shows; the export has
    // every byte.
    const QByteArray digits = [] {
        QByteArray d(20 * 1000 * 1000, '0');
        for (qsizetype i = 0; i < d.size(); ++i)
            d[i] = static_cast<char>('0' + i % 10);
        return d;
    }();
    ListWindow list({"1\t10:00:00\t812.5"});
    QVERIFY(list.grid->addAnsiItem("2\t10:00:02\t" + digits));
    list.grid->addItem("3\t10:00:04\t813.5");
    list.window->resize(186, 271);
    list.grid->setGeometry(0, 32, 185, 241);
    for (int c = 0; c < 3; ++c) // as the list windows measure them
        list.grid->setColWidth(c, 800);
    DrawnTextLog style;
    list.grid->setStyle(&style);
    list.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.window));
    list.grid->flushRows();
    list.grid->grab(); // one paint of every visible cell
    list.grid->setStyle(nullptr);
    QVERIFY(style.cells >= 9);
    // The huge cell was drawn, cut to its column.
    QVERIFY2(style.longest > 5 && style.longest <= style.widest + 2,
             qPrintable(QString::number(style.longest)));
    // The model never hands out the whole cell either.
    const QString shown = list.grid->model()->index(1, 2).data().toString();
    QVERIFY(shown.size() <= platform::Grid::MaxShownChars);
    QVERIFY(shown.startsWith("0123456789"));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QCOMPARE(list.grid->shownTextAt(1, 2), QString("812.5"));
    QCOMPARE(list.grid->textAt(2, 2).size(), digits.size());

    QTemporaryDir dir;
    RecordingState rec;
    rec.SaveFileName = dir.filePath("huge.txt");
    rec.FileChosen = true;
    QVERIFY(SaveGridToFile(*list.window, *list.grid, rec));
    QCOMPARE(readAll(rec.SaveFileName), "No.s\tTime\tW/(M)2\t\r\n1\t10:00:00\t812.5\t\r\n2\t10:00:02\t" +
                                            digits + "\t\r\n3\t10:00:04\t813.5\t\r\n");
}

void TestExport::longNamesSave_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("error"); // 0: saved
    const auto ascii = [](int bytes) {
        return QString(bytes - 4, QLatin1Char('l')) + QStringLiteral(".txt");
    };
    const QString twoByteChars = QString(127, QChar(0xe9)) + QLatin1Char('x'); // 255 bytes in UTF-8
    for (const bool exists : {false, true}) {
        const char* what = exists ? "over an old file" : "new file";
        QTest::addRow("248 bytes, %s", what) << ascii(248) << exists << 0;
        QTest::addRow("255 bytes, %s", what) << ascii(255) << exists << 0;
        QTest::addRow("255 bytes of non-ASCII, %s", what) << twoByteChars << exists << 0;
    }
    QTest::newRow("256 bytes: longer than the system takes") << ascii(256) << false << int(ENAMETOOLONG);
}

// Any name the file system takes saves: the file written first beside it must fit too.
void TestExport::longNamesSave() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(int, error);
    QTemporaryDir dir;
    if (pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX) != 255)
        QSKIP("the folder's file system does not take names of 255 bytes");
    const QString path = dir.filePath(name);
    if (exists)
        QCOMPARE(writeFile(path, "old\r\n"), QByteArray("old\r\n"));
    const QStringList rows = numberedRows(3);
    ListWindow list(rows);
    RecordingState rec;
    rec.SaveFileName = path;
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    const bool saved = SaveGridToFile(*list.window, *list.grid, rec);
    QCOMPARE(saved, error == 0);
    if (error != 0) {
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].text.startsWith("Could not save the list to " + path + ": " +
                                                qt_error_string(error)),
                 qPrintable(boxes.boxes[0].text));
        QCOMPARE(folderEntries(dir.path()), QStringList());
        return;
    }
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(readAll(path), exportBytes(rows));
    QCOMPARE(folderEntries(dir.path()), QStringList{name});
}

void TestExport::savingThroughLinks_data() {
    // The folder holds "old.txt", the pipe "fifo.txt" and the folder "sub". Links are made in the
    // order given as "name>target"; a target "@/..." is absolute, from the folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("end");   // the file that takes the rows; empty: refused
    QTest::addColumn<QString>("error"); // the reason given for a refusal
    const QString loop = qt_error_string(ELOOP);
    QTest::newRow("one link to a new file") << QStringList{"a.txt>made.txt"} << "made.txt"
                                            << "";
    QTest::newRow("chain to a new file") << QStringList{"a.txt>b.txt", "b.txt>made.txt"} << "made.txt"
                                         << "";
    QTest::newRow("chain to an existing file") << QStringList{"a.txt>b.txt", "b.txt>old.txt"} << "old.txt"
                                               << "";
    QTest::newRow("each link relative to its own folder")
        << QStringList{"a.txt>sub/b.txt", "sub/b.txt>made.txt"} << "sub/made.txt"
        << "";
    QTest::newRow("absolute link, then back up a folder")
        << QStringList{"a.txt>@/sub/b.txt", "sub/b.txt>../made.txt"} << "made.txt"
        << "";
    QTest::newRow("loop of two links") << QStringList{"a.txt>b.txt", "b.txt>a.txt"} << "" << loop;
    QTest::newRow("link to itself") << QStringList{"a.txt>a.txt"} << "" << loop;
    QTest::newRow("loop behind a chain")
        << QStringList{"a.txt>b.txt", "b.txt>c.txt", "c.txt>b.txt"} << "" << loop;
    QTest::newRow("pipe") << QStringList{"a.txt>fifo.txt"} << ""
                          << "not a regular file";
    QTest::newRow("chain to a pipe") << QStringList{"a.txt>b.txt", "b.txt>fifo.txt"} << ""
                                     << "not a regular file";
}

// Saving to "a.txt", a link: the file at the end of its chain takes the rows and every link stays.
void TestExport::savingThroughLinks() {
    QFETCH(QStringList, links);
    QFETCH(QString, end);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QByteArray old = writeFile(dir.filePath("old.txt"), "old\r\n");
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QMap<QString, QString> made; // link -> target
    for (const QString& l : links) {
        const QString name = l.section('>', 0, 0);
        QString target = l.section('>', 1);
        target.replace(QStringLiteral("@/"), dir.path() + '/');
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(dir.filePath(name)).constData()),
                 0);
        made[name] = target;
    }
    const auto entries = [&dir] {
        QStringList all = folderEntries(dir.path());
        for (const QString& e : folderEntries(dir.filePath("sub")))
            all << "sub/" + e;
        all.sort();
        return all;
    };
    const QStringList before = entries();
    const QStringList rows = numberedRows(3);
    ListWindow list(rows);
    RecordingState rec;
    rec.SaveFileName = dir.filePath("a.txt");
    rec.FileChosen = true;
    testing::MessageCapture boxes;
    const bool saved = SaveGridToFile(*list.window, *list.grid, rec);

    for (auto l = made.cbegin(); l != made.cend(); ++l) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(dir.filePath(l.key())).constData(), target, sizeof target);
        QCOMPARE(QFile::decodeName(QByteArray(target, n < 0 ? 0 : n)), l.value()); // still that link
    }
    QVERIFY(S_ISFIFO(statOf(dir.filePath("fifo.txt")).st_mode));
    const QStringList after = entries();
    if (end.isEmpty()) {
        QVERIFY(!saved);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(
            boxes.boxes[0].text,
            QStringLiteral("Could not save the list to %1: %2. Nothing was saved; a file of that name is "
                           "as it was.")
                .arg(rec.SaveFileName, error));
        QCOMPARE(after, before);
        QCOMPARE(readAll(dir.filePath("old.txt")), old);
        return;
    }
    QVERIFY2(saved, qPrintable(boxes.texts().join('\n')));
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(readAll(dir.filePath(end)), exportBytes(rows));
    QVERIFY(!QFileInfo(dir.filePath(end)).isSymLink());
    if (end != "old.txt")
        QCOMPARE(readAll(dir.filePath("old.txt")), old);
    QStringList expected = before; // and no file left beside it
    if (!expected.contains(end))
        expected << end;
    expected.sort();
    QCOMPARE(after, expected);
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
