/*
 * Reads a data file chosen in the file dialog into a new file list window. OpenDataFile refuses
 * while recording is on, asks for a name and unloads any earlier list. It refuses anything that is
 * not a regular file, both before opening and, on Unix, on the handle it opened. It then hands the
 * file to ReadDataFile, which reads it item by item: the first item picks the heading of column 2,
 * and each later item becomes a row until the grid refuses one. How the read ended becomes the
 * message shown over the list.
 */
#include "front_panel/open_data_file.h"

#include "front_panel/item_reader.h"
#include "logger_data/file_list.h"
#include "logger_data/list_plot_state.h"
#include "logger_data/logger_context.h"
#include "platform/ansi_text.h"
#include "platform/common_dialog.h"
#include "platform/grid.h"
#include "platform/message_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The shortest gap between two progress reports. The clock is read only on every 1024th row, so
// the check costs almost nothing per row.
constexpr qint64 kProgressMs = 250;

} // namespace

// Returns how the read ended and the number of rows the grid took. The header item is not counted,
// so a header followed by three rows gives rows == 3.
DataFileRead ReadDataFile(QIODevice& device, platform::Grid& grid, const std::function<void(qint64)>& progress,
                          qint64 chunk) {
    DataFileRead out;
    QElapsedTimer clock;
    clock.start();
    qint64 n = 0;
    // Returning false from this callback stops the read early; grid.byteLimit() bounds what
    // ReadDeviceItems may hand over.
    const DeviceItemsRead read = ReadDeviceItems(device, chunk, grid.byteLimit(), [&](QByteArrayView item) {
        // Item 0 is the header. It only sets the heading cell at row 0, column 2, and is never
        // added as a row.
        if (n == 0) {
            grid.setRow(0);
            grid.setCol(2);
            grid.setText(IsMetricHeader(platform::fromAnsi(item)) ? QStringLiteral("W/(M)2")
                                                                   : QStringLiteral("Btu/(ft)2.h"));
        } else if (!grid.addAnsiItem(item)) {
            return false;
        } else {
            // Because item 0 was the header, n here equals the rows added so far. It is stored
            // before any later failure, so a stopped read still reports the rows that made it.
            out.rows = n;
            // Every row would cost a request to the window system; the caption and the view
            // follow every few hundred ms instead.
            if (progress && (n & 1023) == 0 && clock.elapsed() >= kProgressMs) {
                grid.flushRows();
                progress(n);
                clock.restart();
            }
        }
        ++n;
        return true;
    });
    switch (read.status) {
    case DeviceItemsRead::End:
        out.status = DataFileRead::End;
        break;
    case DeviceItemsRead::OpenQuote:
        out.status = DataFileRead::OpenQuote;
        break;
    case DeviceItemsRead::ReadError:
        out.status = DataFileRead::ReadError;
        out.error = read.error;
        break;
    case DeviceItemsRead::Stopped:
    // Both a refused row and an item over the grid's byte limit are reported as a full list.
    case DeviceItemsRead::TooLong:
        out.status = DataFileRead::Full;
        break;
    }
    // A final flush on every exit path, so the rows after the last progress report also reach the
    // view.
    grid.flushRows();
    return out;
}

void OpenDataFile(LoggerContext& ctx) {
    RecordingState& rec = ctx.app->recording;
    if (rec.Recording) {
        platform::msgBox(ctx.panel, QStringLiteral("Recording Mode!\n\rPlease stop recording!"),
                         platform::MsgIcon::Critical);
        return;
    }

    platform::CommonDialog& Cmd1 = *ctx.Cmd1;
    const bool chosen = Cmd1.setAction(platform::CommonDialog::ActionOpen);
    // Governs the next dialog on this control, not this one.
    Cmd1.CancelError = true;
    if (!chosen || Cmd1.FileName.isEmpty())
        return;
    const QString fileName = Cmd1.FileName;
    const QString shownName = QDir::toNativeSeparators(fileName);

    // Every opening starts with a fresh list.
    if (ctx.fileList)
        ctx.fileList->Unload();

    // A device, pipe or folder never ends, blocks or is no text: refused before it is opened,
    // since opening a pipe already waits for a writer.
    const QString notRegular = QStringLiteral("Cannot open %1: not a regular file").arg(shownName);
    // A name that does not exist passes this test and fails at open below with the system's
    // reason.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        platform::msgBox(ctx.panel, notRegular, platform::MsgIcon::Critical);
        return;
    }
    // The recording state's file object is reused for reading; recording is known to be off at
    // this point.
    QFile& file = rec.File;
    if (file.isOpen())
        file.close();
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = file.errorString();
        platform::msgBox(ctx.panel, QStringLiteral("Cannot open %1: %2").arg(shownName, reason),
                         platform::MsgIcon::Critical);
        return;
    }
#ifdef Q_OS_UNIX
    // The name may have been swapped for something else in between.
    struct stat st {};
    // Tests what was actually opened through its handle, not the name, which may point elsewhere
    // by now.
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.close();
        platform::msgBox(ctx.panel, notRegular, platform::MsgIcon::Critical);
        return;
    }
#endif

    // Stored in the context so the next opening can unload this list first.
    auto* list = new FileList(ctx);
    ctx.fileList = list;
    list->show();
    // The design caption is kept so it can be put back after the progress captions.
    const QString caption = list->windowTitle();
    platform::BusyPointer busy;
    const DataFileRead read = ReadDataFile(file, *list->Grid, [list](qint64 rows) {
        list->setWindowTitle(QString::number(rows) + QStringLiteral(" Records Completed"));
    });
    busy.release();
    list->setWindowTitle(caption);
    // The file is closed before any message, whatever way the read ended.
    file.close();

    QString failure;
    switch (read.status) {
    case DataFileRead::End:
        break;
    case DataFileRead::OpenQuote:
        failure = QStringLiteral("%1 ends inside a quoted item; the rows before it were read.").arg(shownName);
        break;
    case DataFileRead::ReadError:
        failure = QStringLiteral("Could not read %1: %2. The rows before the failure were read.")
                      .arg(shownName, read.error);
        break;
    case DataFileRead::Full:
        failure = QStringLiteral("%1 holds more than the list can keep in memory; the first %2 rows were read.")
                      .arg(shownName)
                      .arg(read.rows);
        break;
    }
    if (!failure.isEmpty()) {
        platform::Form::Hold hold(*list);
        platform::msgBox(list, failure, platform::MsgIcon::Critical);
    }
}
