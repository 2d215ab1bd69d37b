// The "Memory" command on the stand-in over a real pseudo-terminal: the bytes on the line, the
// logger window it fills, its restarts and its bounds, and the delete from the logger window.
#include "front_panel/logger_download.h"
#include "front_panel/panel.h"
#include "logger_data/data_list.h"
#include "logger_data/logger_image.h"
#include "logger_data/memory.h"
#include "meter_link/meter.h"
#include "platform/grid.h"
#include "platform/toolbar.h"
#include "tests/support/panel_fixture.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

using standin::LoggerSetDescription;
using testing::PanelFixture;
using testing::waitUntil;

namespace {

// Two sets for most tests: set 1 has two readings logged every 60 s from 23:59:59, and set 2 has
// five every 30 s from 09:30:05. With a 10-byte head and 3 bytes a reading, they span 16 and 25
// bytes, the lengths `download` expects.
const QList<LoggerSetDescription> kTwoSets = {{QTime(23, 59, 59), 60, {0x01E240, 0x0F4240}},
                                              {QTime(9, 30, 5), 30, {1, 2, 3, 4, 5}}};

// Three sets of zero readings with 19 bytes put into set 1's fourth record: they run together.
QByteArray mergedSets() {
    // Ten zero readings a set keep every set at 10 + 3 × 10 = 40 bytes, so the image is 120 bytes
    // before the insert.
    const QList<quint32> zeros(10, 0);
    QByteArray image = standin::buildLoggerImage(
        {{QTime(8, 0), 60, zeros}, {QTime(9, 0), 60, zeros}, {QTime(10, 0), 60, zeros}});
    // Offset 19 is 10 + 3 × 3, the start of set 1's fourth record. Since 19 is not a multiple of
    // 3, every later byte shifts out of step by one. The 139 bytes then read as a single set of
    // (139 − 10) / 3 = 43 records, the row the suspect-data cases expect.
    return image.insert(19, QByteArray(19, '\0'));
}

bool startOn(PanelFixture& f, const QList<LoggerSetDescription>& sets) {
    if (!f.start())
        return false;
    f.meter.setDumpPace(0);
    f.meter.setFramePeriodMs(20);
    f.meter.setLoggerSets(sets);
    f.panel->show();
    return waitUntil([&] { return f.meter.streaming(); });
}

// Clicks "Memory"; the download it starts runs on from the event loop: waits until it has given
// the line back.
void clickMemory(PanelFixture& f) {
    // If the keys were already busy, the click is expected to start nothing. In that case there is
    // no release to wait for, and waiting would only run into the 30 s bound.
    const bool busyBefore = f.app.link.KeyBusy;
    QTest::mouseClick(f.panel->Toolbar1->button(QStringLiteral("Memory")), Qt::LeftButton);
    if (!busyBefore)
        QVERIFY(waitUntil([&] { return !f.app.link.KeyBusy; }, 30.0));
}

// Clicks "Memory" and runs `midway` once, as soon as the logger window shows the transfer running;
// true when it ran.
bool clickMemoryThenMidway(PanelFixture& f, const std::function<void(Memory*)>& midway) {
    // `ran` and the 10 ms timer live only for this call. The timer can fire only while
    // clickMemory's wait runs the event loop, so `midway` runs during the download, not after it.
    bool ran = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        Memory* m = f.panel->loggerContext.memory;
        // An empty LblMessage means the transfer has not begun showing progress yet. `ran` keeps
        // `midway` to a single call even though the timer keeps firing.
        if (ran || !m || m->LblMessage->text().isEmpty())
            return;
        ran = true;
        midway(m);
    });
    poke.start(10);
    clickMemory(f);
    poke.stop();
    return ran;
}

// Runs `action` with every window that is shown while it lives.
class OnWindowShown : public QObject {
public:
    // The filter is installed on the whole application, so Show events of every object pass
    // through eventFilter while this object lives.
    explicit OnWindowShown(std::function<void(QObject*)> action) : action_(std::move(action)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType())
            action_(watched);
        // Returning false lets the Show event go on to the widget, so the window opens normally
        // after `action` has run.
        return false;
    }

private:
    std::function<void(QObject*)> action_;
};

QStringList setRows(Memory* m) {
    QStringList out;
    // Row 0 is the header and is skipped. Each data row becomes its first four cells joined by
    // '|', e.g. "2|09:30:05|30|5" for set, start time, interval and record count.
    for (int r = 1; r < m->GridSet->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << m->GridSet->textAt(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The state every end of the command leaves: the keys free and the poll loop asking again.
void checkIdle(PanelFixture& f) {
    // PollCount may be 0 or 1, since a single poll tick can already have started by the time the
    // command has ended.
    QVERIFY(!f.app.link.KeyBusy);
    QVERIFY(f.panel->Timer1.isActive());
    QVERIFY(f.app.link.PollCount <= 1);
}

// Polling runs again and a key reaches the meter.
void checkPollingAndKeys(PanelFixture& f) {
    f.meter.clearLog();
    // The poll loop asks the meter with "M", so seeing that letter again after clearLog shows
    // polling has resumed.
    QVERIFY(waitUntil([&] { return f.meter.commandLetters().contains(QLatin1Char('M')); }));
    QSignalSpy painted(f.panel.get(), &Panel::framePainted);
    QVERIFY(painted.wait(20000)); // a frame painted: HOLD then sends "H"
    QLabel* hold = f.panel->LblCmd[0];
    // The press and the release are sent separately, so the key reacts to the pair rather than to
    // a click event alone.
    QTest::mousePress(hold, Qt::LeftButton);
    QTest::mouseRelease(hold, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.meter.commandLetters().contains(QLatin1Char('H')); }));
}

} // namespace

class TestLoggerDownload : public QObject {
    Q_OBJECT
private slots:
    // Several tests switch the default locale to German. Resetting it to C after each test keeps
    // the caption formats in the next test unaffected.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void freeMemory_data() {
        QTest::addColumn<float>("pointer");
        QTest::addColumn<QString>("caption");
        // The default locale is German while these run, yet every expected caption uses a point.
        // The free-memory caption therefore does not follow the locale, unlike the progress
        // caption below.
        QTest::newRow("100 above empty") << 1123.f << " 126.9 K";
        QTest::newRow("empty") << 1023.f << " 127 K";
        QTest::newRow("103 below the top") << 130968.f << " 0.1 K";
        QTest::newRow("131058") << 131058.f << " 0 K";
        QTest::newRow("cut-off") << 131059.f << " 0 K";
        QTest::newRow("71 below the top") << 131000.f << " 0 K";
        QTest::newRow("beyond the top") << 200000.f << " 0 K";
    }
    void freeMemory() {
        QFETCH(float, pointer);
        QFETCH(QString, caption);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FreeMemoryCaption(pointer), caption);
    }

    void progressText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("got");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("text");
        const QLocale de(QLocale::German, QLocale::Germany);
        // The progress caption follows the default locale and keeps one decimal. 2 of 3 gives
        // 66.666…, shown as 66.7, and 28 of 28 in German gives "100,0".
        QTest::newRow("point") << QLocale::c() << 425 << 1000 << "42.5% Completed";
        QTest::newRow("comma") << de << 425 << 1000 << "42,5% Completed";
        QTest::newRow("rounded") << QLocale::c() << 2 << 3 << "66.7% Completed";
        QTest::newRow("whole") << de << 28 << 28 << "100,0% Completed";
    }
    void progressText() {
        QFETCH(QLocale, locale);
        QFETCH(int, got);
        QFETCH(int, expected);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        QCOMPARE(DumpProgressCaption(got, expected), text);
    }

    void download_data() {
        QTest::addColumn<QList<LoggerSetDescription>>("sets");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("lengths");
        // One reading makes a 10 + 3 = 13-byte set. The pointer is 1023 + 13 = 1036, with 1023
        // being the empty logger's end address (see noDumpToAskFor).
        QTest::newRow("one record (pointer 1036)") << QList<LoggerSetDescription>{{QTime(9, 30, 5), 60, {7}}}
                                                   << QStringList{"1|09:30:05|60|1"} << QList<int>{13};
        QTest::newRow("two sets of 2 and 5")
            << kTwoSets << QStringList{"1|23:59:59|60|2", "2|09:30:05|30|5"} << QList<int>{16, 25};
    }
    // Runs one whole download and checks three things: the letters on the line, the labels and
    // rows in the logger window, and the byte length stored for each set. It then checks that the
    // panel is idle again and still polls and takes keys.
    void download() {
        QFETCH(QList<LoggerSetDescription>, sets);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, lengths);
        PanelFixture f;
        QVERIFY(startOn(f, sets));
        f.meter.clearLog();
        clickMemory(f);

        // "A" (once or more), then "F" and nothing else until the command has ended.
        const QString line = f.meter.commandLetters();
        QVERIFY2(QRegularExpression(QStringLiteral("^A+F$")).match(line).hasMatch(), qPrintable(line));
        Memory* m = f.panel->loggerContext.memory;
        QVERIFY(m && m->isVisible());
        QVERIFY(f.app.logger.MemoryFormOpen);
        QCOMPARE(m->LblSize->text(), QStringLiteral("128 K"));
        QCOMPARE(m->LblRemain->text(), FreeMemoryCaption(f.app.logger.MemoryPointer));
        QCOMPARE(m->LblMessage->text(), QStringLiteral("100.0% Completed"));
        QCOMPARE(setRows(m), rows);
        // MemorySets is indexed from 1, one entry per listed set, so lengths[k − 1] belongs to set
        // k.
        for (int k = 1; k <= lengths.size(); ++k)
            QCOMPARE(f.app.logger.MemorySets[size_t(k)].size(), lengths[k - 1]);
        checkIdle(f);
        checkPollingAndKeys(f);
    }

    // The stored "week" image has seven sets of 840 readings, each logged every 60 s from
    // 06:00:00. Each set spans 10 + 3 × 840 bytes.
    void aWeekOfReadingsIntoTheDataList() {
        PanelFixture f;
        QVERIFY(startOn(f, {}));
        QByteArray week;
        QVERIFY(standin::loggerMemory(QStringLiteral("week"), week));
        f.meter.setLoggerImage(week);
        clickMemory(f);
        Memory* m = f.panel->loggerContext.memory;
        QCOMPARE(setRows(m).size(), 7);
        for (int k = 1; k <= 7; ++k)
            QCOMPARE(setRows(m).at(k - 1), QStringLiteral("%1|06:00:00|60|840").arg(k));

        // A click on set 3 lists its readings, the poll timer back on afterwards.
        f.app.display.AnnPerM2 = true;
        platform::Grid* g = m->GridSet;
        g->flushRows(); // as the event loop would before the user sees the row
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 1)).center());
        DataList* list = f.panel->loggerContext.dataList;
        QVERIFY(list && list->isVisible());
        // 841 rows are the header plus 840 readings. The last reading is at 06:00 + 839 minutes =
        // 13:59:00, the time checked just below.
        QCOMPARE(list->GridM->rows(), 841);
        QCOMPARE(list->GridI->rows(), 841);
        QCOMPARE(list->GridM->textAt(840, 1), QStringLiteral("13:59:00"));
        const QByteArray set3 = f.app.logger.MemorySets[3];
        // The expected cell texts come from record 400 of set 3's stored bytes, run through the
        // same converters. Both grids must therefore agree with the raw data rather than with
        // fixed strings.
        const qint64 w = RecordWattTenths(LoggerRecord(LoggerSetRecord(set3, 400)));
        QCOMPARE(list->GridM->textAt(400, 2), WattText(w));
        QCOMPARE(list->GridI->textAt(400, 2), BtuText(RecordBtuTenths(w)));
        // A positive power shows that the chosen record is not a zero reading, so the comparison
        // above could not pass by chance.
        QVERIFY(w > 0);
        QVERIFY(f.panel->Timer1.isActive());
    }

    void restartOnABadMarker() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        f.meter.setCorruptFirstDumpMarker(true);
        f.meter.clearLog();
        clickMemory(f);
        const QString line = f.meter.commandLetters();
        QVERIFY2(QRegularExpression(QStringLiteral("^A+FA+F")).match(line).hasMatch(), qPrintable(line));
        QCOMPARE(setRows(f.panel->loggerContext.memory).size(), 2);
        QVERIFY(f.messages.boxes.isEmpty());
        checkIdle(f);
    }

    void frameBeforeTheDumpIsDropped() {
        // The meter streams its display until "F": a frame that comes in after the pointer reply,
        // while the logger window opens, is no part of the dump.
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        QVERIFY(f.quiet());
        bool sent = false;
        // The frame is sent once, when the Memory window first shows. That is after the pointer
        // reply and before the dump request has been answered.
        OnWindowShown shown([&](QObject* w) {
            if (sent || !qobject_cast<Memory*>(w))
                return;
            sent = true;
            f.meter.sendRaw(f.meter.currentFrame());
        });
        f.meter.clearLog();
        clickMemory(f);
        QVERIFY(sent);
        const QString line = f.meter.commandLetters();
        QVERIFY2(QRegularExpression(QStringLiteral("^A+F$")).match(line).hasMatch(), qPrintable(line));
        QCOMPARE(setRows(f.panel->loggerContext.memory), (QStringList{"1|23:59:59|60|2", "2|09:30:05|30|5"}));
        QVERIFY(f.messages.boxes.isEmpty());
        checkIdle(f);
    }

    void restartsAreBounded() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        // Forty bytes of 0x01 hold no marker, so every attempt fails and the command restarts
        // until its bound.
        f.meter.setLoggerImage(QByteArray(40, '\x01')); // never a marker
        f.meter.clearLog();
        clickMemory(f);
        // Each attempt sends one "F": the first attempt plus kMaxDumpRestarts restarts gives
        // kMaxDumpRestarts + 1.
        QCOMPARE(f.meter.commandLetters().count(QLatin1Char('F')), kMaxDumpRestarts + 1);
        QCOMPARE(f.messages.texts(), QStringList{"The meter sent no valid logger data!"});
        QCOMPARE(setRows(f.panel->loggerContext.memory), QStringList());
        checkIdle(f);
        checkPollingAndKeys(f);
    }

    void damagedDownloadIsSuspect_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("caption"); // what the logger window keeps showing
        QByteArray week;
        QVERIFY(standin::loggerMemory(QStringLiteral("week"), week));
        QStringList weekRows;
        for (int k = 1; k <= 7; ++k)
            weekRows << QStringLiteral("%1|06:00:00|60|840").arg(k);
        QTest::newRow("clean") << week << weekRows << QStringList{} << "100.0% Completed";
        // Six readings changed, two of them beyond the range: those two are what can be seen.
        const auto record = [](int set, int i) { return (set - 1) * (10 + 3 * 840) + 10 + 3 * (i - 1); };
        QByteArray changed = week;
        changed[record(1, 100)] = 0x7F;
        changed[record(3, 200)] = 0x30;
        // Set 2's readings 5 to 8 get one bit flipped in their third byte. Per the case's own
        // comment, these changes stay within the range, so only sets 1 and 3 are named in the
        // message.
        for (int i : {5, 6, 7, 8})
            changed[record(2, i) + 2] = char(changed[record(2, i) + 2] ^ 0x01);
        QTest::newRow("readings changed") << changed << weekRows
                                          << QStringList{"The downloaded data are suspect: 2 readings above "
                                                         "the meter's 2200 W/m2 in sets 1, 3. "
                                                         "Download again before you rely on them!"}
                                          << "Suspect data: sets 1, 3";
        const QString merged = QStringLiteral(
            "The downloaded data are suspect: 2 readings above the meter's 2200 W/m2 in set 1; a set marker "
            "inside set 1, so sets may have run together. Download again before you rely on them!");
        // The 43-record row is what mergedSets' single run-together set decodes to. The message
        // reports both the over-range readings and the marker found inside set 1.
        QTest::newRow("inserted bytes") << mergedSets() << QStringList{"1|08:00:00|60|43"}
                                        << QStringList{merged} << "Suspect data: set 1";
        // Two more bytes make 141 bytes. (141 − 10) / 3 leaves a remainder of 2, so the last set
        // ends inside a record and a line about it comes before the suspect-data message.
        QTest::newRow("inserted bytes, ragged end")
            << mergedSets() + "\x11\x22" << QStringList{"1|08:00:00|60|43"}
            << QStringList{"The last set ends inside a record; its whole records are listed.\n" + merged}
            << "Suspect data: set 1";
    }
    void damagedDownloadIsSuspect() {
        QFETCH(QByteArray, image);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, messages);
        QFETCH(QString, caption);
        PanelFixture f;
        QVERIFY(startOn(f, {}));
        f.meter.setLoggerImage(image);
        clickMemory(f);
        Memory* m = f.panel->loggerContext.memory;
        QVERIFY(m && m->isVisible());
        QCOMPARE(setRows(m), rows); // listed as the bytes came
        QCOMPARE(f.messages.texts(), messages);
        QCOMPARE(m->LblMessage->text(), caption);
        checkIdle(f);
    }

    void endAddress1030HoldsNoWholeRecord() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        // Seven bytes give an end address of 1023 + 7 = 1030. That is less than one 10-byte head
        // plus a 3-byte record, so no set can be listed.
        f.meter.setLoggerImage(QByteArray::fromHex("0055AA00000800")); // a marker and part of a head
        clickMemory(f);
        QCOMPARE(f.app.logger.MemoryPointer, 1030);
        QCOMPARE(f.messages.texts(),
                 QStringList{"The logger memory holds no whole record; no set is listed."});
        QCOMPARE(setRows(f.panel->loggerContext.memory), QStringList());
        checkIdle(f);
    }

    void pulledCableEndsTheDownload() {
        PanelFixture f;
        QList<LoggerSetDescription> big = {{QTime(8, 0), 60, QList<quint32>(300, 500000)}};
        QVERIFY(startOn(f, big));
        // No display frame may lead the dump here: its restart would meet the pulled cable in the
        // pointer query, which waits for the meter without a limit.
        f.panel->Timer1.stop();
        f.meter.setFramePeriodMs(1000000);
        testing::pumpFor(0.1);
        f.meter.setDumpPace(1920);
        f.meter.setFallSilentAfter(200);
        QElapsedTimer t;
        t.start();
        clickMemory(f);
        const double took = t.elapsed() / 1000.0;
        // The wait must reach the silence timeout but end within 3 s after it, so the silence
        // alone ends the download.
        QVERIFY2(took >= kDumpSilenceSeconds && took < kDumpSilenceSeconds + 3,
                 qPrintable(QString::number(took)));
        QCOMPARE(f.messages.texts(), QStringList{"The meter stopped sending, the download is incomplete!"});
        Memory* m = f.panel->loggerContext.memory;
        // The window keeps the last progress caption: 200 bytes received against the expected
        // count that the code derives from MemoryPointer.
        QCOMPARE(m->LblMessage->text(), DumpProgressCaption(200, int(f.app.logger.MemoryPointer) - 1008));
        QCOMPARE(setRows(m), QStringList());
        checkIdle(f);
        // Normal line mode and the 20 ms frame period restore the stream, so checkPollingAndKeys
        // can see polling and keys work after the failure.
        f.meter.setLineMode(standin::MeterStandIn::LineMode::Normal); // plugged in again
        f.meter.setFramePeriodMs(20);
        checkPollingAndKeys(f);
    }

    void bytesBeyondTheExpectedCountAreDropped() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        // The meter claims one 13-byte set but sends both. The display stream stops first, so
        // the claim is the only reply to the command's first "A".
        f.panel->Timer1.stop();
        f.meter.setFramePeriodMs(1000000);
        testing::pumpFor(0.1);
        // Every "A" gets the claim, a query asked again after a late reply too.
        f.meter.queuePointerReplies(QList<QByteArray>(20, testing::bytes({0x02, 0xAA, 0x00, 0x04, 0x0C, 0x03})));
        QStringList progress;
        QTimer sample;
        // With a 0 ms interval the timer samples the caption on every pass of the event loop
        // during the download, so an overshoot past 100% would be caught.
        connect(&sample, &QTimer::timeout, this, [&] {
            if (f.panel->loggerContext.memory)
                progress << f.panel->loggerContext.memory->LblMessage->text();
        });
        sample.start(0);
        clickMemory(f);
        sample.stop();
        // After the queued pointer reply, MemoryPointer reads 1036, one 13-byte set. Only those 13
        // bytes are kept, although the meter sends both sets.
        QCOMPARE(f.app.logger.MemoryPointer, 1036.f);
        Memory* m = f.panel->loggerContext.memory;
        QCOMPARE(setRows(m), QStringList{"1|23:59:59|60|1"});
        QCOMPARE(f.app.logger.MemorySets[1].size(), 13);
        QCOMPARE(m->LblMessage->text(), QStringLiteral("100.0% Completed"));
        for (const QString& p : progress)
            QVERIFY2(p.isEmpty() || QLocale::c().toDouble(p.section(QLatin1Char('%'), 0, 0)) <= 100.0,
                     qPrintable(p));
        checkIdle(f);
    }

    void progressOfAPacedDump() {
        PanelFixture f;
        // 2000 readings at pace 6000 make a dump long enough for several different captions to
        // appear while the 1 ms timer samples.
        QVERIFY(startOn(f, {{QTime(8, 0), 60, QList<quint32>(2000, 500000)}}));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        f.meter.setDumpPace(6000);
        QStringList progress;
        QTimer sample;
        // Only changes are recorded, so `progress` holds each distinct caption once, in the order
        // shown.
        connect(&sample, &QTimer::timeout, this, [&] {
            if (f.panel->loggerContext.memory) {
                const QString p = f.panel->loggerContext.memory->LblMessage->text();
                if (!p.isEmpty() && (progress.isEmpty() || progress.last() != p))
                    progress << p;
            }
        });
        sample.start(1);
        clickMemory(f);
        sample.stop();
        // At least three distinct captions show that progress was updated during the transfer, not
        // just set at its end.
        QVERIFY2(progress.size() >= 3, qPrintable(progress.join(QLatin1Char(' '))));
        double last = -1;
        for (const QString& p : progress) {
            QVERIFY2(p.endsWith(QLatin1String("% Completed")) && p.contains(QLatin1Char(',')), qPrintable(p));
            const double v = QLocale().toDouble(p.section(QLatin1Char('%'), 0, 0));
            // Each caption uses the German comma and parses with the default locale. The values
            // must never go down and never pass 100.
            QVERIFY(v >= last && v <= 100.0);
            last = v;
        }
        QCOMPARE(f.panel->loggerContext.memory->LblMessage->text(), QStringLiteral("100,0% Completed"));
    }

    void noDumpToAskFor_data() {
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QString>("text");
        // 1023 is the end address of an empty logger. Any address below it, and the 0xFFFFFF case,
        // must count as a damaged reply instead.
        QTest::newRow("empty logger") << 1023u << "No Data in Memory";
        // The reply has no checksum: an end address the memory cannot have is a damaged reply,
        // asked again until the query's bound, never a size to wait for.
        QTest::newRow("below 1023") << 256u << QString::fromLatin1(MeterUnreadable);
        QTest::newRow("16.7 M") << 0xFFFFFFu << QString::fromLatin1(MeterUnreadable);
    }
    void noDumpToAskFor() {
        QFETCH(quint32, end);
        QFETCH(QString, text);
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        f.meter.setEndAddress(end);
        f.meter.clearLog();
        clickMemory(f);
        QCOMPARE(f.messages.texts(), QStringList{text});
        QCOMPARE(f.messages.boxes.first().icon, platform::MsgIcon::Critical);
        // No "F" on the line and no window or open flag: the command stops after the pointer query
        // and never requests a dump.
        QVERIFY(!f.meter.commandLetters().contains(QLatin1Char('F')));
        QVERIFY(!f.panel->loggerContext.memory);
        QVERIFY(!f.app.logger.MemoryFormOpen);
        checkIdle(f);
        // The poll's own query takes the same replies: the mirror goes on all the same.
        f.meter.clearLog();
        QSignalSpy painted(f.panel.get(), &Panel::framePainted);
        QVERIFY(waitUntil([&] { return f.meter.commandLetters().contains(QLatin1Char('M')); }));
        QVERIFY(painted.wait(20000));
    }

    void damagedPointerIsAskedAgain() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        QVERIFY(f.quiet()); // the damaged reply goes to the download's query, not the poll's
        f.meter.queuePointerReplies({testing::bytes({0x02, 0xAA, 0xFF, 0xFF, 0xFF, 0x03})});
        f.meter.clearLog();
        clickMemory(f);
        const QString line = f.meter.commandLetters();
        QVERIFY2(QRegularExpression(QStringLiteral("^AA+F$")).match(line).hasMatch(), qPrintable(line));
        QCOMPARE(f.app.logger.MemoryPointer, float(f.meter.endAddress()));
        QCOMPARE(setRows(f.panel->loggerContext.memory), (QStringList{"1|23:59:59|60|2", "2|09:30:05|30|5"}));
        QVERIFY(f.messages.boxes.isEmpty());
        checkIdle(f);
    }

    // The keys are marked busy by hand, so the second clickMemory returns without waiting. Timer1
    // is stopped so that any letter on the line could only come from that click.
    void busyClickLeavesTheWindow() {
        // A second click while a command runs starts nothing and leaves the window (and the
        // download it may be showing) alone.
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        clickMemory(f);
        QPointer<Memory> first = f.panel->loggerContext.memory;
        QVERIFY(first);
        f.app.link.KeyBusy = true;
        f.panel->Timer1.stop();
        f.meter.clearLog();
        clickMemory(f);
        QVERIFY(first && !first->isUnloaded());
        QVERIFY(f.app.logger.MemoryFormOpen);
        QCOMPARE(setRows(first).size(), 2);
        testing::pumpFor(0.1);
        // Pumping events for 0.1 s gives a wrongly started command time to send something. An
        // empty log shows nothing was sent.
        QCOMPARE(f.meter.commandLetters(), QString());
        QVERIFY(!f.panel->Timer1.isActive());
        // Clears the flag set by hand so the fixture ends in the usual free state.
        f.app.link.KeyBusy = false;
    }

    void closingTheWindowCancels() {
        PanelFixture f;
        // A dump of about 16 s at the meter's pace, closed well before its end.
        QVERIFY(startOn(f, {{QTime(8, 0), 60, QList<quint32>(10000, 500000)}}));
        // At pace 1920, 10000 readings make the roughly 16 s dump mentioned in the test's comment.
        // The single-shot closes the window at 600 ms, and the whole click must end within 10 s.
        f.meter.setDumpPace(1920);
        QTimer::singleShot(600, this, [&] {
            if (f.panel->loggerContext.memory)
                f.panel->loggerContext.memory->close();
        });
        QElapsedTimer t;
        t.start();
        clickMemory(f);
        QVERIFY2(t.elapsed() < 10000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QVERIFY(f.messages.boxes.isEmpty());
        checkIdle(f);
    }

    void setClickDuringTheDownloadIsRefused() {
        PanelFixture f;
        QVERIFY(startOn(f, {{QTime(8, 0), 60, QList<quint32>(1000, 500000)}}));
        f.meter.setDumpPace(3000);
        // Once the window shows the transfer running, click its header row (row 0 is a valid
        // row to decode, and would open an empty data list).
        bool timerOff = false;
        // The header is clicked at (5, 5) while the transfer runs. The poll timer must be off at
        // that moment, no data list may open, and the download must still list its single set.
        const bool clicked = clickMemoryThenMidway(f, [&](Memory* m) {
            QHeaderView* h = m->GridSet->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            timerOff = !f.panel->Timer1.isActive();
        });
        QVERIFY(clicked);
        QVERIFY(timerOff);
        QVERIFY(!f.panel->loggerContext.dataList);
        QCOMPARE(setRows(f.panel->loggerContext.memory).size(), 1);
    }

    void pollingSwitchedOnMidwayIsHeldOff() {
        PanelFixture f;
        QVERIFY(startOn(f, {{QTime(8, 0), 60, QList<quint32>(1000, 500000)}}));
        f.meter.setDumpPace(3000);
        // As a print of another list does when it ends.
        const bool started = clickMemoryThenMidway(f, [&](Memory*) { f.panel->Timer1.start(); });
        QVERIFY(started);
        QVERIFY(f.messages.boxes.isEmpty());
        QCOMPARE(setRows(f.panel->loggerContext.memory), QStringList{"1|08:00:00|60|1000"});
        checkIdle(f);
    }

    void deleteAfterTheWarning_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void deleteAfterTheWarning() {
        QFETCH(bool, ok);
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        clickMemory(f);
        QPointer<Memory> m = f.panel->loggerContext.memory;
        QVERIFY(m);
        // The box is answered while the exchange holds the keys and the poll timer.
        QList<platform::MsgRecord> boxes;
        bool guarded = false;
        // The responder stands in for the message box. It records each box and notes whether the
        // keys are held and the poll timer is off at the moment the box is answered.
        platform::setMsgResponder([&](const platform::MsgRecord& r) {
            boxes << r;
            guarded = f.app.link.KeyBusy && !f.panel->Timer1.isActive();
            return ok ? platform::MsgResult::Ok : platform::MsgResult::Cancel;
        });
        f.meter.clearLog();
        QTest::mouseClick(m->LblRemain, Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(guarded);
        const platform::MsgRecord box = boxes.first();
        QCOMPARE(box.text, QStringLiteral("All the data in memory will be deleted!"));
        QCOMPARE(box.title, QStringLiteral("Warning"));
        QCOMPARE(box.icon, platform::MsgIcon::Exclamation);
        QCOMPARE(box.buttons, platform::MsgButtons::OkCancel);
        if (ok) {
            // After OK, the line must show "A" then "D", the meter's end address must fall to 1023
            // (empty), and the logger window must be unloaded or gone.
            QVERIFY(waitUntil([&] { return f.meter.endAddress() == 1023; }));
            QVERIFY(QRegularExpression(QStringLiteral("^A+D")).match(f.meter.commandLetters()).hasMatch());
            QVERIFY(!m || m->isUnloaded());
            QVERIFY(!f.app.logger.MemoryFormOpen);
        } else {
            // After Cancel, 0.2 s of events gives a wrong delete time to reach the line. No "D"
            // may appear, and the window and data stay.
            testing::pumpFor(0.2);
            QVERIFY(!f.meter.commandLetters().contains(QLatin1Char('D')));
            QVERIFY(m && m->isVisible());
            QVERIFY(f.meter.endAddress() > 1023);
        }
        QVERIFY(!f.app.link.KeyBusy);
        QVERIFY(f.panel->Timer1.isActive());
    }

    // The user's click nearly always lands while a poll tick waits for its frame: the tick must
    // not go on waiting for a stream the command has paused, but ask for it again.
    void commandInsideAPollWait_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("download") << false;
        QTest::newRow("delete") << true;
    }
    void commandInsideAPollWait() {
        QFETCH(bool, remove);
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        if (remove) {
            clickMemory(f);
            QVERIFY(f.panel->loggerContext.memory);
            platform::setMsgResponder([](const platform::MsgRecord&) { return platform::MsgResult::Ok; });
        }
        bool ran = false;
        // The connection is kept so the handler can disconnect itself on the first "M", so later
        // polls do not trigger the click again.
        QMetaObject::Connection once;
        once = connect(
            &f.meter, &standin::MeterStandIn::commandReceived, this, [&](const standin::LoggedCommand& c) {
                if (c.letter != 'M')
                    return;
                disconnect(once);
                // Once the meter has begun its stream, still inside the tick's wait.
                QTimer::singleShot(0, this, [&] {
                    if (remove)
                        QTest::mouseClick(f.panel->loggerContext.memory->LblRemain, Qt::LeftButton);
                    else
                        clickMemory(f);
                    ran = true;
                });
            });
        f.meter.clearLog();
        QVERIFY(waitUntil([&] { return ran; }));
        const QLatin1Char command(remove ? 'D' : 'F');
        // The command's own letter, "D" for delete or "F" for dump, shows the command reached the
        // meter from inside the poll wait.
        QVERIFY(waitUntil([&] { return f.meter.commandLetters().contains(command); }));
        f.meter.clearLog();
        QVERIFY2(waitUntil([&] { return f.meter.commandLetters().contains(QLatin1Char('M')); }),
                 qPrintable(f.meter.commandLetters()));
        // A change in PollCount after the new "M" shows a poll tick completed, not merely that it
        // asked.
        const int painted = f.app.link.PollCount;
        QVERIFY(waitUntil([&] { return f.app.link.PollCount != painted; }));
        // The port label still reads COM1, so the panel did not treat the interrupted wait as a
        // lost connection.
        QCOMPARE(f.panel->LblCOM->text(), QStringLiteral("COM1"));
    }

    void deleteRefusedWhileBusy() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        clickMemory(f);
        Memory* m = f.panel->loggerContext.memory;
        // With the keys marked busy, a click on LblRemain must not even show the delete warning.
        // The flag is cleared again afterwards.
        f.app.link.KeyBusy = true;
        QTest::mouseClick(m->LblRemain, Qt::LeftButton);
        QVERIFY(f.messages.boxes.isEmpty());
        f.app.link.KeyBusy = false;
    }

    void lookOfTheLoggerWindow() {
        PanelFixture f;
        QVERIFY(startOn(f, kTwoSets));
        clickMemory(f);
        Memory* m = f.panel->loggerContext.memory;
        QCOMPARE(m->windowTitle(), QStringLiteral("Data Logger"));
        // The window is placed against the panel's right outer edge, frame included, at the
        // panel's y.
        QCOMPARE(m->pos(), QPoint(f.panel->x() + f.panel->frameGeometry().width(), f.panel->y()));
        QCOMPARE(m->GridSet->textAt(0, 0), QStringLiteral("Set"));
        QCOMPARE(m->GridSet->textAt(0, 3), QStringLiteral("Records"));
        // The grab is saved to the artifacts directory so the window's look can be inspected after
        // the run.
        QVERIFY(m->grab().save(testing::artifactsDir() + QStringLiteral("/logger_window.png")));
    }
};

QTEST_MAIN(TestLoggerDownload)
#include "test_logger_download.moc"
