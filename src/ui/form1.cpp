/*
 * Builds the parameter window over a tiled background picture and checks its four number boxes.
 * Leaving a box (seen by the event filter) or pressing Simulate runs that box's check through
 * apply, which sets the box's ErrorIndicator and its mark. updateSimulate enables Simulate once
 * all four marks are zero; otherwise the status line names the first box showing a message.
 * Ticking Mortality or Herding enables its box, and unticking clears that box's mark. A click on
 * Simulate that passes every check in use fills a SimulationRequest and hands it to the launcher,
 * which by default opens a modal Form2.
 */
#include "ui/form1.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <exception>
#include <memory>

#include "ui/error_indicator.h"
#include "ui/fonts.h"
#include "ui/form2.h"
#include "ui/help_window.h"
#include "ui/make_child.h"
#include "ui/menu_start.h"
#include "ui/resources.h"

namespace dramolex::ui {
namespace {

// Converts the box's text with toStdString, the form the check functions and readInteger take.
std::string text(const QLineEdit* box)
{
    return box->text().toStdString();
}

// Gives a caption a see-through background and a light text colour so it reads over the tiled
// picture; it is used for the labels, the option and both tick boxes.
void styleOverPicture(QWidget* w)
{
    w->setFont(fontOf(QStringLiteral("Microsoft Sans Serif"), 18));
    QPalette palette = w->palette();
    // The system's button-highlight colour: white in the default scheme.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Light));
    w->setPalette(palette);
    w->setAttribute(Qt::WA_TranslucentBackground);
}

// Shared by both buttons: a flat grey look that does not depend on the platform style, with greyed
// text while disabled.
QString greyButtonStyle()
{
    return QStringLiteral("QPushButton { background-color: rgb(224, 224, 224); color: black;"
                          " border: 1px solid rgb(160, 160, 160); padding: 4px 14px; }"
                          "QPushButton:disabled { color: rgb(150, 150, 150); }");
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    menuStartFolder(); // before anything is written: sets the working folder
    loadResources();
    background_ = QPixmap(QStringLiteral(":/images/background.jpg"));
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("DRAMOLEX"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    // Only title, system-menu and close hints are set, so the window offers no minimize or
    // maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    installHelp(this, QStringLiteral("parameters"));
    buildControls();
    // The default launcher captures this window as the dialog's parent; setLauncher can replace it
    // with any other handler of a request.
    launcher_ = [this](const SimulationRequest& request) { defaultLauncher(this, request); };
}

// Creates every control and places it on a three-column grid (caption, box, warning sign). It then
// sets the tab order and connects the signals.
void Form1::buildControls()
{
    auto* grid = makeChild<QGridLayout>(this);
    grid->setContentsMargins(28, 24, 28, 24);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);

    // Each box made here has this window as its event filter, so eventFilter sees the box lose the
    // focus.
    auto box = [this](const char* name, const char* accessibleName, const char* description) {
        auto* edit = makeChild<QLineEdit>(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(QString::fromUtf8(accessibleName));
        edit->setWhatsThis(QString::fromUtf8(description));
        edit->setFont(fontOf(QStringLiteral("Microsoft Sans Serif"), 12));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMinimumWidth(220);
        edit->installEventFilter(this);
        return edit;
    };
    // Each label names its box and moves the focus there with Alt and the
    // underlined letter.
    auto label = [this](const char* name, const char* caption, QWidget* buddy) {
        auto* l = makeChild<QLabel>(this, QString::fromUtf8(caption));
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        styleOverPicture(l);
        return l;
    };
    auto indicator = [this](const char* name, QLineEdit* checkedBox) {
        auto* i = makeChild<ErrorIndicator>(this, checkedBox);
        i->setObjectName(QString::fromLatin1(name));
        return i;
    };

    button1 = makeChild<QPushButton>(this, QStringLiteral("Simulate"));
    button1->setObjectName(QStringLiteral("button1"));
    button1->setFont(fontOf(QStringLiteral("Microsoft Sans Serif"), 24, true));
    button1->setStyleSheet(greyButtonStyle());

    button1->setAccessibleDescription(QStringLiteral("Opens the simulation window for a run with these settings"));

    textBox1 = box("textBox1", "Number of Agents", "A whole number from 1 to 16348");
    label1 = label("label1", "Number of &Agents:", textBox1);
    agentsError = indicator("agentsError", textBox1);

    radioButton1 = makeChild<QRadioButton>(this, QStringLiteral("Grouper &Percent:"));
    radioButton1->setObjectName(QStringLiteral("radioButton1"));
    radioButton1->setChecked(true);
    // Alone among its siblings, an auto-exclusive option can be clicked off;
    // in an exclusive group of its own it stays selected whatever the user does.
    auto* grouperOption = makeChild<QButtonGroup>(this);
    grouperOption->setExclusive(true);
    grouperOption->addButton(radioButton1);
    styleOverPicture(radioButton1);
    textBox5 = box("textBox5", "Grouper Percent", "The share of agents in groups, 1 to 100; empty for none");
    grouperError = indicator("grouperError", textBox5);

    checkBox1 = makeChild<QCheckBox>(this, QStringLiteral("&Mortality"));
    checkBox1->setAccessibleDescription(QStringLiteral("Agents age and die; the average life span applies"));
    checkBox1->setObjectName(QStringLiteral("checkBox1"));
    styleOverPicture(checkBox1);
    checkBox3 = makeChild<QCheckBox>(this, QStringLiteral("&Herding"));
    checkBox3->setAccessibleDescription(QStringLiteral("Groupers follow their groups; the number of groups applies"));
    checkBox3->setObjectName(QStringLiteral("checkBox3"));
    styleOverPicture(checkBox3);

    textBox4 = box("textBox4", "Number of Groups", "From 1 to half the number of agents");
    label3 = label("label3", "Number of &Groups:", textBox4);
    // Stays disabled until Herding is ticked; checkBox3_CheckedChanged_1 switches it.
    textBox4->setEnabled(false);
    groupsError = indicator("groupsError", textBox4);

    textBox2 = box("textBox2", "Average Life Span", "Rounds, from 1 to 100");
    label5 = label("label5", "Average &Life Span:", textBox2);
    // Stays disabled until Mortality is ticked; checkBox1_CheckedChanged_1 switches it.
    textBox2->setEnabled(false);
    lifeSpanError = indicator("lifeSpanError", textBox2);

    textBox8 = box("textBox8", "Output File Name", "The run log; empty for none");
    label6 = label("label6", "&Output File Name:", textBox8);
    textBox8->removeEventFilter(this); // taken as typed, never checked

    button2 = makeChild<QPushButton>(this, QStringLiteral("Clear"));
    button2->setObjectName(QStringLiteral("button2"));
    button2->setFont(fontOf(QStringLiteral("Microsoft Sans Serif"), 9, true));
    button2->setStyleSheet(greyButtonStyle());
    button2->setAccessibleDescription(QStringLiteral("Empties every box and enables Simulate"));

    // The status line says why "Simulate" is disabled; it takes the keyboard
    // focus (last in the tab order) and screen readers hear its changes.
    statusLine = makeChild<QLabel>(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setAccessibleName(QStringLiteral("Status"));
    statusLine->setWordWrap(true);
    statusLine->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    statusLine->setFocusPolicy(Qt::TabFocus);
    statusLine->setStyleSheet(
        QStringLiteral("QLabel { background-color: rgb(255, 236, 236); color: rgb(150, 0, 0);"
                       " padding: 2px 6px; } QLabel:focus { border: 2px solid palette(highlight); }"));
    statusLine->hide();

    folderLine = makeChild<QLabel>(this);
    folderLine->setObjectName(QStringLiteral("folderLine"));
    folderLine->setAccessibleName(QStringLiteral("Output folder"));
    folderLine->setWordWrap(true);
    folderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderLine->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(240, 240, 240); padding: 2px 6px; }"));
    // menuStartFolder is called again here for its return value; an empty folder hides the line.
    if (const QString folder = menuStartFolder(); !folder.isEmpty()) {
        folderLine->setText(QStringLiteral("Charts and a log without a folder go to %1").arg(folder));
    } else {
        folderLine->hide();
    }

    // A box's message line sits in the row under it, taking room only while shown.
    int row = 0;
    // Rows are counted as they are filled. A box with an indicator takes two rows: the box with
    // its sign, then its message line across all three columns. A box without one takes a single
    // row. Example: agents fill rows 0 and 1, grouper rows 2 and 3, and the tick boxes row 4.
    auto addBox = [&](QWidget* caption, QLineEdit* edit, ErrorIndicator* error) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        if (error == nullptr) {
            ++row;
            return;
        }
        grid->addWidget(error, row++, 2);
        grid->addWidget(error->messageLine(), row++, 0, 1, 3);
    };
    addBox(label1, textBox1, agentsError);
    addBox(radioButton1, textBox5, grouperError);
    auto ticks = std::make_unique<QHBoxLayout>();
    ticks->addWidget(checkBox1);
    ticks->addSpacing(30);
    ticks->addWidget(checkBox3);
    ticks->addStretch();
    grid->addLayout(ticks.release(), row++, 0, 1, 3); // the grid owns it
    addBox(label3, textBox4, groupsError);
    addBox(label5, textBox2, lifeSpanError);
    addBox(label6, textBox8, nullptr);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addWidget(button1);
    buttons->addStretch();
    buttons->addWidget(button2, 0, Qt::AlignBottom);
    grid->addLayout(buttons.release(), row++, 0, 1, 3);
    grid->addWidget(statusLine, row++, 0, 1, 3);
    grid->addWidget(folderLine, row++, 0, 1, 3);
    // Keeps the sign column 18 pixels wide even while every sign is hidden, so the boxes do not
    // shift when one appears.
    grid->setColumnMinimumWidth(2, 18);
    for (ErrorIndicator* error : {agentsError, grouperError, groupsError, lifeSpanError}) {
        // The line wraps within the grid's width instead of widening the window.
        error->messageLine()->setMinimumWidth(10);
    }

    // The chain starts at Simulate, which has the focus first, and ends at the status line.
    setTabOrder(button1, textBox1);
    setTabOrder(textBox1, radioButton1);
    setTabOrder(radioButton1, textBox5);
    setTabOrder(textBox5, checkBox1);
    setTabOrder(checkBox1, checkBox3);
    setTabOrder(checkBox3, textBox4);
    setTabOrder(textBox4, textBox2);
    setTabOrder(textBox2, textBox8);
    setTabOrder(textBox8, button2);
    setTabOrder(button2, statusLine);

    // The handlers are plain public methods, called through lambdas on each signal.
    connect(checkBox3, &QCheckBox::toggled, this, [this] { checkBox3_CheckedChanged_1(); });
    connect(checkBox1, &QCheckBox::toggled, this, [this] { checkBox1_CheckedChanged_1(); });
    connect(button1, &QPushButton::clicked, this, [this] { button1_Click(); });
    connect(button2, &QPushButton::clicked, this, [this] { button2_Click(); });

    // The window takes the size of its contents, growing while a message shows.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // With Simulate holding the focus first, no box loses the focus, and so none is checked, until
    // the user has entered it.
    button1->setFocus();
}

// Acts only on focus loss of the four checked boxes. The output-name box has no filter and other
// widgets never match. The base filter's answer is returned, so the event goes on as usual.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving a box runs its check; switching to another window does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == textBox1) textBox1_Validating();
            if (watched == textBox5) textBox5_Validating();
            if (watched == textBox4) textBox4_Validating();
            if (watched == textBox2) textBox2_Validating();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tiles the background picture over the whole window before the base class paints, so the
// translucent captions show it through.
void Form1::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), background_);
    QWidget::paintEvent(event);
}

// A null box, as passed from button1_Click, leaves the focus where it is.
void Form1::disableSimulate(QWidget* failedBox)
{
    // A disabled button hands its focus to the next control in the tab
    // order, the agents box, selecting its text. The box that failed takes
    // it instead, without a selection that typing would overwrite.
    if (button1->hasFocus() && failedBox != nullptr) failedBox->setFocus(Qt::OtherFocusReason);
    button1->setEnabled(false);
    // Runs after the disable so the status line names the failing box.
    updateSimulate();
}

// Returns whether the check passed. Any failed result ends with the message shown, the mark at 1
// and Simulate disabled. A pass clears both the indicator and the mark, then lets updateSimulate
// enable Simulate if no other mark is set.
bool Form1::apply(const CheckResult& result, ErrorIndicator* indicator, int32_t& mark)
{
    if (!result.passed && result.unreadable) {
        indicator->setMessage(QString::fromStdString(result.message));
        mark = 1;
        disableSimulate(indicator->checkedBox());
        return false;
    }
    indicator->clear();
    mark = 0;
    if (!result.passed) {
        indicator->setMessage(QString::fromStdString(result.message));
        mark = 1;
        disableSimulate(indicator->checkedBox());
        return false;
    }
    updateSimulate();
    return true;
}

void Form1::updateSimulate()
{
    // This line only ever enables; disabling is left to disableSimulate. Example: with all four
    // marks at 0 the button is enabled, why stays empty and the status line hides.
    if (aa == 0 && cc == 0 && ee == 0 && gg == 0) button1->setEnabled(true);
    QString why;
    if (!button1->isEnabled()) {
        // Boxes are searched in the window's order, so the first one showing a message gives the
        // reason; cleared indicators are skipped.
        const std::pair<const QLineEdit*, const ErrorIndicator*> boxes[] = {
            {textBox1, agentsError}, {textBox5, grouperError}, {textBox4, groupsError}, {textBox2, lifeSpanError}};
        for (const auto& [edit, error] : boxes) {
            if (!error->message().isEmpty()) {
                why = QStringLiteral("%1: %2").arg(edit->accessibleName(), error->message());
                break;
            }
        }
    }
    // Unchanged text returns early, so assistive technology is told only of real changes.
    if (statusLine->text() == why) return;
    statusLine->setText(why);
    statusLine->setVisible(!why.isEmpty());
    // Tells assistive technology that the status line's text changed, since it can hold the focus.
    QAccessibleEvent changed(statusLine, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QString Form1::status() const
{
    return statusLine->text();
}

void Form1::textBox1_Validating()
{
    apply(checkAgents(text(textBox1)), agentsError, aa);
}
void Form1::textBox5_Validating()
{
    // An empty box means no groupers, which "Simulate" accepts: it passes.
    apply(textBox5->text().isEmpty() ? CheckResult{} : checkGrouperPercent(text(textBox5)), grouperError, cc);
}
void Form1::textBox4_Validating()
{
    // The groups check is given the agents text as well as its own; the box's description bounds
    // groups by half the number of agents.
    apply(checkGroups(text(textBox1), text(textBox4)), groupsError, ee);
}
void Form1::textBox2_Validating()
{
    apply(checkLifeSpan(text(textBox2)), lifeSpanError, gg);
}

// Unticking clears the groups message and mark, so a failure in a disabled box stops blocking.
// Ticking only enables the box, which is checked when left or at Simulate.
void Form1::checkBox3_CheckedChanged_1()
{
    textBox4->setEnabled(checkBox3->isChecked());
    if (!checkBox3->isChecked()) {
        groupsError->clear();
        ee = 0;
    }
    // A box switched off no longer blocks "Simulate".
    updateSimulate();
}

// Mirrors the Herding handler for the life-span box and its mark.
void Form1::checkBox1_CheckedChanged_1()
{
    textBox2->setEnabled(checkBox1->isChecked());
    if (!checkBox1->isChecked()) {
        lifeSpanError->clear();
        gg = 0;
    }
    updateSimulate();
}

void Form1::button1_Click()
{
    // No run may start from a value that has not passed its check: check
    // every box that is in use first. An empty grouper percentage is not an
    // error here; it means no groupers.
    bool valid = apply(checkAgents(text(textBox1)), agentsError, aa);
    // Each later check is applied before && valid is evaluated, so every box in use is checked and
    // shows its message even after an earlier failure. Example: failing agents and failing groups
    // both show their indicators, and valid stays false.
    if (!textBox5->text().isEmpty()) valid = apply(checkGrouperPercent(text(textBox5)), grouperError, cc) && valid;
    if (checkBox3->isChecked()) valid = apply(checkGroups(text(textBox1), text(textBox4)), groupsError, ee) && valid;
    if (checkBox1->isChecked()) valid = apply(checkLifeSpan(text(textBox2)), lifeSpanError, gg) && valid;
    if (!valid) {
        // A failing apply has already handed the focus to its box if Simulate had it.
        disableSimulate(nullptr);
        return;
    }

    // readInteger is dereferenced only for texts whose check passed earlier in this same call.
    request_.numagents = static_cast<double>(*readInteger(text(textBox1)));
    request_.alpha = -1;
    // Features not in use take fixed values: one group without Herding and a life span of -1
    // without Mortality. alpha is always -1.
    request_.grpsize = checkBox3->isChecked() ? *readInteger(text(textBox4)) : 1;
    request_.avgage = checkBox1->isChecked() ? *readInteger(text(textBox2)) : -1;
    if (!radioButton1->isChecked()) return;
    // An empty grouper box becomes 0 percent.
    request_.barcap = textBox5->text().isEmpty() ? 0 : *readInteger(text(textBox5));
    request_.ispercentcap = true;
    // The output name goes through as typed; request_ keeps the last request between clicks.
    request_.outputname = textBox8->text();
    launcher_(request_);
}

// Enables Simulate before emptying the boxes, then updateSimulate refreshes the status line. Marks
// and indicator messages stay until each box is checked again.
void Form1::button2_Click()
{
    button1->setEnabled(true);
    for (QLineEdit* b : {textBox1, textBox2, textBox4, textBox5, textBox8}) b->clear();
    updateSimulate();
}

// Form2's constructor throws std::invalid_argument for out-of-range parameters. Any std::exception
// becomes a critical message box and no window opens. Otherwise exec blocks until the dialog
// closes, and the unique_ptr then deletes it.
void Form1::defaultLauncher(QWidget* parent, const SimulationRequest& r)
{
    std::unique_ptr<Form2> form2;
    try {
        form2 = std::make_unique<Form2>(r.numagents, r.barcap, r.ispercentcap, r.avgage, r.alpha, r.grpsize,
                                        r.outputname, parent);
    } catch (const std::exception& e) {
        QMessageBox::critical(
            parent, QStringLiteral("DRAMOLEX"),
            QStringLiteral("The simulation window could not be opened: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    form2->exec();
}

} // namespace dramolex::ui
