#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class LanguageUtilities;

enum class CropperShape { Undefined = 0, Rect = 1, Ellipse = 2 };

// A modal dialog in which the user picks the region of an image to keep.
// A cancelled dialog gives a null pixmap.
class ImageCropperDialog : public QDialog
{
    Q_OBJECT

public:
    // Answers the dialog instead of showing it: gets the path and returns
    // what the dialog would. Empty shows real dialogs again.
    using Responder = std::function<QPixmap(const QString &path)>;
    static void setResponder(Responder responder);

    // `size` (-1, -1) lets the user choose the crop's size; the crop is a
    // square of the image's shorter side for `CropperShape::Rect`.
    static QPixmap getCroppedImage(LanguageUtilities *language, const QString &path, int width,
                                   int height, CropperShape shape, QSize size);

private:
    ImageCropperDialog(const QPixmap &image, const QRect &crop);
    QPixmap cropped() const { return m_image.copy(m_crop); }

    QPixmap m_image;
    QRect m_crop;
};
