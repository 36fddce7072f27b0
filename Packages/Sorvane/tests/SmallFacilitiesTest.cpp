// The cache, the CSV reader, the event-handler list and the plug-in chooser.
#include "CSVReader.h"
#include "Cache.h"
#include "ChoosePlugInFormUnit.h"
#include "EventHandlerList.h"
#include "PackageContext.h"
#include "PlugIns.h"
#include "SorvanePackage.h"
#include "StreamErrors.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Cache item with a fixed size, so the cache can total sizes and evict. A plain TBaseCacheItem
// counts as size unknown and adds 0 to CacheSize: 60 + 70 = 130 with the unknown item present.
class TSizedItem : public TBaseCacheItem {
public:
  TSizedItem(const QString& key, int size) : TBaseCacheItem(key), Size(size) {}
  int GetSize() const override { return Size; }
  int Size;
};

// Returns keys in list order, to check which items eviction and clean-up leave and in what
// sequence.
QStringList Keys(const TBaseCache& cache)
{
  QStringList out;
  for (int i = 0; i < cache.Items()->Count(); ++i)
    out << cache.Items()->Items(i)->Key();
  return out;
}

// Real waits: the validity checks depend on CacheTickCount advancing with wall-clock milliseconds.
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

TEST(Cache, ValidityKinds)
{
  const quint64 now = CacheTickCount();
  // No valid info is attached until ValidInfo() is read, and IsValid treats its absence as always
  // valid.
  TBaseCacheItem always("a");
  EXPECT_FALSE(always.HasValidInfo());
  EXPECT_TRUE(always.IsValid());
  EXPECT_EQ(always.ValidInfo()->ValidToType(), vttAlways); // created on first use
  EXPECT_TRUE(always.HasValidInfo());

  TBaseCacheItem past("p");
  // The quint64 constructor sets an absolute tick, so one tick before now is already expired.
  past.SetValidInfo(new TCacheItemValidInfo(now - 1));
  EXPECT_FALSE(past.IsValid());
  past.SetValidInfo(new TCacheItemValidInfo(now + 60000));
  EXPECT_TRUE(past.IsValid());

  TBaseCacheItem refreshed("r");
  // The quint32 cast selects the interval constructor: 50 ticks from now, refreshable.
  refreshed.SetValidInfo(new TCacheItemValidInfo(quint32(50), vttTimeRefresh));
  EXPECT_EQ(refreshed.ValidInfo()->ValidToType(), vttTimeRefresh);
  EXPECT_EQ(refreshed.ValidInfo()->RefreshInterval(), 50u);
  Sleep(30);
  // Trace: a refresh at about 30 moves the end to about 80, so the item is valid at about 60. At
  // about 120 nothing has refreshed it and it has expired.
  refreshed.UpdateValidTo(); // pushed forward
  Sleep(30);
  EXPECT_TRUE(refreshed.IsValid());
  Sleep(60);
  EXPECT_FALSE(refreshed.IsValid());
  // A refresh never moves the time back.
  refreshed.SetValidInfo(new TCacheItemValidInfo(now + 600000, 10));
  // A refresh of 10 would give about now + 10, earlier than now + 600000, so the later time stays.
  refreshed.UpdateValidTo();
  EXPECT_EQ(refreshed.ValidInfo()->ValidUntil(), now + 600000);

  TBaseCacheItem fixed("f");
  // vttTime: 20 ticks from creation, never extended.
  fixed.SetValidInfo(new TCacheItemValidInfo(quint32(20), vttTime));
  const quint64 until = fixed.ValidInfo()->ValidUntil();
  fixed.UpdateValidTo(); // fixed times are not refreshed
  EXPECT_EQ(fixed.ValidInfo()->ValidUntil(), until);
  // Far beyond 32 bits of milliseconds: no wrap-around.
  fixed.SetValidInfo(new TCacheItemValidInfo(now + (quint64(1) << 33)));
  EXPECT_TRUE(fixed.IsValid());
}

TEST(Cache, EvictsTheItemThatExpiresFirst)
{
  TBaseCache cache;
  const quint64 now = CacheTickCount();
  auto* later = new TSizedItem("später", 60);
  later->SetValidInfo(new TCacheItemValidInfo(now + 60000));
  auto* sooner = new TSizedItem("früher", 70);
  sooner->SetValidInfo(new TCacheItemValidInfo(now + 30000));
  auto* unknown = new TBaseCacheItem("unbekannt"); // size unknown: never evicted
  unknown->SetValidInfo(new TCacheItemValidInfo(now + 1000));
  cache.Items()->Add(unknown);
  cache.Items()->Add(later);
  cache.Items()->Add(sooner);
  EXPECT_EQ(cache.CacheSize(), 130);
  // Shrinking the limit evicts at once. 130 > 100, so the sized item that expires first, "früher"
  // (30000), goes and 60 remains. "unbekannt" expires sooner but has no size.
  cache.SetMaxSize(100);
  EXPECT_EQ(Keys(cache), QStringList({"unbekannt", "später"}));
  EXPECT_EQ(cache.CacheSize(), 60);

  // Adding beyond the limit evicts at once; always-valid items go last.
  auto* alwaysValid = new TSizedItem("immer", 30);
  cache.Items()->Add(alwaysValid);
  auto* third = new TSizedItem("dritter", 20);
  third->SetValidInfo(new TCacheItemValidInfo(now + 90000));
  // Trace: 60 + 30 = 90 fits, and adding 20 makes 110 > 100. "später" (60000, the earliest end
  // among sized items) goes, leaving 50. "immer" was added before "dritter" but is expected after
  // it.
  cache.Items()->Add(third);
  EXPECT_EQ(Keys(cache), QStringList({"unbekannt", "dritter", "immer"}));
  EXPECT_TRUE(cache.HasCacheItem("immer"));
  EXPECT_FALSE(cache.HasCacheItem("IMMER")); // exact keys
  EXPECT_EQ(cache.CacheItem("dritter"), third);
  cache.Clear();
  EXPECT_EQ(cache.Items()->Count(), 0);
}

TEST(Cache, CleanUpRemovesExpiredItemsOnly)
{
  TBaseCache cache;
  // The default interval is 10000; zero lets every change to the list run the clean-up.
  EXPECT_EQ(cache.CleanUpInterval(), 10000u);
  cache.SetCleanUpInterval(0);
  auto* always = new TBaseCacheItem("immer");
  auto* shortLived = new TBaseCacheItem("kurz");
  shortLived->SetValidInfo(new TCacheItemValidInfo(quint32(30), vttTime));
  cache.Items()->Add(always);
  cache.Items()->Add(shortLived);
  EXPECT_EQ(cache.Items()->Count(), 2);
  // Sleeping 60 ticks puts the fixed 30-tick item past its end.
  Sleep(60);
  cache.Items()->Add(new TBaseCacheItem("neu")); // a change runs the clean-up
  EXPECT_EQ(Keys(cache), QStringList({"immer", "neu"}));
  // The forced clean-up removes nothing more, because both remaining items are still valid.
  cache.ForceFreeInvalidItems();
  EXPECT_EQ(cache.Items()->Count(), 2);

  // With the default interval, the clean-up waits.
  TBaseCache slow;
  auto* expired = new TBaseCacheItem("alt");
  expired->SetValidInfo(new TCacheItemValidInfo(CacheTickCount() - 5));
  slow.Items()->Add(expired);
  // Within the default interval FreeInvalidItems leaves the expired item in place;
  // ForceFreeInvalidItems ignores the interval.
  slow.FreeInvalidItems();
  EXPECT_EQ(slow.Items()->Count(), 1);
  slow.ForceFreeInvalidItems();
  EXPECT_EQ(slow.Items()->Count(), 0);
}

namespace {

// Records each reader callback as one text line, so a whole run compares as a single QStringList.
// Record numbers start at 1, so SkipLine = 0 skips nothing.
struct TCsvLog {
  QStringList Log;
  int SkipLine = 0;
  void Attach(TCSVReader& r)
  {
    r.OnRecordBegin = TCSVRecordBeginNotify::FromFunction([this](TObject*, int line, bool& canProcess) {
      Log << QStringLiteral("begin %1").arg(line);
      if (line == SkipLine)
        canProcess = false;
    });
    r.OnField = TCSVFieldNotify::FromFunction([this](TObject*, const QString& value, int line, int field) {
      Log << QStringLiteral("%1.%2=[%3]").arg(line).arg(field).arg(value);
    });
    r.OnRecordEnd = TCSVRecordEndNotify::FromFunction([this](TObject*, int line) { Log << QStringLiteral("end %1").arg(line); });
  }
};

// The text is copied into a non-const QByteArray because QBuffer needs one. Both are locals, so
// the buffer never outlives its data. All settings are applied before ReadFromStream.
QStringList ReadCsv(const QByteArray& text, TCSVLineEnd lineEnd, TCSVQuoteType quote, int skip = 0, QChar sep = u';')
{
  TCSVReader reader;
  TCsvLog log;
  log.SkipLine = skip;
  log.Attach(reader);
  reader.SetLineEnd(lineEnd);
  reader.SetQuoteType(quote);
  reader.SetFieldSeparator(sep);
  QByteArray bytes = text;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  reader.ReadFromStream(&buffer);
  return log.Log;
}

} // namespace

TEST(CSVReader, SplitsLinesAndFields)
{
  struct TCase {
    const char* Name;
    QByteArray Text;
    TCSVLineEnd LineEnd;
    TCSVQuoteType Quote;
    int Skip;
    QStringList Expected;
  };
  // Each case lists the full expected callback log; an empty stream produces no callbacks at all.
  const TCase cases[] = {
      {"trailing separator gives no extra field", "a;b;c;\r\n", leCRLF, qtNone, 0,
       {"begin 1", "1.0=[a]", "1.1=[b]", "1.2=[c]", "end 1"}},
      {"empty line: begin and end only; empty field between separators", "\r\nx;;y\r\n", leCRLF, qtNone, 0,
       {"begin 1", "end 1", "begin 2", "2.0=[x]", "2.1=[]", "2.2=[y]", "end 2"}},
      {"doubled quote inside quotes", "\"Ruder \"\"Nord\"\"\";2\r\n", leCRLF, qtDouble, 0,
       {"begin 1", "1.0=[Ruder \"Nord\"]", "1.1=[2]", "end 1"}},
      {"a separator inside quotes still ends the field", "\"a;b\";c\r\n", leCRLF, qtDouble, 0,
       {"begin 1", "1.0=[a]", "1.1=[b\"]", "1.2=[c]", "end 1"}},
      {"without quote type quotes stay", "\"a\";'b'\r\n", leCRLF, qtNone, 0,
       {"begin 1", "1.0=[\"a\"]", "1.1=['b']", "end 1"}},
      {"single quotes", "'it''s';x\r\n", leCRLF, qtSingle, 0, {"begin 1", "1.0=[it's]", "1.1=[x]", "end 1"}},
      {"LF mode drops CR", "a\rb;c\nd\n", leLF, qtNone, 0,
       {"begin 1", "1.0=[ab]", "1.1=[c]", "end 1", "begin 2", "2.0=[d]", "end 2"}},
      {"CRLF mode: lone LF and CR are dropped", "a\nb\rc\r\nd", leCRLF, qtNone, 0,
       {"begin 1", "1.0=[abc]", "end 1", "begin 2", "2.0=[d]", "end 2"}},
      {"CR mode", "a\rb\r", leCR, qtNone, 0, {"begin 1", "1.0=[a]", "end 1", "begin 2", "2.0=[b]", "end 2"}},
      // The LF after the last CR ends no line: it leaves a last, empty line.
      {"CR mode with CR LF", "a\r\n", leCR, qtNone, 0, {"begin 1", "1.0=[a]", "end 1", "begin 2", "end 2"}},
      {"no line end mode splits at CR LF", "a\r\nb\r\n", lrNone, qtNone, 0,
       {"begin 1", "1.0=[a]", "end 1", "begin 2", "2.0=[b]", "end 2"}},
      {"skipped record still ends", "a;b\r\nc\r\n", leCRLF, qtNone, 1,
       {"begin 1", "end 1", "begin 2", "2.0=[c]", "end 2"}},
      {"stream ending on a CR without LF gives a last empty line", "a\r\n\r", leCRLF, qtNone, 0,
       {"begin 1", "1.0=[a]", "end 1", "begin 2", "end 2"}},
      {"empty stream", "", leCRLF, qtNone, 0, {}},
      {"Windows-1252 text", "M\xfcller;\x80\r\n", leCRLF, qtNone, 0,
       {"begin 1", QString::fromUtf8("1.0=[Müller]"), QString::fromUtf8("1.1=[€]"), "end 1"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadCsv(c.Text, c.LineEnd, c.Quote, c.Skip), c.Expected) << c.Name;
  // With ',' as the separator, a ';' is ordinary text inside a field.
  EXPECT_EQ(ReadCsv("a,b;c\r\n", leCRLF, qtNone, 0, u','), QStringList({"begin 1", "1.0=[a]", "1.1=[b;c]", "end 1"}));
}

TEST(CSVReader, ReadsRealFilesBothWays)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("meldungen.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The last record ends in a separator with nothing after it; like the trailing-separator case,
  // it yields only two fields.
  file.write("Verein;Boot;Zeit\r\n\"RC Nord\";M1x;07:12,5\r\n\"RV S\xfc\x64\";W2-;\r\n");
  file.close();
  // The same log is expected for both values of the in-memory flag.
  for (bool inMemory : {true, false}) {
    TCSVReader reader;
    reader.SetQuoteType(qtDouble);
    TCsvLog log;
    log.Attach(reader);
    reader.ReadFromFile(path, inMemory);
    EXPECT_EQ(log.Log, QStringList({"begin 1", "1.0=[Verein]", "1.1=[Boot]", "1.2=[Zeit]", "end 1", "begin 2",
                                    "2.0=[RC Nord]", "2.1=[M1x]", "2.2=[07:12,5]", "end 2", "begin 3",
                                    QString::fromUtf8("3.0=[RV Süd]"), "3.1=[W2-]", "end 3"}));
  }
  TCSVReader reader;
  // A missing file raises EFOpenError instead of giving an empty log.
  EXPECT_THROW(reader.ReadFromFile(dir.FilePath("fehlt.csv"), true), EFOpenError);
}

namespace {

// Handler target for TEventHandlingEvent; Log is borrowed from the test, not owned.
struct TListener : TObject {
  QStringList* Log;
  QString Name;
  TListener(QStringList* log, QString name) : Log(log), Name(std::move(name)) {}
  void Handle(TObject*, int userData) { *Log << QStringLiteral("%1:%2").arg(Name).arg(userData); }
};

} // namespace

TEST(EventHandlerList, UnregisteringRemovesTheGivenObjectsHandler)
{
  QStringList log;
  TListener a(&log, "a"), b(&log, "b");
  TEventHandlerList list;
  // RegisterHandler returns the new entry's index. TriggerEvent calls the entries in that order
  // and passes its second argument as userData.
  EXPECT_EQ(list.RegisterHandler(TEventHandlingEvent(&a, &TListener::Handle)), 0);
  EXPECT_EQ(list.RegisterHandler(TEventHandlingEvent(&b, &TListener::Handle)), 1);
  list.TriggerEvent(nullptr, 7);
  EXPECT_EQ(log, QStringList({"a:7", "b:7"}));

  // The same method of another object: only b's entry goes.
  list.UnRegisterHandler(TEventHandlingEvent(&b, &TListener::Handle));
  log.clear();
  list.TriggerEvent(nullptr, 8);
  EXPECT_EQ(log, QStringList({"a:8"}));
  // Unregistering a handler that is no longer listed leaves the list unchanged.
  list.UnRegisterHandler(TEventHandlingEvent(&b, &TListener::Handle)); // nothing left of b
  EXPECT_EQ(list.Count(), 1);
  // SetItems overwrites entry 0, which held a's handler, with b's, so only b fires.
  list.SetItems(0, TEventHandlingEvent(&b, &TListener::Handle));
  log.clear();
  list.TriggerEvent(nullptr, 9);
  EXPECT_EQ(log, QStringList({"b:9"}));
}

TEST(EventHandlerList, APackagesHandlersLeaveWithIt)
{
  // SorvanePackageInit creates the global AppCriticalEventHandler, and SorvanePackageFini sets it
  // back to nullptr, as the checks around them expect.
  SorvanePackageInit();
  ASSERT_NE(AppCriticalEventHandler, nullptr);
  QStringList log;
  TListener a(&log, "a");
  {
    TPackageContext ctx("Testpaket", "Testpaket.so");
    {
      // While the scope is active, registrations are recorded in ctx. Leaving the scope keeps the
      // handler registered until ctx.UndoAll removes it.
      TPackageScope scope(&ctx);
      AppCriticalEventHandler->RegisterHandler(TEventHandlingEvent(&a, &TListener::Handle));
    }
    EXPECT_EQ(AppCriticalEventHandler->Count(), 1);
    ctx.UndoAll(); // the package is released
  }
  EXPECT_EQ(AppCriticalEventHandler->Count(), 0);
  SorvanePackageFini();
  EXPECT_EQ(AppCriticalEventHandler, nullptr);
}

namespace {

class TImporterA : public TPlugIn {
  // Three plug-in classes whose captions become the chooser's radio-button texts, in registration
  // order.
  MV_CLASS(TImporterA, TPlugIn)
public:
  static QString Caption() { return "Zeitmessung A"; }
};
MV_DEFINE_CLASS(TImporterA)
class TImporterB : public TPlugIn {
  MV_CLASS(TImporterB, TPlugIn)
public:
  static QString Caption() { return "Zeitmessung B"; }
};
MV_DEFINE_CLASS(TImporterB)
class TImporterC : public TPlugIn {
  MV_CLASS(TImporterC, TPlugIn)
public:
  static QString Caption() { return "Zeitmessung C"; }
};
MV_DEFINE_CLASS(TImporterC)

// Runs Act on the chooser once it shows.
void WhenShown(std::function<void(TChoosePlugInForm*)> act)
{
  // Polls every 10 ms because ChoosePlugIn returns only after the form closes, so the action must
  // be queued before the call. The timer stops and deletes itself once it has acted.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (ChoosePlugInForm && ChoosePlugInForm->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(ChoosePlugInForm);
    }
  });
  timer->start();
}

} // namespace

TEST(ChoosePlugIn, ConfirmCancelAndPreset)
{
  TPlugIns reg;
  reg.RegisterPlugInAndClass(TImporterA::StaticClass());
  reg.RegisterPlugInAndClass(TImporterB::StaticClass());
  reg.RegisterPlugInAndClass(TImporterC::StaticClass());

  // Confirmed at once without a preset: the first class.
  const TPlugInClass* chosen = nullptr;
  QString title, header;
  QStringList captions;
  WhenShown([&](TChoosePlugInForm* form) {
    title = form->windowTitle();
    header = form->findChild<QLabel*>("HeaderLabel")->text();
    for (QRadioButton* b : form->Buttons())
      captions << b->text();
    form->findChild<QPushButton*>("OKButton")->click();
  });
  // The title is the first argument followed by "wählen", and the header label shows the second
  // argument. OK with nothing preset gives the first class.
  EXPECT_TRUE(ChoosePlugIn("Importer", "Bitte wählen", &reg, chosen));
  EXPECT_EQ(chosen, TImporterA::StaticClass());
  EXPECT_EQ(title, QString::fromUtf8("Importer wählen"));
  EXPECT_EQ(header, QString::fromUtf8("Bitte wählen"));
  EXPECT_EQ(captions, QStringList({"Zeitmessung A", "Zeitmessung B", "Zeitmessung C"}));

  // Preset C, the user picks B and confirms.
  chosen = TImporterC::StaticClass();
  bool presetShown = false;
  WhenShown([&](TChoosePlugInForm* form) {
    presetShown = form->Buttons().at(2)->isChecked() && !form->Buttons().at(0)->isChecked();
    form->Buttons().at(1)->click();
    form->OKButton()->click();
  });
  EXPECT_TRUE(ChoosePlugIn("Importer", "", &reg, chosen));
  EXPECT_TRUE(presetShown);
  EXPECT_EQ(chosen, TImporterB::StaticClass());

  // Cancelled: unchanged.
  WhenShown([](TChoosePlugInForm* form) {
    form->Buttons().at(2)->click();
    form->findChild<QPushButton*>("CancelButton")->click();
  });
  // Cancel returns false and leaves chosen as it was, even though C was clicked. The global form
  // pointer is cleared once the chooser closes.
  EXPECT_FALSE(ChoosePlugIn("Importer", "", &reg, chosen));
  EXPECT_EQ(chosen, TImporterB::StaticClass());
  EXPECT_EQ(ChoosePlugInForm, nullptr);

  // Setting another registry replaces the buttons; geometry as laid out.
  TChoosePlugInForm form;
  form.SetPlugIns(&reg);
  TPlugIns two;
  two.RegisterPlugInAndClass(TImporterA::StaticClass());
  two.RegisterPlugInAndClass(TImporterB::StaticClass());
  // The second SetPlugIns replaces the three buttons with two rather than adding to them.
  form.SetPlugIns(&two);
  ASSERT_EQ(form.PlugInsPanel()->findChildren<QRadioButton*>().size(), 2);
  // Buttons are laid out at x 16, each one below the previous one with a 4-pixel gap.
  EXPECT_EQ(form.Buttons().at(1)->geometry().left(), 16);
  EXPECT_EQ(form.Buttons().at(1)->geometry().top(), form.Buttons().at(0)->height() + 4);
  // An auto-exclusive radio button cannot be unchecked with setChecked(false), so exclusivity is
  // turned off first. With no button checked, GetCurrentPlugIn gives nullptr.
  form.Buttons().at(0)->setAutoExclusive(false);
  form.Buttons().at(0)->setChecked(false);
  EXPECT_EQ(form.GetCurrentPlugIn(), nullptr);
  reg.UnRegisterPlugIn(TImporterA::StaticClass());
  reg.UnRegisterPlugIn(TImporterB::StaticClass());
  reg.UnRegisterPlugIn(TImporterC::StaticClass());
}
