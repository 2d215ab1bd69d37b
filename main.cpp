/*
 * Creates the Qt application, installs the signal-driven shutdown, lets StartUp build the panel on
 * the app state, then runs the event loop.
 */
#include "front_panel/panel.h"
#include "front_panel/start_up.h"
#include "meter_link/records.h"
#include "platform/end_signals.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    platform::endOnSignals();

    AppState app;
    std::unique_ptr<Panel> panel;
    StartUp(app, panel);
    return qapp.exec();
}
