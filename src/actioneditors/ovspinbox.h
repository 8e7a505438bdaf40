#pragma once

#include <QSpinBox>

class QLineEdit;
class QValidator;

// An integer spin box without a context menu that can drop any text
// selection the moment it is made, so stepping never leaves the number
// highlighted.
class OVSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit OVSpinBox(QWidget *parent = nullptr);

    // The editors' look: white digits on grey with arrow pictures.
    static QString editorStyleSheet();
    ~OVSpinBox() override;

    // Each call with true adds one more connection; false removes them.
    void enableDeselect(bool enable);
    void setValidator(const QValidator *validator);
    const QValidator *validator() const;

private slots:
    void onSelectionChanged();

private:
    QLineEdit *m_lineEdit = nullptr;
};
