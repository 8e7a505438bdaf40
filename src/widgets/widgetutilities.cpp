/*
 * Two standalone helpers: one makes a label wrap its text and expand, and one asks the platform's
 * file icon provider for a file's icon.
 */
#include "widgets/widgetutilities.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QSizePolicy>

bool WidgetUtilities::QLabelDisplaysTextAdaptively(QLabel *label)
{
    if (!label)
        return false;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The label keeps its own height-for-width flag under the new expanding policy.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    return true;
}

QPixmap WidgetUtilities::getApplicationIcon(QString path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QIcon icon = QFileIconProvider().icon(info);
    // actualSize is at most 256x256, so an icon that has only smaller sizes is not scaled up.
    return icon.pixmap(icon.actualSize(QSize(256, 256)), QIcon::Normal, QIcon::Off);
}
