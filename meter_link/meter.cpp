/*
 * Holds the meter protocol's byte layouts and the command exchanges built on them. Layout helpers
 * take byte positions counted from 1, as the meter numbers them, and convert them to zero-based
 * offsets for QByteArray::mid. LoggerDumpCollector accumulates the reads that follow "F" and
 * decides whether to wait, restart or finish. Each exchange first awaits ReadMemoryPointer, then
 * sends its letter and any payload, giving up when the pointer read fails or a pause returns Gone.
 */
#include "meter_link/meter.h"

#include "meter_link/bytes.h"
#include "platform/clock.h"
#include "platform/serial_control.h"

#include <QLocale>
#include <algorithm>

QByteArray SetMarker() {
    return QByteArray("\x00\x55\xAA\x00", 4);
}

bool IsSetMarkerAt(const QByteArray& bytes, int position) {
    // The marker takes bytes position to position + 3. For position 15 the array needs at least 18
    // bytes, and mid(14, 4) is compared.
    if (position < 1 || bytes.size() < position + 3)
        return false;
    return bytes.mid(position - 1, 4) == SetMarker();
}

bool IsLoggerIntervalReply(const QByteArray& reply) {
    return reply.size() >= 4 && ByteAt(reply, 1) == 0x02 && ByteAt(reply, 4) == 0x03;
}

int LoggerIntervalSeconds(const QByteArray& reply) {
    if (reply.size() < 3)
        return 0;
    // A byte 2 of exactly 1 means one minute; otherwise byte 3 holds the seconds.
    return ByteAt(reply, 2) == 1 ? 60 : ByteAt(reply, 3);
}

QByteArray LoggerIntervalPayload(int seconds) {
    // 0 becomes 1, giving 00 01; 90 becomes 60, giving 01 00.
    seconds = std::clamp(seconds, 1, 60);
    QByteArray p(2, '\0');
    if (seconds == 60) {
        p[0] = 1;
    } else {
        p[1] = static_cast<char>(seconds);
    }
    return p;
}

QString MeterClockText(const QDateTime& when) {
    // The C locale keeps the digits ASCII, so the toInt calls below always parse them.
    return QLocale::c().toString(when, QStringLiteral("yy/MM/dd hh:mm:ss"));
}

QByteArray MeterClockPayload(const QDateTime& when) {
    const QString text = MeterClockText(when);
    QByteArray p;
    // In "yy/MM/dd hh:mm:ss" the day starts at position 7, the hour at 10, the minute at 13 and
    // the second at 16; an hour of 14 becomes byte 0x0E.
    for (const int pos : {7, 10, 13, 16})
        p.append(static_cast<char>(text.mid(pos - 1, 2).toInt()));
    return p;
}

int LoggerDumpLength(float memoryPointer) {
    // The float pointer is truncated toward zero before the overhead is subtracted.
    return static_cast<int>(memoryPointer) - kDumpOverhead;
}

QByteArray LoggerDumpImage(const QByteArray& dump, int expected) {
    // With expected 100 the length is 85: dump.mid(14, 85), which is bytes 15 to 99.
    const int length = expected - kDumpImageStart; // bytes 15 .. expected - 1
    if (length <= 0)
        return {};
    return dump.mid(kDumpImageStart - 1, length);
}

bool HasDumpSetMarker(const QByteArray& dump) {
    return IsSetMarkerAt(dump, kDumpImageStart);
}

QString LoggerSetStartTime(const QByteArray& set) {
    if (set.size() < 8)
        return {};
    // Each BCD byte printed as two hex digits reads as its decimal value, so 0x59 becomes "59".
    return Hex2(ByteAt(set, 6)) + QLatin1Char(':') + Hex2(ByteAt(set, 7)) + QLatin1Char(':') +
           Hex2(ByteAt(set, 8));
}

int LoggerSetInterval(const QByteArray& set) {
    if (set.size() < kSetHeadLength)
        return 0;
    return ByteAt(set, 9) * 60 + ByteAt(set, 10);
}

int LoggerSetLength(int records) {
    return kSetHeadLength + kRecordLength * records;
}

int LoggerSetRecordCount(int length) {
    return length < kSetHeadLength ? 0 : (length - kSetHeadLength) / kRecordLength;
}

QByteArray LoggerSetRecord(const QByteArray& set, int k) {
    if (k < 1 || k > LoggerSetRecordCount(static_cast<int>(set.size())))
        return {};
    // Record k starts at zero-based offset 3k + 7: record 1 starts at offset 10, just after the
    // 10-byte head.
    return set.mid(3 * k + 8 - 1, kRecordLength);
}

quint32 LoggerRecord(const QByteArray& record) {
    if (record.size() < kRecordLength)
        return 0;
    // Bytes 01 02 03 give 65536 + 512 + 3 = 66051.
    return static_cast<quint32>(ByteAt(record, 1)) * 65536u + static_cast<quint32>(ByteAt(record, 2)) * 256u +
           static_cast<quint32>(ByteAt(record, 3));
}

LoggerDumpCollector::Step LoggerDumpCollector::add(const QByteArray& read) {
    buffer_.append(read);
    if (buffer_.isEmpty())
        return Step::Restart; // the meter did not start sending
    // The marker is judged once 18 bytes are in, so a bad start is restarted before the rest
    // arrives.
    if (buffer_.size() >= kDumpImageStart + 3 && !HasDumpSetMarker(buffer_))
        return Step::Restart;
    if (received() < expected_)
        return Step::More;
    // An end address just above the start leaves a dump too short to hold the marker: never whole.
    return HasDumpSetMarker(buffer_) ? Step::Complete : Step::Restart;
}

LoggerDumpCollector::Step LoggerDumpCollector::readFrom(MeterLine& line) {
    return add(line.readAll());
}

QByteArray LoggerDumpCollector::imageWithEndMark() const {
    // Dump bytes 15 to 18, the first set's marker, are appended after the image.
    return image() + buffer_.mid(kDumpImageStart - 1, 4);
}

int LoggerDumpCollector::received() const {
    return std::min(static_cast<int>(buffer_.size()), expected_);
}

// ---- exchanges ----

Task<bool> CmdDisplayStream(MeterLine& line) {
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return false;
    line.sendLetter('M');
    co_return true;
}

Task<bool> KeyCommand(MeterLine& line, char letter) {
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return false;
    line.sendLetter(letter);
    co_return true;
}

Task<std::optional<int>> CmdReadLoggerInterval(MeterLine& line) {
    for (int attempt = 0; attempt < kMaxIntervalAttempts; ++attempt) {
        // Each attempt drops what is waiting, so one wrong reply cannot leak into the next read.
        line.flush();
        const bool answered = co_await ReadMemoryPointer(line);
        if (!answered)
            co_return std::nullopt;
        line.sendLetter('J');
        const Waited paused = co_await line.pause(kDelayShort);
        if (paused == Waited::Gone)
            co_return std::nullopt;
        const QByteArray reply = line.readAll(); // each attempt's read stands alone
        if (IsLoggerIntervalReply(reply))
            co_return LoggerIntervalSeconds(reply);
    }
    co_return std::nullopt;
}

Task<bool> CmdSetLoggerInterval(MeterLine& line, int seconds) {
    line.flush();
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return false;
    line.sendLetter('G');
    const Waited paused = co_await line.pause(kDelayShort);
    if (paused == Waited::Gone)
        co_return false;
    line.send(LoggerIntervalPayload(seconds));
    co_return true;
}

Task<DumpAsked> CmdDumpLoggerMemory(MeterLine& line, std::function<bool()> ready) {
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return line.stopped() ? DumpAsked::Cancelled : DumpAsked::Silent;
    if (line.logger().MemoryPointer == kEmptyMemoryPointer)
        co_return DumpAsked::Empty;
    // The ready callback runs after the "A" exchange, so the window is shown before the dump is
    // asked for.
    if ((ready && !ready()) || line.stopped())
        co_return DumpAsked::Cancelled;
    // The meter streams its display until "F": bytes that came before it cannot be the dump.
    line.flush();
    line.sendLetter('F');
    const Waited paused = co_await line.pause(kDelayDump);
    if (paused == Waited::Gone)
        co_return DumpAsked::Cancelled;
    co_return DumpAsked::Sent;
}

Task<bool> CmdSetMeterClock(MeterLine& line) {
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return false;
    line.sendLetter('C');
    const Waited paused = co_await line.pause(kDelayShort);
    if (paused == Waited::Gone)
        co_return false;
    // The clock is read only after "A" and the pause, just before the payload is sent.
    line.send(MeterClockPayload(platform::currentDateTime()));
    co_return true;
}

Task<bool> CmdDeleteLoggerMemory(MeterLine& line) {
    const bool answered = co_await ReadMemoryPointer(line);
    if (!answered)
        co_return false;
    // Unlike the other commands, the delete waits kDelayShort between "A" and its letter.
    const Waited paused = co_await line.pause(kDelayShort);
    if (paused == Waited::Gone)
        co_return false;
    line.sendLetter('D');
    co_return true;
}
