#pragma once

#include <QPixmap>
#include <QString>

class QLabel;

// Static helpers that take or make widgets, kept out of Utilities so that
// the foundation links no Qt Widgets.
class WidgetUtilities
{
public:
    // Lets the label wrap its text and grow with its parent; false for no label.
    static bool QLabelDisplaysTextAdaptively(QLabel *label);
    // The desktop's icon of an application file; a null pixmap when the file is missing.
    static QPixmap getApplicationIcon(QString path);
};
