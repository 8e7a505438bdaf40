/*
 * Shows a frameless, always-on-top splash window that plays an animated picture, or fills with a
 * dark colour when no picture loads, and can draw texts over it. The constructor loads the movie,
 * sizes the window from its first frame and repaints on every new frame. paintEvent draws the
 * current frame, then the name, version and centre texts when Texts.draw is set.
 * textsFromArguments fills those texts from fixed argument positions.
 */
#include "launchbanner.h"

#include <QFileInfo>
#include <QFont>
#include <QMovie>
#include <QPainter>

namespace {

const QSize kFallbackSize(480, 300);
// Our own picture is small; anything larger than this is not a splash.
constexpr qint64 kMaximumImageBytes = 16 * 1024 * 1024;
constexpr int kMargin = 20;

} // namespace

LaunchBanner::LaunchBanner(const QString &imagePath, const Texts &texts, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_texts(texts)
{
    setWindowTitle(QStringLiteral("LaunchBanner"));
    const QFileInfo image(imagePath);
    // Only a regular file of at most 16 MiB is opened; otherwise m_movie stays null, and the
    // fallback size and fill are used.
    if (image.isFile() && image.size() <= kMaximumImageBytes) {
        m_movie = new QMovie(imagePath, QByteArray(), this);
        if (m_movie->isValid()) {
            // qOverload picks the no-argument update(), so each new frame schedules a repaint of
            // the whole window.
            connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
            // Jumping to frame 0 first makes currentPixmap hold a real frame, which the window
            // size below is read from.
            m_movie->jumpToFrame(0);
            m_movie->start();
        } else {
            delete m_movie;
            m_movie = nullptr;
        }
    }
    const QSize size = m_movie ? m_movie->currentPixmap().size() : QSize();
    // No movie gives an empty size and so 480x300; otherwise the first frame's size is clipped per
    // side, e.g. 2400x800 becomes 1920x800.
    setFixedSize(size.isEmpty() ? kFallbackSize : size.boundedTo(QSize(1920, 1080)));
}

LaunchBanner::Texts LaunchBanner::textsFromArguments(const QStringList &arguments)
{
    Texts texts;
    // Only the exact text "1" turns the texts on; a missing argument gives an empty string, so
    // false, and missing texts are empty.
    texts.draw = arguments.value(2) == QLatin1String("1");
    texts.softwareName = arguments.value(3);
    texts.version = arguments.value(4);
    texts.centre = arguments.value(5);
    return texts;
}

void LaunchBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_movie)
        painter.drawPixmap(rect(), m_movie->currentPixmap());
    else
        painter.fillRect(rect(), QColor(32, 36, 44));
    if (!m_texts.draw)
        return;
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, m_texts.softwareName);
    font.setPixelSize(13);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(inner.adjusted(0, 32, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_texts.version);
    font.setPixelSize(16);
    painter.setFont(font);
    // The centre text is placed in the whole window, not inside the margins.
    painter.drawText(rect(), Qt::AlignCenter, m_texts.centre);
}
