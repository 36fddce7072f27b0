#pragma once
// Named loggers (one per unit, e.g. "LineProtocol") over log4cxx.
//
//   static const auto logger = MvLogger("LineProtocol");
//   LOG4CXX_WARN(logger, "Zeile verworfen: " << line);   // QString streams as UTF-8
//
// ConfigureLogging() takes the name=value lines of [Logging]. Accepted keys:
// the Log4D keys of existing settings files, mapped to log4cxx, and log4cxx's
// own "log4j." keys, which pass unchanged:
//
//   log4d.rootLogger=LEVEL[, appender...]       -> log4j.rootLogger
//   log4d.logger.NAME=LEVEL[, appender...]      -> log4j.logger.NAME
//   log4d.category.NAME=...                     -> log4j.logger.NAME
//   log4d.additive.NAME / additivity.NAME=bool  -> log4j.additivity.NAME
//   log4d.threshold=LEVEL                       -> log4j.threshold
//   log4d.debug / log4d.configDebug=bool        -> log4j.debug
//   log4d.appender.A=CLASS                      CLASS one of
//       TLogFileAppender        -> FileAppender
//       TLogRollingFileAppender -> RollingFileAppender
//       TLogODSAppender, TLogStreamAppender -> ConsoleAppender (standard error:
//                                  the debugger output of this platform)
//       TLogNullAppender        -> NullAppender (discards; registered by the
//                                  connector package)
//   log4d.appender.A.fileName   -> .File        log4d.appender.A.append -> .Append
//   log4d.appender.A.maxFileSize -> .MaxFileSize  .maxBackupIndex -> .MaxBackupIndex
//   log4d.appender.A.threshold  -> .Threshold
//   log4d.appender.A.layout=CLASS: TLogSimpleLayout, TLogPatternLayout, TLogHTMLLayout
//   log4d.appender.A.layout.pattern -> .layout.ConversionPattern
//
// Lines that fit none of these (and appenders of unknown classes, with the
// loggers' references to them) are left out with a warning; a broken section
// never stops start-up. An empty section logs INFO and above to standard error.
#include <QString>
#include <QStringList>
#include <log4cxx/logger.h>
#include <ostream>

log4cxx::LoggerPtr MvLogger(const char* name);

// Streams a QString into a log message as UTF-8.
std::ostream& operator<<(std::ostream& os, const QString& s);

// Configures log4cxx from the lines; returns the warnings it logged.
QStringList ConfigureLogging(const QStringList& sectionLines);

// Maps one Log4D key to its log4cxx key; empty when the key is not accepted.
QString MapLoggingKey(const QString& key);
// Maps a Log4D appender or layout class to its log4cxx class; empty when unknown.
QString MapLoggingClass(const QString& log4dClass);
