#pragma once

#include <QHash>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "widgets/ovselectmenu.h"

// A push button that drops down a list of items and shows the chosen one.
// Only a user's pick of an item other than the one shown is reported; the
// setters never report.
class OVBaseSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OVBaseSelectButton(QWidget *parent = nullptr);

    void setItems(const QList<QString> &items);
    void addItem(const QString &item);
    void addSeparatorItem();
    QString getItem(int index) const { return m_list.item(index); }
    QList<QString> getItems() const { return m_list.items(); }
    bool existItem(const QString &item, int &index) const { return m_list.existItem(item, index); }
    void setDefaultItem(const QString &item);
    void setDefaultItem(int index);
    QString getDefaultItem() const { return text(); }
    int getDefaultItemIndex() const { return m_list.currentIndex(); }
    void insertItem(int index, const QString &item);
    void removeItem(const QString &item);
    void clearItems();
    // The caller's own position-to-identifier table; the button never reads it.
    void setItemIndexUUID(const QHash<int, QString> &map) { m_indexUUID = map; }
    QHash<int, QString> getItemIndexUUID() const { return m_indexUUID; }
    void showMenu();

signals:
    void sigIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    OVSelectMenu m_list;
    QHash<int, QString> m_indexUUID;
};
