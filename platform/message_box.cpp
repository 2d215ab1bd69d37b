/*
 * Shows message boxes and the busy pointer. When a responder is installed, each box becomes a
 * record handed to it and nothing is shown; otherwise msgBox runs a modal QMessageBox and maps its
 * answer, and msgNotice shows a modeless one and returns at once. BusyPointer sets the
 * application's override cursor when made and restores it at most once.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace platform {
namespace {
// Empty until setMsgResponder installs one; while it is set, no real box is ever shown.
MsgResponder responder;

QMessageBox::Icon boxIcon(MsgIcon icon) {
    // Any icon other than Critical or Exclamation is shown as Information.
    return icon == MsgIcon::Critical      ? QMessageBox::Critical
           : icon == MsgIcon::Exclamation ? QMessageBox::Warning
                                          : QMessageBox::Information;
}
} // namespace

void setMsgResponder(MsgResponder r) {
    responder = std::move(r);
}

MsgResult msgBox(QWidget* parent, const QString& text, MsgIcon icon, const QString& title,
                 MsgButtons buttons) {
    MsgRecord rec{text, title, icon, buttons};
    if (responder)
        return responder(rec);
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    box.setIcon(boxIcon(icon));
    if (buttons == MsgButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Every answer other than Ok counts as Cancel.
    return box.exec() == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

void msgNotice(QWidget* parent, const QString& text, MsgIcon icon, const QString& title) {
    MsgRecord rec{text, title, icon, MsgButtons::Ok};
    if (responder) {
        responder(rec);
        return;
    }
    // Allocated on the heap and deleted by Qt when closed, so it outlives this call.
    auto* box = new QMessageBox(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

BusyPointer::BusyPointer() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyPointer::release() {
    // std::exchange clears on_, so a later release or the destructor restores nothing more,
    // keeping nested guards balanced.
    if (std::exchange(on_, false))
        QApplication::restoreOverrideCursor();
}

} // namespace platform
