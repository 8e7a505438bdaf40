#pragma once

#include <QListWidget>
#include <QStringList>

#include "OVCommon/src/ovregisteredinstance.h"

// The profile list; every item carries its display name in Qt::UserRole + 2.
class OVProfileListWidget : public QListWidget, private OVRegisteredInstance<OVProfileListWidget>
{
    Q_OBJECT
public:
    static constexpr int DisplayNameRole = Qt::UserRole + 2;

    explicit OVProfileListWidget(QWidget *parent = nullptr);
    // The list constructed last, or null once it is gone.
    static OVProfileListWidget *GetInstance() { return registered(); }

    // Appends the display name of every item, in row order.
    void traverseItems(QStringList &names) const;

signals:
    void sigProfileNameChanged(QListWidgetItem *item, const QString &name);
};
