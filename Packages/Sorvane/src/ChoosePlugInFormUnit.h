#pragma once
// A modal dialog that lets the user pick one plug-in class of a registry:
// one radio button per class, the first checked unless a class is preset.
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TPlugIns;
class TPlugInClass;

class TChoosePlugInForm : public QDialog {
  Q_OBJECT
public:
  explicit TChoosePlugInForm(QWidget* owner = nullptr);

  // Shows one radio button per class of PlugIns (not owned), in registry
  // order, replacing earlier buttons; the first is checked.
  void SetPlugIns(const TPlugIns* plugIns);
  // Checks the button of Class (nothing when Class is nullptr or not listed).
  void SetCurrentPlugIn(const TPlugInClass* cls);
  // The class of the checked button; nullptr when none is checked.
  const TPlugInClass* GetCurrentPlugIn() const;

  QLabel* HeaderLabel() const { return FHeaderLabel; }
  QWidget* PlugInsPanel() const { return FPlugInsPanel; }
  QPushButton* OKButton() const { return FOKButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  const QList<QRadioButton*>& Buttons() const { return FButtons; }

private:
  const TPlugIns* FPlugIns = nullptr;
  QLabel* FHeaderLabel;
  QWidget* FPlugInsPanel;
  QPushButton* FOKButton;
  QPushButton* FCancelButton;
  QList<QRadioButton*> FButtons;
};

// The dialog while ChoosePlugIn shows it; nullptr otherwise.
extern TChoosePlugInForm* ChoosePlugInForm;

// Shows the dialog modally over the active window: title "<Caption> wählen",
// Header above the choices, Chosen preselected. On OK, Chosen receives the
// checked class and the answer is true; otherwise Chosen stays and the
// answer is false.
bool ChoosePlugIn(const QString& caption, const QString& header, const TPlugIns* plugIns,
                  const TPlugInClass*& chosen);
