/*
 * These tests cover printing a list grid with PrintGrid and platform::Printer, whose output is
 * sent to one PDF per test function and read back with pdftotext and pdfinfo. init names the PDF
 * after the running test, removes any old file and stops the meter line's poll timer; cleanup
 * clears the PDF output again. The tests check the padded row text, the progress captions, that
 * the poll timer is off during a print and on afterwards, the error boxes, refusal of a nested
 * print, page breaks, and how an oversized cell is cut.
 */
#include "logger_data/file_transfer.h"
#include "meter_link/meter_line.h"
#include "platform/grid.h"
#include "platform/printer.h"
#include "tests/support/list_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>

using testing::CaptionLog;
using testing::ListWindow;

namespace {

// The printed lines, each reduced to its words: the printer font is proportional, so the
// blanks between the columns are not kept by the text extraction.
QList<QStringList> printedWords(const QString& pdf) {
    // Waits up to 20 s for pdftotext. A failure yields a single line that matches no expected
    // text, so the comparison fails instead of passing on empty output.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {{"<pdftotext failed>"}};
    QList<QStringList> lines;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        QString s = l;
        // Form feeds mark page breaks. They are removed so a page's first line compares like any
        // other.
        s.remove('\f');
        const QStringList words = s.split(' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            lines << words;
    }
    return lines;
}

struct Box {
    QString text;
    double xMin = 0;
    double xMax = 0;
};

// The printed words with where they stand across the page, line by line (first page only).
QList<QList<Box>> printedBoxes(const QString& pdf, double* pageWidth) {
    // pdftotext -bbox writes HTML with a box per word. Only the first page is read, and on failure
    // the result is empty and *pageWidth is left as it was.
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    *pageWidth = page.match(html).captured(1).toDouble();
    const QRegularExpression word(QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                                                 "xMax=\"([-0-9.]+)\" yMax=\"[-0-9.]+\">([^<]*)</word>"));
    QList<QList<Box>> lines;
    QString lineTop;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Words are grouped into lines by their yMin text, taken in output order: a new line
        // starts whenever the top differs from the previous word's top.
        if (lines.isEmpty() || m.captured(2) != lineTop)
            lines.append(QList<Box>());
        lineTop = m.captured(2);
        lines.last().append(Box{m.captured(4), m.captured(1).toDouble(), m.captured(3).toDouble()});
    }
    return lines;
}

QStringList words(const QList<Box>& line) {
    QStringList w;
    for (const Box& b : line)
        w << b.text;
    return w;
}

// Returns -1 when pdfinfo prints no "Pages:" line, for instance when it fails.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(20000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:"))
            return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { platform::Printer::setOutputPdf({}); }
    void rowsArePadded_data();
    void rowsArePadded();
    void printsEveryRowIntoTheDocument();
    void printsRowsAppendedWhilePrinting();
    void longListContinuesOnNewPages();
    void hugeCellIsCutAsOnTheScreen();
    void noPrinterTellsAndPrintsNothing();
    void printerFailureTellsAndDropsTheDocument();
    void secondPrintFromThePumpIsRefused();
    void listClosedWhilePrinting();
    void imageIsItsOwnDocument();

private:
    // Each test's PDF goes into this directory, which lives as long as the test object.
    QTemporaryDir dir_;
    QString pdf_;
    AppState app_;
    // app_ is declared before line_, so it is built first; line_ takes references into it.
    MeterLine line_{app_.link, app_.logger}; // no port: its poll reads nothing
};

void TestPrint::init() {
    pdf_ = dir_.filePath(QString("%1.pdf").arg(QTest::currentTestFunction()));
    // The old file is removed so that a test that prints nothing leaves no file, which
    // listClosedWhilePrinting checks.
    QFile::remove(pdf_);
    platform::Printer::setOutputPdf(pdf_);
    // Stopped so the tests can show that a print turns the poll timer on afterwards.
    line_.Timer1.stop();
}

void TestPrint::rowsArePadded_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("line");
    QTest::newRow("header") << QStringList{"No.s", "Time", "W/(M)2"} << "No.s   Time      W/(M)2         ";
    QTest::newRow("exact widths, no blank after")
        << QStringList{"1234567", "1234567890", "123456789012345"} << "12345671234567890123456789012345";
    QTest::newRow("too long: printed whole")
        << QStringList{"12345678", "10:00:00", "1.0"} << "1234567810:00:00  1.0            ";
    QTest::newRow("empty cells") << QStringList{"", "", ""} << QString(32, ' ');
}

void TestPrint::rowsArePadded() {
    QFETCH(QStringList, cells);
    QFETCH(QString, line);
    QCOMPARE(PrintedRow(cells[0], cells[1], cells[2]), line);
}

void TestPrint::printsEveryRowIntoTheDocument() {
    ListWindow list({"1\t10:15:02\t812.5", "1234567\t10:15:04\t12.5", "12345678\t10:15:06\tOL"});
    CaptionLog log(list.window);
    testing::MessageCapture boxes;
    QVERIFY(PrintGrid(*list.window, *list.grid, line_));
    QVERIFY(boxes.boxes.isEmpty());
    const QList<QStringList> expected{{"No.s", "Time", "W/(M)2"},
                                      {"1", "10:15:02", "812.5"},
                                      {"123456710:15:04", "12.5"}, // seven digits: no blank left
                                      {"1234567810:15:06", "OL"}}; // longer: the whole number
    QCOMPARE(printedWords(pdf_), expected);
    // One caption per record counted from 0, then the window's own title again.
    QCOMPARE(log.captions, (QStringList{"0 record(s) completed", "1 record(s) completed",
                                        "2 record(s) completed", "3 record(s) completed", "Real Time List"}));
    QVERIFY(line_.Timer1.isActive()); // on afterwards, though it was off before
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!platform::Printer::instance().inDocument());
}

void TestPrint::printsRowsAppendedWhilePrinting() {
    ListWindow list({"1\t10:00:00\t1.0"});
    line_.Timer1.start();
    bool pollOffDuringPrint = true;
    int appended = 0;
    // A sampler stand-in: runs from the print's event pumping and appends rows.
    QTimer sampler;
    // With interval 0 the sampler fires on every pass of the event loop. It is started from a
    // single shot, so it only runs once PrintGrid pumps events.
    sampler.setInterval(0);
    connect(&sampler, &QTimer::timeout, [&] {
        pollOffDuringPrint = pollOffDuringPrint && !line_.Timer1.isActive();
        if (appended < 3) {
            ++appended;
            list.grid->addItem(QString("%1\t10:00:0%1\t%1.5").arg(appended + 1));
        }
    });
    QTimer::singleShot(0, [&] { sampler.start(); });
    QVERIFY(PrintGrid(*list.window, *list.grid, line_));
    sampler.stop();
    QCOMPARE(appended, 3);
    QVERIFY(pollOffDuringPrint);
    const QList<QStringList> words = printedWords(pdf_);
    // Five lines are the header plus one row already there and the three appended during the
    // print.
    QCOMPARE(words.size(), 5);
    QCOMPARE(words.last(), (QStringList{"4", "10:00:04", "4.5"}));
    QVERIFY(line_.Timer1.isActive());
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
}

void TestPrint::longListContinuesOnNewPages() {
    QStringList rows;
    for (int i = 1; i <= 300; ++i)
        rows << QString("%1\t10:00:00\t1.0").arg(i);
    ListWindow list(rows);
    QVERIFY(PrintGrid(*list.window, *list.grid, line_));
    const QList<QStringList> words = printedWords(pdf_);
    // 301 lines are the header once plus 300 rows, so the header is not repeated on the later
    // pages.
    QCOMPARE(words.size(), 301);
    for (int i = 1; i <= 300; ++i)
        QCOMPARE(words[i].first(), QString::number(i));
    QVERIFY(pdfPages(pdf_) >= 2);
}

void TestPrint::hugeCellIsCutAsOnTheScreen() {
    // Printed whole, a 2 MB cell overflowed the printer's text positions: its digits landed over
    // the row number and time.
    QString digits(2 * 1024 * 1024, Qt::Uninitialized);
    // Fills the 2 MB cell with the digits 0 to 9 repeated.
    for (qsizetype i = 0; i < digits.size(); ++i)
        digits[i] = QChar(static_cast<char16_t>(u'0' + i % 10));
    ListWindow list({"1\t10:15:02\t812.5", "2\t10:15:04\t" + digits, "3\t10:15:06\t813.5"});
    QVERIFY(PrintGrid(*list.window, *list.grid, line_));
    double pageWidth = 0;
    const QList<QList<Box>> lines = printedBoxes(pdf_, &pageWidth);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(words(lines[1]), (QStringList{"1", "10:15:02", "812.5"}));
    QCOMPARE(words(lines[3]), (QStringList{"3", "10:15:06", "813.5"}));
    // Its row: the number and time where the rows around have them, the cell from its column on,
    // cut as the screen cuts it and ending in an ellipsis within the page.
    const QList<Box>& row = lines[2];
    QCOMPARE(row.size(), 3);
    QCOMPARE(row[0].text, QString("2"));
    QCOMPARE(row[1].text, QString("10:15:04"));
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(row[c].xMin - lines[1][c].xMin) < 1, qPrintable(QString::number(c)));
    QVERIFY(row[2].text.startsWith("0123456789"));
    QVERIFY(row[2].text.endsWith(QChar(0x2026)));
    QVERIFY(row[2].text.size() <= platform::Grid::MaxShownChars);
    QVERIFY(row[2].xMax <= pageWidth);
}

void TestPrint::noPrinterTellsAndPrintsNothing() {
    // Clearing the PDF output makes PrintGrid look for a real printer, so the test only runs where
    // none exists.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a printer; the test would print on it");
    platform::Printer::setOutputPdf({});
    ListWindow list({"1\t10:00:00\t1.0"});
    testing::MessageCapture boxes;
    QVERIFY(!PrintGrid(*list.window, *list.grid, line_));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, platform::MsgIcon::Critical);
    QCOMPARE(boxes.boxes[0].title, QString(platform::AppTitle));
    QCOMPARE(boxes.boxes[0].text, QString("The list could not be printed: No printer is installed."));
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
    QVERIFY(line_.Timer1.isActive());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!platform::Printer::instance().inDocument());
}

void TestPrint::printerFailureTellsAndDropsTheDocument() {
    // The printer (here a file that cannot be created) fails when the document goes out.
    const QString bad = dir_.filePath("missing/out.pdf");
    platform::Printer::setOutputPdf(bad);
    ListWindow list({"1\t10:00:00\t1.0"});
    testing::MessageCapture boxes;
    QVERIFY(!PrintGrid(*list.window, *list.grid, line_));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, platform::MsgIcon::Critical);
    QVERIFY2(boxes.boxes[0].text.startsWith("The list could not be printed: "),
             qPrintable(boxes.boxes[0].text));
    QVERIFY(!platform::Printer::instance().inDocument());
    QVERIFY(line_.Timer1.isActive());
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));

    // The next print starts a fresh document: nothing of the failed one comes with it.
    platform::Printer::setOutputPdf(pdf_);
    ListWindow other({"9\t11:00:00\t9.0"});
    QVERIFY(PrintGrid(*other.window, *other.grid, line_));
    QCOMPARE(printedWords(pdf_), (QList<QStringList>{{"No.s", "Time", "W/(M)2"}, {"9", "11:00:00", "9.0"}}));
}

void TestPrint::secondPrintFromThePumpIsRefused() {
    ListWindow list({"1\t10:00:00\t1.0", "2\t10:00:02\t2.0"});
    int inner = -1;
    // The single shot runs from the outer print's event pumping and tries a second print, which
    // must return false.
    QTimer::singleShot(0, [&] { inner = PrintGrid(*list.window, *list.grid, line_) ? 1 : 0; });
    testing::MessageCapture boxes;
    QVERIFY(PrintGrid(*list.window, *list.grid, line_));
    QCOMPARE(inner, 0);
    QVERIFY(boxes.boxes.isEmpty());         // refused without a word
    QCOMPARE(printedWords(pdf_).size(), 3); // each row once
    QCOMPARE(list.window->windowTitle(), QString("Real Time List"));
}

void TestPrint::listClosedWhilePrinting() {
    ListWindow list({"1\t10:00:00\t1.0", "2\t10:00:02\t2.0"});
    // The window is deleted during the print. PrintGrid then fails with a critical box and writes
    // no file.
    QTimer::singleShot(0, [&] { delete list.window; }); // the sampler unloads the list
    testing::MessageCapture boxes;
    QVERIFY(!PrintGrid(*list.window, *list.grid, line_));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, platform::MsgIcon::Critical);
    QVERIFY(!QFile::exists(pdf_));
    QVERIFY(line_.Timer1.isActive());
    QVERIFY(!platform::Printer::instance().inDocument());
}

void TestPrint::imageIsItsOwnDocument() {
    // A chart printed while a list is being printed must neither end nor join the list's document.
    QImage chart(300, 200, QImage::Format_RGB32);
    chart.fill(Qt::white);
    const QString chartPdf = dir_.filePath("chart.pdf");
    platform::Printer& printer = platform::Printer::instance();
    // printLine opens the list's document. The chart goes to its own one-page PDF while that
    // document stays open until abortDoc, and a null image is refused.
    QVERIFY(printer.printLine("list line"));
    platform::Printer::setOutputPdf(chartPdf);
    QVERIFY(printer.printImage(chart));
    QCOMPARE(pdfPages(chartPdf), 1);
    QVERIFY(printer.inDocument());
    printer.abortDoc();
    QVERIFY(!printer.inDocument());
    QVERIFY(!printer.printImage(QImage()));
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
