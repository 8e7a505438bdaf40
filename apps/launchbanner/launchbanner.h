#pragma once

#include <QString>
#include <QWidget>

class QMovie;

// The splash window: the animated picture and, when asked, the software
// name and version at the top left and a text in the middle.
class LaunchBanner : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        bool draw = false;
        QString softwareName;
        QString version;
        QString centre;
    };

    LaunchBanner(const QString &imagePath, const Texts &texts, QWidget *parent = nullptr);

    static Texts textsFromArguments(const QStringList &arguments);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMovie *m_movie = nullptr;
    Texts m_texts;
};
