/*
 * Stacks a fixed-height search box over the slot-kind tabs and forwards both widgets' signals as
 * its own. The tabs follow the device: onCurrentDeviceChanged looks the model up in a static
 * table, shows or hides each of the four tabs by the row's flags, and then selects the row's tab.
 * The style sheet is read per edition from the software's UUID, and one device model gets its own
 * search box font and look. paintEvent draws the style's widget primitive so that the style sheet
 * can paint this plain QWidget.
 */
#include "widgets/ovsearchwidget.h"

#include "widgets/ovactionlibrarystyle.h"
#include "widgets/ovcontrollerselectioninterface.h"
#include "core/ovcoreconfiguration.h"
#include "widgets/ovsearchbox.h"
#include "OVCommon/src/utilities.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// Which tabs a device model has slots for, and the one selected for it.
struct TabsOfModel
{
    // Every model listed here shares the same four flags and the same selected tab.
    QStringList models;
    bool keypad;
    bool information;
    bool secondaryScreen;
    bool knob;
    // Passed to setCurrentController once the tabs are shown or hidden.
    QString selected;
};

const QList<TabsOfModel> &tabsOfModels()
{
    // Built once, on the first call; the lookup uses the first row listing a model.
    static const QList<TabsOfModel> rows{
        {{"Orvane[Q51]", "PQN-L6201", "Orvane[Q51V2]", "ZenloPro", "LF-730",
          "KivoDeviceVision02", "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D",
          "Z-618", "Orvane[Q54]", "Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340",
          "JRMQ64_QZT", "KEBA", "ZP6IN2", "Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29",
          "Orvane-Q73"},
         true, false, false, false, "Keypad"},
        {{"Orvane[Q51S]", "ZenloProV2", "UW-371", "WZR-ONE", "NT280", "KivoDeviceVision01",
          "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E", "VDR620R", "GW270", "RV06",
          "OMRU_UQ27", "Pindel_UQ27"},
         true, true, false, false, "Keypad"},
        {{"Hesk-YV2", "ZenloProKB", "Hesk-YV4", "Hesk-YV7", "SAMBREX"},
         true, false, false, true, "Keypad"},
        {{"Orvane[Q58]"}, false, false, true, false, "SecondaryScreen"},
        {{"L6202L"}, true, false, true, true, "Keypad"},
    };
    return rows;
}

} // namespace

OVSearchWidget::OVSearchWidget(QWidget *parent) : QWidget(parent)
{
    m_searchBox = new OVSearchBox(this);
    m_searchBox->setFixedHeight(25);
    m_controllerSelector = new OVControllerSelectionInterface(this);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_searchBox);
    column->addWidget(m_controllerSelector);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 8);
    layout->setSpacing(0);
    layout->addLayout(column);

    // The sheet is chosen by the edition key and the software's UUID.
    setStyleSheet(readEditionStyleSheet(QStringLiteral("ActionSearchWidget"),
                                        OVCoreConfiguration::getSoftwareUUID()));
    // This model gets a centred translucent box; the placeholder selector matches only while the
    // placeholder is the Chinese text.
    if (Utilities::getCurrentDevice() == QLatin1String("L6202L")) {
        m_searchBox->setFont(QFont(QString::fromUtf8("黑体"), 12));
        m_searchBox->setAlignment(Qt::AlignCenter);
        m_searchBox->setStyleSheet(QString::fromUtf8(
            "QLineEdit { background-color: rgba(139, 139, 139, 128); border-radius: 10px;}"
            "QLineEdit[placeholderText=\"搜索\"] { color: white; }"));
    }

    // Searches and cancels from the box, and tab changes from the selector, leave this widget
    // unchanged.
    connect(m_searchBox, &OVSearchBox::sigSearchContentChanged, this,
            &OVSearchWidget::sigSearchContentChanged);
    connect(m_searchBox, &OVSearchBox::sigCancelSearch, this, &OVSearchWidget::sigCancelSearch);
    connect(m_controllerSelector, &OVControllerSelectionInterface::sigControllerChanged, this,
            &OVSearchWidget::sigControllerChanged);
}

void OVSearchWidget::clearSearchInput()
{
    // An empty box would not change on clear(), so no textChanged and no cancel would follow; the
    // cancel is emitted here instead. Otherwise clear() empties the text, and the box emits the
    // cancel itself.
    if (m_searchBox->text().isEmpty())
        emit sigCancelSearch();
    else
        m_searchBox->clear();
}

QString OVSearchWidget::getCurrentController() const
{
    return m_controllerSelector->getCurrentController();
}

void OVSearchWidget::setControllerHidden(const QString &kind, bool hidden)
{
    if (kind == QLatin1String("Keypad"))
        m_controllerSelector->setKeypadControllerHidden(hidden);
    else if (kind == QLatin1String("Information"))
        m_controllerSelector->setInformationControllerHidden(hidden);
    else if (kind == QLatin1String("SecondaryScreen"))
        m_controllerSelector->setSecondaryScreenControllerHidden(hidden);
    else if (kind == QLatin1String("Knob"))
        m_controllerSelector->setKnobControllerHidden(hidden);
}

void OVSearchWidget::setControllerInterfaceHidden(bool hidden)
{
    m_controllerSelector->setHidden(hidden);
}

void OVSearchWidget::onCurrentDeviceChanged(const QString &model)
{
    // "L6202L" matches the last row: keypad, secondary screen and knob are shown, information is
    // hidden and "Keypad" is selected. A model in no row changes nothing.
    for (const TabsOfModel &row : tabsOfModels()) {
        if (!row.models.contains(model))
            continue;
        m_controllerSelector->setKeypadControllerHidden(!row.keypad);
        m_controllerSelector->setInformationControllerHidden(!row.information);
        m_controllerSelector->setSecondaryScreenControllerHidden(!row.secondaryScreen);
        m_controllerSelector->setKnobControllerHidden(!row.knob);
        // Selected after the visibility changes, so the chosen tab is already shown.
        m_controllerSelector->setCurrentController(row.selected);
        return;
    }
}

void OVSearchWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
