/*
 * Tests platform::CommonDialog, the file chooser that takes a Filter of description|pattern pairs,
 * Flags and a starting FileName, and through setAction fills FileName and FileTitle. Most tests
 * install a responder with setResponder: it gets a Request holding the action, filter, starting
 * name and overwrite prompt, and returns the chosen path or nullopt, so no window appears. The
 * other tests let the real QFileDialog open and drive it from a zero-delay timer, which fires
 * inside the modal loop that setAction runs. The timer finds the dialog as the active modal
 * widget, reads it, then accepts or rejects it so setAction returns.
 */
#include "platform/common_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using platform::CommonDialog;

class TestCommonDialog : public QObject {
    Q_OBJECT
private slots:
    // Clearing the responder after each test keeps a lambda that captured a finished test's locals
    // from answering a later test, whose real dialog would then never appear.
    void cleanup() { CommonDialog::setResponder({}); }
    void cancel_data();
    void cancel();
    void choiceSetsNameAndTitle();
    void requestTellsWhetherItWouldAsk_data();
    void requestTellsWhetherItWouldAsk();
    void realDialogGetsFilterAndOverwriteOption_data();
    void realDialogGetsFilterAndOverwriteOption();
    void patterns_data();
    void patterns();
    void allFilesOffersNamesWithoutADot();
    void dialogsNeverReadAFileToTypeIt();
    void typedNameWithQuotesIsThatName_data();
    void typedNameWithQuotesIsThatName();
};

void TestCommonDialog::cancel_data() {
    QTest::addColumn<bool>("cancelError");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileTitle");
    // A responder returning nullopt stands for a cancel. With CancelError false, setAction still
    // returns true but empties both names; with it true, it returns false and leaves the names as
    // they were set.
    QTest::newRow("no error: names emptied") << false << true << ""
                                             << "";
    QTest::newRow("cancel error: names kept") << true << false << "/tmp/a.txt"
                                              << "a.txt";
}

void TestCommonDialog::cancel() {
    QFETCH(bool, cancelError);
    QFETCH(bool, result);
    QFETCH(QString, fileName);
    QFETCH(QString, fileTitle);
    CommonDialog::setResponder([](const CommonDialog::Request&) { return std::nullopt; });
    QWidget owner;
    CommonDialog cmd(&owner);
    cmd.FileName = "/tmp/a.txt";
    cmd.FileTitle = "a.txt";
    cmd.CancelError = cancelError;
    QCOMPARE(cmd.setAction(CommonDialog::ActionSave), result);
    QCOMPARE(cmd.FileName, fileName);
    QCOMPARE(cmd.FileTitle, fileTitle);
}

void TestCommonDialog::choiceSetsNameAndTitle() {
    CommonDialog::Request seen{};
    CommonDialog::setResponder([&seen](const CommonDialog::Request& r) {
        seen = r;
        // The chosen path has a space in a folder name; FileTitle must still come out as only the
        // last part, "list.txt".
        return std::optional<QString>("/data/run 1/list.txt");
    });
    QWidget owner;
    CommonDialog cmd(&owner);
    QCOMPARE(cmd.objectName(), QString("Cmd1"));
    cmd.Filter = "All Files (*.*)|*.*|";
    cmd.FileName = "/data/old.txt";
    QVERIFY(cmd.setAction(CommonDialog::ActionOpen));
    QCOMPARE(seen.action, CommonDialog::ActionOpen);
    QCOMPARE(seen.filter, QString("All Files (*.*)|*.*|"));
    QCOMPARE(seen.fileName, QString("/data/old.txt")); // the dialog starts from the last name
    QCOMPARE(cmd.FileName, QString("/data/run 1/list.txt"));
    QCOMPARE(cmd.FileTitle, QString("list.txt"));
}

void TestCommonDialog::requestTellsWhetherItWouldAsk_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("asks");
    // confirmOverwrite is true only for a save with bit 2 set in Flags: flags 4 on a save gives
    // false, and flags 2 on an open gives false.
    QTest::newRow("save, no flags") << CommonDialog::ActionSave << 0 << false;
    QTest::newRow("save, flag 2") << CommonDialog::ActionSave << 2 << true;
    QTest::newRow("save, other flags only") << CommonDialog::ActionSave << 4 << false;
    QTest::newRow("open, flag 2") << CommonDialog::ActionOpen << 2 << false;
}

void TestCommonDialog::requestTellsWhetherItWouldAsk() {
    QFETCH(int, action);
    QFETCH(int, flags);
    QFETCH(bool, asks);
    // seen starts at the opposite of the expected value, so the compare passes only if the
    // responder really ran and wrote it.
    bool seen = !asks;
    CommonDialog::setResponder([&seen](const CommonDialog::Request& r) {
        seen = r.confirmOverwrite;
        return std::optional<QString>("/tmp/x");
    });
    QWidget owner;
    CommonDialog cmd(&owner);
    cmd.Flags = flags;
    cmd.setAction(action);
    QCOMPARE(seen, asks);
}

void TestCommonDialog::realDialogGetsFilterAndOverwriteOption_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("qtFilters");
    // The shown filter texts: each description as the program wrote it.
    QTest::newRow("export filter, first dialog")
        << "All Files (*.*)|*.*|" << 0 << QStringList{"All Files (*.*)"};
    // Each pair's description becomes one entry in the dialog's type list: "Text|*.txt;*.dat|All
    // Files (*.*)|*.*|" shows "Text" and "All Files (*.*)", and the trailing bar adds no empty
    // entry.
    QTest::newRow("two pairs, later dialog")
        << "Text|*.txt;*.dat|All Files (*.*)|*.*|" << 2 << QStringList{"Text", "All Files (*.*)"};
}

void TestCommonDialog::realDialogGetsFilterAndOverwriteOption() {
    QFETCH(QString, filter);
    QFETCH(int, flags);
    QFETCH(QStringList, qtFilters);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    QWidget owner;
    CommonDialog cmd(&owner);
    cmd.Filter = filter;
    cmd.Flags = flags;
    QStringList shownFilters;
    bool noConfirm = false;
    bool modal = false;
    // setAction blocks in the dialog's modal loop, so this zero-delay timer only fires once the
    // dialog is up and active.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        const auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        for (int i = 0; i < types->count(); ++i)
            shownFilters << types->itemText(i);
        noConfirm = dlg->testOption(QFileDialog::DontConfirmOverwrite);
        modal = dlg->isModal();
        dlg->selectFile(path);
        static_cast<QDialog*>(dlg)->accept(); // the file dialog's own accept checks the name
    });
    QVERIFY(cmd.setAction(CommonDialog::ActionSave));
    QCOMPARE(shownFilters, qtFilters);
    // The real dialog asks before overwriting exactly when bit 2 of Flags is set, matching
    // confirmOverwrite in the responder's Request.
    QCOMPARE(noConfirm, (flags & 2) == 0);
    QVERIFY(modal);
    QCOMPARE(cmd.FileName, path);
    QCOMPARE(cmd.FileTitle, QString("out.txt"));
}

void TestCommonDialog::patterns_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QStringList>("matched");
    // qtPatterns turns "*.*" into "*" so that names without a dot match too. A pattern list
    // separated by semicolons is split and trimmed, and a pattern with a named part such as
    // "data.*" is kept as written.
    QTest::newRow("every file") << "*.*" << QStringList{"*"};
    QTest::newRow("one type") << "*.txt" << QStringList{"*.txt"};
    QTest::newRow("two types and every file") << "*.txt; *.*" << QStringList{"*.txt", "*"};
    QTest::newRow("a name with a dot stays") << "data.*" << QStringList{"data.*"};
}

void TestCommonDialog::patterns() {
    QFETCH(QString, patterns);
    QFETCH(QStringList, matched);
    QCOMPARE(platform::qtPatterns(patterns), matched);
}

// The export's filter, in the real dialog, on a folder with files with and without a dot.
void TestCommonDialog::allFilesOffersNamesWithoutADot() {
    QTemporaryDir dir;
    // The files stay empty; each QFile closes when it goes out of scope at the end of the loop
    // body.
    for (const char* name : {"README", "list.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    CommonDialog cmd(&owner);
    cmd.Filter = QStringLiteral("All Files (*.*)|*.*|");
    cmd.FileName = dir.filePath(QStringLiteral("x"));
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setDirectory(dir.path());
        auto* view = dlg->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read in the background: wait for both files or give up.
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) >= 1, 5000);
        // The first row can show before the second file is read; the extra pause lets both arrive
        // before the rows are counted.
        QTest::qWait(200);
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            const QModelIndex i = view->model()->index(r, 0, root);
            // A file dialog can list names its filter rejects as disabled rows, so only enabled
            // rows count as offered.
            if (i.flags() & Qt::ItemIsEnabled)
                offered << i.data().toString();
        }
        dlg->reject();
    });
    // The timer rejects the dialog, so setAction's result is a cancel and is not checked here.
    cmd.setAction(CommonDialog::ActionSave);
    offered.sort();
    QCOMPARE(offered, (QStringList{"README", "list.txt"}));
}

// A file whose name says nothing: Qt's own provider would open and read it to tell its type, which
// never returns on some /proc entries. The dialogs' provider goes by the name and kind alone.
void TestCommonDialog::dialogsNeverReadAFileToTypeIt() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report"));
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content opens with a PDF header while the name has no extension, so only reading the
        // file could type it as PDF.
        f.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    }
    // This guard makes the test fail loudly where Qt's own provider does not sniff content, since
    // the later check would then prove nothing.
    QVERIFY2(QFileIconProvider().type(QFileInfo(pdf)).contains(QStringLiteral("PDF")),
             "the content sniffing this test relies on is not there");
    for (const int action : {CommonDialog::ActionOpen, CommonDialog::ActionSave}) {
        QWidget owner;
        CommonDialog cmd(&owner);
        QString type, folderType, listed;
        bool byName = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The cast yields null when the dialog uses any provider other than the name-based
            // one, which fails the byName check below.
            const auto* provider = dynamic_cast<const platform::NameIconProvider*>(dlg->iconProvider());
            byName = provider != nullptr;
            if (provider) {
                type = provider->type(QFileInfo(pdf));
                folderType = provider->type(QFileInfo(dir.path()));
                QVERIFY(!provider->icon(QFileInfo(pdf)).isNull());
            }
            dlg->setDirectory(dir.path());
            auto* view = dlg->findChild<QListView*>(QStringLiteral("listView"));
            QVERIFY(view);
            QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) >= 1, 5000);
            // The folder holds only "report", so the first row must be that file, listed even
            // though its type is never read.
            listed = view->model()->index(0, 0, view->rootIndex()).data().toString();
            dlg->reject();
        });
        cmd.setAction(action);
        QVERIFY(byName);
        QVERIFY2(!type.contains(QStringLiteral("PDF")), qPrintable(type));
        QCOMPARE(folderType, QStringLiteral("Folder"));
        QCOMPARE(listed, QStringLiteral("report"));
    }
}

void TestCommonDialog::typedNameWithQuotesIsThatName_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");  // relative to the folder; empty: nothing chosen
    QTest::addColumn<QString>("warning"); // a box the dialog shows first, answered with its default
    // The folder holds "uote.txt", "1", "q\"uote.txt" and the folder "sub\"dir".
    QTest::newRow("save, new name") << CommonDialog::ActionSave << "new \"a\".txt"
                                    << "new \"a\".txt"
                                    << "";
    // No file "1" exists with these quotes around it, so the whole typed text, quotes included, is
    // taken as the new name.
    QTest::newRow("save, no other file behind the quotes") << CommonDialog::ActionSave << "rec \"1\""
                                                           << "rec \"1\""
                                                           << "";
    QTest::newRow("save over an existing name: asked first") << CommonDialog::ActionSave << "q\"uote.txt"
                                                             << ""
                                                             << "already exists";
    QTest::newRow("save into a folder with a quote") << CommonDialog::ActionSave << "sub\"dir/x.txt"
                                                     << "sub\"dir/x.txt"
                                                     << "";
    QTest::newRow("open an existing name") << CommonDialog::ActionOpen << "q\"uote.txt"
                                           << "q\"uote.txt"
                                           << "";
    QTest::newRow("open a missing name: not found") << CommonDialog::ActionOpen << "x\"uote.txt"
                                                    << ""
                                                    << "File not found";
    // An existing file "1" does not match: the quotes are not stripped, so the literal name with
    // quotes is not found.
    QTest::newRow("open, quotes only around an existing name") << CommonDialog::ActionOpen << "\"1\""
                                                               << ""
                                                               << "File not found";
}

// Typed into the shown dialog key by key, then Enter, as a person does.
void TestCommonDialog::typedNameWithQuotesIsThatName() {
    QFETCH(int, action);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    for (const char* name : {"uote.txt", "1", "q\"uote.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub\"dir")));
    QWidget owner;
    CommonDialog cmd(&owner);
    cmd.Filter = QStringLiteral("All Files (*.*)|*.*|");
    // The overwrite flag makes a save over an existing name raise the "already exists" box.
    cmd.Flags = CommonDialog::FlagOverwritePrompt;
    // Starting from a name in the temporary folder opens the dialog there, so relative typed names
    // resolve inside it.
    cmd.FileName = dir.filePath(QStringLiteral("start"));
    bool stayedOpen = false;
    QString boxText;
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // QVERIFY returns from the lambda it sits in. Running the steps in an inner lambda means a
        // failure still reaches the code below, which rejects a dialog left open so setAction
        // returns.
        [&] {
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // Typed into the name field while it has the focus, as a person types.
            dlg->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            // Ctrl+A selects the prefilled "start" so the typed text replaces it rather than
            // adding to it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, typed);
            shownText = edit->text();
            // A box the dialog opens is answered from inside its own loop.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxText = box->text();
                    // Escape declines the box, so the dialog stays open with nothing chosen.
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            });
            QTest::keyClick(edit, Qt::Key_Return);
        }();
        // A dialog still visible after Enter means the name was refused or the overwrite declined;
        // rejecting it is what lets setAction return.
        stayedOpen = dlg->isVisible();
        if (stayedOpen)
            dlg->reject();
    });
    const bool result = cmd.setAction(action);
    QCOMPARE(shownText, typed);
    QVERIFY2(boxText.contains(warning), qPrintable(boxText));
    QCOMPARE(boxText.isEmpty(), warning.isEmpty());
    if (chosen.isEmpty()) {
        QVERIFY(stayedOpen); // the name is corrected or the dialog cancelled: no other file
        QVERIFY(result);
        // The reject is a cancel with CancelError false, which empties FileName, as in the cancel
        // test.
        QCOMPARE(cmd.FileName, QString());
        return;
    }
    QVERIFY(!stayedOpen);
    QVERIFY(result);
    // FileName is the full path in the folder and FileTitle its last part: "sub\"dir/x.txt" gives
    // "x.txt".
    QCOMPARE(cmd.FileName, dir.filePath(chosen));
    QCOMPARE(cmd.FileTitle, QFileInfo(chosen).fileName());
}

QTEST_MAIN(TestCommonDialog)
#include "test_common_dialog.moc"
