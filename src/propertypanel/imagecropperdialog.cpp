/*
 * Shows a modal preview of an image with a centred crop rectangle drawn on it and returns that
 * region of the image, unless a responder function has been set, in which case the function
 * answers every call from the path alone. getCroppedImage loads the file, sizes and centres the
 * crop, builds the dialog and returns cropped() only when the dialog is accepted.
 */
#include "propertypanel/imagecropperdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A function-local static exists on first use, whatever the order of static initialisation, and
// every call shares it.
ImageCropperDialog::Responder &responder()
{
    static ImageCropperDialog::Responder answer;
    return answer;
}

constexpr int kPreviewSide = 360;

} // namespace

void ImageCropperDialog::setResponder(Responder answer)
{
    responder() = std::move(answer);
}

QPixmap ImageCropperDialog::getCroppedImage(LanguageUtilities *, const QString &path, int width,
                                            int height, CropperShape shape, QSize size)
{
    // A set responder answers first, before the path is loaded or the sizes are checked, so even
    // an unreadable path or a zero size reaches it.
    if (responder())
        return responder()(path);
    const QPixmap image(path);
    if (image.isNull() || width <= 0 || height <= 0)
        return QPixmap();
    // Example: a 500x300 image with size 200x400 gives a crop of 200x300. An invalid size starts
    // from the whole image.
    QSize crop = size.isValid() ? size.boundedTo(image.size()) : image.size();
    // Rect with no fixed size: width 800 and height 600 give side 600, bounded by an 800x600 image
    // to 600x600.
    if (shape == CropperShape::Rect && !size.isValid()) {
        const int side = qMin(width, height);
        crop = QSize(side, side).boundedTo(image.size());
    }
    QRect area(QPoint(0, 0), crop);
    // Centres the crop in the image: a 600x600 crop in an 800x600 image moves to x 100, y 0.
    area.moveCenter(image.rect().center());
    ImageCropperDialog dialog(image, area);
    return dialog.exec() == QDialog::Accepted ? dialog.cropped() : QPixmap();
}

ImageCropperDialog::ImageCropperDialog(const QPixmap &image, const QRect &crop)
    : m_image(image), m_crop(crop)
{
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    QPixmap preview = image;
    {
        QPainter painter(&preview);
        // The pen grows with the image so the outline stays visible after scaling to 360 pixels: a
        // 1440-wide image gets a 4-pixel pen.
        painter.setPen(QPen(QColor(0, 120, 255), qMax(1, image.width() / kPreviewSide)));
        // Shrinking the rectangle by one pixel keeps the outline inside the crop's last row and
        // column.
        painter.drawRect(crop.adjusted(0, 0, -1, -1));
    }
    auto *shown = new QLabel(this);
    shown->setPixmap(preview.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation));
    layout->addWidget(shown);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
