#pragma once

#include "MpGuid.h"

namespace gmpi
{
// The identifier an interface is known by. Each interface declares it next to
// itself:
//
//   template <> struct InterfaceIdentity<IMpFactory> : Identifier<MP_IID_FACTORY> {};
//
// The primary template has no definition, so an interface that was given no
// identifier cannot be answered or asked for: the pairing of an interface
// with its identifier is written once, where the interface is declared, and
// never again at a call site.
template <class Interface>
struct InterfaceIdentity;

template <const MpGuid& Id>
struct Identifier
{
    static constexpr const MpGuid& value = Id;
};

// interfaceId<IMpFactory> is MP_IID_FACTORY.
template <class Interface>
inline constexpr const MpGuid& interfaceId = InterfaceIdentity<Interface>::value;

template <class Interface>
concept IdentifiedInterface = requires { InterfaceIdentity<Interface>::value; };

// Every identifier the module answers or asks of a host.
// {00000000-0000-C000-0000-000000000046}
inline constexpr MpGuid MP_IID_UNKNOWN = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {9A7904B7-7F7F-4D61-B558-C1A6695BB638}
inline constexpr MpGuid MP_IID_FACTORY = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};
// {91C3D2EE-C701-4F35-91A6-094DC7E05976}
inline constexpr MpGuid MP_IID_FACTORY2 = {0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};
// {CACB3203-4A57-4209-9E00-0C4B950457F6}
inline constexpr MpGuid MP_IID_GUI_PLUGIN = {0xCACB3203, 0x4A57, 0x4209, {0x9E, 0x00, 0x0C, 0x4B, 0x95, 0x04, 0x57, 0xF6}};
// {0B471002-5627-4D46-984E-C0DC79D0AD35}
inline constexpr MpGuid MP_IID_LEGACY_INITIALIZATION = {0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};
// {9CD06775-F5C2-4321-812D-0958153294B8}
inline constexpr MpGuid MP_IID_GUI_PLUGIN2 = {0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};
// {21B0EC11-6B66-4B72-928E-77E93A31A628}
inline constexpr MpGuid MP_IID_GUI_PLUGIN2B = {0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
// {AB8FFB21-44FF-42B7-8885-29431399E7E4}
inline constexpr MpGuid MP_IID_RETURNSTRING = {0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};
// {174F9DDC-1850-40DB-BAF0-E0B41D079645}
inline constexpr MpGuid MP_IID_UI_HOST = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};
// {DE009D92-E281-4F92-9996-200F49690028}
inline constexpr MpGuid MP_IID_UI_HOST2 = {0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};
// {E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B}
inline constexpr MpGuid MP_IID_DIALOG_PROVIDER = {0xE4717EA4, 0xCA6D, 0x4FAE, {0x9D, 0x35, 0xBA, 0x95, 0xEB, 0xAA, 0xEA, 0x2B}};
// {76FAC807-0C89-465D-9FAF-49B12D964118}
inline constexpr MpGuid MP_IID_GRAPHICS_WIN_GDI = {0x76FAC807, 0x0C89, 0x465D, {0x9F, 0xAF, 0x49, 0xB1, 0x2D, 0x96, 0x41, 0x18}};
// {0157347B-3FD3-4CEE-947E-88F694349254}
inline constexpr MpGuid SE_IID_GRAPHICS_COMPOSITED = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};
// {2A3F4D28-52C5-4A31-BF85-B79853265F65}
inline constexpr MpGuid MP_IID_COMPOSITED_GFX_HOST = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};
// {E52FAA41-42C3-40A6-A11A-E69DB335CE50}
inline constexpr MpGuid MP_IID_WINDOW_GFX_HOST = {0xE52FAA41, 0x42C3, 0x40A6, {0xA1, 0x1A, 0xE6, 0x9D, 0xB3, 0x35, 0xCE, 0x50}};
// {B1EFF8C9-9ADC-450B-BCD6-D359CFDC8275}
inline constexpr MpGuid MP_IID_WINDOW_GFX_HOST2 = {0xB1EFF8C9, 0x9ADC, 0x450B, {0xBC, 0xD6, 0xD3, 0x59, 0xCF, 0xDC, 0x82, 0x75}};
} // namespace gmpi

namespace gmpi_gui
{
// {709582BA-AF65-43E6-A24C-AB05F8D6980B}
inline constexpr gmpi::MpGuid MP_IID_COMPLETION_CALLBACK = {0x709582BA, 0xAF65, 0x43E6, {0xA2, 0x4C, 0xAB, 0x05, 0xF8, 0xD6, 0x98, 0x0B}};
} // namespace gmpi_gui
