// Rounds per second through the real simulation window: opens a Form2 (its
// worker, chart renderer and window thread as in the program), selects a
// view, starts at full speed and counts the run log's round blocks over a
// measured interval after a warm-up. Prints one line:
//   view <index> rounds <n> seconds <s> rounds_per_s <r> cpu_ms_per_round <c>
// Usage: window_rate <view 0..7> [seconds] [warm-up seconds] [agents]
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "ui/form2.h"

namespace {

// The number of the last complete round block in the log, or -1.
long lastRound(const QString& path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = log.readAll();
    const QByteArray end = QByteArray(59, '-') + "\n\n\n";
    const qsizetype blockEnd = text.lastIndexOf(end);
    if (blockEnd < 0) return -1;
    const qsizetype header = text.lastIndexOf("Round: ", blockEnd);
    if (header < 0) return -1;
    const qsizetype lineEnd = text.indexOf('\n', header);
    return text.mid(header + 7, lineEnd - header - 7).toLong();
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int view = argc > 1 ? std::atoi(argv[1]) : 2;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 12.0;
    const double warmUp = argc > 3 ? std::atof(argv[3]) : 2.0;
    const double agents = argc > 4 ? std::atof(argv[4]) : 1001.0;

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 2;
    const QString log = dir.filePath(QStringLiteral("rate.log"));
    // Herding and mortality on, as a typical run from the parameter window.
    dramolex::ui::Form2 form(agents, 40, true, 50, -1, 4, log);
    form.show();
    form.findChild<QComboBox*>(QStringLiteral("comboBox1"))->setCurrentIndex(view);
    form.findChild<QPushButton*>(QStringLiteral("button2"))->click();

    long firstRound = 0;
    double firstCpu = 0;
    auto firstTime = std::chrono::steady_clock::now();
    QTimer::singleShot(static_cast<int>(warmUp * 1000), &form, [&] {
        firstRound = lastRound(log);
        firstCpu = cpuSeconds();
        firstTime = std::chrono::steady_clock::now();
    });
    QTimer::singleShot(static_cast<int>((warmUp + seconds) * 1000), &form, [&] {
        const long rounds = lastRound(log) - firstRound;
        const double cpu = cpuSeconds() - firstCpu;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstTime).count();
        std::printf("view %d rounds %ld seconds %.2f rounds_per_s %.0f cpu_ms_per_round %.2f\n", view, rounds, elapsed,
                    static_cast<double>(rounds) / elapsed, rounds > 0 ? cpu * 1000 / static_cast<double>(rounds) : 0.0);
        std::fflush(stdout);
        form.close();
        app.quit();
    });
    app.exec();
    return 0;
}
