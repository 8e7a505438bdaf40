#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>

#include "widgets/ovselectmenu.h"

// The mouse-event editor's drop-down button: like OVBaseSelectButton, with
// texts aligned left, a menu as wide as the button and a menu that opens
// even when it is empty.
class CustomSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CustomSelectButton(QWidget *parent = nullptr);

    void setItems(const QList<QString> &items);
    QList<QString> getItems() const { return m_list.items(); }
    bool existItem(const QString &item, int &index) const { return m_list.existItem(item, index); }
    void setDefaultItem(const QString &item);
    void setDefaultItem(int index);
    QString getDefaultItem() const { return text(); }
    int getDefaultItemIndex() const { return m_list.currentIndex(); }
    void insertItem(int index, const QString &item);
    void removeItem(const QString &item);
    void showMenu();

signals:
    void sigIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    OVSelectMenu m_list;
};
