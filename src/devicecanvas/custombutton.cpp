/*
 * Lets the user rename a scene button in place. A left double click lays a styled line edit over
 * the button. Finishing the edit copies the text to the button, reports it with the scene's list
 * item through sigRenamed, and schedules a page refresh.
 */
#include "devicecanvas/custombutton.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "devicecanvas/ovpages.h"

namespace {

const QString kLineEditStyle = QStringLiteral(
    "QWidget { background-color: rgb(45, 45, 45);border: none; }QLineEdit {  color: white; "
    "background-color: rgb(50, 50, 50);outline: none;border: 1px solid #6699ff;  border-radius: "
    "5px 5px 0px 0px;}");

} // namespace

void CustomButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        auto *edit = new QLineEdit(this);
        // Parented to the button and sized to it, so the edit sits at the button's top-left and
        // covers its face.
        edit->resize(size());
        edit->setStyleSheet(kLineEditStyle);
        edit->setText(text());
        edit->show();
        edit->setFocus();
        connect(
            edit, &QLineEdit::editingFinished, edit,
            [this, edit] {
                // Return and the focus loss that follows both finish editing.
                edit->blockSignals(true);
                setText(edit->text());
                emit sigRenamed(m_item, edit->text());
                edit->deleteLater();
                // The zero-delay timer defers the page refresh until the current event handling
                // has returned, so it runs after editingFinished instead of inside it.
                QTimer::singleShot(0, [] {
                    if (OVPages *pages = OVPages::GetInstance())
                        pages->UpdateChangJing();
                });
            },
            Qt::DirectConnection);
    }
    // The base handler runs for every button, so a double click still reaches QPushButton's own
    // handling after the edit is set up.
    QPushButton::mouseDoubleClickEvent(event);
}
