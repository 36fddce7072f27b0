#pragma once
// The database module. At start-up it shows the splash messages and makes the
// event bus active; the connection itself is made later by the main window.
#include <QString>

class TSportDataModule {
public:
  TSportDataModule();
  ~TSportDataModule();
  TSportDataModule(const TSportDataModule&) = delete;
  TSportDataModule& operator=(const TSportDataModule&) = delete;

  // Shows Text on the splash window while the program starts.
  void SplashMessage(const QString& text);
  const QString& LastSplashMessage() const { return FLastSplashMessage; }

private:
  QString FLastSplashMessage;
};

extern TSportDataModule* SportDataModule;
