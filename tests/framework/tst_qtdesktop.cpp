// The desktop through Qt, as the program uses it on every platform: its
// messages, its question and its save dialog are Qt's own, modal for the whole
// program, over the screen that raised them, answered the way the program says
// (Return and Escape take the safe way), and its reports follow the window
// system. The real window managers' side is tests/e2e.

#include "desktop.h"
#include "dialogs.h"
#include "fixture.h"
#include "support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmo::ui;

namespace
{

// The text must match exactly. The result is null when no button has it, and the box keeps
// ownership of the button.
QAbstractButton *buttonCalled(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *b : box.buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestQtDesktop : public velmo::test::TestCase
{
    Q_OBJECT
    QtDesktop desktop;
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;
    // Comes from the registry made for the current test and is fetched again before each one. It
    // must not be used once that registry is reset.
    Screen *page = nullptr;

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        fixture::define(*registry, log);
        registry->show("frmPage");
        page = registry->loaded("frmPage");
    }
    void cleanupEach() override
    {
        registry.reset();
        velmo::test::settle();
    }

  private slots:
    void initTestCase() { installFonts(); }

    // How each prompt looks and how each way of answering it ends.
    void promptsAreAnsweredAsTheProgramSays_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("how"); // a button's text, or Return, Escape
        QTest::addColumn<bool>("onward"); // what the call returns
        // In all rows false is the safe way out and true the onward one, so a message closed by
        // OK, Return or Escape reads the same as its second button not taken.
        QTest::newRow("message, OK") << false << "OK" << false;
        QTest::newRow("message, Return takes OK") << false << "Return" << false;
        QTest::newRow("message, Escape takes OK") << false << "Escape" << false;
        QTest::newRow("message, its second button") << false << "PDFとして保存…" << true;
        QTest::newRow("question, the safe answer") << true << "テストに戻る" << false;
        QTest::newRow("question, Return takes the safe answer") << true << "Return" << false;
        QTest::newRow("question, Escape takes the safe answer") << true << "Escape" << false;
        QTest::newRow("question, the onward answer") << true << "このまま採点する" << true;
    }
    void promptsAreAnsweredAsTheProgramSays()
    {
        QFETCH(bool, question);
        QFETCH(QString, how);
        QFETCH(bool, onward);
        bool shownRight = false, answeredBeforeItWent = false;
        // The box belongs to the call under test. A QPointer turns null if the box is destroyed,
        // so the callback below can ask about it without touching a dead object.
        QPointer<QMessageBox> shown;
        // The answerer is set up before the prompt, because ask and tell return only once the
        // dialog has been answered.
        const velmo::test::DialogAnswerer answerer([&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            QVERIFY(box);
            shown = box;
            // The looks are recorded while the box exists and checked after the call. A failing
            // QVERIFY in here would leave only the lambda, not the test.
            shownRight = box->parentWidget() == page &&
                         box->windowModality() == Qt::ApplicationModal &&
                         box->windowTitle() == QStringLiteral("ヴェルモ") &&
                         box->icon() == (question ? QMessageBox::Question : QMessageBox::Warning);
            // Keys go to the box itself, so its default and escape buttons decide the result. The
            // OK button is found by its standard role, as its label may differ with platform or
            // language. The other labels are the program's own and are matched as text.
            if (how == QLatin1String("Return") || how == QLatin1String("Escape"))
                QTest::keyClick(box,
                                how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
            else if (QAbstractButton *b = buttonCalled(
                         *box,
                         how == QLatin1String("OK") ? box->button(QMessageBox::Ok)->text() : how))
                b->click();
        });
        // The callback has to come while the box is still on the screen. The flag starts as false,
        // so a callback that never comes fails the test as well.
        const Desktop::Answering answering = [&] {
            answeredBeforeItWent = shown && shown->isVisible();
        };
        const bool result = question ? desktop.ask(page, "まだ答えていない質問があります。",
                                                   QStringLiteral("テストに戻る"),
                                                   QStringLiteral("このまま採点する"), answering)
                                     : desktop.tell(page, "印刷できませんでした。",
                                                    QStringLiteral("PDFとして保存…"), answering);
        QVERIFY(shownRight);
        QVERIFY(answeredBeforeItWent);
        QCOMPARE(result, onward);
    }

    // The save dialog is Qt's own, in the documents folder or the home folder,
    // with the proposed name; it writes no settings of Qt's into the home (on
    // Windows, into the registry).
    void theSaveDialogProposesAndLeavesNoSettings()
    {
#ifdef Q_OS_WIN
        // Windows keeps the documents folder in its own settings, not under HOME.
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QVERIFY(documents.exists());
        const QSettings software(QStringLiteral("HKEY_CURRENT_USER\\Software"),
                                 QSettings::NativeFormat);
        // The names are taken before any dialog opens, to be compared with those found afterwards.
        const QStringList keysBefore = software.childGroups();
        QCOMPARE(QDir(desktop.documentsFolder()).canonicalPath(), documents.canonicalPath());
#else
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The guard puts HOME back even when a failing check leaves the function early. It was
        // made after the temporary folder, so it runs before that folder is removed.
        auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        QVERIFY(QDir(home.path()).mkpath("Documents"));
        const QDir documents(home.filePath("Documents"));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(desktop.documentsFolder()).canonicalPath(), documents.canonicalPath());
#endif
        const QString proposed = QDir(desktop.documentsFolder()).filePath("ヴェルモ_ページ.pdf");

        const SaveOffer offer{.button = QStringLiteral("PDFとして保存…"),
                              .dialogTitle = QStringLiteral("PDFとして保存"),
                              .fileName = QStringLiteral("ヴェルモ_ページ.pdf"),
                              .nameFilter = QStringLiteral("PDFファイル (*.pdf)"),
                              .suffix = QStringLiteral("pdf")};
        QString folder, name;
        // Both flags start at the value that fails, so the checks below cannot pass unless the
        // dialog was really seen.
        bool native = true, modal = false;
        // Makes a handler for one dialog: it notes what the dialog proposes, then types the given
        // name and presses Return, or cancels if the name is empty. The name is copied into the
        // handler, which runs after this call has ended, while the findings are written to the
        // locals outside.
        auto answer = [&](const QString &typed) {
            return [&, typed](QDialog &dialog) {
                auto *files = qobject_cast<QFileDialog *>(&dialog);
                QVERIFY(files);
                native = !files->testOption(QFileDialog::DontUseNativeDialog);
                modal = files->windowModality() == Qt::ApplicationModal;
                folder = files->directory().absolutePath();
                // This is the object name of the name field in Qt's own file dialog, a second sign
                // that no native dialog was opened.
                auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                name = edit->text();
                if (typed.isEmpty()) {
                    files->reject();
                    return;
                }
                edit->setText(typed);
                QTest::keyClick(edit, Qt::Key_Return);
            };
        };
        {
            // The answerer lives in its own block, so it is gone before the next dialog gets a
            // different one.
            const velmo::test::DialogAnswerer answerer(answer("保存した"));
            const std::optional<QString> chosen = desktop.chooseSaveFile(page, offer, proposed, {});
            // The name was typed without an ending, and the result has the offer's suffix added.
            QCOMPARE(chosen, std::optional<QString>(documents.filePath("保存した.pdf")));
        }
        QVERIFY(!native);
        QVERIFY(modal);
        QCOMPARE(QDir(folder).canonicalPath(), documents.canonicalPath());
        QCOMPARE(name, QStringLiteral("ヴェルモ_ページ.pdf"));
        {
            const velmo::test::DialogAnswerer answerer(answer(QString()));
            // Cancelling gives no value at all, which a caller can tell apart from a chosen path.
            QCOMPARE(desktop.chooseSaveFile(page, offer, proposed, {}), std::nullopt);
        }
#ifdef Q_OS_WIN
        QSettings after(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
        QCOMPARE(after.childGroups(), keysBefore);
#else
        // Hidden entries are listed too, so a settings folder such as .config would show up here
        // beside Documents.
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Documents"});

        // Without a documents folder, the home folder.
        QVERIFY(QDir(home.path()).rmdir("Documents"));
        // The same desktop object is asked again after the folder has gone, so the answer must
        // follow the disk and not an earlier result.
        QCOMPARE(QDir(desktop.documentsFolder()).canonicalPath(),
                 QDir(home.path()).canonicalPath());
#endif
    }

    // The window system's word, passed on: a managed window's activation, and
    // its first exposure once.
    void reportsFollowTheWindowSystem()
    {
        QWidget window;
        QStringList heard;
        desktop.setReports({.activated = [&](QWidget &w) { heard << "active " + w.objectName(); },
                            .mapped = [&](QWidget &w) { heard << "mapped " + w.objectName(); }});
        // The reports are told apart by object name, so it is set before the window is managed or
        // shown.
        window.setObjectName("w");
        desktop.manage(window, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Activation is only a request to the window system and its report comes later, so the
        // test keeps trying instead of checking once.
        QTRY_VERIFY(heard.contains("active w"));
        // Hiding and showing again exposes the window a second time, which must not bring a second
        // "mapped" report.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        velmo::test::settle();
        QCOMPARE(heard.count("mapped w"), 1);
        // The reports hold the local list by reference while the desktop outlives this test, so
        // they are cleared before the list goes.
        desktop.setReports({});
    }
};

QTEST_MAIN(TestQtDesktop)
#include "tst_qtdesktop.moc"
