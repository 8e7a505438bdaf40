#pragma once

#include <QPushButton>

class QMenu;
class QMouseEvent;

// The arrow button beside a hotkey field: its menu lists the key names
// that can be picked by hand, and a pick is reported every time.
class HotkeySelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HotkeySelectButton(QWidget *parent = nullptr);
    ~HotkeySelectButton() override;

    // Builds the menu anew, so its headers follow the current language.
    void resetMenu();
    // Builds and runs the menu at the button's right edge.
    void showMenu();
    QMenu *keyMenu() const { return m_menu; }

signals:
    void selectHotKey(const QString &name);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void addHeader(const QString &text);
    QMenu *addSubmenu(const QString &title, int minimumWidth, const QStringList &names);
    void addEntries(QMenu *menu, const QStringList &names);

    QMenu *m_menu = nullptr;
};
