// The login dialog, offscreen, against a server that asks for passwords.
#include "DBLoginFormUnit.h"
#include "DbTestFixture.h"
#include "FennoriaGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace DbTest;

// Each test gets a new global SportDataModule tied to the test UI, which records questions and
// gives queued answers; it is deleted afterwards so no connection carries over to the next test.
class LoginFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
  }
  void TearDown() override
  {
    delete SportDataModule;
    SportDataModule = nullptr;
  }
  // The port is passed as text so that tests can enter ports that are not valid numbers.
  void Fill(TDBLoginForm& f, const TDbConnectionParams& p, const QString& port)
  {
    f.edDBServer->setText(p.Server);
    f.edDBName->setText(p.Database);
    f.edDBUser->setText(p.User);
    f.edPassword->setText(p.Password);
    f.edPort->setText(port);
  }
  TModuleEnvironment Env;
  TTestUserInterface Ui;
};

TEST_F(LoginFormTest, WrongPasswordShowsTheErrorAndKeepsTheDialogOpen)
{
  // A private cluster that demands passwords, so a wrong password really fails.
  TPasswordCluster cluster;
  ASSERT_TRUE(cluster.Started());
  TDBLoginForm form(SportDataModule);
  form.show();
  Fill(form, cluster.Params("Rudern", "falsch"), QString::number(cluster.Params("Rudern", "").Port));
  form.ConnectionButton->click();
  EXPECT_TRUE(form.lblGenerealConnectionError->isVisible());
  EXPECT_TRUE(form.lblGenerealConnectionError->text().startsWith("Fehler beim Verbinden zum SQL Server: ")) << form.lblGenerealConnectionError->text().toStdString();
  EXPECT_TRUE(form.lblGenerealConnectionError->text().contains("password", Qt::CaseInsensitive));
  EXPECT_FALSE(form.lblGenerealConnectionError->toolTip().isEmpty());
  EXPECT_TRUE(form.edPassword->isEnabled());
  EXPECT_TRUE(form.ConnectionButton->isEnabled());
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(SportDataModule->Connected());
  EXPECT_TRUE(Ui.Questions.isEmpty()) << "the wrong password was taken for a missing database";

  // The right password connects (creating the database) and closes the dialog with OK.
  Ui.Answers = {TDbAnswer::Yes};
  // The Yes answer queued above is the answer to the question about creating the missing database
  // "Rudern".
  form.edPassword->setText(TPasswordCluster::AdminPassword);
  form.ConnectionButton->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(SportDataModule->Connected());
}

TEST_F(LoginFormTest, NonNumericPortTakesTheDefaultPort)
{
  EXPECT_EQ(TDBLoginForm::ParsePort("5433"), 5433);
  // Text that is not a number, empty text and out-of-range text all fall back to 5432, the
  // PostgreSQL default port.
  EXPECT_EQ(TDBLoginForm::ParsePort("54a3"), 5432);
  EXPECT_EQ(TDBLoginForm::ParsePort(""), 5432);
  EXPECT_EQ(TDBLoginForm::ParsePort("99999"), 5432);

  // The attempt goes to port 5432 of the server named.
  TDBLoginForm form(SportDataModule);
  form.show();
  Fill(form, ServerParams("postgres"), "54x31");
  form.ConnectionButton->click();
  // The error names the socket file of port 5432, which shows where the attempt went.
  EXPECT_TRUE(form.lblGenerealConnectionError->text().contains(".s.PGSQL.5432")) << form.lblGenerealConnectionError->text().toStdString();
}

TEST_F(LoginFormTest, SkipClosesAtOnceAndResultsMapToConnectResults)
{
  EXPECT_EQ(TDBLoginForm::ResultFor(QDialog::Accepted), crSuccess);
  EXPECT_EQ(TDBLoginForm::ResultFor(QDialog::Rejected), crCancel);
  EXPECT_EQ(TDBLoginForm::ResultFor(TDBLoginForm::SkipResult), crSkip);
  // Any other result code maps to cancel.
  EXPECT_EQ(TDBLoginForm::ResultFor(7), crCancel);

  TDBLoginForm form(SportDataModule);
  // Execute() runs a modal loop, so the click is queued with a zero timer and fires once that loop
  // is running.
  QTimer::singleShot(0, &form, [&form] { form.btnSkip->click(); });
  EXPECT_EQ(form.Execute(), crSkip);
  QTimer::singleShot(0, &form, [&form] { form.CancelButton->click(); });
  EXPECT_EQ(form.Execute(), crCancel);
}

TEST_F(LoginFormTest, EnterMovesTheFocusAndExtendedOptionsAppearOnDoubleClick)
{
  TDBLoginForm form(SportDataModule);
  form.FillFromSettings();
  form.show();
  QApplication::setActiveWindow(&form);
  form.edDBUser->setFocus();
  // Offscreen, focus arrives asynchronously; WaitFor pumps events for up to 2000 ms until it does.
  ASSERT_TRUE(WaitFor([&] { return form.focusWidget() == form.edDBUser; }, 2000));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form.edDBUser, &enter);
  EXPECT_EQ(form.focusWidget(), form.edPassword);
  // Shift+Return moves the focus back to the previous field.
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
  QApplication::sendEvent(form.edPassword, &back);
  EXPECT_EQ(form.focusWidget(), form.edDBUser);
  EXPECT_FALSE(SportDataModule->Connected()) << "Enter pressed \"Verbinden\"";

  EXPECT_FALSE(form.edPort->isVisible());
  // A double click on the extended-options label shows the port and encryption fields and hides
  // the label.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.lblExtendedOptions, &dbl);
  EXPECT_TRUE(form.edPort->isVisible());
  EXPECT_TRUE(form.cbSecuredConnection->isVisible());
  EXPECT_FALSE(form.lblExtendedOptions->isVisible());
  EXPECT_EQ(form.edPort->text(), "5432");
}
