// Plays the user and the window manager for tests that run the program as a process of its own.
// It is built together with the program's own main, so the program starts as it always does; this
// file only hooks in when the application object is made. It chooses COM1 on the port window,
// prints "box: <text>" for every message box and answers it with OK, prints "ready" once the main
// window shows (its port is open then), and on a line "close" on its standard input closes the
// main window through the window system, as a window manager's close button does.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    Driver() : QObject(QCoreApplication::instance()), input_(STDIN_FILENO, QSocketNotifier::Read, this) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(&input_, &QSocketNotifier::activated, this, &Driver::readCommand);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->type() != QEvent::Show || !w || !w->isWindow())
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            say(QStringLiteral("box: ") + box->text());
            clickLater(box->button(QMessageBox::Ok));
        } else if (w->objectName() == QLatin1String("Port")) {
            clickLater(w->findChild<QAbstractButton*>(QStringLiteral("Port1"))); // COM1
        } else if (w->objectName() == QLatin1String("Panel")) {
            panel_ = w;
            say(QStringLiteral("ready"));
        }
        return false;
    }

private:
    // Clicked from the event loop, once a modal window runs its own.
    void clickLater(QAbstractButton* button) {
        QMetaObject::invokeMethod(
            this,
            [b = QPointer<QAbstractButton>(button)] {
                if (b)
                    b->click();
            },
            Qt::QueuedConnection);
    }

    void readCommand() {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input_.setEnabled(false);
            return;
        }
        if (QByteArray(buf, int(n)).trimmed() == "close" && panel_ && panel_->windowHandle())
            panel_->windowHandle()->close(); // the platform window's close, as the window manager asks
    }

    QSocketNotifier input_;
    QPointer<QWidget> panel_;
};

void startDriver() {
    new Driver;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
