#include "widgets/ovsearchbox.h"

#include "OVCommon/src/language/languageutilities.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace {

const QString kClearIcon = QStringLiteral(":/images/cancel_icon_e6e6e6.png");
const QString kClearHoverIcon = QStringLiteral(":/images/cancel_icon_ffffff.png");

} // namespace

OVSearchBox::OVSearchBox(QWidget *parent) : QLineEdit(parent)
{
    searchAction = new QAction(QIcon(QStringLiteral(":/images/search_icon_646464.png")),
                               QString(), this);
    searchAction->setEnabled(false);
    addAction(searchAction, QLineEdit::LeadingPosition);

    clearButton = new QPushButton(QIcon(kClearIcon), QString(), this);
    clearButton->setFocusPolicy(Qt::NoFocus);
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->hide();
    clearButton->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(clearButton);

    setPlaceholderText(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Search"), QString::fromUtf8("搜索"), QString()));
    connect(this, &QLineEdit::textChanged, this, &OVSearchBox::onSearchContentChanged);
    connect(clearButton, &QPushButton::clicked, this, &QLineEdit::clear);
}

void OVSearchBox::onSearchContentChanged(const QString &searchContent)
{
    // isHidden, not isVisible: the text may change while the box is not shown.
    if (!searchContent.isEmpty() && clearButton->isHidden()) {
        clearButton->show();
        setTextMargins(0, 0, clearButton->width(), 0);
    } else if (searchContent.isEmpty() && !clearButton->isHidden()) {
        clearButton->hide();
    }
    if (searchContent.isEmpty())
        emit sigCancelSearch();
    else
        emit sigSearchContentChanged(searchContent);
}

bool OVSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == clearButton) {
        if (event->type() == QEvent::Enter)
            clearButton->setIcon(QIcon(kClearHoverIcon));
        else if (event->type() == QEvent::Leave)
            clearButton->setIcon(QIcon(kClearIcon));
    }
    return QLineEdit::eventFilter(watched, event);
}
