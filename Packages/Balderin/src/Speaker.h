#pragma once
// A tone on the sound output.
#include <QByteArray>
#include <QtGlobal>

// Plays a sine tone of Frequency Hz for Duration ms and returns afterwards
// (serving the event loop meanwhile). Below 19 Hz, or without a sound
// output, it stays silent for the duration.
void Sound(quint16 frequency, quint16 duration);
// Stops a tone that is still playing.
void NoSound();
// The tone as 16-bit signed mono PCM samples at SampleRate.
QByteArray MakeTonePcm(quint16 frequency, quint16 duration, int sampleRate = 44100);
