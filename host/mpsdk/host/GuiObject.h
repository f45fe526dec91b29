#pragma once

// A GUI object of the module as any host drives it, whatever its kind:
//   second generation   IMpUserInterface2B (pins, attachHost)
//   first generation    IMpUserInterface (pins) and IMpLegacyInitialization
//                       (attachHost), the generation of the drawing bases
// and, asked for when first used, its drawing: composited
// (ISeGraphicsComposited for size and rectangle, IMpCompositedDrawing for
// drawing and the pointer) or windowed (IMpGraphicsWinGdi).
//
//   mpsdk::host::GuiObject object(factory.create(u"Me-Meter", 2, host.asUnknown()));
//   object.attach(host.asUnknown());
//   object.deliver(0, mpsdk::host::intWireForm(42));
//   object.place({100, 40});
//   object.pointer(mpsdk::host::PointerAction::Down, gmpi::MP_POINTER_LEFT, 10, 20);
//   object.draw(context);
//
// Every call goes through the gate given (CallHook.h), named as the
// validator and module-host's trace name it. References are held in
// InterfacePtr and given back at the end, the creator's last.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <mpsdk/host/CallHook.h>
#include <mpsdk/host/InterfacePtr.h>
#include <mpsdk/interfaces/CompositedDrawing.h>
#include <mpsdk/interfaces/Gui.h>
#include <mpsdk/interfaces/WindowedDrawing.h>

namespace mpsdk::host
{
enum class PointerAction
{
    Down,
    Move,
    Up,
};

class GuiObject
{
public:
    enum class Generation
    {
        None, // answers neither GUI interface
        First,
        Second,
    };
    enum class Drawing
    {
        None,       // draws nothing the host sees
        Composited, // draws into the host's context
        Windowed,   // opens a child window of its own
    };
    enum OnFailure
    {
        ThrowFailure, // HostError when the object answers neither GUI interface
        KeepFailure,  // held all the same; generation() is None
    };

    // Takes over the creator's reference on created. Throws HostError when
    // the object answers neither IMpUserInterface2B nor IMpUserInterface.
    explicit GuiObject(gmpi::IMpUnknown* created, CallGate* gate = nullptr);
    GuiObject(gmpi::IMpUnknown* created, OnFailure onFailure, CallGate* gate = nullptr);
    ~GuiObject();
    GuiObject(const GuiObject&) = delete;
    GuiObject& operator=(const GuiObject&) = delete;

    Generation generation() const { return kind; }
    // The object's identity: the pointer the creator handed out.
    gmpi::IMpUnknown* primary() const { return created.get(); }
    CallGate& calls() { return *gate; }

    // The calls as they are, answering the module's code.
    int32_t attachHost(gmpi::IMpUnknown* hostObject);
    int32_t receivePinValue(int32_t pinIndex, int32_t tag, int32_t size, const void* data);
    int32_t onPinUpdate(int32_t pinIndex, int32_t tag);

    // The same, checked: each throws HostError naming the call, its answer
    // and what the module says of a failure it contained.
    // attachHost (the first generation's through IMpLegacyInitialization).
    void attach(gmpi::IMpUnknown* hostObject);
    // receivePinValue with the raw bytes, then onPinUpdate.
    void deliver(int32_t pinIndex, std::string_view rawValue);
    // Each half on its own: the value without the announcement, and the
    // announcement without a value.
    void receive(int32_t pinIndex, std::string_view rawValue);
    void update(int32_t pinIndex);
    // A button press: true, then false.
    void pressAndRelease(int32_t pinIndex);

    // Another interface of the object, asked once ("object.queryInterface(NAME)")
    // and held until releaseAll; null when the object does not answer it.
    template <gmpi::IdentifiedInterface Interface>
    Interface* ask(const char* name)
    {
        return static_cast<Interface*>(askFor(gmpi::interfaceId<Interface>, name));
    }

    // Its drawing, asked for on first use.
    Drawing drawing();
    ISeGraphicsComposited* compositedGraphics();
    gmpi::IMpCompositedDrawing* compositedDrawing();
#if defined(_WIN32) || defined(MPSDK_WIN32_STAND_IN)
    // Where the Win32 window types are declared.
    IMpGraphicsWinGdi* windowedGraphics() { return static_cast<IMpGraphicsWinGdi*>(windowedTable()); }
#endif

    // desiredSize with the suggestion, then setBounds with the rectangle of
    // size at (0, 0), through whichever drawing the object has; answers the
    // size it wanted. Throws HostError when either fails or it draws nothing
    // (and, off Windows, for a windowed object).
    MpSize place(MpSize size);
    // A pointer event at (x, y) of a composited object, with the buttons held
    // (MP_POINTER_*); answers the module's code. Throws HostError when the
    // object is not composited (a windowed one takes the pointer as window
    // messages).
    int32_t pointer(PointerAction action, int32_t flags, float x, float y);
    // draw with the context; answers the module's code. Throws HostError when
    // the object is not composited.
    int32_t draw(gmpi::IMpDrawingContext* context);

    // Gives back every reference the host holds and answers the count the
    // last release reported: 0 when the object is gone.
    int32_t releaseAll();

private:
    struct Held
    {
        std::string name;
        InterfacePtr<gmpi::IMpUnknown> pointer;
    };

    void* askFor(const gmpi::MpGuid& iid, const char* name);
    void askDrawing();
    void* windowedTable();
    void refuseUnless(int32_t answer, const std::string& what);

    std::unique_ptr<CallGate> ownGate;
    CallGate* gate;
    InterfacePtr<gmpi::IMpUnknown> created;
    InterfacePtr<gmpi::IMpUserInterface2B> second;
    InterfacePtr<gmpi::IMpLegacyInitialization> legacy;
    InterfacePtr<gmpi::IMpUserInterface> first;
    Generation kind = Generation::None;
    bool drawingAsked = false;
    ISeGraphicsComposited* composited = nullptr;
    gmpi::IMpCompositedDrawing* compositedDraw = nullptr;
    void* windowed = nullptr; // IMpGraphicsWinGdi, declared on Windows only
    std::vector<Held> held; // further interfaces asked for, in order
};

// "onPointerDown", "onPointerMove" or "onPointerUp".
const char* pointerCallName(PointerAction action);
// A coordinate and a size as the calls' names show them: "10", "-2.5"; "48x160".
std::string coordinateText(float value);
std::string sizeText(MpSize size);
} // namespace mpsdk::host
