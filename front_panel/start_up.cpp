#include "front_panel/start_up.h"

#include "front_panel/panel.h"
#include "meter_link/port.h"
#include "platform/serial_control.h"

QString NoDeviceText(int portNumber, const QString& reason) {
    QString text = QStringLiteral("No device found, try again!");
    if (reason.isEmpty())
        return text;
    const QString device = platform::deviceForPort(portNumber);
    text += QStringLiteral("\n\nCannot open COM%1%2: %3")
                .arg(portNumber)
                .arg(device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device), reason);
    if (!reason.startsWith(QLatin1String("permission denied")))
        return text;
    const QString group = platform::deviceGroupName(device);
    text += group.isEmpty()
                ? QStringLiteral("\nJoin the group that owns the device, then log out and in again.")
                : QStringLiteral("\nJoin the group %1, then log out and in again.").arg(group);
    return text;
}

std::unique_ptr<Panel> ShowPanel(AppState& app) {
    auto panel = std::make_unique<Panel>(app);
    if (!panel->Form_Load())
        return nullptr;
    // The window itself holds the focus at first, so Enter or Space sends nothing to the meter
    // until the user moves the focus onto a key; Tab reaches the keys from there.
    panel->setFocus(Qt::OtherFocusReason);
    panel->show();
    return panel;
}

Port* StartUp(AppState& app, std::unique_ptr<Panel>& panel) {
    auto* port = new Port(app.link, [&app, &panel] { panel = ShowPanel(app); });
    port->show();
    return port;
}
