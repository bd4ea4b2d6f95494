/*
 * Tests the background PNG writer with 30 distinct round images, naming any file read back by the
 * round it equals. One test polls the files from another thread while rounds arrive faster than
 * they are written. Another checks that destroying the writer writes what still waits, and a third
 * checks that a failed write is reported with its path.
 */
#include "charts/async_png_writer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

#include "charts/chart_views.h"

using dramolex::charts::AsyncPngWriter;

class AsyncPngWriterTest : public QObject {
    Q_OBJECT

    std::vector<QImage> rounds;

    // The image a round would show: its own number of dark red bars.
    static QImage roundImage(int round)
    {
        // Round r has r + 1 vertical bars at x = 10, 22, and so on, so round 29's last bar sits at
        // x = 358 and no two rounds are equal.
        QImage image(480, 480, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int bar = 0; bar <= round; ++bar)
            for (int y = 40; y < 440; ++y) image.setPixel(10 + bar * 12, y, qRgb(0xCC, 0, 0));
        return image;
    }

    int roundOf(const QImage& read) const
    {
        // The read image is converted to the rounds' format first so that a decoded PNG compares
        // by its pixels; a null or unknown image gives -1.
        const QImage image = read.convertToFormat(QImage::Format_RGB32);
        for (size_t r = 0; r < rounds.size(); ++r)
            if (image == rounds[r]) return static_cast<int>(r);
        return -1;
    }

private slots:
    void initTestCase()
    {
        for (int r = 0; r < 30; ++r) rounds.push_back(roundImage(r));
    }

    // A reader polling the files while rounds are handed over faster than
    // they can be written only ever finds a complete image of some round,
    // and once the writer is idle each file holds its latest round.
    void readersSeeOnlyWholeImagesAndTheLatestWins()
    {
        QTemporaryDir dir;
        const QString paths[] = {dir.filePath("winners.png"), dir.filePath("agedist.png")};
        std::atomic<bool> done{false};
        std::atomic<int> reads{0}, broken{0};
        std::thread reader([&] {
            while (!done.load()) {
                for (const QString& path : paths) {
                    if (!QFile::exists(path)) continue;
                    const QImage read(path);
                    ++reads;
                    if (read.isNull() || roundOf(read) < 0) ++broken;
                }
            }
        });
        // Stops the reader however the test ends.
        struct Stopper {
            std::atomic<bool>& done;
            std::thread& thread;
            void operator()()
            {
                done = true;
                if (thread.joinable()) thread.join();
            }
            // The explicit call after the writer's scope joins the reader, so the destructor's
            // later call finds the thread no longer joinable.
            ~Stopper() { (*this)(); }
        } stopReader{done, reader};
        std::vector<QString> failures;
        {
            AsyncPngWriter writer([&](const QString& failure) { failures.push_back(failure); });
            for (int pass = 0; pass < 8; ++pass) {
                // Even rounds go to the first path and odd rounds to the second, so the last ones
                // handed over are 28 and 29.
                for (int r = 0; r < 30; ++r) writer.write(rounds[static_cast<size_t>(r)], paths[r % 2]);
                writer.flush();
                QCOMPARE(roundOf(QImage(paths[0])), 28);
                QCOMPARE(roundOf(QImage(paths[1])), 29);
            }
            QVERIFY2(writer.replaced() > 0, "every image was written: the rounds did not overlap the writes");
            // Each of the 240 hand-overs is counted exactly once, either as written or as replaced
            // by a later image.
            QCOMPARE(writer.written() + writer.replaced(), uint64_t{8 * 30});
        }
        stopReader();
        QVERIFY(reads.load() > 0);
        QCOMPARE(broken.load(), 0);
        QVERIFY(failures.empty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
    }

    // Destroying the writer writes what still waits and joins its thread.
    void destroyingWritesWhatWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("beststrat.png");
        {
            AsyncPngWriter writer;
            // There is no flush here, so only the writer's destruction at the closing brace can
            // put round 29 in the file.
            for (int r = 0; r < 30; ++r) writer.write(rounds[static_cast<size_t>(r)], path);
        }
        QCOMPARE(roundOf(QImage(path)), 29);
    }

    void failuresAreReportedWithThePath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing/winners.png");
        std::vector<QString> failures;
        {
            AsyncPngWriter writer([&](const QString& failure) { failures.push_back(failure); });
            writer.write(rounds[0], path);
            writer.flush();
            // This is checked before the writer is destroyed, so the failure must already be
            // reported once flush returns.
            QCOMPARE(failures.size(), size_t{1});
        }
        QCOMPARE(failures.front(), path + QStringLiteral(": No such file or directory"));
    }
};

QTEST_MAIN(AsyncPngWriterTest)
#include "async_png_writer_test.moc"
