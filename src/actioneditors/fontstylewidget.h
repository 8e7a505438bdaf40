#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class OVSpinBox;
class QButtonGroup;
class QCheckBox;
class FontFamilySelectButton;
class QPushButton;

// The title style popup: hide the title, its position, font family, size,
// bold, italic, underline and colour. Each user change raises one signal;
// initControlState raises those of the hide-title box and the size box when
// what they show changes.
class FontStyleWidget : public QWidget
{
    Q_OBJECT

public:
    // Positions as the key slot's setTitleAlignment takes them.
    static constexpr int kTop = 36;
    static constexpr int kBottom = 68;
    static constexpr int kMiddle = 132;

    explicit FontStyleWidget(QWidget *parent);

    // Test seam: answers in place of the colour dialog (initial colour,
    // title); an invalid colour is a cancelled dialog.
    using ColourChooser = std::function<QColor(const QColor &, const QString &)>;
    static void setColourChooserForTesting(ColourChooser chooser);

    void initControlState(Qt::CheckState hideTitle, int position, const QString &family, int size,
                          bool bold, bool italic, bool underline, const QColor &colour);

    // Restyling: one position button marked as selected, a toggle button
    // styled by its flag, the colour button painted with the colour.
    void changedBottomCenterStytle();
    void changedCenterStytle();
    void changedTopCenterStytle();
    void changedBoldStytle();
    void changedItalicStyle();
    void changedUnderLineStyle();
    void changedColorStyle();

signals:
    void sendIsShowTitle(const Qt::CheckState &hideTitle);
    void sendFontPosition(int position);
    void sendFontFamily(const QString &family);
    void sendFontSize(int size);
    void sendFontBoldState(bool bold);
    void sendFontItalicState(bool italic);
    void sendFontUnderLineState(bool underline);
    void sendFontColor(const QColor &colour);

public slots:
    // Each control's signal reaches one of these, which raises the popup's.
    void clickedNoShowTitle(int state);
    // The position button that sent the click; invoked by anything else,
    // it reports the bottom.
    void clickedFontPositionButton();
    void changedFontFamily(const QString &family);
    void changedFontSize(int size);
    void clickedBoldButton();
    void clickedItalicButton();
    void clickedUnderLineButton();
    // Asks for a colour; the popup shows again whatever the answer.
    void changedFontColor();

private:
    void initWidget();
    void buildHideTitleBox();
    QWidget *buildPositionGroup();
    void buildSizeBox();
    QWidget *buildStyleGroup();
    void buildColourButton();
    QWidget *buttonGroupWidget();
    QPushButton *toggle(const QString &objectName, const QString &icon, const QString &toolTip,
                        QWidget *group);
    void showSize(int size);
    void selectPosition(int position);

    QCheckBox *m_hideTitle = nullptr;
    QButtonGroup *m_positions = nullptr;
    FontFamilySelectButton *m_family = nullptr;
    OVSpinBox *m_size = nullptr;
    QPushButton *m_bold = nullptr;
    QPushButton *m_italic = nullptr;
    QPushButton *m_underline = nullptr;
    QPushButton *m_colourButton = nullptr;
    QColor m_colour = Qt::white;
    bool m_isBold = false;
    bool m_isItalic = false;
    bool m_isUnderline = false;
};
