/*
 * Judges from grabbed pictures whether a toggle-type button visibly shows its state. `bothStates`
 * renders the button unticked and ticked with exclusivity and signals suspended, then restores its
 * checked state. `problem` compares the two pictures inside the style's indicator rectangle. For
 * check boxes and radio buttons it also counts how much of the unticked indicator differs from the
 * background colour. Other buttons use their whole rectangle as the indicator, so only the first
 * test applies to them.
 */
#include "togglelook.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>

#include "screenshotcheck.h"

namespace {

// The share of its indicator in which a control must differ from itself
// unticked: more than a thin mark.
constexpr double kMinStateDifference = 0.25;
// Pixels of an unticked indicator that must stand out from the background.
constexpr int kMinIndicatorOutline = 30;

QImage picture(QWidget *widget)
{
    // Converting to one format lets the two grabs be compared pixel by pixel.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect indicatorOf(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QCheckBox *>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
    if (qobject_cast<QRadioButton *>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    return button->rect();
}

int pixelsUnlike(const QImage &image, const QRect &area, QRgb background)
{
    QImage plain(area.size(), QImage::Format_RGB32);
    plain.fill(background);
    // The plain image is filled with `background`, so only pixels that are not background colour
    // count.
    return ScreenshotCheck::differingPixels(image.copy(area), plain);
}

// The button drawn unticked and ticked; an exclusive set is opened for it.
std::pair<QImage, QImage> bothStates(QAbstractButton *button)
{
    QButtonGroup *group = button->group();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // drawing.
    if (group)
        group->setExclusive(false);
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    const bool wasChecked = button->isChecked();
    const QSignalBlocker quiet(button);
    button->setChecked(false);
    const QImage unchecked = picture(button);
    button->setChecked(true);
    const QImage checked = picture(button);
    button->setChecked(wasChecked);
    button->setAutoExclusive(autoExclusive);
    if (group)
        group->setExclusive(true);
    return {unchecked, checked};
}

} // namespace

namespace ToggleLook {

QString problem(QAbstractButton *button)
{
    const auto [unchecked, checked] = bothStates(button);
    const QRect indicator = indicatorOf(button);
    if (indicator.isEmpty())
        return QStringLiteral("no indicator");
    const int differing = ScreenshotCheck::differingPixels(unchecked.copy(indicator),
                                                           checked.copy(indicator));
    // For a 16 x 16 indicator the threshold is int(0.25 * 256) = 64, so 63 differing pixels fail.
    if (differing < int(kMinStateDifference * indicator.width() * indicator.height()))
        return QStringLiteral("ticked and unticked differ in %1 of %2 x %3 pixels")
            .arg(differing).arg(indicator.width()).arg(indicator.height());
    // A button whose indicator is its whole face stops here, without the outline test.
    if (indicator == button->rect())
        return {};
    // The bottom-right pixel of the unticked picture is taken as the background colour.
    const QRgb background = unchecked.pixel(unchecked.width() - 1, unchecked.height() - 1);
    const int outline = pixelsUnlike(unchecked, indicator, background);
    if (outline < kMinIndicatorOutline)
        return QStringLiteral("the unticked indicator shows in %1 pixels").arg(outline);
    return {};
}

} // namespace ToggleLook
