/*
 * Drives the parameter form through Qt Test: each test function gets a fresh, shown and active
 * Form1 whose launcher is replaced by a lambda that records the SimulationRequest instead of
 * starting a run. Tests type into boxes, tick boxes, or call the form's Validating and Click
 * handlers directly. They then read back the Simulate button's enabled state, the error
 * indicators' messages, focus, the status line and the recorded request. Every control is found by
 * object name through findControl, so a renamed control in the form breaks these lookups.
 */
#include "ui/form1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QAccessible>
#include <QScrollBar>
#include <QTextBrowser>
#include <QStandardPaths>
#include <QtTest>
#include <functional>

#include "find_control.h"
#include <optional>

#include "ui/error_indicator.h"
#include "ui/help_window.h"
#include "ui/menu_start.h"

using dramolex::ui::ErrorIndicator;
using dramolex::ui::Form1;
using dramolex::ui::SimulationRequest;

class Form1Test : public QObject {
    Q_OBJECT

    std::unique_ptr<Form1> form;
    // Holds the last request the form handed to the launcher; init resets it, so has_value() tells
    // whether the current test started a run.
    std::optional<SimulationRequest> launched;

    template <typename T>
    T* child(const char* name) const
    {
        // Every helper below goes through this lookup by object name, so the names used in the
        // tests must match the form's object names.
        return findControl<T>(*form, name);
    }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
    // In these tests button1 is "Simulate" and button2 is "Clear".
    QPushButton* simulate() const { return child<QPushButton>("button1"); }
    // An empty message means the box's last check passed or the box was never checked.
    QString message(const char* indicator) const { return child<ErrorIndicator>(indicator)->message(); }

private slots:
    void init()
    {
        // Runs before every test function, so each test starts from a form built from scratch with
        // no earlier marks, messages or ticks.
        form = std::make_unique<Form1>();
        launched.reset();
        // Replaces the real launch with a recorder, so button1_Click only stores the request it
        // built.
        form->setLauncher([this](const SimulationRequest& r) { launched = r; });
        form->show();
        // Focus and visibility checks in the tests only make sense once the window is mapped on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Without a window manager (Xvfb), a shown window is not made active.
        form->activateWindow();
        // hasFocus() reports true only inside the active window, so later focus checks depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Destroys the form after each test function; init builds the next one.
    void cleanup() { form.reset(); }

    void opensWithItsInitialState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("DRAMOLEX"));
        QVERIFY(simulate()->isEnabled());
        QVERIFY(simulate()->hasFocus());
        // The groups and life span boxes start disabled because their tick boxes (checkBox3 and
        // checkBox1) start unticked.
        QVERIFY(!box("textBox4")->isEnabled());
        QVERIFY(!box("textBox2")->isEnabled());
        const auto m = form->marks();
        // Only a failed check sets a mark; boxes not yet checked are checked by "Simulate".
        QCOMPARE(m.aa, 0);
        QCOMPARE(m.cc, 0);
        QCOMPARE(m.ee, 0);
        QCOMPARE(m.gg, 0);
    }

    void leavingABoxRunsItsCheckAndTheFocusMovesOn()
    {
        box("textBox1")->setFocus();
        // 16349 is one above the upper bound 16,348 named in the message.
        QTest::keyClicks(box("textBox1"), "16349");
        // Tab leaves the box, which runs its check; the focus must still move on rather than being
        // held in the failing box.
        QTest::keyClick(box("textBox1"), Qt::Key_Tab);
        QCOMPARE(message("agentsError"), QStringLiteral("Please enter an integer between 1 and 16,348"));
        QVERIFY(!simulate()->isEnabled());
        QVERIFY(!box("textBox1")->hasFocus());
        QCOMPARE(form->marks().aa, 1);

        // With the valid bound 16348, moving the focus to textBox5 reruns the agents check, which
        // clears both the message and the mark.
        box("textBox1")->setFocus();
        box("textBox1")->setText("16348");
        box("textBox5")->setFocus();
        QVERIFY(message("agentsError").isEmpty());
        QCOMPARE(form->marks().aa, 0);
        QVERIFY2(simulate()->isEnabled(), "no box shows a failed check");
    }

    void checksTable_data()
    {
        // Each row pairs an agents text with a percentage text; passes says whether both checks
        // are expected to succeed together.
        QTest::addColumn<QString>("agents");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("passes");
        QTest::newRow("16348 agents") << "16348"
                                      << "50" << true;
        QTest::newRow("16349 agents") << "16349"
                                      << "50" << false;
        // The agents box takes only a plain integer, so a grouping comma or a decimal point fails.
        QTest::newRow("thousands comma") << "1,000"
                                         << "50" << false;
        QTest::newRow("decimal") << "12.5"
                                 << "50" << false;
        // The percentage box takes a single integer: a second piece, a trailing separator, a
        // leading space or 0 all fail.
        QTest::newRow("two percentages") << "10"
                                         << "50,60" << false;
        QTest::newRow("trailing separator") << "10"
                                            << "50," << false;
        QTest::newRow("leading space piece") << "10"
                                             << " 50" << false;
        QTest::newRow("percent 0") << "10"
                                   << "0" << false;
    }
    void checksTable()
    {
        QFETCH(QString, agents);
        QFETCH(QString, percent);
        QFETCH(bool, passes);
        box("textBox1")->setText(agents);
        box("textBox5")->setText(percent);
        // The Validating handlers are called directly instead of moving the focus, so both checks
        // run whatever widget holds the focus.
        form->textBox1_Validating();
        form->textBox5_Validating();
        QCOMPARE(simulate()->isEnabled(), passes);
        // Both the button state and the pair of messages must agree with the row's expectation.
        QCOMPARE(message("agentsError").isEmpty() && message("grouperError").isEmpty(), passes);
    }

    void groupsLimitFollowsTheAgentsBox()
    {
        child<QCheckBox>("checkBox3")->setChecked(true);
        QVERIFY(box("textBox4")->isEnabled());
        box("textBox1")->setText("7");
        box("textBox4")->setText("4");
        form->textBox4_Validating();
        // The expected upper bound is half the agents count rounded down: 7 agents give 3, so 4
        // fails.
        QCOMPARE(message("groupsError"), QStringLiteral("Please enter an integer between 1 and 3"));
        box("textBox1")->setText("1");
        box("textBox4")->setText("1");
        form->textBox4_Validating();
        // One agent gives a bound of 0, so no groups value can pass.
        QCOMPARE(message("groupsError"), QStringLiteral("Please enter an integer between 1 and 0"));
        // An empty agents box leaves no bound to compute, and the groups check asks for the agents
        // value instead.
        box("textBox1")->setText("");
        form->textBox4_Validating();
        QCOMPARE(message("groupsError"),
                 QStringLiteral("Please first input an integer for the number of agents and bar options"));
    }

    // Unticking switches the box off, so it no longer keeps "Simulate" disabled.
    void untickingAfterAFailedCheckClearsTheMarkAndFreesSimulate()
    {
        child<QCheckBox>("checkBox3")->setChecked(true);
        box("textBox1")->setText("10");
        box("textBox4")->setText("9");
        form->textBox4_Validating();
        QVERIFY(!simulate()->isEnabled());
        // The box still holds the failing "9"; unticking must clear its message and mark and
        // disable it without erasing the text.
        child<QCheckBox>("checkBox3")->setChecked(false);
        QVERIFY(message("groupsError").isEmpty());
        QCOMPARE(form->marks().ee, 0);
        QVERIFY(!box("textBox4")->isEnabled());
        QCOMPARE(box("textBox4")->text(), QStringLiteral("9"));
        QVERIFY(simulate()->isEnabled());
    }

    void clearEnablesSimulateAndKeepsMessagesAndTicks()
    {
        child<QCheckBox>("checkBox1")->setChecked(true);
        // 0 is below the agents range, so agentsError gets a message that Clear is expected to
        // keep.
        box("textBox1")->setText("0");
        form->textBox1_Validating();
        box("textBox8")->setText("run.log");
        // Clear empties all five boxes and enables Simulate, but leaves failure messages and tick
        // boxes as they were.
        form->button2_Click();
        QVERIFY(simulate()->isEnabled());
        for (const char* name : {"textBox1", "textBox2", "textBox4", "textBox5", "textBox8"}) {
            QVERIFY2(box(name)->text().isEmpty(), name);
        }
        QVERIFY(!message("agentsError").isEmpty());
        QVERIFY(child<QCheckBox>("checkBox1")->isChecked());
    }

    void simulateBuildsTheRunParameters()
    {
        // Surrounding spaces in the agents box are accepted; the value arrives as the double
        // 1001.0.
        box("textBox1")->setText(" 1001 ");
        box("textBox5")->setText("30");
        child<QCheckBox>("checkBox3")->setChecked(true);
        box("textBox4")->setText("4");
        child<QCheckBox>("checkBox1")->setChecked(true);
        box("textBox2")->setText("60");
        box("textBox8")->setText("out/run.log");
        // button1_Click maps the boxes to the request: percentage to barcap with ispercentcap set,
        // groups to grpsize, life span to avgage, the log name to outputname verbatim; alpha has
        // no box here and is expected to be -1.
        form->button1_Click();
        QVERIFY(launched.has_value());
        QCOMPARE(launched->numagents, 1001.0);
        QCOMPARE(launched->barcap, 30);
        QCOMPARE(launched->grpsize, 4);
        QCOMPARE(launched->avgage, 60);
        QCOMPARE(launched->alpha, -1);
        QVERIFY(launched->ispercentcap);
        QCOMPARE(launched->outputname, QStringLiteral("out/run.log"));
    }

    void untickedBoxesAndAnEmptyPercentageGiveTheDefaults()
    {
        box("textBox1")->setText("50");
        box("textBox4")->setText("999"); // ignored: herding is off
        box("textBox2")->setText("abc"); // ignored: mortality is off
        // The percentage box is left empty and both tick boxes are unticked, so every optional
        // value must come out as its default, whatever text the disabled boxes hold.
        form->button1_Click();
        QVERIFY(launched.has_value());
        QCOMPARE(launched->barcap, 0);
        QCOMPARE(launched->grpsize, 1);
        QCOMPARE(launched->avgage, -1);
    }

    void simulateRefusesValuesThatHaveNotPassed()
    {
        box("textBox1")->setText("50");
        child<QCheckBox>("checkBox3")->setChecked(true);
        // 50 agents give a groups bound of 25, so 0 is out of range even though its box never lost
        // focus.
        box("textBox4")->setText("0"); // never visited, out of range
        // Simulate runs the checks of boxes that were never left, and refuses to launch when one
        // fails.
        form->button1_Click();
        QVERIFY(!launched.has_value());
        QCOMPARE(message("groupsError"), QStringLiteral("Please enter an integer between 1 and 25"));
        QVERIFY(!simulate()->isEnabled());

        // After Clear, the agents box is empty, which must also block the launch.
        form->button2_Click(); // Clear: every box empty
        form->button1_Click();
        QVERIFY2(!launched.has_value(), "no run from an empty agents box");
    }

    // The grouper-percent option is the only one of its kind: nothing the user
    // does may clear it, since "Simulate" starts nothing without it.
    void grouperPercentCannotBeCleared_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("click on the sign") << "sign";
        QTest::newRow("click on the text") << "text";
        QTest::newRow("space bar") << "space";
        QTest::newRow("twice on the sign") << "sign twice";
    }
    void grouperPercentCannotBeCleared()
    {
        QFETCH(QString, action);
        auto* option = child<QRadioButton>("radioButton1");
        QStyleOptionButton style;
        style.initFrom(option);
        // The centres of the round sign and of the text are taken from the current style, so the
        // clicks land where the option is actually drawn.
        const QPoint sign = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option).center();
        const QPoint text = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option).center();
        if (action == "sign") QTest::mouseClick(option, Qt::LeftButton, {}, sign);
        if (action == "text") QTest::mouseClick(option, Qt::LeftButton, {}, text);
        if (action == "space") {
            option->setFocus(Qt::TabFocusReason);
            QTest::keyClick(option, Qt::Key_Space);
        }
        if (action == "sign twice") {
            // A second click on an already checked option must not uncheck it.
            QTest::mouseClick(option, Qt::LeftButton, {}, sign);
            QTest::mouseClick(option, Qt::LeftButton, {}, sign);
        }
        QVERIFY(option->isChecked());
        // With the option still checked and a valid agents count, Simulate must launch.
        box("textBox1")->setText("50");
        form->button1_Click();
        QVERIFY2(launched.has_value(), "Simulate started no run");
    }

    // A refused "Simulate" puts the focus on the first box that failed, with
    // its text unselected, so typing does not overwrite a valid entry.
    void aRefusedSimulateFocusesTheFirstFailedBox_data()
    {
        // Each row makes one or two boxes fail; failed names the box expected to receive the
        // focus.
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("lifeSpan");
        QTest::addColumn<QString>("failed");
        QTest::newRow("percentage") << "101"
                                    << "3"
                                    << "50"
                                    << "textBox5";
        QTest::newRow("groups") << "10"
                                << "0"
                                << "50"
                                << "textBox4";
        QTest::newRow("life span") << "10"
                                   << "3"
                                   << "abc"
                                   << "textBox2";
        // Both groups (99 is above the bound of 25) and life span (0) fail here; the groups box is
        // expected to get the focus.
        QTest::newRow("groups and life span") << "10"
                                              << "99"
                                              << "0"
                                              << "textBox4";
    }
    void aRefusedSimulateFocusesTheFirstFailedBox()
    {
        QFETCH(QString, percent);
        QFETCH(QString, groups);
        QFETCH(QString, lifeSpan);
        QFETCH(QString, failed);
        child<QCheckBox>("checkBox3")->setChecked(true);
        child<QCheckBox>("checkBox1")->setChecked(true);
        box("textBox1")->setText("50");
        box("textBox5")->setText(percent);
        box("textBox4")->setText(groups);
        box("textBox2")->setText(lifeSpan);
        // Focusing Simulate first means the click takes the focus from no box, so the refusal
        // comes from the click handler's own checks.
        simulate()->setFocus();
        QTest::mouseClick(simulate(), Qt::LeftButton);
        QVERIFY(!launched.has_value());
        QVERIFY(!simulate()->isEnabled());
        // On failure, the message names the widget that holds the focus, or "none".
        QVERIFY2(QApplication::focusWidget() == box(qPrintable(failed)),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none")));
        QVERIFY(!box(qPrintable(failed))->hasSelectedText());
        // The agents box must neither have its text selected nor lose its valid 50.
        QVERIFY(!box("textBox1")->hasSelectedText());
        QCOMPARE(box("textBox1")->text(), QStringLiteral("50"));
    }

    // Leaving a box for "Simulate" runs its check; when it fails, the focus
    // goes back to that box instead of jumping to the agents box.
    void leavingAFailingBoxForSimulateKeepsTheFocusThere()
    {
        box("textBox1")->setText("50");
        box("textBox5")->setFocus();
        // "0" fails the percentage check, as in the "percent 0" row of checksTable.
        box("textBox5")->setText("0");
        // The click takes the focus from textBox5, which runs its check before the click handler.
        QTest::mouseClick(simulate(), Qt::LeftButton);
        QVERIFY(!launched.has_value());
        QVERIFY(!simulate()->isEnabled());
        QVERIFY(QApplication::focusWidget() == box("textBox5"));
        QVERIFY(!box("textBox1")->hasSelectedText());
    }

    // Each box carries its own message as tooltip and accessible description,
    // readable from the keyboard and by screen readers, not only the sign's.
    void aBoxCarriesItsMessage_data()
    {
        // Each row gives one failing and one passing value for a box: agents 0 is below 1, "50,60"
        // has two pieces, groups 6 is above 5 and life span 101 is above 100.
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("good");
        QTest::newRow("agents") << "textBox1"
                                << "agentsError"
                                << "0"
                                << "10";
        QTest::newRow("percentage") << "textBox5"
                                    << "grouperError"
                                    << "50,60"
                                    << "50";
        QTest::newRow("groups") << "textBox4"
                                << "groupsError"
                                << "6"
                                << "5";
        QTest::newRow("life span") << "textBox2"
                                   << "lifeSpanError"
                                   << "101"
                                   << "100";
    }
    void aBoxCarriesItsMessage()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, indicator);
        QFETCH(QString, bad);
        QFETCH(QString, good);
        child<QCheckBox>("checkBox3")->setChecked(true);
        child<QCheckBox>("checkBox1")->setChecked(true);
        // Ten agents make the groups bound 5, which the groups row depends on.
        if (boxName != "textBox1") box("textBox1")->setText("10");
        QLineEdit* edit = box(qPrintable(boxName));
        // Moving the focus into the box and then to textBox8 runs the box's check through
        // focus-out.
        const auto check = [&] {
            edit->setFocus();
            box("textBox8")->setFocus();
        };
        edit->setText(bad);
        check();
        const QString shown = message(qPrintable(indicator));
        QVERIFY(!shown.isEmpty());
        // The same message must appear as the box's tooltip, its accessible description and the
        // indicator's tooltip.
        QCOMPARE(edit->toolTip(), shown);
        QCOMPARE(edit->accessibleDescription(), shown);
        QCOMPARE(child<ErrorIndicator>(qPrintable(indicator))->toolTip(), shown);
        edit->setText(good);
        check();
        // A passing value must empty the message and both texts carried by the box.
        QVERIFY(message(qPrintable(indicator)).isEmpty());
        QVERIFY(edit->toolTip().isEmpty());
        QVERIFY(edit->accessibleDescription().isEmpty());
    }

    // No dead end: whenever "Simulate" is disabled, the status line and the
    // box's own message line say why; once every box in use holds a valid
    // value, "Simulate" is enabled again and starts a run. Each row is a
    // sequence of steps: "box=text" types and leaves a box, "+name"/"-name"
    // ticks or unticks a tick box.
    void noDeadEnd_data()
    {
        QTest::addColumn<QStringList>("steps");
        // blockedBy names the box that the status line is expected to name while Simulate is
        // disabled.
        QTest::addColumn<QString>("blockedBy");
        QTest::newRow("agents fixed, percentage never visited")
            << QStringList{"textBox1=abc", "textBox1=50"} << "textBox1";
        // An empty percentage is valid, so only the agents box ever fails and it is the one named.
        QTest::newRow("an empty percentage means no groupers")
            << QStringList{"textBox1=0", "textBox1=50", "textBox5="} << "textBox1";
        QTest::newRow("percentage fixed by emptying it")
            << QStringList{"textBox1=50", "textBox5=50,60", "textBox5="} << "textBox5";
        QTest::newRow("herding unticked after a failed groups check")
            << QStringList{"textBox1=50", "+checkBox3", "textBox4=99", "-checkBox3"} << "textBox4";
        QTest::newRow("mortality unticked after a failed life span check")
            << QStringList{"textBox1=50", "+checkBox1", "textBox2=0", "-checkBox1"} << "textBox2";
        // Four agents give a bound of 2, so 3 groups fail; raising agents to 10 and leaving the
        // groups box again with 3 must let it pass.
        QTest::newRow("groups fixed after the agents box changed")
            << QStringList{"textBox1=4", "+checkBox3", "textBox4=3", "textBox1=10", "textBox4=3"} << "textBox4";
    }
    void noDeadEnd()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, blockedBy);
        bool blocked = false;
        for (const QString& step : steps) {
            if (step.startsWith('+') || step.startsWith('-')) {
                // A leading "+" ticks the named tick box and "-" unticks it.
                child<QCheckBox>(qPrintable(step.mid(1)))->setChecked(step.startsWith('+'));
            } else {
                // The name is the text before the first '='; section('=', 1) takes all that
                // follows, so "textBox5=" empties the box.
                const QString name = step.section('=', 0, 0);
                box(qPrintable(name))->setFocus();
                box(qPrintable(name))->setText(step.section('=', 1));
                // Moving the focus to textBox8 runs the check of the box just typed into.
                box("textBox8")->setFocus();
            }
            if (!simulate()->isEnabled()) {
                blocked = true;
                // Says why, visibly: the status line names the box, and the
                // message stands on its own line beside that box.
                QVERIFY2(!form->status().isEmpty(), qPrintable(step));
                QVERIFY(child<QLabel>("statusLine")->isVisible());
                const QLineEdit* failed = box(qPrintable(blockedBy));
                // The status is expected to read as the failed box's accessible name, a colon and
                // a space, then the message.
                QVERIFY2(form->status().startsWith(failed->accessibleName() + ": "), qPrintable(form->status()));
                const QLabel* line = nullptr;
                // Looks for a visible label named "...ErrorLine" whose text ends the status; when
                // several match, the last one found is kept.
                for (const QLabel* l : form->findChildren<QLabel*>()) {
                    if (l->isVisible() && l->objectName().endsWith("ErrorLine") && form->status().endsWith(l->text())) {
                        line = l;
                    }
                }
                QVERIFY2(line != nullptr, qPrintable(form->status()));
                // The message line's top must lie within 20 pixels of the failed box's bottom
                // edge.
                QVERIFY2(qAbs(line->geometry().top() - failed->geometry().bottom()) < 20,
                         "the message is next to its box");
            }
        }
        // A row that never disabled Simulate would test nothing, so blocking at least once is
        // required.
        QVERIFY2(blocked, "the steps never disabled Simulate");
        QVERIFY2(simulate()->isEnabled(), qPrintable(form->status()));
        QVERIFY(form->status().isEmpty());
        QVERIFY(!child<QLabel>("statusLine")->isVisible());
        // With every box in use valid, the status is empty and hidden, and a click must start a
        // run.
        form->button1_Click();
        QVERIFY2(launched.has_value(), "a valid form started no run");
    }

    // Every control has an accessible name (its label's text for a box, with
    // the label as its buddy and an Alt shortcut), and the status line is in
    // the accessibility tree with the failed check's message.
    void theAccessibilityTreeNamesEveryControl()
    {
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(root != nullptr);
        QHash<QString, QAccessibleInterface*> byName;
        // Walks the accessibility tree depth first and records each node by its object's name; a
        // later node with the same name replaces an earlier one in the hash.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* c = node->child(i);
                if (c == nullptr) continue;
                if (c->object() != nullptr) byName.insert(c->object()->objectName(), c);
                walk(c);
            }
        };
        walk(root);
        // All ten controls must be reachable in the tree and carry a non-empty accessible name.
        const QStringList controls{"textBox1", "textBox5", "textBox4",  "textBox2",  "textBox8",
                                   "button1",  "button2",  "checkBox1", "checkBox3", "radioButton1"};
        for (const QString& name : controls) {
            QAccessibleInterface* node = byName.value(name);
            QVERIFY2(node != nullptr, qPrintable(name));
            QVERIFY2(!node->text(QAccessible::Name).isEmpty(), qPrintable(name));
        }
        // Each label is expected to be its box's buddy, carry an '&' mnemonic, and give the box
        // its accessible name: the label text without '&' and without its last character.
        const QHash<QString, QString> buddies{
            {"label1", "textBox1"}, {"label3", "textBox4"}, {"label5", "textBox2"}, {"label6", "textBox8"}};
        for (auto it = buddies.begin(); it != buddies.end(); ++it) {
            const auto* label = child<QLabel>(qPrintable(it.key()));
            QCOMPARE(label->buddy(), static_cast<QWidget*>(box(qPrintable(it.value()))));
            QVERIFY2(label->text().contains('&'), qPrintable(label->text()));
            QCOMPARE(byName.value(it.value())->text(QAccessible::Name), QString(label->text()).remove('&').chopped(1));
        }
        // Alt and the underlined letter moves the focus to the box.
        child<QCheckBox>("checkBox1")->setChecked(true);
        // The life span box is ticked on first, so it is enabled and can take the focus that Alt+L
        // gives its buddy.
        QTest::keyClick(form.get(), Qt::Key_L, Qt::AltModifier);
        QVERIFY(box("textBox2")->hasFocus());

        // 101 is above the life span bound of 100, so leaving the box fails its check.
        box("textBox2")->setText("101");
        box("textBox8")->setFocus();
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(child<QLabel>("statusLine"));
        QVERIFY(status != nullptr);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Status"));
        QCOMPARE(child<QLabel>("statusLine")->text(),
                 QStringLiteral("Average Life Span: Please enter an integer between 1 and 100"));
        // The status label must be visible in the accessibility tree, not only on screen.
        QVERIFY(!status->state().invisible);
        QCOMPARE(byName.value("textBox2")->text(QAccessible::Description),
                 QStringLiteral("Please enter an integer between 1 and 100"));
        // The status line is reachable from the keyboard.
        QVERIFY(child<QLabel>("statusLine")->focusPolicy() & Qt::TabFocus);
    }

    // Started from the menu (DRAMOLEX_MENU_START=1, the menu entry's setting),
    // the program works in documents/dramolex and says so; otherwise nothing
    // changes. The test program runs both ways (see tests/CMakeLists.txt).
    void theMenuStartFolderIsUsedAndShown()
    {
        const auto* line = child<QLabel>("folderLine");
        // Without the setting, the folder line stays hidden and no menu-start folder is reported.
        if (qEnvironmentVariable("DRAMOLEX_MENU_START") != "1") {
            QVERIFY(line->isHidden());
            QVERIFY(dramolex::ui::menuStartFolder().isEmpty());
            return;
        }
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("dramolex");
        // The folder is reported with native separators, while the working directory is compared
        // in Qt's '/' form.
        QCOMPARE(dramolex::ui::menuStartFolder(), QDir::toNativeSeparators(folder));
        QCOMPARE(QDir::currentPath(), folder);
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().endsWith(QDir::toNativeSeparators(folder)), qPrintable(line->text()));
    }

    // One help window: asking again raises the same one, at the asking window's section.
    void oneHelpWindowAtTheSection()
    {
        // F1 opens the help; QTRY polls because the window may become visible only after events
        // are processed.
        QTest::keyClick(form.get(), Qt::Key_F1);
        QWidget* help = dramolex::ui::helpWindow();
        QVERIFY(help != nullptr);
        QTRY_VERIFY(help->isVisible());
        // A second F1 must return the same window rather than open a new one.
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(dramolex::ui::helpWindow(), help);
        int open = 0;
        // Counts visible top-level widgets named helpWindow; exactly one is allowed.
        for (QWidget* w : QApplication::topLevelWidgets()) open += w->objectName() == "helpWindow" && w->isVisible();
        QCOMPARE(open, 1);
        auto* browser = help->findChild<QTextBrowser*>("helpBrowser");
        // Asking for "parameters" after "log" must scroll upwards, so the parameters section lies
        // above the log section in the help text.
        dramolex::ui::showHelp(form.get(), QStringLiteral("log"));
        const int atLog = browser->verticalScrollBar()->value();
        dramolex::ui::showHelp(form.get(), QStringLiteral("parameters"));
        QVERIFY2(browser->verticalScrollBar()->value() < atLog, "moved to the asked section");
        help->close();
    }
};

// Creates the application and runs each private slot as a test function, with init and cleanup
// around each one.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
