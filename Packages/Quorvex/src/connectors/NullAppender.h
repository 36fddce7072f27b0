#pragma once
// A log4cxx appender that discards every event; known to log4cxx's class
// loader as "NullAppender" (the settings' TLogNullAppender).
#include <log4cxx/appenderskeleton.h>

namespace mvlog {
using namespace log4cxx;

class NullAppender : public AppenderSkeleton {
public:
  DECLARE_LOG4CXX_OBJECT(NullAppender)
  BEGIN_LOG4CXX_CAST_MAP()
  LOG4CXX_CAST_ENTRY(NullAppender)
  LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
  END_LOG4CXX_CAST_MAP()

  NullAppender() = default;
  void close() override {}
  bool requiresLayout() const override { return false; }

protected:
  void append(const spi::LoggingEventPtr&, helpers::Pool&) override {}
};
} // namespace mvlog
