#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QThread;

namespace dramolex::charts {
class AsyncPngWriter;
} // namespace dramolex::charts

namespace dramolex::run {
class History;
class RunCore;
} // namespace dramolex::run

namespace dramolex::ui {

// The picture box: paints the latest chart image at its own size from the
// top-left corner, never scaled. An image rendered at the screen's pixel
// ratio covers the same area, pixel for device pixel.
class ChartPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// The window of one run: start/pause, speed, chart view, round number and
// the chart itself. The run core does the work; this window only wires its
// controls to it and applies what the worker hands over.
class Form2 : public QDialog {
    Q_OBJECT
public:
    // numagents is truncated to the number of agents; ispercentcap and alpha
    // are accepted and unused. The seed is the clock's seconds.
    Form2(double numagents, int32_t barcap, bool ispercentcap, int32_t avgage, int32_t alpha, int32_t grpsize,
          const QString& outputname, QWidget* parent = nullptr);
    ~Form2() override;

    void button2_Click();
    void ComboBox1_SelectedIndexChanged();
    // Stops the run; waits only for the worker to leave its current pass.
    void Form2_FormClosed();

    // The file problems shown above the picture, one line each, oldest first.
    QString problem() const;
    QStringList problems() const { return problems_; }

private:
    void InitializeComponent();
    void fitToScreen();
    void placeChartArea();
    void SetText(const QString& text);
    // On the worker: renders and writes the view's image; returns the task that
    // shows it on this window's thread.
    std::function<void()> renderChart(int32_t selection, const run::History& history);
    void showProblem(const QString& message);

    QPushButton* button2 = nullptr;
    QLabel* label5 = nullptr;
    QLineEdit* textBox1 = nullptr;
    QLabel* label4 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label3 = nullptr;
    QScrollBar* hScrollBar1 = nullptr;
    QComboBox* comboBox1 = nullptr;
    QScrollArea* chartArea = nullptr;
    ChartPicture* pictureBox2 = nullptr;
    QLabel* problemLabel = nullptr;

    // Writes each round's chart file while the next round plays; destroyed
    // last, after everything that hands it images.
    std::unique_ptr<charts::AsyncPngWriter> chartWriter_;
    // Charts are rendered on a thread of their own with an event
    // loop (Qt Charts needs one), for the run's worker, which waits for them.
    // Stopped after the run core, whose worker uses it.
    std::unique_ptr<QThread> renderThread_;
    QObject* renderer_ = nullptr; // lives in renderThread_
    std::unique_ptr<run::RunCore> core_;
    // Read by the worker when it renders; follows the window's screen.
    std::atomic<double> pixelRatio_{1.0};
    std::atomic<bool> chartWriteReported_{false};
    QString logPath_;
    QStringList problems_;
    QPixmap background_;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace dramolex::ui
