// The program's start as the user meets it: the port window, then the main window, driven with
// real keys on shown and activated windows, the meter stand-in on COM1.
#include "front_panel/panel.h"
#include "front_panel/start_up.h"
#include "meter_link/port.h"
#include "tests/support/panel_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::asOrdinaryUser;
using testing::waitUntil;

namespace {

// Notes where and how the main window stands when it is first shown.
struct FirstShow : QObject {
    bool seen = false;
    QPoint pos;
    bool polling = false;
    FirstShow() { qApp->installEventFilter(this); }
    ~FirstShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && !seen)
            if (auto* p = qobject_cast<Panel*>(o)) {
                seen = true;
                pos = p->pos();
                polling = p->Timer1.isActive();
            }
        return false;
    }
};

bool panelVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Panel*>(w) && w->isVisible())
            return true;
    return false;
}

void key(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(),
                    k);
}


} // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void failedLoadShowsNoWindow_data();
    void failedLoadShowsNoWindow();
    void loadRunsBeforeTheWindowShows();
    void strayEnterAfterThePortWindowSendsNothing();
};

void TestStartUp::failedLoadShowsNoWindow_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device"); // what COM3 stands for, in the test's folder
    QTest::addColumn<QString>("why");    // under the box's first words; %1 the device's path
    QTest::newRow("no port chosen") << 0 << "" << "Cannot open COM0: no such port";
    QTest::newRow("nothing plugged in") << 3 << "none" << "Cannot open COM3 (%1): no such device";
    // A file no one but root may open stands for a device of a group the user is not in.
    QTest::newRow("device the user may not open")
        << 3 << "refused"
        << "Cannot open COM3 (%1): permission denied (the device belongs to the group %2)\n"
           "Join the group %2, then log out and in again.";
}

void TestStartUp::failedLoadShowsNoWindow() {
    // A user started from a desktop menu sees no terminal: the box says why, and what helps.
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(device);
    QString group;
    if (device == QLatin1String("refused")) {
        QFile node(path);
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        const struct group* g = ::getgrgid(st.st_gid);
        if (!g)
            QSKIP("the test's group has no name");
        group = QString::fromLocal8Bit(g->gr_name);
    }
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QByteArray saved = qgetenv("VANTREL_COM3");
    const bool wasSet = qEnvironmentVariableIsSet("VANTREL_COM3");
    qputenv("VANTREL_COM3", QFile::encodeName(path));
    auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("VANTREL_COM3", saved);
        else
            qunsetenv("VANTREL_COM3");
    });

    const QByteArray outcome = asOrdinaryUser([&] {
        AppState app;
        app.link.ComPortNumber = static_cast<std::int16_t>(port);
        testing::EndCapture ends;
        QStringList texts;
        bool panelBehind = true;
        platform::setMsgResponder([&](const platform::MsgRecord& r) {
            texts << r.text;
            panelBehind = panelVisible();
            return platform::MsgResult::Ok;
        });
        std::unique_ptr<Panel> panel = ShowPanel(app);
        platform::setMsgResponder({});
        QStringList codes;
        for (int c : ends.codes())
            codes << QString::number(c);
        return (texts.join(QLatin1Char('|')) + QStringLiteral("|behind %1|panel %2|ends %3")
                                                    .arg(panelBehind)
                                                    .arg(bool(panel))
                                                    .arg(codes.join(QLatin1Char(','))))
            .toUtf8();
    });
    const QString text = QStringLiteral("No device found, try again!\n\n") +
                         QString(why).replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), group);
    QCOMPARE(QString::fromUtf8(outcome), text + QStringLiteral("|behind 0|panel 0|ends 1"));
}

void TestStartUp::loadRunsBeforeTheWindowShows() {
    testing::PanelFixture f;
    QVERIFY(f.start(false));
    f.panel.reset();
    FirstShow first;
    std::unique_ptr<Panel> panel = ShowPanel(f.app);
    QVERIFY(panel);
    QVERIFY(first.seen);
    QCOMPARE(first.pos, QPoint(0, 0));
    QVERIFY(first.polling);
    QVERIFY(f.messages.boxes.isEmpty());
}

void TestStartUp::strayEnterAfterThePortWindowSendsNothing() {
    testing::PanelFixture f;
    QVERIFY(f.start(false));
    f.panel.reset();
    f.app.link.ComPortNumber = 0;
    std::unique_ptr<Panel> panel;
    QPointer<Port> port = StartUp(f.app, panel);
    QVERIFY(QTest::qWaitForWindowActive(port));
    key(Qt::Key_Return); // COM1 at once
    QVERIFY(panel);
    QCOMPARE(int(f.app.link.ComPortNumber), 1);
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    QVERIFY(waitUntil([&] { return !panel->LblValue->text().isEmpty(); }));

    // The focus is on nothing that talks to the meter: habitual Enters and Spaces go nowhere.
    for (QWidget* k : panel->LblCmd)
        QVERIFY(!k->hasFocus());
    QVERIFY(panel->grab().save(testing::artifactsDir() + QStringLiteral("/panel_at_start.png")));
    f.meter.clearLog();
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    key(Qt::Key_Enter);
    testing::pumpFor(0.3);
    QVERIFY2(!f.meter.commandLetters().contains(QRegularExpression(QStringLiteral("[^AM]"))),
             qPrintable(f.meter.commandLetters()));
    QVERIFY(!f.app.recording.Recording);

    // The keys are still reached with Tab, and act once they have the focus.
    int tabs = 0;
    while (!panel->LblCmd[1]->hasFocus() && tabs++ < 30)
        key(Qt::Key_Tab);
    QVERIFY(panel->LblCmd[1]->hasFocus());
    f.meter.clearLog();
    key(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return f.meter.commandLetters().contains(QLatin1Char('P')); }));
}

QTEST_MAIN(TestStartUp)
#include "test_start_up.moc"
