#pragma once
// Connectors over a file. The base opens the file named in the settings
// with the parameters of four virtual operations; the output connector
// writes everything sent through it into the file, from its start (an
// existing file is emptied first). An advisory lock keeps a second instance
// of the program from writing the same file; readers are not hindered.
// A failing write is logged and shows as csDisconnected until a write
// succeeds again.
#include "Connector.h"

class TFileConnector : public TConnector {
  MV_CLASS(TFileConnector, TConnector)
public:
  TFileConnector() = default;
  ~TFileConnector() override;

  static const TPropertiesClass* GetPropertiesClass();

  // The open file's descriptor; -1 when closed.
  int Handle() const { return FHandle; }
  bool OwningValidHandle() const { return FHandle >= 0; }

protected:
  // open(2) access mode; the base opens for reading.
  virtual int GetAccessMode() const;
  // open(2) creation flags; O_TRUNC empties the file only once it is locked.
  virtual int GetCreationFlags() const;
  // open(2) status flags: O_DSYNC with WriteThrough.
  virtual int GetFlags() const;
  // flock(2) lock taken after opening (0: none); failing to get it fails the open.
  virtual int GetShareMode() const;

  bool DoOpen() override;
  void DoClose() override;

  // Writes all Size bytes; false (logged, csDisconnected) on an error.
  bool WriteAll(const char* data, quint32 size);

private:
  int FHandle = -1;
};

class TFileOutputConnector : public TFileConnector {
  MV_CLASS(TFileOutputConnector, TFileConnector)
public:
  TFileOutputConnector() = default;
  ~TFileOutputConnector() override;
  static QString Caption() { return QStringLiteral("File (Output)"); }

protected:
  int GetAccessMode() const override;
  int GetCreationFlags() const override;
  int GetShareMode() const override;
  void DoSendData(TConnection* connection, const char* data, quint32 size) override;
};
