#pragma once

#include <QPushButton>
#include <QString>

class QEnterEvent;
class QEvent;
class QLabel;
class QPixmap;

// The header of one icon pack in the icon library: an arrow that shows
// whether the pack's grid is expanded, the pack's icon and its name with
// the number of icons. The icon library toggles the grid on `clicked`.
class OVIconLibraryCategory : public QPushButton
{
    Q_OBJECT

public:
    explicit OVIconLibraryCategory(QWidget *parent = nullptr);

    void setIcon(const QPixmap &icon);
    void setCategory(const QString &category);
    QString getCategory() const;
    // The grid was shown (true) or hidden.
    void onChlicked(bool expanded);
    bool isActionsShow() const { return m_expanded; }
    void updateArrowStyle();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_arrowLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    bool m_hovered = false;
    bool m_expanded = false;
};
