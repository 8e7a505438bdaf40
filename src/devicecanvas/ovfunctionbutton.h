#pragma once

#include <QLabel>
#include <QString>

class QPaintEvent;

// A label that stretches a picture over its whole area, under its text.
class OVFunctionButton : public QLabel
{
    Q_OBJECT
public:
    explicit OVFunctionButton(const QString &picturePath, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QString m_picturePath;
};
