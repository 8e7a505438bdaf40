#pragma once

#include <QHash>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QMenu;

// A push button that drops down a list of items and shows the chosen one.
// Only a user's pick of an item other than the one shown is reported.
class OVBaseSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OVBaseSelectButton(QWidget *parent = nullptr);

    void clearItems();
    void addItem(const QString &text);
    void addSeparatorItem();
    // Shows item `index` without a signal; an index past the last is ignored.
    void setDefaultItem(int index);
    void setItemIndexUUID(const QHash<int, QString> &map) { m_indexUUID = map; }
    QHash<int, QString> getItemIndexUUID() const { return m_indexUUID; }
    // What a user's pick of item `index` does.
    void pickItem(int index);

signals:
    void sigIndexChanged(int index);

private:
    QMenu *m_menu = nullptr;
    // One entry per item; a separator is an empty string never shown.
    QStringList m_items;
    QHash<int, QString> m_indexUUID;
};
