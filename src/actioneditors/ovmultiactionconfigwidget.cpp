#include "actioneditors/ovmultiactionconfigwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"

namespace {

constexpr int kRowHeight = 40;
constexpr int kTextRole = Qt::UserRole + 2;
constexpr int kTitleRole = Qt::UserRole + 3;

OVActionCanvasLabel *slotOf(QObject *key)
{
    return qobject_cast<OVActionCanvasLabel *>(key);
}

// The state object an item shows; empty when "State" is outside "States".
QJsonObject shownState(const QJsonObject &item)
{
    const QJsonArray states = item.value(QStringLiteral("States")).toArray();
    const int state = item.value(QStringLiteral("State")).toInt(0);
    return state >= 0 && state < states.size() ? states.at(state).toObject() : QJsonObject();
}

QString rowText(const QJsonObject &item)
{
    const QString name = shownState(item).value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? item.value(QStringLiteral("Name")).toString() : name;
}

void showRowData(QListWidgetItem *row)
{
    const QString title = row->data(kTitleRole).toString();
    const QString text = row->data(kTextRole).toString();
    row->setText(title.isEmpty() ? text : text + QLatin1Char('\n') + title);
}

} // namespace

OVMultiActionConfigWidget::OVMultiActionConfigWidget(QWidget *parent)
    : QWidget(parent)
{
    buildTitleBar();
    m_list = new QListWidget(this);
    m_list->setMaximumSize(1200, 630);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemPressed, this, &OVMultiActionConfigWidget::onItemPressed);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar, 0);
    column->addWidget(m_list, 1);
    column->addSpacing(8);
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addSpacing(55);
    page->addLayout(column);
    page->addSpacing(55);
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
    m_key = key;
    rebuildRows();
}

void OVMultiActionConfigWidget::rebuildRows()
{
    m_list->clear();
    OVActionCanvasLabel *key = slotOf(m_key);
    if (!key)
        return;
    const QJsonArray items = key->getMultiActionData();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        auto *row = new QListWidgetItem;
        row->setSizeHint(QSize(m_list->width(), kRowHeight));
        row->setData(kTextRole, rowText(item));
        row->setData(kTitleRole, shownState(item).value(QStringLiteral("Title")).toString());
        showRowData(row);
        m_list->addItem(row);
    }
    m_list->setCurrentItem(nullptr);
}

void OVMultiActionConfigWidget::setMultiActionTitle(const QString &title, int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item)
        return;
    item->setData(kTitleRole, title);
    showRowData(item);
}

void OVMultiActionConfigWidget::onItemPressed(QListWidgetItem *item)
{
    OVActionCanvasLabel *key = slotOf(m_key);
    const int row = m_list->row(item);
    if (!key || row < 0)
        return;
    const QString uuid = key->getMultiActionItemData(row).value(QStringLiteral("UUID")).toString();
    emit sigMultiActionCurrentItemChanged(row, uuid);
}

// A press on empty space selects the multi-action itself.
bool OVMultiActionConfigWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (!m_list->itemAt(press->position().toPoint())) {
            m_list->setCurrentItem(nullptr);
            m_list->clearSelection();
            if (OVActionCanvasLabel *key = slotOf(m_key))
                emit sigMultiActionCurrentItemChanged(-1, key->getActionData().UUID);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OVMultiActionConfigWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
