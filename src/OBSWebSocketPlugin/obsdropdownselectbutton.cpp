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
    : QPushButton(parent), selectedIcon(QStringLiteral(":/images/selected.png"))
{
    menu = new QMenu(nullptr);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    setStyleSheet(QString::fromLatin1(kButtonStyle));
}

OBSDropDownSelectButton::~OBSDropDownSelectButton()
{
    menu->clear();
    delete menu;
}

void OBSDropDownSelectButton::insertOBSOperation(const QString &option)
{
    operations.append(option);
}

void OBSDropDownSelectButton::insertOBSOperation(const QList<QString> &options)
{
    operations.append(options);
}

void OBSDropDownSelectButton::removeOBSOperation(const QString &option)
{
    if (option.isEmpty())
        return;
    operations.removeOne(option);
    if (text() == option)
        setText(operations.isEmpty() ? QString() : operations.first());
}

void OBSDropDownSelectButton::clearOBSOperation()
{
    operations.clear();
}

// The option itself travels in the entry's data: the entry's text doubles
// every '&' so that a name holding one is shown as it is.
void OBSDropDownSelectButton::refreshMenuBar()
{
    menu->clear();
    QAction *marked = nullptr;
    for (const QString &option : qAsConst(operations)) {
        QAction *entry = menu->addAction(QString(option).replace(QLatin1Char('&'),
                                                                 QLatin1String("&&")));
        entry->setData(option);
        if (!marked && !currentOperation.isEmpty() && option == currentOperation) {
            entry->setIcon(selectedIcon);
            marked = entry;
        }
    }
    if (currentOperation.isEmpty() && !menu->actions().isEmpty())
        marked = menu->actions().first();
    menu->setDefaultAction(marked);
    menu->adjustSize();

    // The menu runs its own event loop: the button may be gone when it ends.
    QPointer<OBSDropDownSelectButton> self(this);
    QAction *chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    if (!self)
        return;
    if (chosen) {
        const QString option = chosen->data().toString();
        if (option != currentOperation) {
            currentOperation = option;
            emit selectChange(option);
            if (!self)
                return;
        }
    }
    setText(currentOperation);
}

// No press reaches QPushButton: the button never looks pressed and never
// clicks from the mouse; the menu opens on release.
void OBSDropDownSelectButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && menu->width() != width())
        menu->setMinimumWidth(width());
}

void OBSDropDownSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (operations.isEmpty()) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    currentOperation = text();
    refreshMenuBar();
}
