#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

class QLabel;

// One tab of the slot-kind selector: an optional picture and a text,
// styled as selected or not.
class OVControllerButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OVControllerButton(QWidget *parent = nullptr);

    void changeStyles(bool selected);
    bool isOnClickStyles() const { return m_selectedStyle; }

    void setDisplayIcon(const QString &path);
    QPixmap displayIcon() const;
    void setDisplayText(const QString &text);
    QString displayText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    // Fills the unselected background; transparent lets the bar show through.
    QString backgroundColor = QStringLiteral("transparent");
    bool m_selectedStyle = false;
};
