#pragma once

#include <QJsonDocument>
#include <QWidget>

// The network address a networked keypad is to use, kept in
// "OrvaneDeviceAddress.json" in the config folder.
class OVDeviceAddress : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The parsed file; a null document when it cannot be read or parsed.
    static QJsonDocument getDeviceAddress();
    static QString filePath();
};
