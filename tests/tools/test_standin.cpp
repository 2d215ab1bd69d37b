// The meter stand-in seen from the program's side of the pseudo-terminal.

#include "platform/serial_control.h"
#include "tools/standin/meter_standin.h"
#include "tools/standin/pty_device.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using standin::MeterStandIn;

namespace {

// The program's end of the line: the device opened as the program's serial port opens it.
class Peer {
public:
    // Opens non-blocking and without taking the terminal as controlling terminal, then sets raw
    // mode at 19200 baud; if open fails, fd stays -1 and ok() reports it.
    explicit Peer(const QString& path) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            termios tio{};
            tcgetattr(fd, &tio);
            cfmakeraw(&tio);
            cfsetispeed(&tio, B19200);
            cfsetospeed(&tio, B19200);
            // CLOCAL ignores modem control lines and CREAD enables the receiver.
            tio.c_cflag |= CLOCAL | CREAD;
            tcsetattr(fd, TCSANOW, &tio);
        }
    }
    ~Peer() {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
    // A write shorter than the data fails the test.
    void send(const QByteArray& b) { QCOMPARE_GE(::write(fd, b.constData(), size_t(b.size())), b.size()); }
    // Drains what has already arrived: on this non-blocking descriptor read returns -1 once
    // nothing is left, ending the loop without waiting.
    QByteArray take() {
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }
    // Pumps events (the stand-in runs in this thread) until n bytes are in or the time is up.
    QByteArray readUntil(qsizetype n, int timeoutMs = 20000) {
        // May return more than n bytes, since take() drains everything buffered; callers cut the
        // result with left().
        QByteArray out = take();
        QElapsedTimer t;
        t.start();
        while (out.size() < n && t.elapsed() < timeoutMs) {
            QTest::qWait(5);
            out += take();
        }
        return out;
    }
    QByteArray readFor(int ms) {
        QTest::qWait(ms);
        return take();
    }
    // Sends and collects the answer: what arrives within ms.
    QByteArray exchange(const QByteArray& b, int ms = 60) {
        // Drops anything pending first so the answer holds only what follows this send, not
        // leftover stream frames.
        take();
        send(b);
        return readFor(ms);
    }
    int fd = -1;
};

QByteArray hex(const char* s) {
    return QByteArray::fromHex(s);
}

// Exactly six bytes, opening with the fixed two-byte start and ending in 0x03.
bool isPointerReply(const QByteArray& r) {
    return r.size() == 6 && r.startsWith(hex("02AA")) && r.endsWith('\x03');
}

// Main value of a display frame as a number, with the point its flags place.
double frameValue(const QByteArray& f) {
    // Bytes 9 and 10 (indices 8 and 9) give two hex digit pairs, four digits in all; a 'C' digit
    // becomes a space, which trimmed() drops at either end.
    QString digits;
    for (int i : {9, 10})
        digits += QString::asprintf("%02X", quint8(f[i - 1]));
    digits.replace(QLatin1Char('C'), QLatin1Char(' '));
    const quint8 f2 = quint8(f[2]);
    // Flag bits 0x10, 0x20 or 0x40 of byte 3 put the point after one, two or three digits,
    // otherwise after four. E.g. the frame 02 01 40 05 00 07 10 00 12 34 CC CC 03 gives digits
    // 1234 and flag 0x40, so 123.4.
    const int at = f2 & 0x10 ? 1 : f2 & 0x20 ? 2 : f2 & 0x40 ? 3 : 4;
    return (digits.left(at) + QLatin1Char('.') + digits.mid(at)).trimmed().toDouble();
}

} // namespace

class TestStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<MeterStandIn> meter;
    // Both are rebuilt for every test function by init() and dropped in cleanup().
    std::unique_ptr<Peer> peer;

private slots:
    void init() {
        meter = std::make_unique<MeterStandIn>();
        QVERIFY(meter->open());
        meter->setDumpPace(0);
        meter->setFramePeriodMs(20);
        peer = std::make_unique<Peer>(meter->devicePath());
        QVERIFY(peer->ok());
    }
    void cleanup() {
        peer.reset();
        meter.reset();
    }

    // Each row pairs an end address with the exact reply "A" must get; 1023 is the end an emptied
    // logger reports and 131071 the end of the full memory image.
    void pointerReply_data() {
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty") << quint32(1023) << hex("02AA0003FF03");
        QTest::newRow("top") << quint32(131071) << hex("02AA01FFFF03");
        QTest::newRow("1100") << quint32(1100) << hex("02AA00044C03");
    }
    void pointerReply() {
        QFETCH(quint32, end);
        QFETCH(QByteArray, reply);
        meter->setEndAddress(end);
        QCOMPARE(peer->exchange("A"), reply);
    }

    // The default image is not empty: the end address lies past 1023 by exactly its length, and it
    // opens with a set marker.
    void defaultLoggerHasData() {
        QVERIFY(meter->endAddress() > 1023);
        QCOMPARE(meter->endAddress(), 1023 + quint32(meter->loggerImage().size()));
        QCOMPARE(meter->loggerImage().left(4), hex("0055AA00"));
    }

    // Queued replies are sent as given, in order, even when short, overlong or empty; only after
    // the queue is used up does the reply follow the end address again.
    void queuedPointerRepliesComeFirstInOrder() {
        meter->setEndAddress(1100);
        meter->queuePointerReplies({hex("02AA00"), hex("02AA0003FF0399"), QByteArray()});
        QCOMPARE(peer->exchange("A"), hex("02AA00"));
        QCOMPARE(peer->exchange("A"), hex("02AA0003FF0399"));
        QCOMPARE(peer->exchange("A"), QByteArray()); // an empty reply is silence
        QCOMPARE(peer->exchange("A"), hex("02AA00044C03"));
    }

    void streamGoesOnThroughKeysAndPausesForReplies() {
        peer->send("M");
        // At least four 13-byte frames; readUntil may return more.
        const QByteArray got = peer->readUntil(13 * 4);
        QVERIFY(meter->streaming());
        QCOMPARE_GE(got.size(), 13 * 4);
        // Checks each whole frame; a trailing partial frame is skipped here and ruled out by the
        // size check after the loop.
        for (qsizetype i = 0; i + 13 <= got.size(); i += 13) {
            const QByteArray f = got.mid(i, 13);
            QCOMPARE(quint8(f[0]), 0x02);
            QCOMPARE(quint8(f[12]), 0x03);
            QCOMPARE(quint8(f[3]), 0x05);        // W per square metre
            QCOMPARE(quint8(f[2]) & 0x70, 0x40); // ddd.d
            const double w = frameValue(f);
            // Generated readings at the default setting lie between 770 and 870.
            QVERIFY2(w >= 770 && w <= 870, qPrintable(QString::number(w)));
        }
        QCOMPARE(got.size() % 13, 0); // whole frames only

        // The pointer query and a key leave the display updating, as on the meter.
        peer->send("A");
        peer->send("H");
        // 250 ms is over ten frame periods, so a stream that had stopped would show.
        peer->readFor(250);
        QVERIFY(meter->streaming());

        // A command with a reply pauses it: nothing but the reply after it.
        peer->readFor(0);
        peer->send("J");
        QByteArray tail;
        QElapsedTimer waited;
        waited.start();
        // Collects until the tail is whole frames plus the four-byte reply at its end, or 20 s
        // pass; frames already in flight may precede the reply. E.g. two frames and the reply make
        // 30 bytes, and 30 % 13 is 4.
        while (!(tail.size() % 13 == 4 && tail.endsWith(hex("02010003"))) && waited.elapsed() < 20000)
            tail += peer->readFor(5);
        QVERIFY(!meter->streaming());
        QCOMPARE(tail.size() % 13, 4); // whole frames, then the reply
        QCOMPARE(tail.right(4), hex("02010003"));
        // 150 ms of silence shows the stream stays paused after the reply.
        QCOMPARE(peer->readFor(150), QByteArray());

        peer->send("M");
        // M restarts streaming, so a frame's opening 0x02 comes first.
        QCOMPARE(peer->readUntil(13).left(1), hex("02"));
    }

    void fixedFrameIsStreamed() {
        // makeFrame places its arguments between 0x02 and 0x03 in the order the hex comparison
        // shows.
        const QByteArray f = standin::makeFrame(0x01, 0x40, 0x05, 0x00, 0x07, 0x1000, 0x1234, 0xCCCC);
        QCOMPARE(f, hex("02014005000710001234CCCC03"));
        meter->setFrame(f);
        peer->send("M");
        // A set frame is streamed unchanged: two consecutive frames are both it.
        QCOMPARE(peer->readUntil(26).left(26), f + f);
        // An empty frame returns to generated frames, whose unit byte is again 0x05.
        meter->setFrame({});
        QCOMPARE(quint8(meter->currentFrame()[3]), 0x05);
    }

    // Each row's letters are sent one at a time, then the next streamed frame's 1-based byte
    // `byte`, masked by `mask`, must equal `value`. Repeated presses walk a cycle: X steps bits
    // 0x0E of byte 2 through 0x02, 0x04, 0x08 and 0x0E back to 0x02, and five presses of P bring
    // byte 4 back to 0x05.
    void keys_data() {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<int>("byte"); // 1-based frame position
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("value");
        QTest::newRow("hold") << QByteArray("H") << 2 << 0x01 << 0x01;
        QTest::newRow("hold off") << QByteArray("HH") << 2 << 0x01 << 0x00;
        QTest::newRow("max") << QByteArray("X") << 2 << 0x0E << 0x02;
        QTest::newRow("min") << QByteArray("XX") << 2 << 0x0E << 0x04;
        QTest::newRow("avg") << QByteArray("XXX") << 2 << 0x0E << 0x08;
        QTest::newRow("all three") << QByteArray("XXXX") << 2 << 0x0E << 0x0E;
        QTest::newRow("back to max") << QByteArray("XXXXX") << 2 << 0x0E << 0x02;
        QTest::newRow("exit") << QByteArray("XXE") << 2 << 0x0E << 0x00;
        QTest::newRow("time") << QByteArray("T") << 2 << 0x40 << 0x40;
        QTest::newRow("battery") << QByteArray("O") << 2 << 0x80 << 0x80;
        QTest::newRow("cal") << QByteArray("U") << 3 << 0x01 << 0x01;
        QTest::newRow("kW") << QByteArray("P") << 3 << 0xF0 << 0x90;
        QTest::newRow("Btu") << QByteArray("PP") << 5 << 0x03 << 0x03;
        QTest::newRow("kBtu") << QByteArray("PPP") << 4 << 0xFF << 0xC0;
        QTest::newRow("percent") << QByteArray("PPPP") << 4 << 0xFF << 0x20;
        QTest::newRow("W again") << QByteArray("PPPPP") << 4 << 0xFF << 0x05;
        QTest::newRow("stored") << QByteArray("BB") << 6 << 0xFF << 0x02;
        QTest::newRow("memory mark") << QByteArray("B") << 3 << 0x0C << 0x04;
        QTest::newRow("read back") << QByteArray("BR") << 3 << 0x0C << 0x0C;
        QTest::newRow("clear prompt") << QByteArray("I") << 5 << 0xE0 << 0x60;
        QTest::newRow("prompt no") << QByteArray("IR") << 5 << 0xE0 << 0xA0;
        QTest::newRow("prompt yes again") << QByteArray("IRP") << 5 << 0xE0 << 0x60;
        QTest::newRow("confirm clears") << QByteArray("BBIU") << 6 << 0xFF << 0x00;
        QTest::newRow("no keeps") << QByteArray("BBIRU") << 6 << 0xFF << 0x02;
        QTest::newRow("set long") << QByteArray("C") << 2 << 0x20 << 0x20;
    }
    void keys() {
        QFETCH(QByteArray, keys);
        QFETCH(int, byte);
        QFETCH(int, mask);
        QFETCH(int, value);
        // Each letter is sent only after the previous one is logged, so one key is never read as
        // another's payload.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            peer->send(keys.mid(i, 1));
            // "C" alone is a key only once its payload wait ran out.
            QTRY_COMPARE_WITH_TIMEOUT(meter->commands().size(), i + 1, 10000);
        }
        // Drops any bytes the keys produced, so the frame read after M reflects every key.
        peer->take();
        peer->send("M");
        const QByteArray f = peer->readUntil(13).left(13);
        QCOMPARE(f.size(), 13);
        QCOMPARE(quint8(f[byte - 1]) & mask, value);
        // Every key and the closing M are logged as separate commands.
        QCOMPARE(meter->commandLetters(), QString::fromLatin1(keys) + QLatin1Char('M'));
    }

    void unitsConvertTheHeldReading() {
        // H holds the reading, so every unit step converts the same value; five presses of P walk
        // the units and return to the start, matched against w itself.
        peer->send("HM");
        const double w = frameValue(peer->readUntil(13).left(13));
        // Expected value and the tolerance that the shown digits and the rounding of w allow.
        const QList<std::pair<double, double>> steps = {
            {w / 1000, 0.0006}, {w / 3.1546, 0.07}, {w / 3154.6, 0.0006}, {w / 10, 0.06}, {w, 0.001}};
        for (const auto& [expected, tolerance] : steps) {
            peer->send("P");
            QTest::qWait(5);
            peer->take();
            peer->send("M");
            const double v = frameValue(peer->readUntil(13).left(13));
            QVERIFY2(std::abs(v - expected) <= tolerance,
                     qPrintable(QStringLiteral("%1 vs %2").arg(v).arg(expected)));
        }
    }

    void intervalRoundTrip() {
        QCOMPARE(peer->exchange("J"), hex("02010003"));
        // G carries a two-byte payload in the same write; J's reply then carries the bytes just
        // set, between 0x02 and 0x03.
        peer->send(hex("47001E")); // G 00 1E
        QTRY_COMPARE(meter->loggerInterval(), 30);
        QCOMPARE(peer->exchange("J"), hex("02001E03"));
        peer->send(hex("470100"));
        QTRY_COMPARE(meter->loggerInterval(), 60);
        QCOMPARE(peer->exchange("J"), hex("02010003"));
        QCOMPARE(meter->commands().at(1).payload, hex("001E"));
        // Every command is logged by its letter, the G payloads kept with them.
        QCOMPARE(meter->commandLetters(), QStringLiteral("JGJGJ"));
        // Pairs the meter cannot hold change nothing.
        peer->send(hex("470200"));
        peer->send(hex("470000"));
        // Both refused G commands are still logged.
        QTRY_COMPARE(meter->commandLetters(), QStringLiteral("JGJGJGG"));
        QCOMPARE(peer->exchange("J"), hex("02010003"));

        // Queued interval replies, like pointer replies, are sent as given before the computed
        // reply resumes.
        meter->queueIntervalReplies({hex("020100"), hex("01010003")});
        QCOMPARE(peer->exchange("J"), hex("020100"));
        QCOMPARE(peer->exchange("J"), hex("01010003"));
        QCOMPARE(peer->exchange("J"), hex("02010003"));
    }

    void clockCommandAndSetKey() {
        // The program sends the payload 20 ms after the letter.
        peer->send("C");
        QTest::qWait(20);
        peer->send(hex("190D0709"));
        QTRY_COMPARE(meter->commands().size(), 1);
        QCOMPARE(meter->commands().at(0).letter, 'C');
        QCOMPARE(meter->commands().at(0).payload, hex("190D0709"));
        QCOMPARE(meter->lastClockPayload(), hex("190D0709"));
        // Bit 0x20 of byte 2 is the flag the "set long" row of keys_data checks; it stays clear
        // when C carried a payload.
        QCOMPARE(quint8(meter->currentFrame()[1]) & 0x20, 0); // not taken as the key

        // A loaded machine may send it far later.
        peer->send("C");
        // A one-second gap still falls inside the payload wait.
        QTest::qWait(1000);
        peer->send(hex("190D070A"));
        QTRY_COMPARE(meter->commands().size(), 2);
        QCOMPARE(meter->commands().at(1).payload, hex("190D070A"));
        QCOMPARE(quint8(meter->currentFrame()[1]) & 0x20, 0);

        // The key alone: no payload within the wait.
        peer->send("C");
        // The 10 s timeout covers the whole payload wait before a lone C counts as the key.
        QTRY_COMPARE_WITH_TIMEOUT(meter->commands().size(), 3, 10000);
        QVERIFY(meter->commands().at(2).payload.isEmpty());
        QCOMPARE(quint8(meter->currentFrame()[1]) & 0x20, 0x20);

        // The key followed at once by the next query: both served well before the payload wait
        // would have run out.
        peer->take();
        // A following A must not be taken as C's payload: C is logged with an empty payload and A
        // gets its six-byte reply within 1.5 s.
        peer->send("CA");
        QCOMPARE(peer->readUntil(6, 1500).size(), 6);
        QCOMPARE(meter->commandLetters(), QStringLiteral("CCCCA"));
        QVERIFY(meter->commands().at(3).payload.isEmpty());
        // Lone keys leave the last clock payload as it was.
        QCOMPARE(meter->lastClockPayload(), hex("190D070A"));
    }

    void clockShownAfterSetting() {
        // 0x43 is the letter C, sent with its four payload bytes in one write.
        peer->send(hex("430C172D00")); // 12th, 23:45:00
        QTRY_COMPARE(meter->lastClockPayload().size(), 4);
        peer->send("T");
        QTest::qWait(5);
        const QByteArray f = meter->currentFrame();
        // T shows the time, and bytes 11 and 12 of the frame carry it as the digits 2345.
        QCOMPARE(f.mid(10, 2), hex("2345"));
        // T also sets bit 0x40 of byte 2, as the "time" row of keys_data expects.
        QCOMPARE(quint8(f[1]) & 0x40, 0x40);
    }

    void dump_data() {
        QTest::addColumn<int>("records");
        QTest::newRow("one record") << 1;
        QTest::newRow("many") << 2000; // several fast chunks
    }
    void dump() {
        QFETCH(int, records);
        standin::LoggerSetDescription a;
        a.start = QTime(9, 30, 5);
        a.intervalSeconds = 60;
        for (int i = 0; i < records; ++i)
            a.raw << quint32(100000 + i);
        meter->setLoggerSets({a});
        const QByteArray image = meter->loggerImage();
        // The image is a 10-byte set header plus three bytes per record, and the end address is
        // 1023 plus its length.
        QCOMPARE(image.size(), 10 + 3 * records);
        const quint32 end = meter->endAddress();
        QCOMPARE(end, quint32(1023 + image.size()));

        peer->send("F");
        // The dump is end − 1008 bytes, with the image starting at offset 14: for one record the
        // image is 13 bytes, end is 1036, and 28 bytes come.
        const qsizetype expected = qsizetype(end) - 1008;
        const QByteArray got = peer->readUntil(expected);
        QCOMPARE(got.size(), expected);
        QCOMPARE(got.mid(14, 4), hex("0055AA00"));
        QCOMPARE(got.mid(14, image.size()), image);
        // 30 ms of silence shows nothing follows the dump.
        QCOMPARE(peer->readFor(30), QByteArray());
    }

    void dumpLengthFollowsTheEndAddress() {
        meter->setEndAddress(1100);
        peer->send("F");
        // 1100 − 1008 gives 92 bytes.
        QCOMPARE(peer->readUntil(92).size(), 92);
        QCOMPARE(peer->readFor(30), QByteArray());
    }

    void dumpFaults() {
        meter->setLoggerSets({{QTime(8, 0), 1, {1, 2, 3}}});
        const qsizetype expected = qsizetype(meter->endAddress()) - 1008;
        meter->setCorruptFirstDumpMarker(true);
        peer->send("F");
        QByteArray got = peer->readUntil(expected);
        QCOMPARE(got.size(), expected);
        QCOMPARE(got.mid(14, 4), hex("0055AA01"));
        // Only the first marker is altered; the rest of the image follows unchanged, and right(1)
        // adds the dump's final byte, which lies past the image.
        QCOMPARE(got.mid(18), meter->loggerImage().mid(4) + got.right(1));

        peer->send("F"); // once only
        QCOMPARE(peer->readUntil(expected).mid(14, 4), hex("0055AA00"));

        // The next dump is cut at 16 bytes, and the one after it is whole again.
        meter->setStopDumpAfter(16);
        peer->send("F");
        QCOMPARE(peer->readUntil(16).size(), 16);
        QCOMPARE(peer->readFor(100), QByteArray()); // and no more
        peer->send("F");
        QCOMPARE(peer->readUntil(expected).size(), expected);
    }

    void pulledCableStopsTheDumpAndFallsSilent() {
        meter->setLoggerSets({{QTime(8, 0), 1, QList<quint32>(100, 5000)}});
        meter->setFallSilentAfter(40);
        peer->send("F");
        // Only the 40 bytes before the line falls silent arrive within 200 ms, and A and M then
        // get nothing until the mode is set back.
        QCOMPARE(peer->readUntil(400, 200).size(), 40);
        QCOMPARE(peer->exchange("A"), QByteArray());
        QCOMPARE(peer->exchange("M", 80), QByteArray());
        meter->setLineMode(MeterStandIn::LineMode::Normal); // plugged in again
        QVERIFY(isPointerReply(peer->exchange("A")));
        QCOMPARE(peer->readFor(30), QByteArray());
        peer->send("F");
        // A new F then sends the whole dump: 100 records make a 310-byte image, end is 1333, and
        // 325 bytes come, fewer than the 330 asked for, so any extra byte would show in the size.
        QCOMPARE(peer->readUntil(330).size(), qsizetype(meter->endAddress()) - 1008);
    }

    // Each row names a built-in memory image and lists how many records each of its sets must
    // hold.
    void memories_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("records"); // per set
        QTest::newRow("demo") << QStringLiteral("demo") << QList<int>{6, 8};
        QTest::newRow("week") << QStringLiteral("week") << QList<int>(7, 840);
        QTest::newRow("full") << QStringLiteral("full") << QList<int>{43346};
        QTest::newRow("empty") << QStringLiteral("empty") << QList<int>{};
    }
    void memories() {
        QFETCH(QString, name);
        QFETCH(QList<int>, records);
        QByteArray image;
        QVERIFY(standin::loggerMemory(name, image));
        // Walk the sets by their lengths: each opens with a marker, and no record pair on the grid
        // reads as one, so the sets cut exactly where they were built.
        QList<int> found;
        qsizetype p = 0;
        quint32 peak = 0;
        while (p < image.size()) {
            QCOMPARE(image.mid(p, 4), hex("0055AA00"));
            qsizetype q = p + 10;
            while (q < image.size() && image.mid(q, 4) != hex("0055AA00")) {
                // Each record is three bytes, the first the most significant.
                const quint32 raw = quint32(quint8(image[q])) << 16 | quint32(quint8(image[q + 1])) << 8 |
                                    quint8(image[q + 2]);
                peak = std::max(peak, raw);
                q += 3;
            }
            // A set's record count is its length after the 10-byte header, divided by three.
            found << int((q - p - 10) / 3);
            p = q;
        }
        QCOMPARE(found, records);
        QVERIFY(peak <= 1100000); // never far beyond the full scale
        meter->setLoggerImage(image);
        // The full image reaches 131071, the highest end address in pointerReply_data.
        if (name == QLatin1String("full"))
            QCOMPARE(meter->endAddress(), quint32(131071));
        // An unknown name returns false.
        QVERIFY(!standin::loggerMemory(QStringLiteral("nonesuch"), image));
    }

    void daylightReadingsFollowTheSun() {
        // 144 readings 600 s apart cover one day from midnight, six per hour, so index 3 * 6 is
        // 03:00 and 12 * 6 + 3 is 12:30.
        const QList<quint32> day = standin::daylightReadings(QTime(0, 0), 600, 144, 3);
        QCOMPARE(day.size(), 144);
        QCOMPARE(day.at(3 * 6), 0u);          // 03:00
        QVERIFY(day.at(12 * 6 + 3) > 300000); // 12:30, W/m2 above 300
        QCOMPARE(day.at(21 * 6), 0u);         // 21:00
        // The same arguments give the same list, so the readings are reproducible.
        QCOMPARE(standin::daylightReadings(QTime(0, 0), 600, 144, 3), day);
    }

    void pacedDumpIsSpreadAndACommandEndsIt() {
        meter->setLoggerSets({{QTime(8, 0), 1, QList<quint32>(330, 5000)}}); // 1000-byte image
        meter->setDumpPace(2000);
        peer->send("F");
        const QByteArray first = peer->readUntil(1);
        // With a nonzero pace the first read returns with some bytes but well short of the whole
        // image.
        QVERIFY2(first.size() > 0 && first.size() < 900, qPrintable(QString::number(first.size())));
        peer->send("A");
        QByteArray reply;
        QElapsedTimer waited;
        waited.start();
        while (!isPointerReply(reply.right(6)) && waited.elapsed() < 20000)
            reply += peer->readFor(5);
        // The A sent mid-dump gets a whole pointer reply at the end of what arrives.
        QVERIFY(isPointerReply(reply.right(6)));
        QCOMPARE(peer->readFor(100), QByteArray()); // the dump stopped
    }

    void deleteEmptiesTheLogger() {
        // D empties the logger: the end drops to 1023, "A" gets the reply pointerReply_data lists
        // for 1023, and F then sends nothing.
        peer->send("D");
        QTRY_COMPARE(meter->endAddress(), quint32(1023));
        QVERIFY(meter->loggerImage().isEmpty());
        QCOMPARE(peer->exchange("A"), hex("02AA0003FF03"));
        QCOMPARE(peer->exchange("F", 100), QByteArray());
    }

    void lineModes() {
        meter->setLineMode(MeterStandIn::LineMode::Silent);
        QCOMPARE(peer->exchange("A"), QByteArray());
        QCOMPARE(peer->exchange("M", 80), QByteArray());
        QCOMPARE(peer->exchange("J"), QByteArray());
        // A silent line still logs every command it does not answer.
        QCOMPARE(meter->commandLetters(), QStringLiteral("AMJ"));

        meter->setLineMode(MeterStandIn::LineMode::Noise);
        const QByteArray noise = peer->exchange("M", 100);
        // Noise keeps flowing, at least two frames' worth of bytes in 100 ms, and none of it is
        // 0x03.
        QCOMPARE_GE(noise.size(), 26);
        QVERIFY(!noise.contains('\x03'));
        // The noise goes on, but the reply comes through: noise never holds its 0x03.
        QVERIFY(peer->exchange("A").contains('\x03'));

        meter->setLineMode(MeterStandIn::LineMode::BadEndMarkers);
        const QByteArray bad = peer->exchange("M", 60).left(13);
        QCOMPARE(bad.size(), 13);
        QCOMPARE(quint8(bad[0]), 0x02);
        // Frames still open with 0x02, but their 13th byte is not 0x03.
        QVERIFY(quint8(bad[12]) != 0x03);
    }

    void logsEveryByteAndCommand() {
        QList<standin::LoggedCommand> seen;
        connect(meter.get(), &MeterStandIn::commandReceived, this,
                [&](const standin::LoggedCommand& c) { seen.append(c); });
        // 0x00 matches no letter: it is logged as its own command, shown as '?', with the byte as
        // its payload, and commandReceived fires once for each of the four commands.
        peer->send(QByteArray("AM") + hex("00") + "H");
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(meter->received(), QByteArray("AM") + hex("00") + "H");
        QCOMPARE(meter->commandLetters(), QStringLiteral("AM?H"));
        QCOMPARE(seen.at(2).payload, hex("00"));
        // clearLog empties both the byte log and the command list.
        meter->clearLog();
        QVERIFY(meter->received().isEmpty());
        QCOMPARE(meter->commandLetters(), QString());
    }

    void loggerImageLayout() {
        // Two sets are laid end to end in the order given, each opening with the marker and
        // followed by its records, three bytes each.
        const QByteArray img = standin::buildLoggerImage(
            {{QTime(23, 59, 59), 60, {0x0186A0, 0x000001}}, {QTime(9, 30, 5), 30, {0x01E240}}});
        QCOMPARE(img, hex("0055AA00"
                          "00235959"
                          "0100"
                          "0186A0"
                          "000001"
                          "0055AA00"
                          "00093005"
                          "001E"
                          "01E240"));
    }

    void closeMakesTheDeviceGoAwayAndReopenMovesTheLink() {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyMeter"));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), link)); // a stale link is replaced
        MeterStandIn m;
        // A stale link at the path is replaced, and the path becomes a link into /dev/pts.
        QVERIFY(m.open(link));
        QCOMPARE(m.devicePath(), link);
        const QString first = QFile::symLinkTarget(link);
        QVERIFY(first.startsWith(QStringLiteral("/dev/pts/")));
        {
            Peer p(link);
            QVERIFY(p.ok());
            QCOMPARE(p.exchange("A").size(), 6);
            m.close();
            QVERIFY(!m.isOpen());
            pollfd pfd{p.fd, POLLIN, 0};
            // close() hangs up the device, so poll reports POLLHUP on the peer within 100 ms, and
            // the link is removed.
            QCOMPARE(::poll(&pfd, 1, 100), 1);
            QVERIFY(pfd.revents & POLLHUP);
            QVERIFY(!QFileInfo(link).isSymLink());
        }
        // reopen() makes a new device and puts the link back at the same path.
        QVERIFY(m.reopen());
        QVERIFY(QFileInfo(link).isSymLink());
        Peer p2(link);
        QVERIFY(p2.ok());
        QCOMPARE(p2.exchange("A").size(), 6);
    }

    // A number whose lock the serial port library would not take (here a running program's) is
    // passed over, its lock left as it is.
    void lockedNumberIsPassedOver() {
        QString number;
        // openLockableTerminal returns a descriptor and fills in its number; the lock file for
        // that number is then written by hand.
        int first = standin::openLockableTerminal(&number);
        QVERIFY(first >= 0);
        const QString lock = platform::lockFileFor(number);
        QVERIFY(!lock.isEmpty());
        // This process, by the name the library checks a pid against.
        const QByteArray held = QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit() +
                                "\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n";
        {
            QFile f(lock);
            // NewOnly refuses an existing lock, so the test never overwrites one already there.
            QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(lock));
            f.write(held);
        }
        ::close(first); // the number is free again, with the lock on it
        QString next;
        const int second = standin::openLockableTerminal(&next);
        QFile f(lock);
        // The lock is read and removed, and the second descriptor closed, before the checks, since
        // a failing check returns at once.
        const QByteArray after = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QFile::remove(lock);
        if (second >= 0)
            ::close(second);
        QVERIFY(second >= 0);
        QVERIFY(next != number);
        // The lock must be unchanged: passed over, neither taken nor removed.
        QCOMPARE(after, held);
    }

    void aRealFileIsNotReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plain"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        MeterStandIn m;
        // open refuses a path that is a regular file and leaves the file in place.
        QVERIFY(!m.open(path));
        QVERIFY(QFileInfo(path).isFile());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStandIn)
#include "test_standin.moc"
