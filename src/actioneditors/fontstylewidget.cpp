#include "actioneditors/fontstylewidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "OVCommon/src/utilities.h"
#include "actioneditors/ovspinbox.h"

FontStyleWidget::FontStyleWidget(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setFixedSize(300, 150);
    m_hideTitle = new QCheckBox(Utilities::getCurrentLanguageSceneName(QStringLiteral("DoNotShowTitle"),
                                                                    QStringLiteral("不显示标题")), this);
    m_hideTitle->setToolTip(Utilities::getCurrentLanguageSceneName(
        QStringLiteral("DoNotShowTitleToolTips"), QStringLiteral("是否显示标题")));
    m_hideTitle->setObjectName(QStringLiteral("hideTitleCheckBox"));
    connect(m_hideTitle, &QCheckBox::clicked, this,
            [this] { emit sendIsShowTitle(m_hideTitle->checkState()); });

    m_positions = new QButtonGroup(this);
    auto *positionRow = new QHBoxLayout;
    const QList<QPair<int, QString>> positions{{kBottom, QStringLiteral("bottom")},
                                               {kMiddle, QStringLiteral("middle")},
                                               {kTop, QStringLiteral("top")}};
    for (const auto &position : positions) {
        QPushButton *button = toggle(position.second + QStringLiteral("PositionButton"),
                                     position.second);
        m_positions->addButton(button, position.first);
        positionRow->addWidget(button);
    }
    connect(m_positions, &QButtonGroup::idClicked, this, &FontStyleWidget::sendFontPosition);

    m_family = new QFontComboBox(this);
    connect(m_family, &QFontComboBox::textActivated, this, &FontStyleWidget::sendFontFamily);
    m_size = new OVSpinBox(this);
    m_size->enableDeselect(true);
    m_size->setRange(1, 200);
    connect(m_size, &QSpinBox::valueChanged, this, &FontStyleWidget::sendFontSize);

    m_bold = toggle(QStringLiteral("boldButton"), QStringLiteral("B"));
    connect(m_bold, &QPushButton::clicked, this, &FontStyleWidget::sendFontBoldState);
    m_italic = toggle(QStringLiteral("italicButton"), QStringLiteral("I"));
    connect(m_italic, &QPushButton::clicked, this, &FontStyleWidget::sendFontItalicState);
    m_underline = toggle(QStringLiteral("underlineButton"), QStringLiteral("U"));
    connect(m_underline, &QPushButton::clicked, this, &FontStyleWidget::sendFontUnderLineState);
    m_colourButton = new QPushButton(this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    connect(m_colourButton, &QPushButton::clicked, this, &FontStyleWidget::chooseColour);

    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(m_size);
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addWidget(m_underline);
    styleRow->addWidget(m_colourButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_hideTitle);
    layout->addLayout(positionRow);
    layout->addWidget(m_family);
    layout->addLayout(styleRow);
    hide();
}

void FontStyleWidget::initControlState(Qt::CheckState hideTitle, int position,
                                       const QString &family, int size, bool bold, bool italic,
                                       bool underline, const QColor &colour)
{
    const QSignalBlocker sizeBlocker(m_size);
    const QSignalBlocker familyBlocker(m_family);
    m_hideTitle->setCheckState(hideTitle);
    if (QAbstractButton *button = m_positions->button(position))
        button->setChecked(true);
    m_family->setCurrentFont(QFont(family));
    m_size->setValue(size);
    m_bold->setChecked(bold);
    m_italic->setChecked(italic);
    m_underline->setChecked(underline);
    m_colour = colour;
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

QPushButton *FontStyleWidget::toggle(const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setCheckable(true);
    return button;
}

void FontStyleWidget::chooseColour()
{
    const QColor colour = QColorDialog::getColor(m_colour, this);
    if (!colour.isValid())
        return;
    m_colour = colour;
    emit sendFontColor(colour);
}
