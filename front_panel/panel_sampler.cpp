// The PC sampler: one sample per sampling interval into the recording file and the live list.
#include "front_panel/panel.h"

#include "front_panel/real_time_list.h"
#include "front_panel/record_file.h"
#include "meter_link/settled_unit.h"
#include "platform/clock.h"
#include "platform/message_box.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr float kMaxEntries = 86400; // records in a file, rows in the list

long long secondOfDay(const QString& hhnnss) {
    const QStringList parts = hhnnss.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    return parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
}

QString clockText(const QDateTime& t) {
    return t.time().toString(QStringLiteral("hh:mm:ss"));
}

// Whole seconds the PC's time of day `now` is past `stamp`, across midnight: -43200 to 43199.
long long secondsPast(const QString& stamp, const QDateTime& now) {
    const long long d = (now.time().msecsSinceStartOfDay() / 1000 - secondOfDay(stamp)) % kSecondsPerDay;
    const long long wrapped = d < 0 ? d + kSecondsPerDay : d;
    return wrapped >= kSecondsPerDay / 2 ? wrapped - kSecondsPerDay : wrapped;
}

} // namespace

QString Panel::AdvanceSampleTime(const QString& hhnnss, double seconds) {
    long long t = (secondOfDay(hhnnss) + std::llround(seconds)) % kSecondsPerDay;
    if (t < 0)
        t += kSecondsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600, 2, 10, QLatin1Char('0'))
        .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

void Panel::stopRecordingAuto(const QString& why, platform::MsgIcon icon) {
    const auto saved = static_cast<qint64>(app_.recording.FileRecordCount);
    endRecording();
    LblRec->setText(QString());
    LblCount->setText(QString());
    app_.recording.FileRecordCount = 0;
    // The sampler may run inside a command's wait for the meter: the box must not hold it.
    platform::msgNotice(this, QStringLiteral("%1\nRecords saved: %2").arg(why).arg(saved), icon);
}

void Panel::stopRecordingLostFile(recordfile::Outcome what, qint64 count) {
    const QString name = QDir::toNativeSeparators(app_.recording.SaveFileName);
    endRecording();
    LblRec->setText(QString());
    LblCount->setText(QString());
    app_.recording.FileRecordCount = 0;
    const QString text =
        what == recordfile::Outcome::Deleted
            ? QStringLiteral("Recording stopped: %1 was deleted\nRecords lost: %2")
            : QStringLiteral("Recording stopped: %1 was shortened by another program\nRecords written: %2");
    platform::msgNotice(this, text.arg(name).arg(count), platform::MsgIcon::Critical);
}

void Panel::startSampler() {
    alignPace(platform::currentDateTime());
    Timer2.start();
}

void Panel::alignPace(const QDateTime& pcNow) {
    // The PC's time is read first and in whole milliseconds: the seconds counted from here turn
    // a moment after the PC's do, never before, so a sample never names a second to come.
    const double intoSecond = pcNow.time().msec() / 1000.0;
    samplerPace_.restart(platform::monotonicSeconds() - intoSecond);
}

void Panel::Timer2_Elapsed() {
    const long long ticks = samplerPace_.due(platform::monotonicSeconds());
    // A file deleted under the recording takes every record with it when it is closed, and one
    // cut short has lost records: say so within the second, whatever the sampling interval.
    RecordingState& rec = app_.recording;
    if (rec.Recording) {
        const recordfile::Outcome state = recordfile::check(rec.File);
        if (state != recordfile::Outcome::Written)
            stopRecordingLostFile(state, static_cast<qint64>(rec.FileRecordCount));
    }
    if (ticks <= 0)
        return;
    if (const std::optional<SampleDue> due = countTicks(ticks))
        sampleOnTheClock(*due);
}

void Panel::Timer2_Timer() {
    if (const std::optional<SampleDue> due = countTicks(1))
        takeSample(due->time);
}

std::optional<Panel::SampleDue> Panel::countTicks(long long ticks) {
    SamplingState& s = app_.sampling;
    const long long interval = std::max(1LL, static_cast<long long>(s.SampleInterval));
    const long long count = s.SampleTickCount;
    const long long toNext = count == 0 || count >= interval ? 1 : interval - count + 1;
    if (ticks < toNext) {
        s.SampleTickCount = static_cast<std::int32_t>(count + ticks);
        return std::nullopt;
    }
    // The program stood still for more than a second: the readings of samples that fell due
    // meanwhile were never seen, so only the last one is taken.
    const long long missed = (ticks - toNext) / interval;
    // Until the sample is complete the next tick must still find one due (a stop inside it
    // leaves the count as it is).
    if (count != 0)
        s.SampleTickCount = static_cast<std::int32_t>(std::max(count, interval));
    return SampleDue{AdvanceSampleTime(s.SampleTime, static_cast<double>(interval * (missed + 1))),
                     ticks - toNext - missed * interval};
}

void Panel::sampleOnTheClock(const SampleDue& due) {
    // The sample clock keeps even steps while it reads the PC's time of day, that second or,
    // for a tick served late, the one before. Otherwise the PC's clock was set, summer time began
    // or ended, the PC slept or the program stood still: the sample takes the PC's time and the
    // next one follows a whole interval after it.
    const QDateTime now = platform::currentDateTime();
    const long long past = secondsPast(due.time, now);
    if (past == 0 || past == 1) {
        takeSample(due.time);
        SamplingState& s = app_.sampling;
        if (s.SampleTickCount == 1)
            s.SampleTickCount = static_cast<std::int32_t>(1 + due.since);
        return;
    }
    alignPace(now);
    takeSample(clockText(now));
}

void Panel::takeSample(const QString& time) {
    SamplingState& s = app_.sampling;
    s.SampleTime = time;
    const DisplayState& d = app_.display;
    const QString sampleLine =
        s.SampleTime + QLatin1Char('\t') + (d.Unit.inDoubt ? readingInForce_ : LblValue->text());
    const QString& unit = UnitInForce(d);

    RecordingState& rec = app_.recording;
    if (rec.Recording) {
        if (rec.FileRecordCount == kMaxEntries) {
            stopRecordingAuto(QStringLiteral("Recording stopped: the file holds %1 records, the most it can")
                                  .arg(static_cast<qint64>(kMaxEntries)),
                              platform::MsgIcon::Information);
            return; // no list row for this sample; the next tick samples again
        }
        if (unit != rec.RecordUnit) {
            stopRecordingAuto(
                QStringLiteral("Recording stopped: the unit changed from %1 to %2").arg(rec.RecordUnit, unit),
                platform::MsgIcon::Information);
            return;
        }
        const float count = rec.FileRecordCount + 1;
        const QString line = QString::number(static_cast<qint64>(count)) + QLatin1Char('\t') + sampleLine +
                             QStringLiteral("\r\n");
        const recordfile::Result written = recordfile::append(rec.File, line.toLatin1());
        if (written.outcome == recordfile::Outcome::Deleted) {
            stopRecordingLostFile(written.outcome, static_cast<qint64>(count));
            return;
        }
        if (written.outcome == recordfile::Outcome::Shortened) {
            stopRecordingLostFile(written.outcome, static_cast<qint64>(rec.FileRecordCount));
            return;
        }
        if (written.outcome == recordfile::Outcome::Failed) {
            // Stop as the automatic stop does, but keep the count of the records that are on disk.
            const QString name = QDir::toNativeSeparators(rec.SaveFileName);
            const auto saved = static_cast<qint64>(rec.FileRecordCount);
            endRecording();
            LblRec->setText(QString());
            platform::msgNotice(this,
                                QStringLiteral("Recording stopped: cannot write to %1: %2\nRecords saved: %3")
                                    .arg(name, written.reason)
                                    .arg(saved),
                                platform::MsgIcon::Critical);
            return;
        }
        rec.FileRecordCount = count;
        LblCount->setText(QString::number(static_cast<qint64>(count)));
        LblRec->setText(QStringLiteral("Rec"));
    } else {
        LblFileName->setText(QString());
        LblCount->setText(QString());
        LblRec->setText(QString());
        rec.FileRecordCount = 0;
    }

    if (app_.liveList.ListOpen) {
        LiveListState& list = app_.liveList;
        if (unit != list.ListUnit || !realTimeList_) {
            closeLiveList();
            return;
        }
        if (list.ListCount == kMaxEntries) {
            closeLiveList(QStringLiteral("The real-time list was closed: it holds %1 rows, the most it can")
                              .arg(static_cast<qint64>(kMaxEntries)),
                          platform::MsgIcon::Information);
            return;
        }
        if (!listStep(sampleLine)) {
            closeLiveList(QStringLiteral("The real-time list was closed: it cannot hold another row (%1 rows "
                                         "listed)")
                              .arg(static_cast<qint64>(list.ListCount)),
                          platform::MsgIcon::Critical);
            return;
        }
    }
    s.SampleTickCount = 1;
}

void Panel::closeLiveList(const QString& why, platform::MsgIcon icon) {
    app_.liveList.ListCount = 0;
    app_.liveList.ListOpen = false;
    if (realTimeList_)
        realTimeList_->Unload();
    // The sampler may run inside a command's wait for the meter: the box must not hold it.
    if (!why.isEmpty())
        platform::msgNotice(this, why, icon);
}

bool Panel::listStep(const QString& sampleLine) {
    LiveListState& list = app_.liveList;
    platform::Grid& grid = *realTimeList_->Grid;
    const float count = list.ListCount + 1;
    if (!grid.addItem(QString::number(static_cast<qint64>(count)) + QLatin1Char('\t') + sampleLine))
        return false;
    list.ListCount = count;
    grid.setRow(grid.rows() - 1);
    // Up to 15 data rows the list stands still; from the 16th on it scrolls one row per row.
    if (grid.row() > 15)
        grid.setTopRow(grid.topRow() + 1);
    return true;
}
