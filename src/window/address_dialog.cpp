// Laying out the address box and copying the address.
#include "address_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>

namespace qtx {

namespace {
constexpr int kAddressColumns = 60;  // characters per line of the address
constexpr int kMostLines = 12;       // beyond this the field scrolls
}  // namespace

AddressDialog::AddressDialog(QWidget* parent, const QString& title, const QString& text,
                             const QString& address)
    : QDialog(parent) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);

  auto* row = new QHBoxLayout();
  auto* icon = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                      .pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignTop);
  row->addWidget(icon);
  auto* reason = new QLabel(text, this);
  reason->setTextFormat(Qt::PlainText);
  reason->setWordWrap(true);
  row->addWidget(reason, 1);
  layout->addLayout(row);

  address_ = new QPlainTextEdit(address, this);
  address_->setObjectName(QStringLiteral("address"));
  address_->setReadOnly(true);
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // An address has no spaces: it wraps anywhere, so every character stays in view.
  address_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  address_->setWordWrapMode(QTextOption::WrapAnywhere);
  address_->setAccessibleName(QStringLiteral("Address"));
  const QFontMetrics metrics(address_->font());
  const int width = metrics.horizontalAdvance(QLatin1Char('m')) * kAddressColumns;
  const int lines = std::clamp(
      static_cast<int>((metrics.horizontalAdvance(address) + width - 1) / std::max(width, 1)), 1,
      kMostLines);
  address_->setMinimumWidth(width + 2 * address_->frameWidth() + 8);
  // A spare line: a wrap may fall a few characters earlier than the average width says.
  address_->setFixedHeight((lines + 2) * metrics.lineSpacing() + 2 * address_->frameWidth() +
                           2 * static_cast<int>(address_->document()->documentMargin()));
  layout->addWidget(address_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  copy_ = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copy_->setAccessibleDescription(QStringLiteral("Copy the address to the clipboard"));
  connect(copy_, &QPushButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(address_->toPlainText());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace qtx
