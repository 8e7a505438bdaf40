#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

// A frozen picture of the whole screen in which the user drags the region
// to keep; Esc gives up.
class RegionGrabber : public QWidget
{
    Q_OBJECT

public:
    RegionGrabber(const QPixmap &screen, const QString &hint);

signals:
    void firstPainted();
    void regionChosen(const QPixmap &region);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // From the press to the release point, that point excluded.
    QRect selection() const
    {
        return QRect(QPoint(qMin(m_start.x(), m_end.x()), qMin(m_start.y(), m_end.y())),
                     QSize(qAbs(m_end.x() - m_start.x()), qAbs(m_end.y() - m_start.y())));
    }

    QPixmap m_screen;
    QString m_hint;
    QPoint m_start;
    QPoint m_end;
    bool m_dragging = false;
    bool m_painted = false;
};

// The few texts of the program in the language of `code`, else in English.
QString regionGrabberHint(const QString &code);
