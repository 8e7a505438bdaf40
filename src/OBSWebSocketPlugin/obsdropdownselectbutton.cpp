/*
 * A push button that shows one string option as its text and, on a left-button release, opens a
 * styled menu of all its options just below itself. The options live in m_operations.
 * mouseReleaseEvent copies the shown text into m_currentOperation and calls refreshMenuBar, which
 * rebuilds the menu on every opening, runs it modally and emits selectChange only when the choice
 * differs from the shown one. The menu has no parent, so the button owns it and deletes it in the
 * destructor.
 */
#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

const char kMenuStyle[] =
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
    "QMenu::spearator { height: 2px; }"
    "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px 3px "
    "3px 3px; }"
    "QMenu::item:selected { background-color: rgb(0, 120, 255); }";

const char kButtonStyle[] = "QPushButton {    background-color: rgb(61, 61, 61);   "
                            "background-image: url(:/images/arrow_down_icon.png);   "
                            "background-origin: content;   background-position: right;   "
                            "background-repeat: no-repeat;   border: 1px solid rgb(122, 122, 122);   "
                            "padding-right: 4px;   padding-left: 2px;   text-align: left;   "
                            "font-size: 12px;   color: rgb(255, 255, 255);}"
                            "QPushButton:hover { background-color: rgb(71, 71, 71); }";

} // namespace

OBSDropDownSelectButton::OBSDropDownSelectButton(QWidget *parent)
    : QPushButton(parent), m_selectedIcon(QStringLiteral(":/images/selected.png"))
{
    // No parent: the menu is a separate popup, and its lifetime is tied to the button only through
    // the destructor below.
    m_menu = new QMenu(nullptr);
    m_menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    setStyleSheet(QString::fromLatin1(kButtonStyle));
}

OBSDropDownSelectButton::~OBSDropDownSelectButton()
{
    m_menu->clear();
    delete m_menu;
}

void OBSDropDownSelectButton::insertOBSOperation(const QString &option)
{
    m_operations.append(option);
}

void OBSDropDownSelectButton::insertOBSOperation(const QList<QString> &options)
{
    m_operations.append(options);
}

// An empty option is ignored. removeOne drops only the first equal entry, so a duplicate stays in
// the list.
void OBSDropDownSelectButton::removeOBSOperation(const QString &option)
{
    if (option.isEmpty())
        return;
    m_operations.removeOne(option);
    if (text() == option)
        setText(m_operations.isEmpty() ? QString() : m_operations.first());
}

void OBSDropDownSelectButton::clearOBSOperation()
{
    m_operations.clear();
}

// The option itself travels in the entry's data: the entry's text doubles
// every '&' so that a name holding one is shown as it is.
void OBSDropDownSelectButton::refreshMenuBar()
{
    // The menu is rebuilt from scratch each time, so options added or removed since the last
    // opening show up at once.
    m_menu->clear();
    QAction *marked = nullptr;
    for (const QString &option : qAsConst(m_operations)) {
        // For example, the option "B&C" gets the entry text "B&&C", which is shown as "B&C", while
        // its data stays "B&C".
        QAction *entry = m_menu->addAction(QString(option).replace(QLatin1Char('&'),
                                                                 QLatin1String("&&")));
        entry->setData(option);
        // Only the first entry equal to the current choice gets the check icon and becomes the
        // default action, even when there are duplicates.
        if (!marked && !m_currentOperation.isEmpty() && option == m_currentOperation) {
            entry->setIcon(m_selectedIcon);
            marked = entry;
        }
    }
    // With no current choice, the first entry becomes the default action but gets no icon. A
    // current choice that is not in the list leaves no default action.
    if (m_currentOperation.isEmpty() && !m_menu->actions().isEmpty())
        marked = m_menu->actions().first();
    m_menu->setDefaultAction(marked);
    m_menu->adjustSize();

    // The menu runs its own event loop: the button may be gone when it ends.
    QPointer<OBSDropDownSelectButton> self(this);
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    QAction *chosen = m_menu->exec(mapToGlobal(QPoint(0, height())));
    if (!self)
        return;
    if (chosen) {
        const QString option = chosen->data().toString();
        if (option != m_currentOperation) {
            m_currentOperation = option;
            emit selectChange(option);
            // A slot of selectChange may delete the button, so it is checked again before setText
            // touches it.
            if (!self)
                return;
        }
    }
    // When the menu is dismissed, this writes back the same text that mouseReleaseEvent read into
    // m_currentOperation.
    setText(m_currentOperation);
}

// No press reaches QPushButton: the button never looks pressed and never
// clicks from the mouse; the menu opens on release.
void OBSDropDownSelectButton::mousePressEvent(QMouseEvent *event)
{
    // This keeps the menu at least as wide as the button, and it is set before the release opens
    // the menu.
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void OBSDropDownSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With no options there is no menu, and the release goes to QPushButton instead.
    if (m_operations.isEmpty()) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    // The shown text is taken as the current choice, so text set elsewhere with setText is what
    // the menu marks.
    m_currentOperation = text();
    refreshMenuBar();
}
