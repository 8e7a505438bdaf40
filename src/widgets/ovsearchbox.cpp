/*
 * Builds a line edit with a disabled search action in front and a clear button laid out at its
 * right end. onSearchContentChanged shows the button and reserves room for it once text appears,
 * hides it when the text empties, and turns each change into either a search signal or a cancel
 * signal. The box filters the button's own enter and leave events to swap its icon for hover.
 */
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
    m_searchAction = new QAction(QIcon(QStringLiteral(":/images/search_icon_646464.png")),
                               QString(), this);
    // Disabled, the symbol is only shown and does nothing when clicked.
    m_searchAction->setEnabled(false);
    addAction(m_searchAction, QLineEdit::LeadingPosition);

    m_clearButton = new QPushButton(QIcon(kClearIcon), QString(), this);
    // Clicking clear leaves the keyboard focus in the line.
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->hide();
    m_clearButton->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the button to the right end, inside the edit.
    layout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_clearButton);

    setPlaceholderText(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Search"), QString::fromUtf8("搜索"), QString()));
    connect(this, &QLineEdit::textChanged, this, &OVSearchBox::onSearchContentChanged);
    connect(m_clearButton, &QPushButton::clicked, this, &QLineEdit::clear);
}

void OVSearchBox::onSearchContentChanged(const QString &searchContent)
{
    // isHidden, not isVisible: the text may change while the box is not shown.
    if (!searchContent.isEmpty() && m_clearButton->isHidden()) {
        m_clearButton->show();
        // The right text margin keeps typed text from running under the button; hiding the button
        // leaves the margin as it is.
        setTextMargins(0, 0, m_clearButton->width(), 0);
    } else if (searchContent.isEmpty() && !m_clearButton->isHidden()) {
        m_clearButton->hide();
    }
    // Emptying the text by any means, the clear button included, ends the search.
    if (searchContent.isEmpty())
        emit sigCancelSearch();
    else
        emit sigSearchContentChanged(searchContent);
}

bool OVSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_clearButton) {
        // Enter and Leave on the button swap in the lighter icon and back.
        if (event->type() == QEvent::Enter)
            m_clearButton->setIcon(QIcon(kClearHoverIcon));
        else if (event->type() == QEvent::Leave)
            m_clearButton->setIcon(QIcon(kClearIcon));
    }
    return QLineEdit::eventFilter(watched, event);
}
