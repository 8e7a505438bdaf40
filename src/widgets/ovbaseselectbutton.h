#pragma once

#include <QHash>
#include <QString>

#include "widgets/ovselectbutton.h"

// The general drop-down select button: texts centred, separators, a menu
// as wide as its longest item, and a position-to-identifier table that the
// caller keeps in the button.
class OVBaseSelectButton : public OVSelectButton
{
    Q_OBJECT

public:
    explicit OVBaseSelectButton(QWidget *parent = nullptr);

    using OVSelectButton::addItem;
    using OVSelectButton::addSeparatorItem;
    using OVSelectButton::clearItems;
    using OVSelectButton::getItem;
    // The caller's own table; the button never reads it.
    void setItemIndexUUID(const QHash<int, QString> &map) { m_indexUUID = map; }
    QHash<int, QString> getItemIndexUUID() const { return m_indexUUID; }

private:
    QHash<int, QString> m_indexUUID;
};
