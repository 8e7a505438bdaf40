#include "OVCommon/src/utilities.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QSizePolicy>

// The statics that take or use widgets; the widget library compiles them,
// so the foundation below it links no Qt Widgets.

bool Utilities::QLabelDisplaysTextAdaptively(QLabel *label)
{
    if (!label)
        return false;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    return true;
}

QPixmap Utilities::getApplicationIcon(QString path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QIcon icon = QFileIconProvider().icon(info);
    return icon.pixmap(icon.actualSize(QSize(256, 256)), QIcon::Normal, QIcon::Off);
}
