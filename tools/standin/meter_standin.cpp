// The meter's side of the line on a pseudo-terminal.
//
// Everything runs from socket notifiers and timers on the caller's thread: tests run the stand-in
// next to the program in one event loop, so nothing here blocks or sleeps.
//
// Every command stops a running dump. The display stream goes on through "A" and the key letters,
// as the meter's own display keeps updating; the commands that carry a payload or a long reply
// ("F", "J", "G", "C", "D") pause it until the next "M".

#include "tools/standin/meter_standin.h"

#include "tools/standin/pty_device.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace standin {

namespace {

constexpr qsizetype kFrameQueueCap = 1024; // frames are dropped while the reader lags this far
// With pace 0, the dump is written in pieces of at most this size, and the next is sent only once
// the device's queue is empty.
constexpr qsizetype kFastChunk = 4096;

bool pausesStream(char c) {
    return c == 'F' || c == 'J' || c == 'G' || c == 'C' || c == 'D';
}

} // namespace

struct MeterStandIn::Impl {
    explicit Impl(MeterStandIn* owner) : q(owner) {}

    MeterStandIn* q;
    PtyDevice device;
    CommandParser parser;
    MeterDisplay display;
    MeterLogger logger;

    // --- stream ---
    QTimer streamTimer;
    bool streamWasOn = false; // the stream ran when a "C" came that may yet turn out a key
    // Milliseconds between display frames.
    int framePeriod = 100;
    // Empty means each frame comes from MeterDisplay at the meter clock.
    QByteArray fixedFrame;
    LineMode mode = LineMode::Normal;
    // A fixed seed makes Noise mode send the same bytes from run to run.
    QRandomGenerator rng{20250425};

    // --- canned replies ---
    QList<QByteArray> pointerReplies;
    QList<QByteArray> intervalReplies;

    // --- dump ---
    int pace = 1920;
    bool corruptNext = false;
    // -1 means no cut; a cut applies to one dump only.
    int stopAfter = -1;
    bool silentAfterStop = false;
    // The dump being sent, and how far into it sending has got.
    QByteArray dump;
    qsizetype dumpPos = 0;
    QElapsedTimer dumpClock;
    QTimer dumpTimer;

    // --- log ---
    QByteArray received;
    QList<LoggedCommand> commands;

    void wire() {
        // Bytes go to the parser one at a time, so a command's slots can act, and even close the
        // device, before the rest of the chunk is parsed.
        QObject::connect(&device, &PtyDevice::received, q, [this](const QByteArray& bytes) {
            for (const char b : bytes) {
                received.append(b);
                parser.feed(quint8(b));
                if (!device.isOpen())
                    return; // a slot closed us
            }
        });
        // Only the fast mode waits on the queue draining; paced dumps run from dumpTimer.
        QObject::connect(&device, &PtyDevice::drained, q, [this] {
            if (pace == 0 && dumpPos < dump.size())
                feedDump();
        });
        QObject::connect(&parser, &CommandParser::started, q, [this](char c) { onStarted(c); });
        QObject::connect(&parser, &CommandParser::command, q,
                         [this](const LoggedCommand& c) { onCommand(c); });
        streamTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&streamTimer, &QTimer::timeout, q, [this] { streamTick(); });
        dumpTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&dumpTimer, &QTimer::timeout, q, [this] { feedDump(); });
    }

    // Timers and the dump stop before the device closes, so no tick writes to a closed terminal;
    // the parser reset drops any half-read command.
    void closeDevice() {
        streamTimer.stop();
        parser.reset();
        stopDump();
        device.close();
    }

    // ---------------------------------------------------------------- commands

    void onStarted(char c) {
        if (pausesStream(c)) {
            streamWasOn = streamTimer.isActive();
            streamTimer.stop();
        }
        stopDump();
    }

    // Every command is logged and announced before mode is checked, so Silent mode still records
    // what came in.
    void onCommand(const LoggedCommand& c) {
        commands.append(c);
        emit q->commandReceived(c);
        const bool silent = mode == LineMode::Silent;
        switch (c.letter) {
        case '?':
            break;
        case 'A':
            if (silent)
                break;
            // A queued reply is used only once.
            device.send(!pointerReplies.isEmpty() ? pointerReplies.takeFirst() : logger.pointerReply());
            break;
        case 'M':
            if (silent)
                break;
            // Sends one frame at once rather than waiting a full period for the first.
            streamTick();
            streamTimer.start(framePeriod);
            break;
        case 'J':
            if (silent)
                break;
            device.send(!intervalReplies.isEmpty() ? intervalReplies.takeFirst() : logger.intervalReply());
            break;
        case 'G':
            // Applied even in Silent mode, since it sends no reply.
            logger.setIntervalPayload(c.payload);
            break;
        case 'C':
            // Four payload bytes set the clock and an empty payload is the key; any other length
            // changes nothing.
            if (c.payload.size() == 4) {
                logger.setClockPayload(c.payload);
            } else if (c.payload.isEmpty()) {
                display.key('C');
                // The SET key held long is a key like any other: the display goes on.
                if (streamWasOn && !silent)
                    streamTimer.start(framePeriod);
            }
            break;
        case 'F':
            if (!silent)
                startDump();
            break;
        case 'D':
            // Clears the memory even in Silent mode, and the end address falls back to 1023.
            logger.erase();
            break;
        default:
            display.key(c.letter);
            break;
        }
    }

    // ---------------------------------------------------------------- dump

    void startDump() {
        dump = logger.dump();
        if (dump.isEmpty())
            return;
        if (corruptNext) {
            corruptNext = false;
            // Bytes 14 to 17 are the first set's marker, right after the 14-byte leading part, so
            // 18 bytes are needed.
            if (dump.size() >= 18)
                dump.replace(14, 4, QByteArray::fromHex("0055AA01"));
        }
        if (stopAfter >= 0) {
            // A cut longer than the dump leaves it whole. Because the cut counts from the dump's
            // first byte, a small value can fall inside the leading part.
            dump.truncate(stopAfter);
            stopAfter = -1;
        }
        dumpPos = 0;
        dumpClock.start();
        // Paced dumps are checked every 10 ms; the call below sends nothing yet when paced, since
        // no time has passed.
        if (pace > 0)
            dumpTimer.start(10);
        feedDump();
    }

    void stopDump() {
        dumpTimer.stop();
        dump.clear();
        dumpPos = 0;
    }

    void feedDump() {
        if (!device.isOpen())
            return;
        if (pace == 0) {
            // As fast as the reader takes them, without holding the whole dump in our queue.
            while (dumpPos < dump.size() && device.queued() == 0) {
                const qsizetype n = std::min(kFastChunk, dump.size() - dumpPos);
                device.send(dump.mid(dumpPos, n));
                dumpPos += n;
            }
        } else {
            // The byte count owed since the start, e.g. at 1920 B/s and 250 ms that is 480 bytes,
            // capped at the dump size.
            const qint64 due = std::min<qint64>(dump.size(), dumpClock.elapsed() * pace / 1000);
            if (due > dumpPos) {
                device.send(dump.mid(dumpPos, due - dumpPos));
                dumpPos = due;
            }
        }
        if (dumpPos >= dump.size()) {
            // When the end is reached, whether cut or whole, a setFallSilentAfter dump switches to
            // Silent mode.
            stopDump();
            if (silentAfterStop) {
                silentAfterStop = false;
                mode = LineMode::Silent; // the cable is out: nothing more comes
                streamTimer.stop();
            }
        }
    }

    // ---------------------------------------------------------------- stream

    QByteArray frameToSend() const {
        QByteArray f = fixedFrame.isEmpty() ? display.frame(logger.clockSeconds()) : fixedFrame;
        // Only the last byte changes, to 00, so the frame keeps its length.
        if (mode == LineMode::BadEndMarkers && !f.isEmpty())
            f[f.size() - 1] = char(0x00);
        return f;
    }

    void streamTick() {
        // The timer goes on ticking in Silent mode; the ticks just send nothing.
        if (mode == LineMode::Silent)
            return;
        // Frames are dropped, not queued, while more than kFrameQueueCap bytes wait unread.
        if (device.queued() > kFrameQueueCap)
            return; // nobody is reading; a real line just loses these
        if (mode == LineMode::Noise) {
            QByteArray noise(13, Qt::Uninitialized);
            for (auto& ch : noise) {
                quint8 b = 0;
                do
                    b = quint8(rng.bounded(256));
                while (b == 0x03); // never a frame end, so no window of it passes as a frame
                ch = char(b);
            }
            device.send(noise);
            return;
        }
        // The display advances before each frame is built.
        display.tick();
        device.send(frameToSend());
    }
};

MeterStandIn::MeterStandIn(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {
    d->wire();
}

MeterStandIn::~MeterStandIn() {
    d->closeDevice();
}

// Opening always closes first, so the stream, a dump and the parser's state never carry over to
// the new terminal.
bool MeterStandIn::open(const QString& linkPath) {
    d->closeDevice();
    return d->device.open(linkPath);
}

QString MeterStandIn::devicePath() const {
    return d->device.devicePath();
}

void MeterStandIn::close() {
    d->closeDevice();
}

bool MeterStandIn::reopen() {
    d->closeDevice();
    return d->device.reopen();
}

bool MeterStandIn::isOpen() const {
    return d->device.isOpen();
}

void MeterStandIn::setFramePeriodMs(int ms) {
    // Values below 1 become 1; a running stream restarts at once with the new period.
    d->framePeriod = std::max(1, ms);
    if (d->streamTimer.isActive())
        d->streamTimer.start(d->framePeriod);
}

void MeterStandIn::setFrame(const QByteArray& frame) {
    d->fixedFrame = frame;
}

QByteArray MeterStandIn::currentFrame() const {
    return d->frameToSend();
}

bool MeterStandIn::streaming() const {
    return d->streamTimer.isActive();
}

void MeterStandIn::setLineMode(LineMode mode) {
    d->mode = mode;
}

MeterStandIn::LineMode MeterStandIn::lineMode() const {
    return d->mode;
}

void MeterStandIn::setEndAddress(quint32 address) {
    // Only the number changes; the image stays, and dump() cuts or pads it to this address.
    d->logger.endAddress = address;
}

quint32 MeterStandIn::endAddress() const {
    return d->logger.endAddress;
}

void MeterStandIn::queuePointerReplies(const QList<QByteArray>& replies) {
    d->pointerReplies.append(replies);
}

void MeterStandIn::setLoggerSets(const QList<LoggerSetDescription>& sets) {
    setLoggerImage(buildLoggerImage(sets));
}

void MeterStandIn::setLoggerImage(const QByteArray& image) {
    d->logger.setImage(image);
}

QByteArray MeterStandIn::loggerImage() const {
    return d->logger.image();
}

void MeterStandIn::setLoggerInterval(int seconds) {
    // Bypasses the 1..60 check that "G" applies.
    d->logger.interval = seconds;
}

int MeterStandIn::loggerInterval() const {
    return d->logger.interval;
}

void MeterStandIn::queueIntervalReplies(const QList<QByteArray>& replies) {
    d->intervalReplies.append(replies);
}

void MeterStandIn::setDumpPace(int bytesPerSecond) {
    // A negative pace becomes 0, the fast mode.
    d->pace = std::max(0, bytesPerSecond);
}

void MeterStandIn::setCorruptFirstDumpMarker(bool on) {
    d->corruptNext = on;
}

void MeterStandIn::setStopDumpAfter(int bytes) {
    d->stopAfter = bytes;
    // Cancels a pending fall into silence, since both share stopAfter.
    d->silentAfterStop = false;
}

void MeterStandIn::setFallSilentAfter(int bytes) {
    d->stopAfter = bytes;
    // -1 turns off both the cut and the silence.
    d->silentAfterStop = bytes >= 0;
}

QByteArray MeterStandIn::lastClockPayload() const {
    return d->logger.clockPayload();
}

void MeterStandIn::sendRaw(const QByteArray& bytes) {
    // Written at once, whatever the line mode.
    d->device.send(bytes);
}

QByteArray MeterStandIn::received() const {
    return d->received;
}

QList<LoggedCommand> MeterStandIn::commands() const {
    return d->commands;
}

QString MeterStandIn::commandLetters() const {
    QString s;
    // One letter per command in arrival order, including ones that Silent mode ignored.
    for (const auto& c : d->commands)
        s.append(QLatin1Char(c.letter));
    return s;
}

void MeterStandIn::clearLog() {
    // Queued replies and the one-shot dump settings are left as they are.
    d->received.clear();
    d->commands.clear();
}

} // namespace standin
