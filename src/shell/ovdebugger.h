#pragma once

#include <QMainWindow>
#include <QString>

// The debug log window: the lines components report through sigPrintLog.
class OVDebugger : public QMainWindow
{
    Q_OBJECT

public:
    explicit OVDebugger(QWidget *parent);

public slots:
    void onPrintLog(const QString &text);
};
