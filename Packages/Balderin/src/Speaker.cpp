/*
 * Plays a tone by synthesizing 16-bit mono PCM into a memory buffer and streaming it to an audio
 * sink on the default output, while a local event loop waits out the duration. Two file-level
 * QPointers expose the running sink and wait loop, so NoSound can stop the sound and end the wait
 * early. Sound clears both when it returns.
 */
#include "Speaker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <cmath>

namespace {
QPointer<QAudioSink> CurrentSink;
QPointer<QEventLoop> CurrentWait;
} // namespace

QByteArray MakeTonePcm(quint16 frequency, quint16 duration, int sampleRate)
{
  // Sample count from rate and milliseconds, e.g. 44100 Hz × 500 ms / 1000 = 22050 samples, two
  // bytes each.
  const qint64 samples = qint64(sampleRate) * duration / 1000;
  QByteArray pcm(samples * 2, '\0');
  // Amplitude is 30 % of the full 16-bit range.
  const double amplitude = 0.3 * 32767;
  for (qint64 i = 0; i < samples; ++i) {
    const double v = amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate);
    qToLittleEndian<qint16>(qint16(std::lround(v)), pcm.data() + 2 * i);
  }
  return pcm;
}

void Sound(quint16 frequency, quint16 duration)
{
  QEventLoop wait;
  CurrentWait = &wait;
  // The timer ends the wait whether or not a sink starts, so the silent case also lasts the full
  // duration.
  QTimer::singleShot(duration, &wait, &QEventLoop::quit);

  std::unique_ptr<QAudioSink> sink;
  QByteArray pcm;
  QBuffer buffer;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (frequency >= 19 && !device.isNull()) {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format)) {
      pcm = MakeTonePcm(frequency, duration, format.sampleRate());
      buffer.setData(pcm);
      buffer.open(QIODevice::ReadOnly);
      sink = std::make_unique<QAudioSink>(device, format);
      CurrentSink = sink.get();
      sink->start(&buffer);
    }
  }
  // User input is held back while the loop runs; timers and other events are still served.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (sink)
    sink->stop();
  CurrentSink = nullptr;
  CurrentWait = nullptr;
}

void NoSound()
{
  if (CurrentSink)
    CurrentSink->stop();
  if (CurrentWait)
    CurrentWait->quit();
}
