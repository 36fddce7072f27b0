#pragma once
// Method pointers ("procedure(Sender: TObject) of object" and the like): an
// object together with one of its methods, callable, and comparable by both
// parts. Lists of handlers register and unregister them; unregistering
// compares the method and the object, so that one object's unregistration
// never removes another object's handler of the same method.
//
//   TNotifyEvent h(this, &TMyWindow::ConnectorStateChanged);
//   list.RegisterListener(h);  ...  list.UnRegisterListener(h);
//
// A plain callable can be wrapped too (TNotifyEvent::FromFunction); it then
// compares equal only to copies of itself.
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <typeinfo>

class TObject;

template <class... Args>
class TMethodEvent {
public:
  TMethodEvent() = default;

  template <class C>
  TMethodEvent(C* object, void (C::*method)(Args...))
    : FCall([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); }), FObject(object),
      FType(&typeid(method))
  {
    static_assert(sizeof(method) <= sizeof(FCode), "method pointer too large");
    std::memcpy(FCode.data(), &method, sizeof(method));
  }

  template <class C>
  TMethodEvent(const C* object, void (C::*method)(Args...) const)
    : FCall([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); }), FObject(object),
      FType(&typeid(method))
  {
    static_assert(sizeof(method) <= sizeof(FCode), "method pointer too large");
    std::memcpy(FCode.data(), &method, sizeof(method));
  }

  // A callable without an object; each call of FromFunction makes a new identity.
  static TMethodEvent FromFunction(std::function<void(Args...)> fn)
  {
    static std::atomic<unsigned long long> next{1};
    TMethodEvent e;
    e.FCall = std::move(fn);
    const unsigned long long id = next++;
    std::memcpy(e.FCode.data(), &id, sizeof(id));
    e.FType = &typeid(TMethodEvent);
    return e;
  }

  void operator()(Args... args) const
  {
    if (FCall)
      FCall(std::forward<Args>(args)...);
  }
  explicit operator bool() const { return bool(FCall); }

  const void* Object() const { return FObject; }
  // The same method (of any object).
  bool SameMethod(const TMethodEvent& other) const
  {
    return FType && other.FType && *FType == *other.FType && FCode == other.FCode;
  }
  // The same method of the same object.
  bool operator==(const TMethodEvent& other) const { return FObject == other.FObject && SameMethod(other); }
  bool operator!=(const TMethodEvent& other) const { return !(*this == other); }

private:
  std::function<void(Args...)> FCall;
  const void* FObject = nullptr;
  std::array<char, 2 * sizeof(void*)> FCode{};
  const std::type_info* FType = nullptr;
};

using TNotifyEvent = TMethodEvent<TObject*>;
