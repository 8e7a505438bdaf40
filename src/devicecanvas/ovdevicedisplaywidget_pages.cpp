// Pages and folders of the device view.
#include "ovdevicedisplaywidget.h"

#include "ovpages.h"

void OVDeviceDisplayWidget::displayParentWidget(const ActionData &) {}

void OVDeviceDisplayWidget::displayChildWidget(const ActionData &) {}

void OVDeviceDisplayWidget::gotoPreviousPage()
{
    if (m_pages)
        m_pages->previousPage();
}

void OVDeviceDisplayWidget::gotoNextPage()
{
    if (m_pages)
        m_pages->nextPage();
}

void OVDeviceDisplayWidget::gotoPage(int page)
{
    if (m_pages)
        m_pages->gotoPage(page);
}

void OVDeviceDisplayWidget::onPageChanged(const QString &) {}
