/*
 * Exercises platform::Grid, a table whose row 0 holds the column titles and whose data rows, from
 * 1 on, are filled by addItem and addAnsiItem. Both split TAB-separated text into the set number
 * of columns, and the cells read back through textAt or the current cell (row, col, text). The
 * grid's Qt model trails its rows. Added rows reach the model only at flushRows, or later as
 * events run once the widget is shown, and model row r is grid row r+1. Also covers the byte limit
 * on stored rows, column widths kept in twips, top-row scrolling, keyboard moves and the Toolbar's
 * image-list buttons.
 */
#include "platform/grid.h"
#include "platform/toolbar.h"
#include "tests/support/test_support.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QtTest>

using platform::Grid;

// Each slot builds its own Grid, so no state passes from one test to the next.
class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void addItemSplitsFromColumnZero_data();
    void addItemSplitsFromColumnZero();
    void ansiItemsReadBackAsText_data();
    void ansiItemsReadBackAsText();
    void currentCellTextAndHeaderRow();
    void editedCellsRowsAndColumns();
    void viewLearnsOfNewRowsInOneBatch();
    void rowPastTheByteLimitIsRefused();
    void colWidthInTwips_data();
    void colWidthInTwips();
    void topRowFollowsTheSamplerRule();
    void userMovesBecomeTheCurrentCell();
    void toolbarButtons();
};

void TestGrid::addItemSplitsFromColumnZero_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("three cells") << "1\t10:15:02\t812.5" << QStringList{"1", "10:15:02", "812.5"};
    // With three columns the fourth field is discarded, not joined onto the last cell.
    QTest::newRow("fourth cell dropped") << "1\t2\t3\t4" << QStringList{"1", "2", "3"};
    QTest::newRow("short item leaves cells empty") << "7" << QStringList{"7", "", ""};
    // Leading TABs give empty cells, so "x" lands in column 2.
    QTest::newRow("empty cells kept in place") << "\t\tx" << QStringList{"", "", "x"};
}

void TestGrid::addItemSplitsFromColumnZero() {
    QFETCH(QString, item);
    QFETCH(QStringList, cells);
    Grid g;
    g.setCols(3);
    g.addItem(item);
    // One addItem makes rows() 2: header row 0 plus the new row 1.
    QCOMPARE(g.rows(), 2);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(g.textAt(1, c), cells[c]);
    // textAt past the last column returns an empty QString.
    QCOMPARE(g.textAt(1, 3), QString()); // no fourth column to hold it
}

void TestGrid::ansiItemsReadBackAsText_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("ASCII") << QByteArray("1\t10:15:02\t812.5") << QStringList{"1", "10:15:02", "812.5"};
    // The bytes are read as single-byte text, one character per byte, as the expected cells show:
    // 0xE9 becomes U+00E9.
    QTest::newRow("high bytes") << QByteArray("\xb0\t\xe9t\xe9\t\xff") << QStringList{"\u00b0", "\u00e9t\u00e9", "\u00ff"};
    // As the row's name and expected cells show, 0x80 becomes U+20AC and 0x9F becomes U+0178,
    // while 0x81 and 0x9D keep their own code points.
    QTest::newRow("Windows-1252 0x80-0x9F") << QByteArray("\x80 5\t\x93x\x94 \x96\x97\t\x81\x9d\x9f")
                                            << QStringList{"\u20ac 5", "\u201cx\u201d \u2013\u2014", "\u0081\u009d\u0178"};
    // A trailing TAB only ends the third cell; it adds no fourth.
    QTest::newRow("list line, TAB at the end") << QByteArray("1\t2\t3\t") << QStringList{"1", "2", "3"};
    QTest::newRow("cells past the last dropped") << QByteArray("a\tb\tc\t\xe9\td") << QStringList{"a", "b", "c"};
    // An empty byte array still adds a row, with every cell empty.
    QTest::newRow("empty") << QByteArray() << QStringList{"", "", ""};
}

void TestGrid::ansiItemsReadBackAsText() {
    QFETCH(QByteArray, item);
    QFETCH(QStringList, cells);
    Grid g;
    g.setCols(3);
    g.addItem("before");
    QVERIFY(g.addAnsiItem(item));
    g.addItem("after\tx");
    // Four rows: header, "before", the ANSI row and "after".
    QCOMPARE(g.rows(), 4);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(g.textAt(2, c), cells[c]);
    // Its neighbours keep their own cells.
    QCOMPARE(g.textAt(1, 0), QString("before"));
    QCOMPARE(g.textAt(3, 1), QString("x"));
    g.flushRows();
    // After the flush, model row 1 is grid row 2, the ANSI row.
    QCOMPARE(g.model()->index(1, 2).data().toString(), cells[2]);
}

void TestGrid::currentCellTextAndHeaderRow() {
    Grid g;
    g.setCols(3);
    g.setRow(0);
    g.setCol(2);
    g.setText("W/(M)2");
    g.addItem("1\ta\tb");
    QCOMPARE(g.text(), QString("W/(M)2"));
    // Row 0 is shown as the column header, so it stays visible however the data scrolls.
    QCOMPARE(g.model()->headerData(2, Qt::Horizontal).toString(), QString("W/(M)2"));
    // The view learns of new rows in a batch, not at each AddItem.
    QCOMPARE(g.model()->rowCount(), 0);
    // rows() counts the header and the unflushed row while the model still reports none.
    QCOMPARE(g.rows(), 2);
    g.flushRows();
    QCOMPARE(g.model()->rowCount(), 1);
    g.setRow(1);
    g.setCol(1);
    QCOMPARE(g.row(), 1);
    QCOMPARE(g.col(), 1);
    QCOMPARE(g.text(), QString("a"));
    g.setText("changed");
    QCOMPARE(g.textAt(1, 1), QString("changed"));
    // After a flush, setText updates the model at once: grid cell (1,1) is model cell (0,1).
    QCOMPARE(g.model()->index(0, 1).data().toString(), QString("changed"));
    // Out-of-range moves are ignored rather than leaving an impossible current cell.
    g.setRow(5);
    g.setCol(3);
    QCOMPARE(g.row(), 1);
    QCOMPARE(g.col(), 1);
    // Keeping one row leaves only the header and pulls the current row back to 0.
    g.setRows(1);
    QCOMPARE(g.rows(), 1);
    QCOMPARE(g.row(), 0);
}

void TestGrid::editedCellsRowsAndColumns() {
    Grid g;
    g.setCols(3);
    for (int n = 1; n <= 4; ++n)
        g.addItem(QString("%1\tt%1\tv%1").arg(n));
    // A cell set on its own may hold a TAB; it stays one cell.
    g.setRow(2);
    g.setCol(1);
    g.setText("a\tb");
    QCOMPARE(g.textAt(2, 1), QString("a\tb"));
    QCOMPARE(g.textAt(2, 2), QString("v2"));
    QCOMPARE(g.textAt(3, 1), QString("t3"));
    // Fewer columns cut every row; more columns come back empty.
    g.setCols(2);
    g.setCols(3);
    // Column 2 comes back empty after the shrink to two columns, while column 1 keeps "t4" and the
    // TAB text.
    QCOMPARE(g.textAt(1, 2), QString());
    QCOMPARE(g.textAt(4, 1), QString("t4"));
    QCOMPARE(g.textAt(2, 1), QString("a\tb"));
    // Fewer rows drop the rows below; more rows are empty.
    g.setRows(2);
    QCOMPARE(g.rows(), 2);
    g.setRows(4);
    QCOMPARE(g.textAt(1, 1), QString("t1"));
    // Rows 2 and 3 regrow empty; only row 1 kept its cells.
    QCOMPARE(g.textAt(2, 1), QString());
    QCOMPARE(g.textAt(3, 0), QString());
    // addItem appends after the last row: after setRows(4) gave rows 0 to 3, this is row 4.
    g.addItem("5\tt5");
    QCOMPARE(g.textAt(4, 1), QString("t5"));
    g.flushRows();
    // Four model rows are grid rows 1 to 4.
    QCOMPARE(g.model()->rowCount(), 4);
}

void TestGrid::viewLearnsOfNewRowsInOneBatch() {
    Grid g;
    g.setCols(3);
    // Shown, so the batched update can run from the event loop.
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy inserted(g.model(), &QAbstractItemModel::rowsInserted);
    for (int n = 1; n <= 5000; ++n)
        g.addItem(QString("%1\tt\tv").arg(n));
    // 5000 addItem calls with no events processed emit no rowsInserted, yet textAt already sees
    // row 5000.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(g.textAt(5000, 0), QString("5000"));
    QTRY_COMPARE(g.model()->rowCount(), 5000);
    // The model then learns of all 5000 rows in a single rowsInserted.
    QCOMPARE(inserted.count(), 1);
}

void TestGrid::rowPastTheByteLimitIsRefused() {
    Grid g;
    g.setCols(3);
    // Two rows of 10 bytes with their index entries fit; a third does not.
    g.setByteLimit(2 * (10 + qint64(sizeof(qsizetype))));
    QVERIFY(g.addAnsiItem("123456789\t"));
    QVERIFY(g.addItem("abcdefghij"));
    QVERIFY(!g.addAnsiItem("x"));
    QVERIFY(!g.addItem("y"));
    // Refused rows are not stored: header plus two rows.
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.textAt(2, 0), QString("abcdefghij"));
    // Freeing rows makes room again.
    g.setRows(2);
    QVERIFY(g.addAnsiItem("x"));
    QCOMPARE(g.textAt(2, 0), QString("x"));
}

void TestGrid::colWidthInTwips_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    // 15 twips per pixel, so 1200 twips is 80 pixels.
    QTest::newRow("whole pixels") << 1200 << 80;
    // 737 / 15 = 49.13, shown as 49 pixels, while colWidth still reads the 737 that was set.
    QTest::newRow("between pixels keeps the value set") << 737 << 49;
    QTest::newRow("zero hides nothing else") << 0 << 0;
}

void TestGrid::colWidthInTwips() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    Grid g;
    g.setCols(3);
    g.setColWidth(1, twips);
    QCOMPARE(g.colWidth(1), twips);
    QCOMPARE(g.columnWidth(1), pixels);
    // A width changed in pixels (the user drags the column) reads back in twips.
    g.setColumnWidth(1, 30);
    // 30 pixels × 15 = 450 twips.
    QCOMPARE(g.colWidth(1), 450);
}

void TestGrid::topRowFollowsTheSamplerRule() {
    Grid g;
    g.setCols(3);
    g.setRow(0);
    for (int c = 0; c < 3; ++c) {
        g.setCol(c);
        g.setText(QStringList{"No.s", "Time", "W/(M)2"}[c]);
    }
    g.resize(185, 241); // the real-time list's grid
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // With only the header filled, the top data row is row 1.
    QCOMPARE(g.topRow(), 1);
    for (int n = 1; n <= 20; ++n) {
        g.addItem(QString("%1\tt\tv").arg(n));
        g.setRow(g.rows() - 1);
        // Scrolls one row per added row once the current row passes 15, as the real-time list
        // does.
        if (g.row() > 15)
            g.setTopRow(g.topRow() + 1);
        // Worked: n = 20 gives top row 6, so rows 6 to 20 show.
        QCOMPARE(g.topRow(), n > 15 ? n - 14 : 1);
    }
    testing::pumpFor(0.05);
    // Processing events afterwards leaves the scroll at 6.
    QCOMPARE(g.topRow(), 6);
    // The grid's current row 20 is the view's index row 19.
    QCOMPARE(g.currentIndex().row(), 19); // the current cell shows as the focus, without scrolling
    g.grab().save(testing::artifactsDir() + "/grid_scrolled.png");
    g.setTopRow(1);
    QCOMPARE(g.topRow(), 1);
}

void TestGrid::userMovesBecomeTheCurrentCell() {
    Grid g;
    g.setCols(3);
    for (int n = 1; n <= 3; ++n)
        g.addItem(QString("%1\tt%1\tv%1").arg(n));
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.setRow(1);
    g.setCol(1);
    testing::pumpFor(0.02);
    // The Down key moves the view's current index, and the grid's current cell follows to row 2.
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.row(), 2);
    QCOMPARE(g.text(), QString("t2"));
}

void TestGrid::toolbarButtons() {
    platform::ImageList images;
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    images.add(QIcon(red));
    images.add(QIcon(blue));
    platform::Toolbar bar;
    bar.setImageList(&images);
    // Image index 1 is the first icon added (red), so image indices start at 1.
    auto* save = bar.addButton("Save", "Save As", 1);
    auto* off = bar.addButton("Off", "Disabled", 2, false);
    // The last two arguments set enabled and visible; this one is enabled but hidden.
    auto* hidden = bar.addButton("Save1", "", 2, true, false);
    bar.show();
    QSignalSpy clicks(&bar, &platform::Toolbar::buttonClick);
    QCOMPARE(bar.count(), 3);
    QCOMPARE(bar.button(1), save);
    QCOMPARE(bar.button("Save1"), hidden);
    QCOMPARE(bar.button("save"), nullptr); // keys are case-sensitive
    // Button indices start at 1, so with three buttons 4 finds none.
    QCOMPARE(bar.button(4), nullptr);
    QCOMPARE(save->objectName(), QString("Save"));
    QCOMPARE(save->toolTip(), QString("Save As"));
    QCOMPARE(save->icon().pixmap(16, 16).toImage().pixel(5, 5), QColor(Qt::red).rgb());
    // Index 2, taken from the hidden button, is the blue icon, and the icon is redrawn at once.
    save->setImage(hidden->image(), bar.imageList());
    QCOMPARE(save->image(), 2);
    QCOMPARE(save->icon().pixmap(16, 16).toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    off->click();
    hidden->click();
    // Neither the disabled nor the hidden button emits buttonClick.
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // The signal's first argument is the button that was clicked.
    QCOMPARE(clicks.at(0).at(0).value<platform::ToolbarButton*>(), save);
}

// QTEST_MAIN creates the application object and runs every slot of TestGrid.
QTEST_MAIN(TestGrid)
#include "test_grid.moc"
