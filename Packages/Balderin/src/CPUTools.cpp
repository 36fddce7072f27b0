/*
 * Detects the processor through its identification instruction and turns the answers into feature
 * flags, a time-stamp rate and a readable name. InitCPUTools fills the global flags from leaf 0,
 * leaf 1 and, where offered, extended leaf 0x80000001; on builds without the instruction every
 * register reads zero and every flag stays false. GetCPUName reads the maker text and the
 * signature and hands them to GetCPUNameFor. That function splits the signature into family, model
 * and stepping and sends them to one maker's table of names. It falls back to the maker prefix
 * plus SProcessor, or to the raw numbers in hex.
 */
#include "CPUTools.h"

#include <QThread>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Defined only on x86 builds; elsewhere CPUID returns zeroed registers and the counter falls back
// to the steady clock.
#define MV_HAVE_CPUID 1
#endif

bool CPUSupportsMMX = false;
bool CPUSupportsSSE = false;
bool CPUSupportsSSE2 = false;
bool CPUSupports3DNow = false;
bool CPUSupports3DNowExt = false;
bool CPUIsAMD = false;
TCPUFeatures CPUFeatures;

TCPUIDResult CPUID(quint32 leaf)
{
  TCPUIDResult r;
#ifdef MV_HAVE_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, 0, a, b, c, d);
  r = {a, b, c, d};
#else
  Q_UNUSED(leaf);
#endif
  return r;
}

quint64 ReadTimeStampCounter()
{
#ifdef MV_HAVE_CPUID
  return __rdtsc();
#else
  // Ticks of the steady clock since its epoch, so GetCPUSpeed then measures that clock's tick rate
  // instead of a processor counter.
  return quint64(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void InitCPUTools()
{
  // Leaf 0 reports the highest standard leaf in EAX; leaf 1 is asked only when it exists, else its
  // registers stay zero and all its flags read false.
  const TCPUIDResult l0 = CPUID(0);
  const TCPUIDResult l1 = l0.EAX >= 1 ? CPUID(1) : TCPUIDResult();
  // The three SIMD flags are single bits of leaf 1's EDX, the same bits the loop below copies into
  // CPUFeatures.
  CPUSupportsMMX = l1.EDX & (1u << 23);
  CPUSupportsSSE = l1.EDX & (1u << 25);
  CPUSupportsSSE2 = l1.EDX & (1u << 26);
  CPUIsAMD = l0.ECX == 0x444D4163; // "cAMD", the end of "AuthenticAMD"
  // The reset keeps the five extended entries false when the extended leaf is absent, since the
  // block below then never touches them.
  CPUFeatures.reset();
  // Bit n of leaf 1's EDX goes to entry n; the enum lists its first 32 members in that bit order.
  for (int bit = 0; bit < 32; ++bit)
    CPUFeatures[size_t(bit)] = (l1.EDX >> bit) & 1;
  // Extended leaf 0x80000000 reports the highest extended leaf in EAX, so 0x80000001 is read only
  // when EAX is at least that value.
  const TCPUIDResult e0 = CPUID(0x80000000);
  if (e0.EAX >= 0x80000001) {
    const TCPUIDResult e1 = CPUID(0x80000001);
    // Without the extended leaf these two globals keep their initial false.
    CPUSupports3DNow = e1.EDX & (1u << 31);
    CPUSupports3DNowExt = e1.EDX & (1u << 30);
    // The extended entries come from bits 20, 22, 29, 30 and 31 of the extended EDX; the last two
    // repeat the two 3DNow globals set above.
    CPUFeatures[cfNoExecutePageProtection] = (e1.EDX >> 20) & 1;
    CPUFeatures[cfAMDMMXExtension] = (e1.EDX >> 22) & 1;
    CPUFeatures[cfLongModeCapable] = (e1.EDX >> 29) & 1;
    CPUFeatures[cf3DNowExtenstion] = (e1.EDX >> 30) & 1;
    CPUFeatures[cf3DNow] = (e1.EDX >> 31) & 1;
  }
}

qint64 GetCPUSpeed()
{
  using Clock = std::chrono::steady_clock;
  // The clock is read before the first counter sample and after the second, so the measured
  // seconds include any oversleep and the rate stays counts per real second. If the counter
  // advances 375,000,000 while 0.125 s pass, the result is 3,000,000,000.
  const auto t0 = Clock::now();
  const quint64 c0 = ReadTimeStampCounter();
  QThread::msleep(125);
  const quint64 c1 = ReadTimeStampCounter();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // A zero elapsed time returns 0 instead of dividing by zero.
  return seconds > 0 ? qint64(std::llround(double(c1 - c0) / seconds)) : 0;
}

namespace {

// Maps family, model and stepping to a name; combinations the switch does not list give
// SProcessor. extFamilyByte matters only in family 15, and brand only in family 6, models 8 and
// 11.
QString IntelName(int family, int model, int stepping, int extFamilyByte, int brand)
{
  switch (family) {
  case 4: {
    // Indexed by model; entry 6 is null, so model 6 falls through to SProcessor just as models
    // above 9 do.
    static const char* suffix[] = {"DX-25/33", "DX-50", "SX", "DX2", "SL", "SX2", nullptr, "DX2WB", "DX4", "DX4WB"};
    if (model >= 0 && model <= 9 && suffix[model])
      return QStringLiteral("80486 ") + QString::fromLatin1(suffix[model]);
    return SProcessor;
  }
  case 5:
    switch (model) {
    case 0:
      return QStringLiteral("Pentium P5 A-step");
    case 1:
      switch (stepping) {
      case 3:
        return QStringLiteral("Pentium P5 B1-step mit FDIV-Fehler");
      case 5:
        return QStringLiteral("Pentium P5 C1-step mit FDIV-Fehler");
      case 7:
        return QStringLiteral("Pentium P5 D1-step");
      default:
        return SProcessor;
      }
    case 2:
      switch (stepping) {
      case 1:
        return QStringLiteral("Pentium (P54) B1-step mit FDIV-Fehler");
      case 2:
        return QStringLiteral("Pentium (P54) B3-step mit FDIV-Fehler");
      case 4:
        return QStringLiteral("Pentium (P54) B5-step");
      case 5:
        return QStringLiteral("Pentium (P54) C2-step");
      case 6:
        return QStringLiteral("Pentium (P54) E-step");
      case 11:
        return QStringLiteral("Pentium (P54) B1-step");
      case 12:
        return QStringLiteral("Pentium (P54) C0-step");
      default:
        return SProcessor;
      }
    case 4:
      // Only stepping 3 gets the first name; every other stepping gets the second.
      return stepping == 3 ? QStringLiteral("Pentium MMX (P55) B1-step") : QStringLiteral("Pentium MMX (P55) A3-step");
    case 7:
      return QStringLiteral("Pentium (P54) for mobile use");
    case 8:
      switch (stepping) {
      case 1:
        return QStringLiteral("Mobile Pentium MMX 'Tillamook' (P55) A0-step");
      case 2:
        return QStringLiteral("Mobile Pentium MMX 'Tillamook' (P55) B2-step");
      default:
        return QStringLiteral("Mobile Pentium MMX 'Tillamook' (P55)");
      }
    default:
      return SProcessor;
    }
  case 6:
    switch (model) {
    case 1:
      switch (stepping) {
      case 1:
        return QStringLiteral("Pentium Pro B0-step");
      case 2:
        return QStringLiteral("Pentium Pro C0-step");
      case 6:
        return QStringLiteral("Pentium Pro A0-step");
      case 7:
        return QStringLiteral("Pentium Pro A1-step");
      case 9:
        return QStringLiteral("Pentium Pro B1-step");
      default:
        return QStringLiteral("Pentium Pro A-step");
      }
    case 3:
      return stepping == 3 ? QStringLiteral("Pentium 2 'Klamath' C0-step")
                           : QStringLiteral("Pentium 2 'Klamath' C1-step");
    case 5:
      return QStringLiteral("Pentium 2 B1-step");
    case 6:
      return QStringLiteral("Pentium Celeron 'Mendocino 'A0-step");
    case 7:
      // Stepping 3 and above gives the first name, 0 to 2 the second.
      return stepping >= 3 ? QStringLiteral("Pentium 3 'Katmai' C0-step") : QStringLiteral("Pentium 3 'Katmai' B0-step");
    case 8:
      // Brand 1 or 3 selects the first name; any other brand, 0 included, selects the second.
      if (brand == 1 || brand == 3)
        return QStringLiteral("Celeron 'Celermine' D0-step");
      return QStringLiteral("Pentium 3 'Coppermine' D0-step");
    case 9:
      return QStringLiteral("Pentium-M 'Banias' B1-step");
    case 11:
      return brand == 3 ? QStringLiteral("Celeron 'Tualatin' A1-step") : QStringLiteral("Pentium 3 'Tualatin' A1-step");
    case 13:
      return QStringLiteral("Pentium M 'Dothan'");
    default:
      return SProcessor;
    }
  case 7:
    return QStringLiteral("Itanium (IA-64) 'Merced'");
  case 15:
    // GetCPUNameFor passes a non-zero byte only for family 15; 1 picks the first name, and any
    // other non-zero value gives the generic one.
    if (extFamilyByte == 1)
      return QStringLiteral("Itanium 2 (IA-64) 'McKinley'");
    if (extFamilyByte != 0)
      return QStringLiteral("new Intel ") + SProcessor;
    switch (model) {
    case 0:
    case 1:
      return QStringLiteral("Pentium 4 'Willamette' D0-step");
    case 2:
      return QStringLiteral("Pentium 4 'Northwood' C1-step");
    case 3:
      return QStringLiteral("Pentium 4E 'Prescott' C0-step");
    case 4:
      return QStringLiteral("Pentium 4 'Prescott' E0-step'");
    case 6:
      return QStringLiteral("Pentium D");
    // Models 5 and 7 upward land here.
    default:
      return QStringLiteral("Pentium 4");
    }
  default:
    return SProcessor;
  }
}

// Rating is the brand's low five bits plus 22, followed by "00+". Brand 5 gives "Athlon 64 2700+",
// brand 8 "Mobile Athlon 64 3000+", brand 29 "Mobile Athlon 64-M 5100+".
QString AthlonXPRating(const QString& name, int b)
{
  QString n = name;
  if (b == 8 || b == 9)
    n = QStringLiteral("Mobile ") + n;
  else if (b == 29 || b == 30)
    n = QStringLiteral("Mobile ") + n + QStringLiteral("-M");
  return n + u' ' + QString::number((b & 31) + 22) + QStringLiteral("00+");
}

// Same scheme with an offset of 24: brand 0x20 gives "Sempron 2400+", brand 33 "Mobile Sempron
// 2500+".
QString SempronRating(const QString& name, int b)
{
  const QString n = (b == 33 || b == 35) ? QStringLiteral("Mobile ") + name : name;
  return n + u' ' + QString::number((b & 31) + 24) + QStringLiteral("00+");
}

// The brand selects the kind and the hundreds: 20 and up UP with 800, 16 to 19 2P with 200, lower
// MP with 100. The number is twice the brand's low five bits plus those hundreds plus 38. Brand 16
// gives 32 + 200 + 38 = 270, so "Opteron 64 Model 2P 270".
QString OpteronModel(const QString& name, int b)
{
  int factor;
  QString kind;
  if (b >= 20) {
    kind = QStringLiteral(" UP");
    factor = 8;
  } else if (b >= 16) {
    kind = QStringLiteral(" 2P");
    factor = 2;
  } else {
    kind = QStringLiteral(" MP");
    factor = 1;
  }
  QString result = name + kind + u' ' + QString::number((b & 31) * 2 + factor * 100 + 38) + u' ';
  // Low three bits 2 or 3 add a suffix; otherwise trimmed() drops the trailing space left for it.
  if ((b & 7) == 2)
    result += QStringLiteral("HE");
  else if ((b & 7) == 3)
    result += QStringLiteral("EE");
  return result.trimmed();
}

// Family 4 depends on model alone and families 5 and 6 on model and stepping; family 15 is named
// from the brand alone.
QString AMDName(int family, int model, int stepping, int brand)
{
  switch (family) {
  case 4:
    switch (model) {
    case 14:
      return QStringLiteral("5x86");
    case 15:
      return QStringLiteral("5x86WB");
    default:
      return SProcessor;
    }
  case 5:
    switch (model) {
    case 0:
      return QStringLiteral("K5 PR75/90/100 (SSA5 type) 1.5x Mode");
    case 1:
      return QStringLiteral("K5 PR120/133 (5k86 type) 1.5x Mode");
    case 2:
      return QStringLiteral("K5 PR166 (5k86 type) 1.75x Mode");
    case 3:
      return QStringLiteral("K5 PR200 (5k86 type) 2.0x Mode");
    case 6:
      return QStringLiteral("K6 PR166-266");
    case 7:
      return QStringLiteral("K6 PR166-300");
    case 8:
      return stepping == 12 ? QStringLiteral("K6-2 'Chomper' (CTX core)") : QStringLiteral("K6-2");
    case 9:
      return QStringLiteral("K6-III 'Sharptooth'");
    default:
      return SProcessor;
    }
  case 6:
    switch (model) {
    case 0:
      return QStringLiteral("K7 Engineering sample");
    case 1:
      return stepping == 2 ? QStringLiteral("Athlon 'Classic' Model 1 (K7) C2-step")
                           : QStringLiteral("Athlon 'Classic' Model 1 (K7) C1-step");
    case 2:
      return stepping == 2 ? QStringLiteral("Athlon 'Classic' Model 2(K7) A2-step")
                           : QStringLiteral("Athlon 'Classic' Model 2 (K7) A1-step");
    case 3:
      return QStringLiteral("Duron 'Spitfire' Model 3");
    case 4:
      return QStringLiteral("Athlon 'Thunderbird' Model 4");
    case 6:
      return QStringLiteral("neuerer Athlon 'Palomino' Model 6 ");
    case 7:
      return QStringLiteral("Duron 'Morgan' Model 7 ");
    case 8:
      return QStringLiteral("Athlon XP") + QStringLiteral(" 'Thoroughbred'") + QStringLiteral(" Model 8");
    case 10:
      return QStringLiteral("Athlon XP 'Barton' Model 10");
    default:
      return SProcessor;
    }
  case 15: {
    QString name;
    // Ranges are tested in order: 0x0C to 0x17, then 0x18 to 0x1F, then 0x20 to 0x27; every other
    // brand from 2 up, values above 0x27 included, goes to AthlonXPRating.
    if (brand >= 0x0C && brand <= 0x17)
      name = OpteronModel(QStringLiteral("Opteron 64 Model"), brand);
    else if (brand >= 0x18 && brand <= 0x1F)
      name = QStringLiteral("FX-%1").arg((brand & 31) + 24).prepend(QStringLiteral("Athlon 64 "));
    else if (brand >= 0x20 && brand <= 0x27)
      name = SempronRating(QStringLiteral("Sempron"), brand);
    else if (brand >= 2)
      name = AthlonXPRating(QStringLiteral("Athlon 64"), brand);
    else
      name = QStringLiteral("Athlon 64");
    // Brands 0 and 1 end as "Athlon 64 Engineer Sample".
    if (brand < 2)
      name += QStringLiteral(" Engineer Sample");
    return name;
  }
  default:
    return SProcessor;
  }
}

// GetCPUNameFor uses this for two maker texts; family, model and, for model 7, stepping bit 3
// decide.
QString CyrixName(int family, int model, int stepping)
{
  switch (family) {
  case 4:
    return model == 4 ? QStringLiteral("Media GX") : QStringLiteral("Cyrix 5x86");
  case 5:
    if (model == 2)
      return QStringLiteral("Cyrix M1 6x86");
    if (model == 4)
      return QStringLiteral("Centaur C6");
    if (model == 8)
      return QStringLiteral("Centaur C2");
    if (model == 9)
      return QStringLiteral("Centaur C3");
    return SProcessor;
  case 6:
    switch (model) {
    case 0:
      return QStringLiteral("Cyrix M2 6x86MX");
    case 5:
      return QStringLiteral("Cyrix III 'Samuel I'");
    case 6:
      return QStringLiteral("Cyrix III 'Samuel I'");
    case 7:
      // A set bit 3 picks the first name: stepping 8 or 9 does, stepping 7 does not.
      return (stepping & 8) ? QStringLiteral("Cyrix III 'Ezra'") : QStringLiteral("Cyrix III 'Samuel II'");
    default:
      return SProcessor;
    }
  default:
    return SProcessor;
  }
}

} // namespace

// The signature packs stepping in bits 0 to 3, model in 4 to 7 and family in 8 to 11, and the
// brand is the low byte of leaf 1's EBX. Signature 0x0524, for example, splits into family 5,
// model 2 and stepping 4.
QString GetCPUNameFor(const QString& vendor, quint32 signature, quint32 brandWord)
{
  // Upper-cased so the substring tests below match any letter case.
  const QString maker = vendor.toUpper();
  const int stepping = signature & 0xF;
  const int model = (signature >> 4) & 0xF;
  const int family = (signature >> 8) & 0xF;
  // Bits 12 to 19, handed on to IntelName for family 15 only.
  const int extByte = (signature >> 12) & 0xFF;
  const int brand = brandWord & 0xFF;
  // The table knows processors from before the extended model and family
  // numbers; a later processor would match an old row by its low bits alone.
  const int extModel = (signature >> 16) & 0xF;
  const int extFamily = (signature >> 20) & 0xFF;
  // Example: 0x000306A9 has family 6 and extended model 3, so it counts as newer. Both IntelName
  // and AMDName are then bypassed and the result is only the maker prefix plus SProcessor.
  const bool newer = (family == 6 && extModel != 0) || (family == 15 && (extModel != 0 || extFamily != 0));
  if (maker.contains(QStringLiteral("INTEL"))) {
    // For IntelName only family 6 is cut short; family 15 still goes through the table, which
    // inspects extByte instead.
    if (newer && family == 6)
      return QStringLiteral("Intel ") + SProcessor;
    return QStringLiteral("Intel ") + IntelName(family, model, stepping, family == 15 ? extByte : 0, brand);
  }
  if (maker.contains(QStringLiteral("AMD")))
    return QStringLiteral("AMD ") + (newer ? SProcessor : AMDName(family, model, stepping, brand));
  if (maker.contains(QStringLiteral("CENTAUR")) || maker.contains(QStringLiteral("CYRIX")))
    return QStringLiteral("VIA ") + CyrixName(family, model, stepping);
  if (maker.contains(QStringLiteral("UMC")))
    return QStringLiteral("UMC ") + (model == 1 ? QStringLiteral("U5D") : model == 2 ? QStringLiteral("U5S") : SProcessor);
  if (maker.contains(QStringLiteral("NEXGEN")))
    return QStringLiteral("NexGen ") + (family == 5 ? QStringLiteral("Nx586") : SProcessor);
  if (maker.contains(QStringLiteral("RISE")))
    return QStringLiteral("Rise Technology ") +
           (model == 0 ? QStringLiteral("mP6 (0.25 µm)") : model == 2 ? QStringLiteral("mP6 (0.18 µm)") : SProcessor);
  if (maker.contains(QStringLiteral("SIS")))
    return QStringLiteral("SiS ") + (family == 5 ? QStringLiteral("55x") : SProcessor);
  if (maker.contains(QStringLiteral("TMX86")))
    return QStringLiteral("Transmeta ") +
           (model == 4 ? QStringLiteral("Crusoe TM3x00") : model >= 5 ? QStringLiteral("Crusoe TM5x00") : SProcessor);
  if (maker.contains(QStringLiteral("NSC")))
    return QStringLiteral("National Semiconductor ") + SProcessor;
  // No maker text matched: the raw fields in hex. Signature 0x0543 gives "extfam 0h fam 5h mod 4h
  // step 3h ", trailing space included.
  return QStringLiteral("extfam %1h fam %2h mod %3h step %4h ")
    .arg(extByte, 0, 16)
    .arg(family, 0, 16)
    .arg(model, 0, 16)
    .arg(stepping, 0, 16);
}

QString GetCPUName()
{
  const TCPUIDResult l0 = CPUID(0);
  // Thirteen bytes with a zero end. The maker text lies in EBX, EDX and ECX in that order, which
  // is why the copies are not in register order.
  char vendor[13] = {};
  memcpy(vendor, &l0.EBX, 4);
  memcpy(vendor + 4, &l0.EDX, 4);
  memcpy(vendor + 8, &l0.ECX, 4);
  // Without leaf 1, a zero signature and brand word are passed on.
  const TCPUIDResult l1 = l0.EAX >= 1 ? CPUID(1) : TCPUIDResult();
  return GetCPUNameFor(QString::fromLatin1(vendor), l1.EAX, l1.EBX);
}
