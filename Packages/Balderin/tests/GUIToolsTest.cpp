/*
 * Tests widget helpers, the choice dialogs, colour adjustment and cross drawing. The Set* helpers
 * must change a widget's value without emitting its change signals and must leave its connections
 * in place; counters bumped by connected lambdas check both. Dialog tests queue their answer
 * through OnDialog before opening the modal dialog, because that call blocks until the dialog
 * closes. The queued action then finds the dialog, checks its contents and clicks a button.
 */
#include "ColorTools.h"
#include "GUITools.h"
#include "GraphicsTools.h"
#include "MoreDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

TEST(GUITools, SettersRunNoHandlersAndKeepThem)
{
  QWidget frame;
  // Every connected signal bumps this counter, so 0 after the Set* calls means none of them fired.
  int changes = 0;
  auto* edit = new QLineEdit(&frame);
  QObject::connect(edit, &QLineEdit::textChanged, [&] { ++changes; });
  auto* memo = new QPlainTextEdit(&frame);
  QObject::connect(memo, &QPlainTextEdit::textChanged, [&] { ++changes; });
  auto* combo = new QComboBox(&frame);
  combo->addItems({"a", "b"});
  QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
  auto* picker = new QDateTimeEdit(&frame);
  QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, [&] { ++changes; });
  auto* check = new QCheckBox(&frame);
  QObject::connect(check, &QCheckBox::toggled, [&] { ++changes; });

  SetEdit(edit, "Regatta");
  SetMemo(memo, "Zeile 1\nZeile 2");
  SetComboBox(combo, 1);
  SetDateTimePicker(picker, EncodeDateTime(2026, 5, 1, 9, 30, 0, 0));
  SetCheckBox(check, true);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(edit->text(), "Regatta");
  EXPECT_EQ(memo->toPlainText(), "Zeile 1\nZeile 2");
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(picker->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(9, 30)));
  EXPECT_TRUE(check->isChecked());

  // The handlers are still attached.
  edit->setText("x");
  check->setChecked(false);
  // One change each from setText and setChecked shows the connections survived.
  EXPECT_EQ(changes, 2);
}

TEST(GUITools, RadioButtonsOfAGroupStaySilent)
{
  QWidget frame;
  auto* a = new QRadioButton("a", &frame);
  auto* b = new QRadioButton("b", &frame);
  a->setChecked(true);
  int toggles = 0;
  for (QRadioButton* rb : {a, b})
    QObject::connect(rb, &QRadioButton::toggled, [&] { ++toggles; });
  // a and b share a parent, so checking b unchecks a through Qt's auto-exclusivity, and still no
  // toggled signal is emitted.
  SetRadioButton(b, true);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  EXPECT_EQ(toggles, 0);

  QButtonGroup group;
  auto* c = new QRadioButton("c", &frame);
  auto* d = new QRadioButton("d", &frame);
  group.addButton(c);
  group.addButton(d);
  c->setChecked(true);
  int groupToggles = 0;
  QObject::connect(&group, &QButtonGroup::buttonToggled, [&] { ++groupToggles; });
  // Inside a QButtonGroup, switching to d emits no buttonToggled either.
  SetRadioButton(d, true);
  EXPECT_TRUE(d->isChecked());
  EXPECT_EQ(groupToggles, 0);
}

TEST(GUITools, EnablingTreesLabelsAndMenus)
{
  QWidget frame;
  auto* box = new QWidget(&frame);
  auto* inner = new QLineEdit(box);
  auto* button = new QPushButton(&frame);
  DisableParentAndChildren(&frame);
  for (QWidget* w : {static_cast<QWidget*>(&frame), box, static_cast<QWidget*>(inner), static_cast<QWidget*>(button)})
    EXPECT_TRUE(w->testAttribute(Qt::WA_ForceDisabled)); // each one disabled itself, not only through its parent
  EnabledParentAndChildren(&frame);
  EXPECT_TRUE(inner->isEnabled());
  // Only the box and what it contains are disabled; the sibling button stays enabled.
  SetParentAndChildrenEnabled(box, false);
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_TRUE(button->isEnabled());
  // Re-enabling the frame alone leaves the box's own setting off.
  frame.setEnabled(true);
  EXPECT_FALSE(box->isEnabled());

  QLabel label("Stand: ");
  AddLabelCaption(&label, "bereit");
  // A null label is ignored, and the caption is appended to the existing text.
  AddLabelCaption(nullptr, "x");
  EXPECT_EQ(label.text(), "Stand: bereit");

  QMenuBar bar;
  QMenu* datei = bar.addMenu("&Datei");
  datei->addAction("&Öffnen");
  bar.addMenu("Be&arbeiten");
  // The lookup ignores case and the "&" accelerator marks and returns the QAction; for a menu bar
  // item that is the menu's action.
  EXPECT_EQ(FindMenuItemByCaption(&bar, "datei"), datei->menuAction());
  EXPECT_EQ(FindMenuItemByCaption(&bar, "BEARBEITEN")->text(), "Be&arbeiten");
  EXPECT_EQ(FindMenuItemByCaption(&bar, QString::fromUtf8("Öffnen")), nullptr); // sub-menus are not searched
  EXPECT_EQ(FindMenuItemByCaption(datei, QString::fromUtf8("öffnen"))->text(), QString::fromUtf8("&Öffnen"));
}

namespace {
// Runs Action on the dialog once it is shown.
void OnDialog(std::function<void(QWidget*)> action)
{
  // Runs inside the modal loop the dialog call starts. The ASSERT leaves only this lambda, not the
  // test.
  QTimer::singleShot(0, [action] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    action(w);
  });
}
} // namespace

TEST(MoreDialogs, ComboChoose)
{
  int index = 7; // invalid: the first item is selected
  OnDialog([](QWidget* d) {
    EXPECT_EQ(d->objectName(), "ComboChooseDialog");
    EXPECT_EQ(d->windowTitle(), "Bahn");
    // Checks the fixed object name, title and size of the dialog.
    EXPECT_EQ(d->size(), QSize(280, 120));
    auto* combo = d->findChild<QComboBox*>("cbChoice");
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(2);
    d->findChild<QPushButton*>("btnCancel")->click();
  });
  EXPECT_FALSE(ComboChoose("Bahn", "Welche Bahn?", {"1", "2", "3"}, index));
  EXPECT_EQ(index, 2); // cancelled, yet the selection is handed back

  OnDialog([](QWidget* d) {
    // A valid index preselects that item.
    EXPECT_EQ(d->findChild<QComboBox*>("cbChoice")->currentIndex(), 1);
    d->findChild<QPushButton*>("btnOK")->click();
  });
  index = 1;
  EXPECT_TRUE(ComboChoose("Bahn", "Welche Bahn?", {"1", "2", "3"}, index));
  EXPECT_EQ(index, 1);
}

TEST(MoreDialogs, SingleChoiceBox)
{
  int index = 1;
  OnDialog([](QWidget* d) {
    EXPECT_EQ(d->objectName(), "SingleChoiceDialog");
    // The radio buttons are named by index, so index 1 preselects rbChoice1, and choosing
    // rbChoice2 hands back 2.
    EXPECT_TRUE(d->findChild<QRadioButton*>("rbChoice1")->isChecked());
    d->findChild<QRadioButton*>("rbChoice2")->setChecked(true);
    d->findChild<QPushButton*>("btnOK")->click();
  });
  EXPECT_TRUE(SingleChoiceBox("Drucken", "Was soll gedruckt werden?", {"Startliste", "Ergebnisse", "Beides"}, index));
  EXPECT_EQ(index, 2);

  OnDialog([](QWidget* d) { d->findChild<QPushButton*>("btnCancel")->click(); });
  // Cancel makes the call return false.
  EXPECT_FALSE(SingleChoiceBox("Drucken", "?", {"a", "b"}, index));
}

TEST(ColorTools, ColorizeColor)
{
  EXPECT_EQ(ColorizeColor(QColor(255, 0, 0), ccRed, 10), QColor(255, 0, 0));
  // The amount is added to the chosen channels and capped at 255, so red stays 255 while green and
  // blue rise to 10.
  EXPECT_EQ(ColorizeColor(QColor(255, 0, 0), ccAll, 10), QColor(255, 10, 10));
  EXPECT_EQ(ColorizeColor(QColor(10, 20, 30), ccBlue, 5), QColor(10, 20, 35));
  // Results stop at 0: 20 - 50 gives 0.
  EXPECT_EQ(ColorizeColor(QColor(10, 20, 30), ccGreen, -50), QColor(10, 0, 30));
  // ccAlpha and ccNone both leave the compared colour unchanged.
  EXPECT_EQ(ColorizeColor(QColor(10, 20, 30), ccAlpha, 50), QColor(10, 20, 30));
  EXPECT_EQ(ColorizeColor(QColor(10, 20, 30), ccNone, 50), QColor(10, 20, 30));
}

TEST(GraphicsTools, DrawCross)
{
  QImage image(21, 21, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    // Arms of size 5 around (10,10) run from 5 towards 15, horizontally and vertically.
    DrawCross(&p, QPoint(10, 10), 5);
  }
  auto black = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); };
  EXPECT_TRUE(black(5, 10));
  EXPECT_TRUE(black(14, 10));
  EXPECT_FALSE(black(15, 10)); // end point not drawn
  EXPECT_TRUE(black(10, 5));
  EXPECT_TRUE(black(10, 14));
  EXPECT_FALSE(black(10, 15));
  EXPECT_FALSE(black(4, 10));
  // Only the horizontal and vertical arms are drawn, so (11,11) and (4,10), before the start, stay
  // white.
  EXPECT_FALSE(black(11, 11));
}
