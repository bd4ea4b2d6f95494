#include "ui/help_window.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <memory>

#include "ui/make_child.h"

namespace dramolex::ui {
namespace {

QPointer<QDialog>& theHelpWindow()
{
    static QPointer<QDialog> window;
    return window;
}

// The caption's help button enters "what's this" mode; this program has one
// manual, so the button opens it instead.
class HelpButtonFilter : public QObject {
public:
    HelpButtonFilter(QString section, QObject* parent) : QObject(parent), section_(std::move(section)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnterWhatsThisMode) {
            QWhatsThis::leaveWhatsThisMode();
            showHelp(qobject_cast<QWidget*>(watched), section_);
            return true;
        }
        return false;
    }

private:
    QString section_;
};

} // namespace

QWidget* helpWindow()
{
    return theHelpWindow().data();
}

void showHelp(QWidget* asking, const QString& section)
{
    QPointer<QDialog>& window = theHelpWindow();
    if (window.isNull()) {
        auto dialog = std::make_unique<QDialog>(asking != nullptr ? asking->window() : nullptr, Qt::Window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("helpWindow"));
        dialog->setWindowTitle(QStringLiteral("DRAMOLEX Help"));
        dialog->resize(640, 720);
        auto* layout = makeChild<QVBoxLayout>(dialog.get());
        auto* browser = makeChild<QTextBrowser>(dialog.get());
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setAccessibleName(QStringLiteral("DRAMOLEX Help"));
        browser->setOpenExternalLinks(false);
        browser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
        layout->addWidget(browser);
        window = dialog.release(); // deletes itself when closed
    }
    // A modal window blocks every window but its own children, so the manual
    // moves to the window that asks; it stays one window all the same.
    QWidget* owner = asking != nullptr ? asking->window() : nullptr;
    if (owner != nullptr && owner != window.data() && window->parentWidget() != owner) {
        window->setParent(owner, Qt::Window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Scrolled once shown, when the page has its final layout.
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    if (section.isEmpty()) {
        browser->moveCursor(QTextCursor::Start);
        browser->ensureCursorVisible();
    } else {
        browser->scrollToAnchor(section);
    }
}

void installHelp(QWidget* window, const QString& section)
{
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* f1 = makeChild<QShortcut>(window, QKeySequence::HelpContents);
    QObject::connect(f1, &QShortcut::activated, window, [window, section] { showHelp(window, section); });
    window->installEventFilter(makeChild<HelpButtonFilter>(window, section));
}

} // namespace dramolex::ui
