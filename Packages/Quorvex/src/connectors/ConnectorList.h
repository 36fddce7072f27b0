#pragma once
// The list of configured connectors. Start-up only creates and frees it; the
// connectors, their settings format and open/close-all come with the
// connector package's own work.
class TConnectorList {
public:
  TConnectorList();
  ~TConnectorList();
  TConnectorList(const TConnectorList&) = delete;
  TConnectorList& operator=(const TConnectorList&) = delete;
  int Count() const { return 0; }
};
