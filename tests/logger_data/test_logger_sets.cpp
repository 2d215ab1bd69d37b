// Cutting a logger image into sets, the record texts, and the logger window's set click that
// lists a set in the data list.

#include "logger_data/data_list.h"
#include "logger_data/logger_context.h"
#include "logger_data/logger_image.h"
#include "logger_data/memory.h"
#include "logger_data/number_text.h"
#include "meter_link/records.h"
#include "platform/grid.h"
#include "tests/support/context_fixture.h"
#include "tests/support/test_support.h"
#include "tools/standin/meter_logger.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTimer>

using standin::buildLoggerImage;
using standin::LoggerSetDescription;

namespace {

// Appends the four bytes that split() expects at the start of every cut set, so the split finds a
// marker behind the last set.
QByteArray withSentinel(const QByteArray& image) {
    return image + QByteArray::fromHex("0055AA00");
}

// A logger window on its own, with the parts of the main window it uses.
struct WindowFixture : testing::ContextFixture {
    // Created on the fixture's context. The destructor deletes only the data list and memory
    // window that the context still points to when the test ends.
    Memory* memory = nullptr;

    WindowFixture() {
        panel.setGeometry(10, 10, 300, 400);
        memory = new Memory(ctx);
        memory->show();
    }
    ~WindowFixture() {
        if (ctx.dataList)
            delete ctx.dataList.data();
        if (ctx.memory)
            delete ctx.memory.data();
    }
    // The download's part: the sets in the slots, the rows in the list.
    void load(const QList<LoggerSetDescription>& sets) {
        // Does what a download does. It cuts the image into app.logger.MemorySets, the slots a set
        // click reads, then puts one text row per set into GridSet.
        const LoggerSplit split =
            SplitLoggerImage(withSentinel(buildLoggerImage(sets)), app.logger.MemorySets);
        for (const QString& row : split.rows)
            memory->GridSet->addItem(row);
    }
    void clickRow(int row) {
        platform::Grid* g = memory->GridSet;
        g->flushRows(); // as the event loop would before the user sees the row
        // Grid rows count the header as row 0, but model indexes start at the first data row,
        // hence row - 1. clickRow(1) clicks the centre of model row 0, column 1.
        const QRect cell = g->visualRect(g->model()->index(row - 1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QStringList rows(platform::Grid* g) const {
        QStringList out;
        // Starts at 1 to skip the header row. Each row becomes its three cells joined by '|', as
        // in "1|00:00:00|123.4".
        for (int r = 1; r < g->rows(); ++r)
            out << g->textAt(r, 0) + QLatin1Char('|') + g->textAt(r, 1) + QLatin1Char('|') + g->textAt(r, 2);
        return out;
    }
};

// Every caption a data list is given, from its first on.
struct TitleLog : QObject {
    // Gathered through an application-wide event filter, so it also catches the titles a data list
    // gets while it is being built. The filter returns false, so every event still reaches its
    // widget.
    QStringList titles;
    TitleLog() { qApp->installEventFilter(this); }
    ~TitleLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange && qobject_cast<DataList*>(o))
            titles << static_cast<QWidget*>(o)->windowTitle();
        return false;
    }
};

// Three sets of zero readings with 19 bytes put into set 1's fourth record.
QByteArray mergedSets() {
    // Ten readings per set make each set 40 bytes: a 10-byte head plus 3 bytes per reading. Offset
    // 19 = 10 + 3 * 3 is where set 1's fourth record starts.
    const QList<quint32> zeros(10, 0);
    QByteArray image =
        buildLoggerImage({{QTime(8, 0), 60, zeros}, {QTime(9, 0), 60, zeros}, {QTime(10, 0), 60, zeros}});
    return image.insert(19, QByteArray(19, '\0'));
}

} // namespace

// split() and damage() pass images straight to the cutting and checking functions. The set-click
// tests go through a real Memory window built by WindowFixture.
class TestLoggerSets : public QObject {
    Q_OBJECT

private slots:
    // Restores the C locale after recordTexts, which switches the default locale to German.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void split_data() {
        // The fault column is compared as the int value of LoggerSplit::Fault.
        QTest::addColumn<QByteArray>("image"); // sentinel included
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("fault");

        // Length 13 is the 10-byte head plus one 3-byte reading. The row text is set number, start
        // time, interval and reading count, separated by tabs.
        QTest::newRow("one record") << withSentinel(buildLoggerImage({{QTime(9, 30, 5), 60, {1}}}))
                                    << QStringList{"1\t09:30:05\t60\t1"} << QList<int>{13} << 0;
        // 16 = 10 + 2 * 3 and 25 = 10 + 5 * 3. The two sets carry different start times and
        // intervals into their own rows.
        QTest::newRow("two sets of 2 and 5")
            << withSentinel(
                   buildLoggerImage({{QTime(23, 59, 59), 60, {1, 2}}, {QTime(0, 0, 1), 30, {1, 2, 3, 4, 5}}}))
            << QStringList{"1\t23:59:59\t60\t2", "2\t00:00:01\t30\t5"} << QList<int>{16, 25} << 0;
        // Two stray bytes behind the last record: the marker search must stop at the image's end.
        QTest::newRow("ragged last set")
            << withSentinel(buildLoggerImage({{QTime(8, 0), 5, {7}}, {QTime(9, 0), 5, {1, 2}}}) + "\x11\x22")
            << QStringList{"1\t08:00:00\t5\t1", "2\t09:00:00\t5\t2"} << QList<int>{13, 16} << 2;
        // The eight bytes behind the only set start with a marker but are too short for a head
        // plus a record. Only set 1 is listed, with the same fault as a ragged end.
        QTest::newRow("head only at the end") << withSentinel(buildLoggerImage({{QTime(8, 0), 5, {7}}}) +
                                                              QByteArray::fromHex("0055AA0000080000"))
                                              << QStringList{"1\t08:00:00\t5\t1"} << QList<int>{13} << 2;
        // End address 1030: seven bytes, a marker and part of a head.
        QTest::newRow("no whole record")
            << withSentinel(QByteArray::fromHex("0055AA00000800")) << QStringList{} << QList<int>{} << 2;
        // Twenty bytes with no marker give no set and a fault of their own.
        QTest::newRow("no marker") << withSentinel(QByteArray(20, '\x01')) << QStringList{} << QList<int>{}
                                   << 1;
        // Neither an empty image nor a three-byte one is counted as a fault.
        QTest::newRow("nothing") << QByteArray() << QStringList{} << QList<int>{} << 0;
        QTest::newRow("sentinel cut short")
            << QByteArray::fromHex("0055AA") << QStringList{} << QList<int>{} << 0;
    }
    void split() {
        QFETCH(QByteArray, image);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, lengths);
        QFETCH(int, fault);
        // Slot 0 is never written: sets are stored from slot 1 on. "untouched" proves this, and
        // the slot after the last listed set must stay empty.
        std::vector<QByteArray> sets(LoggerState::MaxSetIndex + 1);
        sets[0] = "untouched";
        const LoggerSplit split = SplitLoggerImage(image, sets);
        QCOMPARE(split.rows, rows);
        QCOMPARE(int(split.fault), fault);
        for (int k = 1; k <= lengths.size(); ++k) {
            QCOMPARE(sets[size_t(k)].size(), lengths[k - 1]);
            QCOMPARE(sets[size_t(k)].left(4), QByteArray::fromHex("0055AA00"));
        }
        QCOMPARE(sets[0], QByteArray("untouched"));
        QVERIFY(sets[size_t(lengths.size() + 1)].isEmpty());
        // RaggedEndMessage picks its text by whether any row was listed.
        if (split.fault == LoggerSplit::Fault::RaggedEnd)
            QCOMPARE(
                RaggedEndMessage(split),
                rows.isEmpty()
                    ? QStringLiteral("The logger memory holds no whole record; no set is listed.")
                    : QStringLiteral("The last set ends inside a record; its whole records are listed."));
    }

    // Also shows what happens when there are too many sets: the sets that fit are kept and the
    // fault is reported.
    void splitKeepsTheSlotsItHas() {
        // 10 005 one-record sets: one more than the slots 1 .. 10 004.
        QList<LoggerSetDescription> described(LoggerState::MaxSetIndex + 1,
                                              LoggerSetDescription{QTime(1, 2, 3), 1, {42}});
        std::vector<QByteArray> sets(LoggerState::MaxSetIndex + 1);
        const LoggerSplit split = SplitLoggerImage(withSentinel(buildLoggerImage(described)), sets);
        QCOMPARE(split.fault, LoggerSplit::Fault::TooManySets);
        // The rows stop at MaxSetIndex. The last slot holds the 10 004th set, 13 bytes long.
        QCOMPARE(split.rows.size(), LoggerState::MaxSetIndex);
        QCOMPARE(split.rows.last(), QStringLiteral("10004\t01:02:03\t1\t1"));
        QCOMPARE(sets.back().size(), 13);
    }

    // The memory named "full" is a single set of 43346 readings. The slot must equal the whole
    // image byte for byte, so nothing is added to or cut from a set.
    void splitOfAFullMemory() {
        QByteArray image;
        QVERIFY(standin::loggerMemory(QStringLiteral("full"), image));
        std::vector<QByteArray> sets(LoggerState::MaxSetIndex + 1);
        const LoggerSplit split = SplitLoggerImage(withSentinel(image), sets);
        QCOMPARE(split.rows, QStringList{QStringLiteral("1\t06:00:00\t60\t43346")});
        QCOMPARE(sets[1], image);
    }

    // Each row gives the number of readings out of range and three lists of set numbers: beyond
    // range, bad head, and stray marker.
    void damage_data() {
        QTest::addColumn<QByteArray>("image"); // without the sentinel
        QTest::addColumn<int>("beyond");
        QTest::addColumn<QList<int>>("beyondSets");
        QTest::addColumn<QList<int>>("badHeadSets");
        QTest::addColumn<QList<int>>("straySets");
        using L = QList<int>;
        // 2200099 is the largest raw reading still in range. The next row's 2200100 is the first
        // one beyond it. The interval of 1 in set 2 shows a head with interval 1 is accepted.
        const QByteArray clean =
            buildLoggerImage({{QTime(23, 59, 59), 60, {0, 2200099}}, {QTime(0, 0, 1), 1, {123400, 5}}});
        QTest::newRow("clean, full scale") << clean << 0 << L{} << L{} << L{};
        QTest::newRow("one reading above 2200 W/m2")
            << buildLoggerImage({{QTime(8, 0), 60, {2200100, 5}}}) << 1 << L{1} << L{} << L{};
        QByteArray flipped = clean;
        // Index 29 = 16 bytes of set 1 + set 2's 10-byte head + one 3-byte record, which is the
        // first byte of set 2's second reading.
        flipped[16 + 10 + 3] = char(flipped[16 + 10 + 3] | 0x80); // set 2, record 2, top bit
        QTest::newRow("a bit flipped high") << flipped << 1 << L{2} << L{} << L{};
        QByteArray hour24 = clean;
        // Byte 5 of set 2's head takes the hour: hour 24 counts as a bad head, not as a reading
        // out of range.
        hour24[16 + 5] = 0x24;
        QTest::newRow("hour 24") << hour24 << 0 << L{} << L{2} << L{};
        QByteArray notBcd = clean;
        notBcd[6] = 0x5A;
        QTest::newRow("minute not BCD") << notBcd << 0 << L{} << L{1} << L{};
        // The meter writes intervals up to 60. Both 0 and 61 mark the head as bad.
        QTest::newRow("interval 0") << buildLoggerImage({{QTime(8, 0), 0, {5}}}) << 0 << L{} << L{1} << L{};
        QTest::newRow("interval 61") << buildLoggerImage({{QTime(8, 0), 61, {5}}}) << 0 << L{} << L{1} << L{};
        // 19 bytes inside set 1 push the markers behind them off its record grid: the three sets
        // run together into one, whose records across the markers read far beyond the range.
        QTest::newRow("inserted bytes merge sets") << mergedSets() << 2 << L{1} << L{} << L{1};
    }
    void damage() {
        QFETCH(QByteArray, image);
        QFETCH(int, beyond);
        QFETCH(QList<int>, beyondSets);
        QFETCH(QList<int>, badHeadSets);
        QFETCH(QList<int>, straySets);
        std::vector<QByteArray> sets(LoggerState::MaxSetIndex + 1);
        const LoggerSplit split = SplitLoggerImage(withSentinel(image), sets);
        // Every damaged image still splits without a fault. The damage is found only by
        // FindLoggerDamage, which gets the set count from the split's rows.
        QCOMPARE(split.fault, LoggerSplit::Fault::None);
        const LoggerDamage damage = FindLoggerDamage(sets, int(split.rows.size()));
        QCOMPARE(damage.readingsBeyondRange, beyond);
        QCOMPARE(damage.beyondRangeSets, beyondSets);
        QCOMPARE(damage.badHeadSets, badHeadSets);
        QCOMPARE(damage.strayMarkerSets, straySets);
        // Message and caption are empty exactly when damage.any() is false.
        QCOMPARE(damage.any(), !LoggerDamageMessage(damage).isEmpty());
        QCOMPARE(damage.any(), !LoggerDamageCaption(damage).isEmpty());
    }
    // The caption merges the set numbers of every kind of damage in order, here 1, 3 and 2 into
    // "1, 2, 3". With set 4 added it gives the count of sets instead.
    void damageTexts() {
        LoggerDamage damage;
        damage.readingsBeyondRange = 6;
        damage.beyondRangeSets = {1, 3};
        damage.badHeadSets = {2};
        QCOMPARE(
            LoggerDamageMessage(damage),
            QStringLiteral("The downloaded data are suspect: 6 readings above the meter's 2200 W/m2 in "
                           "sets 1, 3; a start time or logging interval the meter cannot write in set 2. "
                           "Download again before you rely on them!"));
        QCOMPARE(LoggerDamageCaption(damage), QStringLiteral("Suspect data: sets 1, 2, 3"));
        damage.strayMarkerSets = {4};
        QCOMPARE(LoggerDamageCaption(damage), QStringLiteral("Suspect data: 4 sets"));
    }

    // The raw value is in thousandths of a W/m2, cut to tenths. Raw 1234567 (0x12D687) is 12345
    // tenths and is written 1234: four digits, with no trailing ".0". The Btu text always keeps
    // one decimal.
    void recordTexts_data() {
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<QString>("watts");
        QTest::addColumn<QString>("btu");
        QTest::newRow("99") << 99u << "0"
                            << "0.0";
        QTest::newRow("100") << 100u << "0.1"
                             << "0.0";
        QTest::newRow("150") << 150u << "0.1"
                             << "0.0";
        QTest::newRow("999") << 999u << "0.9"
                             << "0.2";
        QTest::newRow("1000") << 1000u << "1"
                              << "0.3";
        QTest::newRow("01 E2 40") << 0x01E240u << "123.4"
                                  << "39.1";
        QTest::newRow("0F 42 40") << 0x0F4240u << "1000"
                                  << "316.9";
        QTest::newRow("12 D6 87") << 0x12D687u << "1234"
                                  << "391.3";
        QTest::newRow("21 91 C0") << 0x2191C0u << "2200"
                                  << "697.3";
        QTest::newRow("exactly 500 Btu") << 1577300u << "1577"
                                         << "500.0";
        // From 10 000 W/m2 on every digit before the point stays.
        QTest::newRow("10000.5") << 10000500u << "10000"
                                 << "3170.1";
        QTest::newRow("top") << 0xFFFFFFu << "16777"
                             << "5318.3";
    }
    void recordTexts() {
        QFETCH(quint32, raw);
        QFETCH(QString, watts);
        QFETCH(QString, btu);
        // Both locales must give the same text, so the decimal point stays '.' whatever the
        // default locale is.
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
            QLocale::setDefault(locale);
            const qint64 w = RecordWattTenths(raw);
            QCOMPARE(WattText(w), watts);
            QCOMPARE(BtuText(RecordBtuTenths(w)), btu);
        }
    }

    // The time is (i - 1) * interval seconds and wraps at a day. Row 4 at 25 s gives 75 s =
    // 00:01:15, and row 1441 at 60 s gives 1440 min = 00:00:00.
    void elapsedTimes_data() {
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("time");
        QTest::newRow("first") << 1 << 60 << "00:00:00";
        QTest::newRow("second") << 2 << 60 << "00:01:00";
        QTest::newRow("last of the day") << 1440 << 60 << "23:59:00";
        QTest::newRow("wraps") << 1441 << 60 << "00:00:00";
        QTest::newRow("seconds") << 4 << 25 << "00:01:15";
        QTest::newRow("interval 0") << 9 << 0 << "00:00:00";
    }
    void elapsedTimes() {
        QFETCH(int, i);
        QFETCH(int, interval);
        QFETCH(QString, time);
        QCOMPARE(ElapsedTime(i, interval), time);
    }

    // Raw 0x01E240 = 123456 reads 123.4 W/m2 and 39.1 Btu. The list fills both grids but shows
    // only the one for the unit the meter shows.
    void setClickListsTheSetInBothUnits() {
        WindowFixture f;
        f.load({{QTime(9, 0), 60, {0x01E240, 0x0F4240, 0x12D687}}, {QTime(10, 0), 30, {1000}}});
        f.app.display.AnnPerM2 = true;
        // The poll timer runs before the click and must still run after it.
        f.timer1.start();

        f.clickRow(1);
        QVERIFY(f.ctx.dataList);
        DataList* list = f.ctx.dataList;
        QCOMPARE(f.rows(list->GridM),
                 (QStringList{"1|00:00:00|123.4", "2|00:01:00|1000", "3|00:02:00|1234"}));
        QCOMPARE(f.rows(list->GridI),
                 (QStringList{"1|00:00:00|39.1", "2|00:01:00|316.9", "3|00:02:00|391.3"}));
        QCOMPARE(list->windowTitle(), QStringLiteral("Data List"));
        QVERIFY(list->GridM->isVisible());
        QVERIFY(!list->GridI->isVisible());
        QVERIFY(f.timer1.isActive());
        // After the click, the current column of the set grid is expected to be 2.
        QCOMPARE(f.memory->GridSet->col(), 2);
        QVERIFY(list->grab().save(testing::artifactsDir() + QStringLiteral("/data_list_from_set.png")));

        // Another set replaces the list; the Btu grid is shown when the meter shows Btu.
        f.app.display.AnnPerM2 = false;
        f.clickRow(2);
        // The new list replaces the old one through the event loop, so the test waits until the
        // context points at a list other than the first.
        QTRY_VERIFY(list == nullptr || f.ctx.dataList != list);
        DataList* second = f.ctx.dataList;
        QCOMPARE(f.rows(second->GridI), QStringList{"1|00:00:00|0.3"});
        QVERIFY(second->GridI->isVisible());
        QVERIFY(!second->GridM->isVisible());
    }

    // Raw 0x7F0000 = 8323072 reads 8323 W/m2, far above the range. The list shows it unchanged and
    // marks the title; the clean set 2 gets the plain title.
    void suspectSetKeepsItsMarkInTheDataList() {
        WindowFixture f;
        f.load({{QTime(9, 0), 60, {0x01E240, 0x7F0000}}, {QTime(10, 0), 30, {1000}}});
        f.clickRow(1);
        DataList* list = f.ctx.dataList;
        QVERIFY(list);
        QCOMPARE(f.rows(list->GridM), (QStringList{"1|00:00:00|123.4", "2|00:01:00|8323"})); // as it came
        QCOMPARE(list->windowTitle(), QStringLiteral("Data List - suspect data"));
        f.clickRow(2);
        QTRY_VERIFY(f.ctx.dataList && f.ctx.dataList != list);
        QCOMPARE(f.ctx.dataList->windowTitle(), QStringLiteral("Data List"));
    }

    // Calls GridSet_Click directly after setRow, with no mouse. Progress goes in tenths cut down:
    // two of three readings give 66.6, not 66.7. The title starts and ends as "Data List".
    void progressCaptions() {
        WindowFixture f;
        f.load({{QTime(9, 0), 60, {1, 2, 3}}, {QTime(9, 0), 60, {1}}});
        TitleLog log;
        f.memory->GridSet->setRow(1);
        f.memory->GridSet_Click();
        QCOMPARE(log.titles, (QStringList{"Data List", " 33.3 % completed", " 66.6 % completed",
                                          " 100 % completed", "Data List"}));
        log.titles.clear();
        f.memory->GridSet->setRow(2);
        f.memory->GridSet_Click();
        QCOMPARE(log.titles, (QStringList{"Data List", " 100 % completed", "Data List"}));
    }

    // The poll timer is stopped first to show that even a header click starts it again. The click
    // gives lists that hold only their header row.
    void headerRowGivesAnEmptyList() {
        WindowFixture f;
        f.load({{QTime(9, 0), 60, {1, 2, 3}}});
        f.timer1.stop();
        platform::Grid* g = f.memory->GridSet;
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(g->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QVERIFY(f.ctx.dataList);
        QCOMPARE(f.ctx.dataList->GridM->rows(), 1);
        QCOMPARE(f.ctx.dataList->GridI->rows(), 1);
        QCOMPARE(f.ctx.dataList->windowTitle(), QStringLiteral("Data List"));
        QVERIFY(f.timer1.isActive());
    }

    // With KeyBusy set, the click opens no list and leaves the poll timer off.
    void setClickRefusedWhileBusy() {
        WindowFixture f;
        f.load({{QTime(9, 0), 60, {1, 2, 3}}});
        f.app.link.KeyBusy = true;
        f.clickRow(1);
        QVERIFY(!f.ctx.dataList);
        QVERIFY(!f.timer1.isActive()); // left as the download keeps it
    }
};

QTEST_MAIN(TestLoggerSets)
#include "test_logger_sets.moc"
