#pragma once

#include <QJsonObject>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "devicecanvas/custombutton.h"
#include "ovlibrary/ovlibrarytypes.h"

class QHBoxLayout;
class QVBoxLayout;

// A row of the profile list as the scene row shows it.
struct OVSceneEntry
{
    QString name;
    QListWidgetItem *item = nullptr;
    ProfileInformation information;
};

// The page bar below a device view's keys: six page buttons for the pages of
// the current main profile and, for the "L6202L", a row of scene buttons.
class OVPages : public QWidget
{
    Q_OBJECT
public:
    explicit OVPages(QWidget *parent = nullptr);
    ~OVPages() override;
    // The page bar constructed last, or null once it is gone.
    static OVPages *GetInstance();

    // The profile list's rows in order, or nothing while there is no list.
    using SceneSource = std::function<std::optional<QList<OVSceneEntry>>()>;
    // Where every scene row reads its scenes; the main window hands it in.
    static void setSceneSource(SceneSource source);

    void setCurrentDeviceUUID(const QString &uuid) { m_deviceUUID = uuid; }
    QString getCurrentDeviceUUID() const { return m_deviceUUID; }
    void setCurrentDeviceSerialNumber(const QString &serial) { m_serialNumber = serial; }
    void setCurrentProfileName(const QString &name) { m_profileName = name; }
    QString getCurrentProfileName() const { return m_profileName; }
    void setCurrentProfilePath(const QString &path) { m_profilePath = path; }
    QString getCurrentProfilePath() const { return m_profilePath; }
    void setCurrentMainProfileName(const QString &name) { m_mainProfileName = name; }
    QString getCurrentMainProfileName() const { return m_mainProfileName; }
    void setCurrentMainProfilePath(const QString &path) { m_mainProfilePath = path; }
    QString getCurrentMainProfilePath() const { return m_mainProfilePath; }
    QString getCurrentPageID() const { return m_currentPage; }
    QList<QPushButton *> pageButtons() const { return m_pageButtons; }

    void initPageWidget();
    QJsonObject getPages();
    void updatePages(const QJsonObject &pages);

    void previousPage();
    void nextPage();
    void gotoPage(int number);
    void moverightevent();
    void moveleftevent();

    void changedCurrentPageButtonStyle();
    void setClickStyle(QPushButton *button);
    void setReleaseStyle(QPushButton *button);

    // Scene row of the "L6202L" form.
    void UpdateChangJing();
    void onClickProfileItem(bool checked);
    void moveupevent();
    void movedownevent();
    void next();
    void backWards();
    void showandhideclick();
    void addProfile();
    void delProfile();
    bool isSceneRowOpen() const { return m_sceneRowOpen; }
    static QList<CustomButton *> sceneButtons();
    static QPushButton *currentSceneButton();

    bool eventFilter(QObject *object, QEvent *event) override;

signals:
    void sigPageChanged(const QString &pageId);
    // What the user asks of the scene row; the main window passes it on to
    // the profile panel and the profile list.
    void sigSelectScene(const ProfileInformation &information);
    void sigCreateScene();
    void sigRemoveScene(const ProfileInformation &information);
    void sigRenameScene(QListWidgetItem *item, const QString &name);

public slots:
    void onPageClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static bool isSceneForm();
    void buildPlainForm();
    void buildSceneForm();
    QHBoxLayout *buildPageRow(const QSize &buttonSize, const QString &buttonStyle);
    bool resolveMainProfile(QString &name, QString &path);
    int currentPageIndex() const;
    void clickPage(int index);
    void showSceneGroup(int step);
    void markCurrent(QPushButton *button, bool current);

    bool m_sceneRowOpen = true;
    int m_sceneGroup = 0;
    QString m_deviceUUID;
    QString m_serialNumber;
    QString m_profileName;
    QString m_profilePath;
    QString m_mainProfileName;
    QString m_mainProfilePath;
    QString m_currentPage;
    QList<QPushButton *> m_pageButtons;
    QHBoxLayout *m_pageLayout = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_toggle = nullptr;

    static OVPages *ovpage;
};
