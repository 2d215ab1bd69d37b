#include "tools/standin/meter_logger.h"

#include "tools/standin/meter_display.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include <cmath>
#include <numbers>

namespace standin {

namespace {

constexpr quint32 kMarkerHead = 0x0055AA; // a record with these bytes, followed by one starting 00

// Two short sets with fixed readings: six records at 60 s from 09:30:00, then eight at 30 s from
// 13:15:30.
QList<LoggerSetDescription> demoSets() {
    LoggerSetDescription a;
    a.start = QTime(9, 30, 0);
    a.intervalSeconds = 60;
    a.raw = {801200, 812500, 823400, 830100, 826700, 818800};
    LoggerSetDescription b;
    b.start = QTime(13, 15, 30);
    b.intervalSeconds = 30;
    b.raw = {845300, 851000, 858800, 849900, 840200, 836600, 829400, 833000};
    return {a, b};
}

QList<LoggerSetDescription> weekSets() {
    QList<LoggerSetDescription> sets;
    for (int day = 0; day < 7; ++day) {
        LoggerSetDescription s;
        s.start = QTime(6, 0, 0);
        s.intervalSeconds = 60;
        // 14 * 60 records at 60 s covers 06:00 to 20:00, and the seed 1000 + day gives each day
        // different clouds.
        s.raw = daylightReadings(s.start, 60, 14 * 60, 1000 + quint32(day));
        sets.append(s);
    }
    return sets;
}

QList<LoggerSetDescription> fullSets() {
    // (131071 - 1023 - 10) / 3 = 43346 records, so one 10-byte set header plus 43346 * 3 bytes is
    // 130048 bytes, and the end address comes out at exactly 131071.
    constexpr int records = int(kLastAddress - kEmptyEndAddress - 10) / 3; // 43 346
    LoggerSetDescription s;
    s.start = QTime(6, 0, 0);
    s.intervalSeconds = 60;
    s.raw = daylightReadings(s.start, 60, records, 7);
    return {s};
}

} // namespace

QByteArray buildLoggerImage(const QList<LoggerSetDescription>& sets) {
    QByteArray out;
    for (const auto& s : sets) {
        // Each set takes 10 header bytes (marker 4, spare 1, time 3, interval 2) before its
        // records.
        out.append(QByteArray::fromHex("0055AA00"));
        out.append(char(0x00));
        // A set with an invalid start is written as 00:00:00.
        const QTime t = s.start.isValid() ? s.start : QTime(0, 0);
        out.append(char(bcd(t.hour())));
        out.append(char(bcd(t.minute())));
        out.append(char(bcd(t.second())));
        // Minutes then seconds: 60 s gives 01 00 and 30 s gives 00 1E.
        out.append(char(s.intervalSeconds / 60));
        out.append(char(s.intervalSeconds % 60));
        for (quint32 r : s.raw) {
            // Records are big-endian 24 bits; anything above bit 23 is dropped.
            out.append(char((r >> 16) & 0xFF));
            out.append(char((r >> 8) & 0xFF));
            out.append(char(r & 0xFF));
        }
    }
    return out;
}

QList<quint32> daylightReadings(QTime start, int intervalSeconds, int records, quint32 seed) {
    QRandomGenerator rng(seed);
    QList<quint32> raw;
    raw.reserve(records);
    // An invalid start counts from midnight.
    const double startS = start.isValid() ? start.msecsSinceStartOfDay() / 1000.0 : 0.0;
    double cloud = 1.0; // slowly drifting cover, 0.2 .. 1
    for (int i = 0; i < records; ++i) {
        // Time of day wraps at 86400 s, so a run past midnight starts another night, e.g. 06:00
        // plus 1080 records at 60 s reaches 24:00 and wraps to 0.
        const double tod = std::fmod(startS + double(i) * intervalSeconds, 86400.0);
        const double hours = tod / 3600.0;
        double w = 0.0;
        if (hours > 6.0 && hours < 19.0)
            w = 1000.0 * std::pow(std::sin(std::numbers::pi * (hours - 6.0) / 13.0), 1.3);
        // A random walk of at most ±0.04 per record, held between 0.2 and 1.
        cloud = std::clamp(cloud + (rng.generateDouble() - 0.5) * 0.08, 0.2, 1.0);
        if (rng.bounded(40) == 0)
            cloud = 0.3 + 0.7 * rng.generateDouble(); // a cloud edge
        w *= cloud;
        // Rounds W/m2 to tenths, then scales by 100 so the last two digits carry noise, e.g. w =
        // 523.47 gives 5235 * 100 = 523500 plus 0..99; a zero reading stays exactly 0.
        quint32 r = quint32(std::lround(w * 10.0)) * 100 + (w > 0 ? rng.bounded(100u) : 0u);
        // Bumping by one keeps any record from equalling the first three marker bytes.
        if (r == kMarkerHead)
            ++r;
        raw.append(r);
    }
    return raw;
}

QStringList loggerMemoryNames() {
    return {QStringLiteral("demo"), QStringLiteral("week"), QStringLiteral("full"), QStringLiteral("empty")};
}

// image is only written for a known name; "empty" clears it.
bool loggerMemory(const QString& name, QByteArray& image) {
    if (name == QLatin1String("demo"))
        image = buildLoggerImage(demoSets());
    else if (name == QLatin1String("week"))
        image = buildLoggerImage(weekSets());
    else if (name == QLatin1String("full"))
        image = buildLoggerImage(fullSets());
    else if (name == QLatin1String("empty"))
        image.clear();
    else
        return false;
    return true;
}

// Starts with the demo memory and sets the meter clock to the PC's current time of day.
MeterLogger::MeterLogger() {
    QByteArray demo;
    loggerMemory(QStringLiteral("demo"), demo);
    setImage(demo);
    clockSecondsAtSet_ = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    clockSince_.start();
}

void MeterLogger::setImage(const QByteArray& image) {
    image_ = image;
    // No bound is applied, so an image longer than the 128 K memory gives an end address past
    // kLastAddress.
    endAddress = kEmptyEndAddress + quint32(image.size());
}

void MeterLogger::erase() {
    image_.clear();
    endAddress = kEmptyEndAddress;
}

QByteArray MeterLogger::pointerReply() const {
    QByteArray r;
    r.append(char(0x02));
    r.append(char(0xAA));
    // Big-endian over three bytes, e.g. 131071 goes out as 01 FF FF.
    r.append(char((endAddress >> 16) & 0xFF));
    r.append(char((endAddress >> 8) & 0xFF));
    r.append(char(endAddress & 0xFF));
    r.append(char(0x03));
    return r;
}

QByteArray MeterLogger::dump() const {
    if (endAddress <= kEmptyEndAddress)
        return {};
    // The end address may have been set apart from the image, so the body is cut or padded to
    // match it; e.g. end 1033 with a 6-byte image adds four FF bytes.
    const qsizetype imageLen = qsizetype(endAddress - kEmptyEndAddress);
    QByteArray body = image_.left(imageLen);
    if (body.size() < imageLen)
        body.append(QByteArray(imageLen - body.size(), char(0xFF))); // erased flash reads FF
    QByteArray d = QByteArrayLiteral("\x02LOGGER DUMP\x00\x00");
    // Keeps the leading part at exactly 14 bytes, whatever length the literal is counted at.
    d.resize(14);
    d.append(body);
    d.append(char(0x03));
    return d;
}

QByteArray MeterLogger::intervalReply() const {
    QByteArray r;
    r.append(char(0x02));
    r.append(char(interval / 60));
    r.append(char(interval % 60));
    r.append(char(0x03));
    return r;
}

void MeterLogger::setIntervalPayload(const QByteArray& payload) {
    if (payload.size() != 2)
        return;
    // The meter holds 1 to 60 s; a pair it cannot hold leaves the interval as it was.
    const int secs = quint8(payload[0]) * 60 + quint8(payload[1]);
    if (secs >= 1 && secs <= 60)
        interval = secs;
}

void MeterLogger::setClockPayload(const QByteArray& payload) {
    if (payload.size() != 4)
        return;
    clockPayload_ = payload;
    // The day byte is kept only in clockPayload_; the time of day is taken from the raw byte
    // values, e.g. 12, 30, 0 gives 45000.
    clockSecondsAtSet_ = quint8(payload[1]) * 3600 + quint8(payload[2]) * 60 + quint8(payload[3]);
    clockSince_.start();
}

int MeterLogger::clockSeconds() const {
    // Wraps at midnight: set to 86390 and read 20 s later, it gives 10.
    return int((clockSecondsAtSet_ + clockSince_.elapsed() / 1000) % 86400);
}

} // namespace standin
