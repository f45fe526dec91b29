// The rows of the workbench's pin panel: what module-host knows of textfile,
// and what --pin declares over it or besides it.

#include <gtest/gtest.h>

#include <vector>

#include "workbench/PanelPins.h"
#include <mpsdk/host/HostError.h>
#include <mpsdk/interfaces/Description.h>

namespace module_host
{
namespace
{
struct PanelCase
{
    const char* name;
    std::u16string classId;
    std::vector<std::string> declared; // --pin values
    std::vector<PanelPin> rows;
};

void PrintTo(const PanelCase& panel, std::ostream* out)
{
    *out << panel.name;
}

class PanelRows : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(PanelRows, AreTheKnownPinsWithTheDeclaredOnesOverThem)
{
    const PanelCase& panel = GetParam();
    std::vector<DeclaredPin> declared;
    for (const std::string& text : panel.declared)
        declared.push_back(declaredPin(text));
    EXPECT_EQ(panelPins(panel.classId, declared), panel.rows);
}

using D = PinDirection;
using K = PinKind;

INSTANTIATE_TEST_SUITE_P(
    Workbench, PanelRows,
    ::testing::Values(
        PanelCase{"Textfile",
                  u"Orvik-Text File",
                  {},
                  {{0, "text", K::Text, D::InOut},
                   {1, "fileName", K::Text, D::InOut},
                   {2, "openButton", K::Bool, D::In},
                   {3, "saveButton", K::Bool, D::In},
                   {4, "saveDone", K::Bool, D::Out},
                   {5, "loadTrigger", K::Int, D::In}}},
        // A declared pin of a known index takes its kind and, when it names
        // none, keeps the known name; its direction stays the known one.
        PanelCase{"TextfileDeclaredOver",
                  u"Orvik-Text File",
                  {"4:int", "5:int:again"},
                  {{0, "text", K::Text, D::InOut},
                   {1, "fileName", K::Text, D::InOut},
                   {2, "openButton", K::Bool, D::In},
                   {3, "saveButton", K::Bool, D::In},
                   {4, "saveDone", K::Int, D::Out},
                   {5, "again", K::Int, D::In}}},
        // Another class has only its declared pins, by index, both ways.
        PanelCase{"OtherClass",
                  u"Me-Meter",
                  {"7:text:label", "0:int"},
                  {{0, "pin 0", K::Int, D::InOut}, {7, "label", K::Text, D::InOut}}},
        PanelCase{"Nothing", u"Me-Meter", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A module that describes the class: its pins of a known kind are the rows,
// by their described directions; --pin still goes over one.
TEST(Workbench, PanelRowsComeFromTheModulesDescription)
{
    DescribedClass described;
    described.identifier = u"Orvik-Text File";
    described.pins = {{0, 0, PinKind::Text, gmpi::MP_PIN_IN | gmpi::MP_PIN_OUT, "pinText"},
                      {2, 0, PinKind::Bool, gmpi::MP_PIN_IN, "pinOpenButton"},
                      {4, 0, PinKind::Bool, gmpi::MP_PIN_OUT, "pinSaveDone"},
                      {6, 99, std::nullopt, gmpi::MP_PIN_IN, "of no kind"},
                      {7, 0, PinKind::Int, gmpi::MP_PIN_IN, ""}};
    const std::vector<PanelPin> expected = {{0, "pinText", PinKind::Text, PinDirection::InOut},
                                            {2, "pinOpenButton", PinKind::Bool, PinDirection::In},
                                            {4, "done", PinKind::Int, PinDirection::Out},
                                            {7, "pin 7", PinKind::Int, PinDirection::In}};
    EXPECT_EQ(panelPins(u"Orvik-Text File", {declaredPin("4:int:done")}, &described), expected);
}

TEST(Workbench, APinDeclaredWronglyIsAUsageError)
{
    for (const char* text : {"", "x:int", "1", "1:float", "-1:int", "1:bool:\xff"})
        EXPECT_THROW(declaredPin(text), mpsdk::host::UsageError) << text;
}
} // namespace
} // namespace module_host
