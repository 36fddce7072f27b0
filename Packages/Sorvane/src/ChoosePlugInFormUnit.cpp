/*
 * Builds a fixed-size dialog with a header label, a panel of radio buttons for the classes of a
 * plug-in registry, and OK/Cancel buttons, and ChoosePlugIn runs it modally. Button i stands for
 * registry item i, so GetCurrentPlugIn maps the checked button back by index into the registry
 * given to SetPlugIns. The registry must keep that order while the dialog is open.
 */
#include "ChoosePlugInFormUnit.h"

#include "PlugIns.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TChoosePlugInForm* ChoosePlugInForm = nullptr;

TChoosePlugInForm::TChoosePlugInForm(QWidget* owner) : QDialog(owner)
{
  setObjectName(QStringLiteral("ChoosePlugInForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  // SetFixedSize makes the dialog take the size its contents ask for, so it follows the panel size
  // that SetPlugIns fixes.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FHeaderLabel = new QLabel(this);
  FHeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
  FHeaderLabel->setAlignment(Qt::AlignCenter);
  FHeaderLabel->setWordWrap(true);
  FHeaderLabel->setMinimumHeight(25);
  layout->addWidget(FHeaderLabel);

  FPlugInsPanel = new QWidget(this);
  FPlugInsPanel->setObjectName(QStringLiteral("PlugInsPanel"));
  layout->addWidget(FPlugInsPanel);

  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(bevel);

  auto* buttonPanel = new QWidget(this);
  buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  auto* buttons = new QHBoxLayout(buttonPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  FOKButton = new QPushButton(QStringLiteral("OK"), buttonPanel);
  FOKButton->setObjectName(QStringLiteral("OKButton"));
  // As the default button, OK accepts the dialog on Enter.
  FOKButton->setDefault(true);
  FCancelButton = new QPushButton(QStringLiteral("Abbrechen"), buttonPanel);
  FCancelButton->setObjectName(QStringLiteral("CancelButton"));
  buttons->addWidget(FOKButton);
  buttons->addWidget(FCancelButton);
  layout->addWidget(buttonPanel);
  connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TChoosePlugInForm::SetPlugIns(const TPlugIns* plugIns)
{
  FPlugIns = plugIns;
  // The old radio buttons are freed before new ones are made; with a null registry the panel stays
  // empty.
  qDeleteAll(FButtons);
  FButtons.clear();
  if (!plugIns)
    return;
  int width = 200;
  int top = 0;
  for (int i = 0; i < plugIns->Count(); ++i) {
    const TPlugInClass* cls = plugIns->Items(i);
    auto* button = new QRadioButton(cls ? cls->Caption() : QString(), FPlugInsPanel);
    button->setObjectName(QStringLiteral("PlugInButton%1").arg(i));
    const int height = button->sizeHint().height();
    // Placed by hand, not by a layout: each button is 200 wide at x 16 and sits 4 pixels below the
    // previous one. Example: three buttons 20 high sit at 0, 24 and 48, and the panel becomes 72
    // high.
    button->setGeometry(16, top, 200, height);
    top += height + 4;
    width = qMax(width, 16 + 200);
    // Radio buttons with one parent are auto-exclusive in Qt, so checking another button unchecks
    // this one.
    button->setChecked(i == 0);
    button->show();
    FButtons.append(button);
  }
  FPlugInsPanel->setFixedSize(width, qMax(top, 0));
}

void TChoosePlugInForm::SetCurrentPlugIn(const TPlugInClass* cls)
{
  if (!cls || !FPlugIns)
    return;
  const int index = FPlugIns->IndexOf(cls);
  // Guards against a class not in the registry (-1) and against a registry changed since
  // SetPlugIns.
  if (index >= 0 && index < FButtons.size())
    FButtons.at(index)->setChecked(true);
}

const TPlugInClass* TChoosePlugInForm::GetCurrentPlugIn() const
{
  if (!FPlugIns)
    return nullptr;
  for (int i = 0; i < FButtons.size(); ++i)
    if (FButtons.at(i)->isChecked())
      return FPlugIns->Items(i);
  return nullptr;
}

bool ChoosePlugIn(const QString& caption, const QString& header, const TPlugIns* plugIns,
                  const TPlugInClass*& chosen)
{
  TChoosePlugInForm form(QApplication::activeWindow());
  form.setWindowTitle(QStringLiteral("%1 wählen").arg(caption));
  form.HeaderLabel()->setText(header);
  form.SetPlugIns(plugIns);
  form.SetCurrentPlugIn(chosen);
  // The form lives on the stack, so the global is reset right after exec returns.
  ChoosePlugInForm = &form;
  const int result = form.exec();
  ChoosePlugInForm = nullptr;
  if (result != QDialog::Accepted)
    return false;
  // With an empty registry no button is checked, and Chosen becomes nullptr on OK.
  chosen = form.GetCurrentPlugIn();
  return true;
}
