// Both windows at 200 % on a 1280 x 1024 screen: they fit, and the chart is
// drawn at the screen's pixel ratio while its file stays 480 x 480. Runs on
// Qt's offscreen platform with a screen of that size, or under an X server
// whose screen is 1280 x 1024 (xvfb-run -s "-screen 0 1280x1024x24").
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "find_control.h"
#include "ui/form1.h"
#include "ui/form2.h"

using dramolex::ui::ChartPicture;
using dramolex::ui::Form1;
using dramolex::ui::Form2;

class HighDpiTest : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    static void checkFits(QWidget& window)
    {
        const QRect screen = window.screen()->availableGeometry();
        // Logical pixels: the 1280 x 1024 screen at 200 % is 640 x 512.
        QCOMPARE(window.screen()->devicePixelRatio(), 2.0);
        QVERIFY2(screen.width() <= 640 && screen.height() <= 512,
                 qPrintable(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())));
        const QSize outer = window.frameGeometry().size();
        QVERIFY2(outer.width() <= screen.width() && outer.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 is %2x%3 on %4x%5")
                                .arg(window.objectName())
                                .arg(outer.width())
                                .arg(outer.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(workDir.isValid());
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void theParameterWindowFits()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        checkFits(form);
        // Still fits with every message shown.
        form.findChild<QCheckBox*>(QStringLiteral("checkBox3"))->setChecked(true);
        form.findChild<QCheckBox*>(QStringLiteral("checkBox1"))->setChecked(true);
        form.button1_Click();
        QTest::qWait(50);
        checkFits(form);
    }

    void theSimulationWindowFitsAndItsChartIsSharp()
    {
        Form2 form(101, 30, true, 40, -1, 3, QStringLiteral("run.log"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        checkFits(form);
        // The chart area scrolls to the whole picture.
        auto* area = findControl<QScrollArea>(form, "chartArea");
        QVERIFY(form.rect().contains(area->geometry()));
        QCOMPARE(findControl<ChartPicture>(form, "pictureBox2")->size(), QSize(480, 466));

        QFile::remove(QStringLiteral("winners.png"));
        findControl<QComboBox>(form, "comboBox1")->setCurrentIndex(2);
        findControl<QPushButton>(form, "button2")->click();
        auto* picture = findControl<ChartPicture>(form, "pictureBox2");
        QTRY_VERIFY_WITH_TIMEOUT(!picture->image().isNull(), 20000);
        findControl<QPushButton>(form, "button2")->click();
        QCOMPARE(picture->image().devicePixelRatio(), 2.0);
        QCOMPARE(picture->image().size(), QSize(960, 960));
        QTRY_COMPARE_WITH_TIMEOUT(QImage(QStringLiteral("winners.png")).size(), QSize(480, 480), 20000);
    }
};

int main(int argc, char** argv)
{
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    QTemporaryDir configDir;
    if (platform == nullptr || QByteArray(platform) == "offscreen") {
        // A 1280 x 1024 screen for the offscreen platform.
        QFile config(configDir.filePath(QStringLiteral("screen.json")));
        if (!config.open(QIODevice::WriteOnly)) return 2;
        config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        ::setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + config.fileName()), 1);
    }
    QApplication app(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "high_dpi_test.moc"
