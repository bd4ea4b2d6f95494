/*
 * Builds the warning sign that sits beside a checked box and keeps three things in step: the sign,
 * a separate message line and the box itself. setMessage pushes one message to all three, and an
 * empty message hides both the sign and the line.
 */
#include "ui/error_indicator.h"

#include <QPainter>
#include <QPixmap>

#include "ui/make_child.h"

namespace dramolex::ui {
namespace {

// Paints an 18 x 18 red disc with a white rim and a bold, centred exclamation mark on a
// transparent ground, matching the label's fixed size.
QPixmap warningSign()
{
    QPixmap sign(18, 18);
    sign.fill(Qt::transparent);
    QPainter p(&sign);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xD0, 0x20, 0x20));
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(QRectF(1, 1, 16, 16));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(13);
    p.setFont(font);
    p.drawText(QRectF(1, 1, 16, 16), Qt::AlignCenter, QStringLiteral("!"));
    return sign;
}

} // namespace

// The message line is a child of the same parent as the sign, not of the sign, so the parent's
// layout can place it on a row of its own; both start hidden.
ErrorIndicator::ErrorIndicator(QWidget* checkedBox, QWidget* parent)
    : QLabel(parent), checkedBox_(checkedBox), line_(makeChild<QLabel>(parent))
{
    setPixmap(warningSign());
    setFixedSize(18, 18);
    setAccessibleName(QStringLiteral("Error"));
    hide();
    // Dark red on a pale ground, readable over the window's background picture.
    line_->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 236, 236); color: rgb(150, 0, 0);"
                                        " padding: 1px 4px; }"));
    line_->setWordWrap(true);
    line_->setAccessibleName(checkedBox->accessibleName() + QStringLiteral(" error"));
    line_->hide();
}

void ErrorIndicator::setMessage(const QString& message)
{
    message_ = message;
    setToolTip(message);
    setAccessibleDescription(message);
    checkedBox_->setToolTip(message);
    checkedBox_->setAccessibleDescription(message);
    line_->setText(message);
    // The line's name is taken from the sign's at every call, so a name given to the sign after
    // construction reaches the line with the next message.
    line_->setObjectName(objectName() + QStringLiteral("Line"));
    line_->setVisible(!message.isEmpty());
    setVisible(!message.isEmpty());
}

} // namespace dramolex::ui
