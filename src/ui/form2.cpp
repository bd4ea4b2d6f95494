#include "ui/form2.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <ctime>

#include "charts/async_png_writer.h"
#include "charts/chart_views.h"
#include "charts/png_writer.h"
#include "run/run_core.h"
#include "run/series.h"
#include "ui/fonts.h"
#include "ui/help_window.h"
#include "ui/make_child.h"
#include "ui/resources.h"

namespace dramolex::ui {
namespace {

constexpr int clientWidth = 510;
constexpr int clientHeight = 639;
constexpr int pictureWidth = 480;
constexpr int pictureHeight = 466;

const char* const startCaption = "Start simulation";
const char* const pauseCaption = "Pause simulation";

void styleOverPicture(QLabel* label, const QFont& font)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Light));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
}

QString chartPath(const run::Series& view)
{
    return QString::fromUtf8(view.fileName);
}

// The chart file that the log path names, if any: both are compared as the
// absolute, cleaned paths that the program would open.
QString chartFileNamedBy(const QString& logPath)
{
    if (logPath.isEmpty()) return {};
    const QString log = QFileInfo(logPath).absoluteFilePath();
    for (const run::Series& view : run::allSeries()) {
        if (QFileInfo(chartPath(view)).absoluteFilePath() == log) return chartPath(view);
    }
    return {};
}

// A thin ring in the highlight colour around a control that has the focus,
// for controls whose style draws no focus mark of their own (the speed bar).
class FocusRing : public QWidget {
public:
    FocusRing(QWidget* target, QWidget* parent) : QWidget(parent), target_(target)
    {
        setObjectName(target->objectName() + QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::Move ||
             event->type() == QEvent::Resize)) {
            setGeometry(target_->geometry().adjusted(-3, -3, 3, 3));
            setVisible(target_->hasFocus());
            if (isVisible()) raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    QWidget* target_;
};

} // namespace

void ChartPicture::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void ChartPicture::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (image_.isNull()) return;
    // The image carries its pixel ratio, so it covers 480 x 480 here at one
    // image pixel per device pixel: no rescaling.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image_);
}

Form2::Form2(double numagents, int32_t barcap, bool /*ispercentcap*/, int32_t avgage, int32_t /*alpha*/,
             int32_t grpsize, const QString& outputname, QWidget* parent)
    : QDialog(parent)
{
    loadResources();
    background_ = QPixmap(QStringLiteral(":/images/background.jpg"));
    run::RunParameters parameters;
    parameters.numAgents = static_cast<int32_t>(numagents);
    parameters.grouperPercent = barcap;
    parameters.avgAge = avgage;
    parameters.numGroups = grpsize;
    parameters.seed = static_cast<uint32_t>(std::time(nullptr));
    const std::string problem = run::rangeError(parameters);
    if (!problem.empty()) throw std::invalid_argument(problem);

    // A log named like a chart file would be overwritten by the chart every
    // round: the run goes on without that log, as with one that cannot be opened.
    logPath_ = outputname;
    const QString clash = chartFileNamedBy(outputname);
    if (!clash.isEmpty()) logPath_.clear();

    // A failed chart write comes back here from the writer's thread, once.
    chartWriter_ = std::make_unique<charts::AsyncPngWriter>([this](const QString& failure) {
        if (chartWriteReported_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this, failure] { showProblem(QStringLiteral("The chart image cannot be written: %1").arg(failure)); },
            Qt::QueuedConnection);
    });

    run::RunWindow window;
    // Queued to this window's thread; Qt drops calls whose window is gone.
    window.post = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    window.showRoundNumber = [this](const std::string& text) { SetText(QString::fromStdString(text)); };
    window.renderChart = [this](int32_t selection, const run::History& history) {
        std::function<void()> show;
        QMetaObject::invokeMethod(
            renderer_, [&] { show = renderChart(selection, history); }, Qt::BlockingQueuedConnection);
        return show;
    };
    window.showProblem = [this](const std::string& message) { showProblem(QString::fromLocal8Bit(message.c_str())); };
    core_ = std::make_unique<run::RunCore>(parameters, QFile::encodeName(logPath_).toStdString(), std::move(window));
    // Started last: nothing after it can throw, so the destructor always stops it.
    renderThread_ = std::make_unique<QThread>();
    renderThread_->setObjectName(QStringLiteral("chart renderer"));
    renderer_ = new QObject; // deleted on its thread when the thread finishes
    renderer_->moveToThread(renderThread_.get());
    connect(renderThread_.get(), &QThread::finished, renderer_, &QObject::deleteLater);
    renderThread_->start();

    InitializeComponent();
    if (!clash.isEmpty()) {
        showProblem(
            QStringLiteral("The run log cannot be opened: %1: it is the chart image file of the same name").arg(clash));
    }
    connect(this, &QDialog::finished, this, [this] { Form2_FormClosed(); });
}

Form2::~Form2()
{
    Form2_FormClosed();
    core_.reset();
    renderThread_->quit();
    renderThread_->wait();
    // chartWriter_ writes what still waits and stops with the window.
}

void Form2::InitializeComponent()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("DRAMOLEX"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    installHelp(this, QStringLiteral("simulation"));
    setFixedSize(clientWidth, clientHeight);

    button2 = makeChild<QPushButton>(this, QString::fromLatin1(startCaption));
    button2->setObjectName(QStringLiteral("button2"));
    button2->setFont(fontOf(QStringLiteral("SimHei"), 14.25, true));
    button2->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(224, 224, 224); color: black;"
                                          " border: 1px solid rgb(160, 160, 160); }"
                                          "QPushButton:focus { border: 3px solid palette(highlight); }"));
    button2->setGeometry(15, 10, 203, 39);
    button2->setAccessibleDescription(QStringLiteral("Starts the run, or pauses it while it goes"));

    textBox1 = makeChild<QLineEdit>(this);
    textBox1->setObjectName(QStringLiteral("textBox1"));
    textBox1->setFont(fontOf(QStringLiteral("Microsoft Sans Serif"), 12));
    textBox1->setEnabled(false);
    // Disabled, but the number must stay readable: normal text colour.
    QPalette roundPalette = textBox1->palette();
    roundPalette.setColor(QPalette::Disabled, QPalette::Text, roundPalette.color(QPalette::Active, QPalette::Text));
    textBox1->setPalette(roundPalette);
    textBox1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textBox1->setGeometry(clientWidth - 15 - 100, 16, 100, 26);
    textBox1->setAccessibleName(QStringLiteral("Round #:"));
    textBox1->setAccessibleDescription(QStringLiteral("The number of the latest round played"));

    label5 = makeChild<QLabel>(this, QStringLiteral("Round #:"));
    label5->setObjectName(QStringLiteral("label5"));
    styleOverPicture(label5, fontOf(QStringLiteral("Microsoft YaHei"), 18));
    label5->move(textBox1->x() - label5->width() - 6, 29 - label5->height() / 2);
    label5->setBuddy(textBox1);

    const int barTop = 80;
    label4 = makeChild<QLabel>(this, QStringLiteral("Slower"));
    label4->setObjectName(QStringLiteral("label4"));
    styleOverPicture(label4, fontOf(QStringLiteral("Microsoft YaHei"), 10.5));
    label2 = makeChild<QLabel>(this, QStringLiteral("Speed Per Round"));
    label2->setObjectName(QStringLiteral("label2"));
    styleOverPicture(label2, fontOf(QStringLiteral("Microsoft YaHei"), 12, true));
    label3 = makeChild<QLabel>(this, QStringLiteral("Faster"));
    label3->setObjectName(QStringLiteral("label3"));
    styleOverPicture(label3, fontOf(QStringLiteral("Microsoft YaHei"), 10.5));
    label4->move(15, barTop - 4 - label4->height());
    label2->move((clientWidth - label2->width()) / 2, barTop - 4 - label2->height());
    label3->move(clientWidth - 15 - label3->width(), barTop - 4 - label3->height());

    hScrollBar1 = makeChild<QScrollBar>(this, Qt::Horizontal);
    hScrollBar1->setObjectName(QStringLiteral("hScrollBar1"));
    // Qt's maximum is the highest reachable position; a bar of 0 to 100 with
    // a large change of 10 reaches 91.
    hScrollBar1->setRange(0, run::RunCore::fastestSpeed);
    hScrollBar1->setSingleStep(1);
    hScrollBar1->setPageStep(10);
    hScrollBar1->setValue(run::RunCore::fastestSpeed);
    // A scroll bar neither takes the focus nor moves rightwards on Right by
    // default; the speed bar is the first stop of the tab order and moves as
    // a slider does (Right, Up and Page Up faster; Home slowest, End fastest).
    hScrollBar1->setFocusPolicy(Qt::StrongFocus);
    hScrollBar1->setInvertedControls(false);
    hScrollBar1->setGeometry(15, barTop, 480, 32);
    hScrollBar1->setAccessibleName(QStringLiteral("Speed Per Round"));
    hScrollBar1->setAccessibleDescription(
        QStringLiteral("Slower to the left, faster to the right; the delay between rounds is 10 ms per step below the "
                       "fastest position"));
    label2->setBuddy(hScrollBar1);
    makeChild<FocusRing>(this, hScrollBar1);

    comboBox1 = makeChild<QComboBox>(this);
    comboBox1->setObjectName(QStringLiteral("comboBox1"));
    comboBox1->setFont(fontOf(QStringLiteral("Georgia"), 9));
    comboBox1->setEditable(false);
    comboBox1->addItem(QString::fromUtf8(run::noViewEntry.data(), static_cast<qsizetype>(run::noViewEntry.size())));
    for (const run::Series& series : run::allSeries()) {
        comboBox1->addItem(
            QString::fromUtf8(series.selectorEntry.data(), static_cast<qsizetype>(series.selectorEntry.size())));
    }
    // The venue pie's entry has no text; screen readers still name it.
    comboBox1->setItemData(5, QStringLiteral("Bar distribution"), Qt::AccessibleTextRole);
    comboBox1->setCurrentIndex(-1);
    comboBox1->setGeometry(15, barTop + 32 + 8, 480, comboBox1->sizeHint().height());
    comboBox1->setAccessibleName(QStringLiteral("Chart view"));
    comboBox1->setAccessibleDescription(QStringLiteral("The chart drawn after every round"));

    // File problems show between the selector and the picture, one line each;
    // the chart area below makes room for them.
    problemLabel = makeChild<QLabel>(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 240, 200); color: rgb(120, 40, 0);"
                                               " padding: 0px 6px; }"));
    problemLabel->setAccessibleName(QStringLiteral("Problems"));
    problemLabel->hide();

    chartArea = makeChild<QScrollArea>(this);
    chartArea->setObjectName(QStringLiteral("chartArea"));
    chartArea->setFrameShape(QFrame::NoFrame);
    chartArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartArea->setFocusPolicy(Qt::NoFocus);
    chartArea->viewport()->setAutoFillBackground(false);
    chartArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    pictureBox2 = makeChild<ChartPicture>(chartArea);
    pictureBox2->setObjectName(QStringLiteral("pictureBox2"));
    pictureBox2->setFocusPolicy(Qt::NoFocus);
    pictureBox2->setFixedSize(pictureWidth, pictureHeight);
    pictureBox2->setAccessibleName(QStringLiteral("Chart"));
    chartArea->setWidget(pictureBox2);
    chartArea->setWidgetResizable(false);

    setTabOrder(hScrollBar1, comboBox1);
    setTabOrder(comboBox1, button2);
    hScrollBar1->setFocus();
    placeChartArea();

    connect(button2, &QPushButton::clicked, this, [this] { button2_Click(); });
    connect(comboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1_SelectedIndexChanged(); });
    connect(hScrollBar1, &QScrollBar::valueChanged, this, [this](int position) { core_->setSpeed(position); });
}

void Form2::placeChartArea()
{
    int top = comboBox1->geometry().bottom() + 3;
    if (!problems_.isEmpty()) {
        const int lines = static_cast<int>(problems_.size());
        problemLabel->setGeometry(15, top, 480, lines * problemLabel->fontMetrics().height() + 2);
        top = problemLabel->geometry().bottom() + 3;
    }
    // The picture sits at the bottom of the window as long as it fits there;
    // when notices or a short screen take room, its area scrolls.
    top = std::max(top, clientHeight - pictureHeight);
    const int bottom = std::min(height(), clientHeight);
    const bool scrolls = bottom - top < pictureHeight;
    chartArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int extra = scrolls ? chartArea->verticalScrollBar()->sizeHint().width() : 0;
    chartArea->setGeometry(15, top, pictureWidth + extra, std::max(0, bottom - top));
}

void Form2::fitToScreen()
{
    // On a small or highly scaled screen (a 1280 x 1024 screen at 200 % has
    // 512 logical rows) the window is shortened and its chart area scrolls.
    const QScreen* s = screen();
    if (s == nullptr) return;
    const int frame = std::max(0, frameGeometry().height() - geometry().height());
    const int room = s->availableGeometry().height() - (frame > 0 ? frame : 30);
    const int wanted = std::clamp(room, 200, clientHeight);
    if (height() != wanted) setFixedSize(clientWidth, wanted);
    pixelRatio_.store(s->devicePixelRatio());
    placeChartArea();
}

void Form2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitToScreen();
}

bool Form2::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) fitToScreen();
    return QDialog::event(event);
}

void Form2::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), background_);
    QDialog::paintEvent(event);
}

void Form2::button2_Click()
{
    if (!core_) return;
    // The caption is the run state that the user sees.
    core_->selectView(comboBox1->currentIndex());
    if (button2->text() == QLatin1String(startCaption)) {
        // A killed program may have left half-written images under their
        // hidden temporary names.
        QStringList files;
        for (const run::Series& view : run::allSeries()) files << chartPath(view);
        chartWriter_->flush(); // a write of the last pass is no leftover
        charts::removePartialFiles(files);
        if (core_->start()) button2->setText(QString::fromLatin1(pauseCaption));
    } else {
        core_->pause();
        button2->setText(QString::fromLatin1(startCaption));
    }
}

void Form2::ComboBox1_SelectedIndexChanged()
{
    if (core_) core_->selectView(comboBox1->currentIndex());
}

void Form2::Form2_FormClosed()
{
    if (core_) core_->close();
}

void Form2::SetText(const QString& text)
{
    textBox1->setText(text);
}

std::function<void()> Form2::renderChart(int32_t selection, const run::History& history)
{
    const charts::ChartView* view = charts::viewFor(selection);
    if (view == nullptr) return {};
    // The file always holds the 480 x 480 image; on a high-density screen the
    // picture shows the same chart drawn at the screen's pixel ratio.
    const QImage image = charts::renderView(*view, history.buffer());
    const double ratio = pixelRatio_.load();
    const QImage shown = ratio == 1.0 ? image : charts::renderView(*view, history.buffer(), 0, ratio);
    // Encoding costs more than the rest of a pass together, so the file of
    // this round is written while the next round plays: the writer takes it
    // once the previous round's file is complete, so every round's image is
    // written, in order, one round behind the picture at most.
    chartWriter_->flush();
    chartWriter_->write(image, chartPath(*view));
    return [this, selection, shown] {
        // The user may have chosen another view meanwhile; it shows from the next round.
        if (comboBox1->currentIndex() == selection) pictureBox2->setImage(shown);
    };
}

void Form2::showProblem(const QString& message)
{
    if (problems_.contains(message)) return;
    problems_ << message;
    // One line each: a long path is elided in the middle; the tooltip has them all.
    const int room = 480 - 12 - 2;
    QStringList lines;
    for (const QString& p : problems_) lines << problemLabel->fontMetrics().elidedText(p, Qt::ElideMiddle, room);
    problemLabel->setText(lines.join(QLatin1Char('\n')));
    problemLabel->setToolTip(problems_.join(QLatin1Char('\n')));
    problemLabel->setAccessibleDescription(problems_.join(QLatin1Char('\n')));
    problemLabel->show();
    placeChartArea();
}

QString Form2::problem() const
{
    return problems_.join(QLatin1Char('\n'));
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // Esc would reject the dialog and so end the run; only the close box and
    // the window system's close command close this window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dramolex::ui
