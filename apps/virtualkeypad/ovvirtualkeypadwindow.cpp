/*
 * Shows a virtual keypad as a window: a grid of clickable key labels, each keyed by device
 * location, plus a status line. A left-button press or release on a label goes to the keypad's
 * sendKey, and the keypad's signals drive repainting: image changes redraw every label, while
 * state and connection changes rewrite the status line.
 */
#include "ovvirtualkeypadwindow.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include <functional>

#include "core/ovcoreconfiguration.h"
#include "ovvirtualkeypad.h"
#include "OVCommon/src/utilities.h"

namespace {

// One key: reports mouse press and release of the left button.
class KeyLabel : public QLabel
{
public:
    // The callback gets true on a left-button press and false on its release; other buttons are
    // ignored.
    explicit KeyLabel(std::function<void(bool)> onPress) : m_onPress(std::move(onPress)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onPress(true);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onPress(false);
    }

private:
    std::function<void(bool)> m_onPress;
};

} // namespace

OVVirtualKeypadWindow::OVVirtualKeypadWindow(OVVirtualKeypad *keypad, QWidget *parent)
    : QWidget(parent),
      m_keypad(keypad),
      m_keySize(Utilities::getDeviceSize(keypad->identity().model, QStringLiteral("Keypad"),
                                         QSize()))
{
    const OVVirtualKeypad::Identity &identity = keypad->identity();
    // A keypad with an empty model is titled as the lamp-control accessory.
    const QString played = identity.model.isEmpty()
                               ? QStringLiteral("lamp-control accessory")
                               : OVCoreConfiguration::getDeviceInfoName(identity.model);
    setWindowTitle(QStringLiteral("Virtual keypad — %1 (%2)").arg(played, identity.serial));
    // Must run before onStateChanged below, which writes into the status label that buildKeys
    // creates.
    buildKeys();
    connect(keypad, &OVVirtualKeypad::sigImagesChanged, this,
            &OVVirtualKeypadWindow::onImagesChanged);
    connect(keypad, &OVVirtualKeypad::sigStateChanged, this,
            &OVVirtualKeypadWindow::onStateChanged);
    // A connection change only alters the status line, so it reuses the state slot.
    connect(keypad, &OVVirtualKeypad::sigConnectionChanged, this,
            &OVVirtualKeypadWindow::onStateChanged);
    // Fills labels and status once, since the keypad may already hold images and state.
    onImagesChanged();
    onStateChanged();
}

void OVVirtualKeypadWindow::buildKeys()
{
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QSize size = OVCoreConfiguration::getDeviceInfoSize(m_keypad->identity().model);
    // keyCount is zero when the model's grid has a zero dimension, so this loop never divides by a
    // zero width.
    for (int index = 0; index < m_keypad->keyCount(); ++index) {
        const int location = Utilities::mapToDeviceLocation(m_keypad->identity().model, index);
        auto *key = new KeyLabel([this, location](bool pressed) {
            QString error;
            // With no host or no key at the location the send fails and the window stays
            // unchanged.
            m_keypad->sendKey(location, pressed, &error);
        });
        key->setFixedSize(m_keySize);
        key->setAlignment(Qt::AlignCenter);
        key->setStyleSheet(QStringLiteral("background: black; color: #555;"));
        key->setToolTip(QStringLiteral("location %1").arg(location));
        // Row-major placement: with a grid 5 wide, index 7 lands at row 1, column 2.
        grid->addWidget(key, index / size.width(), index % size.width());
        m_keys.insert(location, key);
    }
    m_status = new QLabel;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_status);
}

void OVVirtualKeypadWindow::onImagesChanged()
{
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        QPixmap picture;
        const QByteArray jpeg = m_keypad->visibleImage(it.key());
        // Only JPEG is decoded; an empty or undecodable image clears the label.
        if (!jpeg.isEmpty() && picture.loadFromData(jpeg, "JPG"))
            it.value()->setPixmap(picture.scaled(m_keySize, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation));
        else
            it.value()->clear();
    }
}

void OVVirtualKeypadWindow::onStateChanged()
{
    // With the keypad's defaults and no host this reads "Brightness 100%   Mode 50   no host".
    m_status->setText(QStringLiteral("Brightness %1%   Mode %2   %3")
                          .arg(m_keypad->brightness())
                          .arg(m_keypad->mode())
                          .arg(m_keypad->isConnected() ? QStringLiteral("host connected")
                                                       : QStringLiteral("no host")));
}
