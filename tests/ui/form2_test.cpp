/*
 * Tests the running simulation window Form2. Each test builds a fresh form through make() with
 * fixed run parameters and a chosen log name, presses the start/pause button, and polls the round
 * number box until the run has advanced. The whole test case runs in a temporary working
 * directory, because chart images, their ".part" temporaries and the run log are written there by
 * bare name; initTestCase switches into it and cleanupTestCase switches back. Checks cover pausing
 * and resuming, chart files against the shown picture, prompt closing, problem notices, and
 * keyboard and accessibility behaviour.
 */
#include "ui/form2.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "find_control.h"

using dramolex::ui::ChartPicture;
using dramolex::ui::Form2;

class Form2Test : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;
    // Working directory in force before the test case, restored by cleanupTestCase.
    QString previousDir;
    std::unique_ptr<Form2> form;

    template <typename T>
    T* child(const char* name) const
    {
        return findControl<T>(*form, name);
    }
    QPushButton* button() const { return child<QPushButton>("button2"); }
    QLineEdit* round() const { return child<QLineEdit>("textBox1"); }
    QComboBox* selector() const { return child<QComboBox>("comboBox1"); }
    ChartPicture* picture() const { return child<ChartPicture>("pictureBox2"); }
    // Returns -1 while the box is still empty, so waiting for ">= 0" means waiting for the first
    // round to be shown.
    int shownRound() const { return round()->text().isEmpty() ? -1 : round()->text().toInt(); }
    void make(const QString& log = QStringLiteral("run.log"))
    {
        // Every test uses the same run parameters; only the log name varies between tests.
        form = std::make_unique<Form2>(101.9, 30, true, 40, -1, 3, log);
        form->show();
        // Focus checks such as the speed bar's need the window mapped and active.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Without a window manager (Xvfb), a shown window is not made active.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

private slots:
    void initTestCase()
    {
        // Runs once before all test functions; if the temporary directory cannot be created,
        // nothing below can run.
        QVERIFY(workDir.isValid());
        previousDir = QDir::currentPath();
        // Chart images are written by bare name into the working directory.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(previousDir); }
    // Destroying the form after each test ends any run it started before the next make().
    void cleanup() { form.reset(); }

    void opensWithItsControls()
    {
        make();
        QCOMPARE(form->windowTitle(), QStringLiteral("DRAMOLEX"));
        QCOMPARE(form->size(), QSize(510, 639));
        QCOMPARE(button()->text(), QStringLiteral("Start simulation"));
        // The speed bar starts at its maximum, 91, which is the fastest setting.
        QCOMPARE(child<QScrollBar>("hScrollBar1")->value(), 91);
        QCOMPARE(child<QScrollBar>("hScrollBar1")->maximum(), 91);
        QCOMPARE(selector()->count(), 8);
        // No view is selected at first; index 5 has an empty label while index 7 reads "Age
        // Distribution".
        QCOMPARE(selector()->currentIndex(), -1);
        QCOMPARE(selector()->itemText(5), QString());
        QCOMPARE(selector()->itemText(7), QStringLiteral("Age Distribution"));
        QVERIFY(!round()->isEnabled());
        QVERIFY(round()->text().isEmpty());
        QCOMPARE(picture()->size(), QSize(480, 466));
        // No text is clipped by its control.
        for (const char* name : {"label2", "label3", "label4", "label5"}) {
            const auto* label = child<QLabel>(name);
            // A label narrower than its size hint would clip its text, and one outside the form's
            // rect would be cut off.
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
            QVERIFY2(form->rect().contains(label->geometry()), name);
        }
    }

    void startPauseAndTheRoundNumber()
    {
        make();
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(button()->text(), QStringLiteral("Pause simulation"));
        // Polls until the twentieth round is shown, allowing up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 20, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(button()->text(), QStringLiteral("Start simulation"));
        // The first wait lets a round already under way land; after that the number must not
        // change while paused.
        QTest::qWait(100);
        const int stoppedAt = shownRound();
        QTest::qWait(100);
        QCOMPARE(shownRound(), stoppedAt);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Resuming must advance more than five rounds beyond the stop.
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() > stoppedAt + 5, 20000);
        QFile log(QStringLiteral("run.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log's first line is expected to be the round after the pause, so the file is written
        // afresh on resume.
        QVERIFY2(log.readLine().startsWith("Round: " + QByteArray::number(stoppedAt + 1)), "the log restarts");
    }

    void aSelectedViewWritesAndShowsItsImage()
    {
        make();
        QFile::remove(QStringLiteral("winners.png"));
        // Index 2 selects the view written to winners.png.
        selector()->setCurrentIndex(2);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 3, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(QImage(QStringLiteral("winners.png")).size(), QSize(480, 480));
        // Once the pausing pass has shown its image and its file is written (a
        // round's file follows its picture by at most one round), the picture
        // shows exactly what the file holds.
        QTest::qWait(500);
        // Both images are converted to RGB32 so that only their pixels are compared, not their
        // formats.
        QTRY_COMPARE_WITH_TIMEOUT(picture()->image().convertToFormat(QImage::Format_RGB32),
                                  QImage(QStringLiteral("winners.png")).convertToFormat(QImage::Format_RGB32), 20000);

        // "(N/A)" leaves the picture as it was.
        const qint64 shown = picture()->image().cacheKey();
        // Index 0 is "(N/A)"; more than ten rounds later the picture must still be the very image
        // shown before.
        selector()->setCurrentIndex(0);
        const int before = shownRound();
        QTest::qWait(50);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= before + 10, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(picture()->image().cacheKey(), shown);
    }

    void closingWhileRunningReturnsPromptly()
    {
        make();
        selector()->setCurrentIndex(3);
        // At speed 0 each round waits 910 ms, so a prompt close cannot wait for that delay.
        child<QScrollBar>("hScrollBar1")->setValue(0); // 910 ms between rounds
        QTest::mouseClick(button(), Qt::LeftButton);
        // Either a shown round or the written chart file proves the run has started.
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 0 || QFile::exists(QStringLiteral("avgstratscores.png")), 20000);
        QElapsedTimer timer;
        timer.start();
        form->close();
        form.reset();
        // Destroying the form must end the run within five seconds.
        QVERIFY2(timer.elapsed() < 5000, "closing waited for the worker's delay or hand-over");
    }

    // Closing at full speed with a chart joins the file writer without
    // waiting long, and leaves a complete image behind.
    void closingAtFullSpeedWithAChartLeavesAWholeImage()
    {
        QFile::remove(QStringLiteral("winners.png"));
        make();
        selector()->setCurrentIndex(2);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Thirty rounds at full speed keep the chart writer busy when the form closes.
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 30, 20000);
        QElapsedTimer timer;
        timer.start();
        form->close();
        form.reset();
        QVERIFY2(timer.elapsed() < 5000, "closing waited too long for the chart writer");
        // The final file must decode as a whole 480 by 480 image, and no temporary ".part" file
        // may remain.
        QCOMPARE(QImage(QStringLiteral("winners.png")).size(), QSize(480, 480));
        QVERIFY(!QFile::exists(QStringLiteral(".winners.png.part")));
    }

    void anUnopenableLogIsShownAndTheRunGoesOn()
    {
        // The directory does not exist, so the log cannot be opened, yet rounds must keep coming.
        make(QStringLiteral("no/such/dir/run.log"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 5, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The problem text ends with the C library's text for a missing file or directory.
        QVERIFY2(form->problem().contains(QStringLiteral("no/such/dir/run.log: No such file or directory")),
                 qPrintable(form->problem()));
    }

    // The speed bar is the first stop of the tab order and answers the keys
    // of a slider, within 0 (slowest) and 91 (fastest).
    void theSpeedBarTakesTheKeyboard_data()
    {
        // The rows show a single step of 1 and a page step of 10, both clamped to 0 and 91: PageUp
        // from 85 stops at 91.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("right") << 50 << int(Qt::Key_Right) << 51;
        QTest::newRow("left") << 50 << int(Qt::Key_Left) << 49;
        QTest::newRow("up") << 50 << int(Qt::Key_Up) << 51;
        QTest::newRow("down") << 50 << int(Qt::Key_Down) << 49;
        QTest::newRow("page up") << 50 << int(Qt::Key_PageUp) << 60;
        QTest::newRow("page down") << 50 << int(Qt::Key_PageDown) << 40;
        QTest::newRow("home") << 50 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 50 << int(Qt::Key_End) << 91;
        QTest::newRow("page up near the end") << 85 << int(Qt::Key_PageUp) << 91;
        QTest::newRow("right at the end") << 91 << int(Qt::Key_Right) << 91;
        QTest::newRow("left at the start") << 0 << int(Qt::Key_Left) << 0;
    }
    void theSpeedBarTakesTheKeyboard()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        make();
        form->activateWindow();
        auto* bar = child<QScrollBar>("hScrollBar1");
        bar->setValue(from);
        // Only activating the window gives the speed bar the focus; no widget is focused by hand.
        QVERIFY2(QApplication::focusWidget() == bar, "the speed bar has the focus when the window opens");
        // The key travels through the data column as an int and is cast back here.
        QTest::keyClick(bar, static_cast<Qt::Key>(key));
        QCOMPARE(bar->value(), to);
    }

    void theTabOrderIsSpeedSelectorButton()
    {
        make();
        form->activateWindow();
        // Tab from the button wraps back to the speed bar.
        QWidget* expected[] = {child<QScrollBar>("hScrollBar1"), selector(), button(),
                               child<QScrollBar>("hScrollBar1")};
        QVERIFY(QApplication::focusWidget() == expected[0]);
        for (int i = 1; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == expected[i], qPrintable(QApplication::focusWidget()->objectName()));
        }
    }

    // Only the close box (the window system's close) ends the run; Esc does not.
    void escapeNeitherClosesNorStops()
    {
        make();
        // Counts QDialog::finished, which a dialog emits when Esc rejects it.
        QSignalSpy finished(form.get(), &QDialog::finished);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 1, 20000);
        // Esc is pressed on the speed bar, the button and the form itself in turn.
        for (QWidget* target : {static_cast<QWidget*>(child<QScrollBar>("hScrollBar1")),
                                static_cast<QWidget*>(button()), static_cast<QWidget*>(form.get())}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QVERIFY(form->isVisible());
        QCOMPARE(finished.count(), 0);
        // The run must still be going: the button reads "Pause" and rounds keep advancing.
        QCOMPARE(button()->text(), QStringLiteral("Pause simulation"));
        const int before = shownRound();
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() > before + 3, 20000);
        form->close();
        QVERIFY(!form->isVisible());
        // The window system's close hides the form and emits finished exactly once.
        QCOMPARE(finished.count(), 1);
    }

    // The round number box stays disabled but draws its digits in the normal
    // text colour.
    void theRoundNumberIsReadable()
    {
        make();
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 0, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Eight wide digits give enough dark pixels to count; the run is paused so no round
        // overwrites them.
        round()->setText(QStringLiteral("88888"));
        QVERIFY(!round()->isEnabled());
        // The disabled text colour must equal the active one, which keeps the digits readable.
        QCOMPARE(round()->palette().color(QPalette::Disabled, QPalette::Text),
                 round()->palette().color(QPalette::Active, QPalette::Text));
        const QImage drawn = round()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) < 60) ++dark;
        QVERIFY2(dark > 30, qPrintable(QString::number(dark)));
    }

    // Every view, the age distribution included, writes its file and shows
    // its image when selected.
    void everyViewWritesAndShowsItsImage_data()
    {
        // Each row pairs a selector index with the file its view writes.
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("file");
        QTest::newRow("winningbars") << 1 << "winningbars.png";
        QTest::newRow("winners") << 2 << "winners.png";
        QTest::newRow("avgstratscores") << 3 << "avgstratscores.png";
        QTest::newRow("beststrat") << 4 << "beststrat.png";
        QTest::newRow("bardist") << 5 << "bardist.png";
        QTest::newRow("numdeaths") << 6 << "numdeaths.png";
        QTest::newRow("agedist") << 7 << "agedist.png";
    }
    void everyViewWritesAndShowsItsImage()
    {
        QFETCH(int, selection);
        QFETCH(QString, file);
        make();
        QFile::remove(file);
        selector()->setCurrentIndex(selection);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 2, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The file may be written after the pause, so its size is polled.
        QTRY_COMPARE_WITH_TIMEOUT(QImage(file).size(), QSize(480, 480), 20000);
        QCOMPARE(picture()->image().size(), QSize(480, 480));
        // An empty problem means the write succeeded without a notice.
        QVERIFY(form->problem().isEmpty());
    }

    // A chart file that cannot be written is reported, and the notice hides
    // neither the picture nor any control.
    void aChartFileThatCannotBeWrittenIsReportedInTheClear_data()
    {
        QTest::addColumn<QString>("how");
        // One row blocks the final name with a directory; the other plants a symbolic link at the
        // temporary name.
        QTest::newRow("a directory in the way") << "directory";
        QTest::newRow("a link planted at the temporary name") << "link";
    }
    void aChartFileThatCannotBeWrittenIsReportedInTheClear()
    {
        QFETCH(QString, how);
        QFile::remove(QStringLiteral("winners.png"));
        QFile::remove(QStringLiteral(".winners.png.part"));
        // Created before the form exists, so the very first write of winners.png meets the
        // directory.
        if (how == "directory") QVERIFY(QDir().mkdir(QStringLiteral("winners.png")));
        make();
        selector()->setCurrentIndex(2);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Placed after the start, which removes leftover temporary files; the
        // writer refuses to follow it.
        if (how == "link") QVERIFY(::symlink("/dev/full", ".winners.png.part") == 0);
        // Polls until the failed write is reported, then pauses the run.
        QTRY_VERIFY_WITH_TIMEOUT(!form->problem().isEmpty(), 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        const QString problem = form->problem();
        // The obstacles are removed before any assertion, since a failing QVERIFY returns at once
        // and would otherwise leave them for later tests.
        QDir().rmdir(QStringLiteral("winners.png"));
        QFile::remove(QStringLiteral(".winners.png.part"));
        QVERIFY2(problem.startsWith(QStringLiteral("The chart image cannot be written: winners.png: ")),
                 qPrintable(problem));
        // The endings are the C library's texts for following a symbolic link with no-follow set
        // and for writing onto a directory.
        QVERIFY2(problem.endsWith(how == "link" ? QStringLiteral("Too many levels of symbolic links")
                                                : QStringLiteral("Is a directory")),
                 qPrintable(problem));
        const QWidget* notice = child<QLabel>("problemLabel");
        // The notice must lie inside the window and overlap none of the listed controls.
        QVERIFY(notice->isVisible());
        QVERIFY(form->rect().contains(notice->geometry()));
        for (const char* name :
             {"chartArea", "comboBox1", "hScrollBar1", "button2", "textBox1", "label2", "label3", "label4", "label5"}) {
            QVERIFY2(!notice->geometry().intersects(child<QWidget>(name)->geometry()), name);
        }
    }

    // A log named like a chart file is refused with the window's notice: the
    // chart keeps its file and the run goes on without a log. Every problem
    // gets its own notice line, shown together.
    void aLogNamedLikeAChartIsRefusedAndNoticesShowTogether()
    {
        QFile::remove(QStringLiteral("winners.png"));
        QFile::remove(QStringLiteral("avgstratscores.png"));
        // A directory named avgstratscores.png makes that chart's write fail later.
        QVERIFY(QDir().mkdir(QStringLiteral("avgstratscores.png")));
        // A log named like the winners chart is refused as soon as the form is built; the message
        // names it without "./".
        make(QStringLiteral("./winners.png"));
        QVERIFY2(form->problem().startsWith(QStringLiteral("The run log cannot be opened: winners.png: ")),
                 qPrintable(form->problem()));
        selector()->setCurrentIndex(3);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Selecting view 3 adds the chart failure as a second problem next to the log problem.
        QTRY_VERIFY_WITH_TIMEOUT(form->problems().size() == 2, 20000);
        // Switching to view 2 and waiting more than three rounds gives winners.png time to be
        // written as a chart.
        selector()->setCurrentIndex(2);
        const int at = shownRound();
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() > at + 3, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QDir().rmdir(QStringLiteral("avgstratscores.png"));
        QVERIFY2(
            form->problems().at(1).startsWith(QStringLiteral("The chart image cannot be written: avgstratscores.png")),
            qPrintable(form->problem()));
        QCOMPARE(QImage(QStringLiteral("winners.png")).size(), QSize(480, 480));
        const auto* notice = child<QLabel>("problemLabel");
        // Two problems are shown as two lines of the one notice, joined by a single newline.
        QCOMPARE(notice->text().count('\n'), 1);
        QVERIFY(!notice->geometry().intersects(child<QWidget>("chartArea")->geometry()));
    }

    // A temporary chart file that a killed run left behind is removed by the next start.
    void aStartRemovesLeftoverTemporaryCharts()
    {
        // Each leftover holds a few bytes of text rather than an image, as a killed run might
        // leave.
        for (const char* name : {".winners.png.part", ".agedist.png.part"}) {
            QFile leftover(QString::fromLatin1(name));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("half an image");
        }
        make();
        // No view is selected, so the removal must come from the start, not from any chart write.
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownRound() >= 0, 20000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(!QFile::exists(QStringLiteral(".winners.png.part")));
        QVERIFY(!QFile::exists(QStringLiteral(".agedist.png.part")));
    }

    // Every control is named for screen readers, and the speed bar shows
    // a focus mark while it has the focus.
    void controlsAreNamedAndTheSpeedBarShowsItsFocus()
    {
        make();
        form->activateWindow();
        // Each of the five controls must carry a non-empty accessible name.
        for (const char* name : {"button2", "hScrollBar1", "comboBox1", "textBox1", "pictureBox2"}) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(child<QWidget>(name));
            QVERIFY2(node != nullptr, name);
            QVERIFY2(!node->text(QAccessible::Name).isEmpty(), name);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>("hScrollBar1"))->text(QAccessible::Name),
                 QStringLiteral("Speed Per Round"));
        QCOMPARE(child<QLabel>("label2")->buddy(), static_cast<QWidget*>(child<QScrollBar>("hScrollBar1")));
        auto* bar = child<QScrollBar>("hScrollBar1");
        // QTRY allows the focus to arrive after the window becomes active.
        QTRY_VERIFY(bar->hasFocus());
        const QWidget* ring = child<QWidget>("hScrollBar1FocusRing");
        QVERIFY(ring->isVisible());
        // The ring is a separate widget that must enclose the bar's whole rectangle.
        QVERIFY(ring->geometry().contains(bar->geometry()));
        const QImage shot = form->grab().toImage();
        // A point one pixel inside the ring's left edge at mid-height is scaled by the device
        // pixel ratio, since the grabbed image is in device pixels.
        const QPoint edge = ring->geometry().topLeft() + QPoint(1, ring->height() / 2);
        QCOMPARE(QColor(shot.pixel(edge * shot.devicePixelRatio())), ring->palette().color(QPalette::Highlight));
        selector()->setFocus(Qt::TabFocusReason);
        // Moving the focus to the selector must hide the ring.
        QVERIFY(!ring->isVisible());
    }
};

// Creates the application and runs each private slot as a test function, with cleanup after each
// one.
QTEST_MAIN(Form2Test)
#include "form2_test.moc"
