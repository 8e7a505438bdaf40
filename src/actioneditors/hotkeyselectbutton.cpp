/*
 * Builds and runs the key-picker menu of the hotkey field's arrow button. A left-button release
 * calls showMenu, which always rebuilds the whole menu through resetMenu before opening it, so
 * each opening starts from an empty menu with freshly translated headers. resetMenu stacks
 * disabled label headers, flat groups of entries and submenus, separated by separators. Every
 * entry, flat or in a submenu, is made by addEntries, which ties it to selectHotKey. The
 * anonymous-namespace helpers only produce name lists and the icon.
 */
#include "actioneditors/hotkeyselectbutton.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidgetAction>

#include "OVCommon/src/utilities.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "widgets/ovselectbutton.h"

namespace {

// Names run from prefix+first up to prefix+last inclusive, e.g. prefix "F", 1, 20 gives F1 to F20;
// first greater than last gives an empty list.
QStringList numbered(const QString &prefix, int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names.append(prefix + QString::number(n));
    return names;
}

QStringList lettersAndDigits()
{
    // Ten digits followed by the 26 capital letters, 36 names in all.
    QStringList names = numbered(QString(), 0, 9);
    for (char c = 'A'; c <= 'Z'; ++c)
        names.append(QString(QLatin1Char(c)));
    return names;
}

// A transparent picture on each submenu's first entry reserves the icon column.
QIcon placeholderIcon()
{
    QPixmap pixmap(33, 32);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

} // namespace

HotkeySelectButton::HotkeySelectButton(QWidget *parent)
    : QPushButton(parent), m_menu(new QMenu(this))
{
    m_menu->setMinimumSize(160, height());
    m_menu->setStyleSheet(OVSelectButton::menuStyleSheet(false));
    setToolTip(Utilities::getCurrentLanguageSceneName("SelectHotkey", "选择热键"));
    setIcon(QIcon(QStringLiteral(":/images/arrow_down_icon.png")));
    setIconSize(QSize(16, 16));
}

HotkeySelectButton::~HotkeySelectButton()
{
    m_menu->clear();
    delete m_menu;
}

void HotkeySelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release opens the menu; exec blocks until the menu closes, so the base handler
    // runs only after the menu is gone.
    if (event->button() == Qt::LeftButton)
        showMenu();
    QPushButton::mouseReleaseEvent(event);
}

void HotkeySelectButton::showMenu()
{
    resetMenu();
    // The menu opens at the button's top-right corner, mapped to screen coordinates.
    m_menu->exec(mapToGlobal(rect().topRight()));
}

void HotkeySelectButton::resetMenu()
{
    // Submenus are children of the menu; clear() leaves them, so delete them too.
    for (QMenu *submenu : m_menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete submenu;
    m_menu->clear();
    addHeader(Utilities::getCurrentLanguageSceneName("SelectHotkeyManually", "手动选择热键"));
    m_menu->addSeparator();
    m_menu->addMenu(addSubmenu(Utilities::getCurrentLanguageSceneName("LettersAndNumbers", "字母和数字"), 60,
                               lettersAndDigits()));
    m_menu->addSeparator();
    addEntries(m_menu, {"←", "→", "↑", "↓"});
    m_menu->addSeparator();
    addEntries(m_menu, {"Tap", "Space", "Esc", "Return", "Backspace", "Home", "End", "PgUp",
                        "PgDown", "Help", "Del"});
    m_menu->addSeparator();
    // Ten numbered pad keys plus seven more, 17 entries in this submenu.
    m_menu->addMenu(addSubmenu(QStringLiteral("NumPad"), 140,
                               numbered(QStringLiteral("NumPad "), 0, 9)
                                   + QStringList{"NumPad +", "NumPad -", "NumPad *", "NumPad /",
                                                 "NumPad .", "NumPad Clear", "NumPad Enter"}));
    m_menu->addMenu(addSubmenu(Utilities::getCurrentLanguageSceneName("FKey", "F键"), 70, numbered(QStringLiteral("F"), 1, 20)));
    m_menu->addSeparator();
    m_menu->addMenu(addSubmenu(Utilities::getCurrentLanguageSceneName("Other", "其它"), 60,
                               {"`", "-", "=", "[", "]", "\\", ";", "'", ",", ".", "/"}));
    m_menu->addSeparator();
    addHeader(Utilities::getCurrentLanguageSceneName("ModifierKeys_HotkeysOnly", "修饰键-仅热键"));
    addEntries(m_menu, {"Shift", "Control", "Option", "Command"});
    m_menu->addSeparator();
    addEntries(m_menu, {"R-Shift", "R-Control", "R-Option", "R-Command"});
    m_menu->addSeparator();
    addEntries(m_menu, {"Fn"});
}

void HotkeySelectButton::addHeader(const QString &text)
{
    // A label wrapped in a disabled widget action, so the header shows as text and cannot be
    // triggered.
    auto *header = new QWidgetAction(m_menu);
    header->setDefaultWidget(new QLabel(text));
    header->setEnabled(false);
    m_menu->addAction(header);
}

QMenu *HotkeySelectButton::addSubmenu(const QString &title, int minimumWidth,
                                      const QStringList &names)
{
    // Parenting the submenu directly to m_menu is what lets resetMenu find and delete it on the
    // next rebuild.
    auto *submenu = new QMenu(title, m_menu);
    submenu->setMinimumSize(minimumWidth, 10);
    addEntries(submenu, names);
    // `names` must not be empty: constFirst is taken without a check.
    submenu->actions().constFirst()->setIcon(placeholderIcon());
    return submenu;
}

void HotkeySelectButton::addEntries(QMenu *menu, const QStringList &names)
{
    for (const QString &name : names) {
        // The entry shows the handler's display form of the name, but the lambda keeps the raw
        // name by value, so the signal carries it unchanged, e.g. "NumPad 5".
        QAction *entry = menu->addAction(HotkeyKeyValueHandler::shownName(name));
        connect(entry, &QAction::triggered, this, [this, name] { emit selectHotKey(name); });
    }
}
