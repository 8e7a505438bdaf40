#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPaintEvent;
class QPushButton;

// The strip at the top of the main window: forum, store, tutorials and
// settings buttons. For the "L6202L" keypad it is a compact panel with a
// title, the settings button and a connection-state label instead. The
// layout is chosen once, by the current device at construction.
class OVToolbarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVToolbarWidget(QWidget *parent);
    ~OVToolbarWidget() override;

    // Each does nothing for a button the layout does not have.
    void setForumButtonHidden(bool hidden);
    void setTutorialsButtonHidden(bool hidden);
    void setStoreButtonHidden(bool hidden);
    // Shows or hides the forum and tutorials buttons as the edition wants
    // them; "L6202L" keeps what construction gave.
    void setButtonsForEdition(const QString &edition);

    // The compact layout's connection label; null while no compact toolbar
    // exists.
    static QLabel *GetConnectTitle();

    // The forum page for a language index of an edition: the forum address
    // setting with the query key "lang".
    static QString forumPageUrl(int languageIndex, const QString &edition);
    // Settings key of the forum address, and its default.
    static constexpr auto kForumUrlKey = "Forum/Url";
    static constexpr auto kDefaultForumUrl = "https://forum.orvane.invalid/";

    // For tests: the buttons; null where the layout has none.
    QPushButton *forumButton() const { return m_forumButton; }
    QPushButton *storeButton() const { return m_storeButton; }
    QPushButton *tutorialsButton() const { return m_tutorialsButton; }
    QPushButton *settingButton() const { return m_settingButton; }

signals:
    void sigShowOrvaneStoreInterface(const QString &page);
    void sigShowOrvaneSettingInterface();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildNormalLayout();
    void buildCompactLayout();
    QPushButton *makeButton(const char *tooltipKey, const QString &defaultText,
                            const QString &icon, int side);
    void openForum();

    QPushButton *m_forumButton = nullptr;
    QPushButton *m_storeButton = nullptr;
    QPushButton *m_tutorialsButton = nullptr;
    QPushButton *m_settingButton = nullptr;
    static QLabel *s_connectTitle;
};
