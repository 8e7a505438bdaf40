/*
 * Lets the user drag a rectangle over a frozen screenshot. paintEvent draws the screenshot dimmed,
 * redraws the dragged area undimmed with a blue border, and shows the hint text. A left press sets
 * both ends of the selection, moves update its end while dragging, and the release either emits
 * regionChosen with that part of the screenshot in device pixels or, for a tiny area, waits for a
 * new drag. Esc emits cancelled, and firstPainted is emitted once, after the first paint.
 */
#include "regiongrabber.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

RegionGrabber::RegionGrabber(const QPixmap &screen, const QString &hint)
    : m_screen(screen), m_hint(hint)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::CrossCursor);
    // Tracking delivers moves with no button held; mouseMoveEvent ignores them unless a drag is
    // on.
    setMouseTracking(true);
}

void RegionGrabber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_screen);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    const QRect chosen = selection();
    if (m_dragging && !chosen.isEmpty()) {
        // Widget coordinates are logical; scaling by the pixmap's ratio picks the same area in its
        // pixels, e.g. at ratio 2 the selection (10,10 100x50) reads source (20,20 200x100).
        const qreal ratio = m_screen.devicePixelRatio();
        painter.drawPixmap(chosen, m_screen,
                           QRectF(chosen.topLeft() * ratio, chosen.size() * ratio));
        painter.setPen(QPen(QColor(0, 120, 255), 2));
        painter.drawRect(chosen);
    }
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(0, 20, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_hint);
    // m_painted keeps firstPainted to a single emission for the widget's whole life.
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

void RegionGrabber::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Both ends start at the press point, so the selection stays empty until the mouse moves.
    m_start = m_end = event->position().toPoint();
    update();
}

void RegionGrabber::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_end = event->position().toPoint();
    update();
}

void RegionGrabber::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_end = event->position().toPoint();
    const QRect chosen = selection();
    // A width or height under 2 counts as a click; since m_dragging is already false, the repaint
    // shows no selection.
    if (chosen.width() < 2 || chosen.height() < 2) {
        update();
        return; // a click, not a region: drag again
    }
    const qreal ratio = m_screen.devicePixelRatio();
    // The device-pixel rectangle is rounded to whole pixels by toRect before copying.
    emit regionChosen(m_screen.copy(QRectF(chosen.topLeft() * ratio, chosen.size() * ratio)
                                        .toRect()));
}

void RegionGrabber::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit cancelled();
}

QString regionGrabberHint(const QString &code)
{
    static const QHash<QString, QString> hints{
        {"en", "Drag to choose the region. Esc: Exit Screenshot"},
        {"zh_CN", "拖动鼠标选择区域。Esc：退出截图"},
        {"zh_HK", "拖動滑鼠選擇區域。Esc：退出截圖"},
        {"ja", "ドラッグして範囲を選択します。Esc：スクリーンショットを終了"},
        {"ko", "드래그하여 영역을 선택하세요. Esc: 스크린샷 종료"},
        {"de", "Ziehen, um den Bereich zu wählen. Esc: Bildschirmfoto beenden"},
        {"fr", "Faites glisser pour choisir la zone. Échap : quitter la capture"},
        {"es", "Arrastre para elegir la zona. Esc: salir de la captura"},
        {"it", "Trascina per scegliere l'area. Esc: esci dallo screenshot"},
        {"pt", "Arraste para escolher a área. Esc: sair da captura"},
        {"ru", "Выделите область мышью. Esc: выйти из снимка экрана"},
        {"pl", "Przeciągnij, aby wybrać obszar. Esc: zakończ zrzut ekranu"},
    };
    // Codes must match exactly; any other code, such as an empty one, gets the English text.
    return hints.value(code, hints.value("en"));
}
