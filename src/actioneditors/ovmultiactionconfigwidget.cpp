/*
 * Lays out the multi-action editing page: a title bar with a return button and a title label sits
 * above the multi-action list, with 55 px free at either side. The page keeps no list logic
 * itself. The key object and row titles pass straight to the list, the list's current-item signal
 * is re-emitted as this widget's own, and a click on the return button is reported as
 * sigMultiActionConfigCompleted. paintEvent lets the style sheet's background show on this plain
 * widget.
 */
#include "actioneditors/ovmultiactionconfigwidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/ovmultiactionlistwidget.h"

OVMultiActionConfigWidget::OVMultiActionConfigWidget(QWidget *parent)
    : QWidget(parent)
{
    buildTitleBar();
    m_list = new OVMultiActionListWidget(this);
    // The 1200 px maximum width matches the title bar's, so the two stay the same width when the
    // page is wide.
    m_list->setMaximumSize(1200, 630);
    connect(m_list, &OVMultiActionListWidget::sigMultiActionCurrentItemChanged, this,
            &OVMultiActionConfigWidget::sigMultiActionCurrentItemChanged);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar, 0);
    // The list takes all spare height; the title bar keeps its 72 px minimum.
    column->addWidget(m_list, 1);
    // Eight pixels stay free below the list.
    column->addSpacing(8);
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addSpacing(55);
    page->addLayout(column);
    page->addSpacing(55);
    // The rule matches every QWidget descendant, so all children get this background unless their
    // own sheets override it.
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
}

void OVMultiActionConfigWidget::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    m_titleBar->setMaximumWidth(1200);
    m_titleBar->setMinimumHeight(72);
    m_returnButton = new QPushButton(m_titleBar);
    m_returnButton->setObjectName(QStringLiteral("multiActionReturnButton"));
    m_returnButton->setFixedSize(128, 48);
    m_returnButton->setIcon(QIcon(QStringLiteral(":/images/return.png")));
    // Fetched once at construction, so the button text does not follow a later language change.
    m_returnButton->setText(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Multiaction"), QStringLiteral("操作流"), QString()));
    m_returnButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background-color: rgb(45, 45, 45);"
        " background-position: left; color: rgb(230, 230, 230); font-size: 16px;"
        " font-weight: bold; text-align: left; }"
        "QPushButton:hover { color: rgb(255, 255, 255); }"
        "QPushButton:pressed { color: rgb(200, 200, 200); }"));
    connect(m_returnButton, &QPushButton::clicked, this,
            &OVMultiActionConfigWidget::sigMultiActionConfigCompleted);
    m_titleLabel = new QLabel(m_titleBar);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_returnButton, 0);
    bar->addWidget(m_titleLabel, 1);
}

void OVMultiActionConfigWidget::setMultiActionPointer(QObject *key)
{
    // The key is kept here as well as handed to the list.
    m_key = key;
    m_list->setMultiActionPointer(key);
}

void OVMultiActionConfigWidget::setMultiActionTitle(const QString &title, int row)
{
    m_list->setMultiActionTitle(title, row);
}

void OVMultiActionConfigWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass paints no style-sheet background by itself; drawing PE_Widget with the
    // widget's style option makes it do so.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
