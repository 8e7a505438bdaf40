#pragma once

#include <QString>
#include <QWidget>

class OVControllerSelectionInterface;
class OVSearchBox;

// The bar above the action library: the search line and the slot-kind
// tabs, which follow the current device model. The icon library uses it
// too, without the tabs.
class OVSearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVSearchWidget(QWidget *parent = nullptr);

    void clearSearchInput();
    QString getCurrentController() const;
    // "Keypad", "Information", "SecondaryScreen" or "Knob"; others do nothing.
    void setControllerHidden(const QString &kind, bool hidden);
    void setControllerInterfaceHidden(bool hidden);

public slots:
    // Shows the tabs `model` has slots for and selects one; an unknown
    // model changes nothing.
    void onCurrentDeviceChanged(const QString &model);

signals:
    void sigSearchContentChanged(const QString &searchContent);
    void sigCancelSearch();
    void sigControllerChanged(const QString &controller);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OVSearchBox *m_searchBox = nullptr;
    OVControllerSelectionInterface *m_controllerSelector = nullptr;
};
