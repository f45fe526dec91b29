#include <mpsdk/gfx/ColourTables.h>

#include <cmath>

namespace
{
constexpr double levelStep = 0.00392156862745098; // 1/255

// Where the linear and power segments of the sRGB curve meet, on the encoded
// side and on the linear side (the first divided by 12.92). A value equal to
// a threshold takes the linear segment.
constexpr double encodedThreshold = 0.0404482362771082;
constexpr double linearThreshold = 0.00313066844250063;

double srgbDecode(double encoded)
{
    if (encoded > encodedThreshold)
        return std::pow(encoded * 0.9478672985781991 + 0.05213270142180095, 2.4); // (x + 0.055)/1.055
    return encoded * 0.07739938080495357;                                        // x/12.92
}

double srgbEncode(double linear)
{
    if (linear > linearThreshold)
        return std::pow(linear, 0.4166666666666667) * 1.055 - 0.055; // 1/2.4
    return linear * 12.92;
}

ColourTables moduleTables{};

// Static initialisation: the tables are ready once the module has loaded.
[[maybe_unused]] const bool tablesBuilt = (buildColourTables(moduleTables), true);
} // namespace

const ColourTables& colourTables = moduleTables;

void buildColourTables(ColourTables& tables)
{
    // Each value is worked out in double precision and rounded to float when
    // stored.
    for (int i = 1; i < 256; ++i)
    {
        const double x = i * levelStep;
        tables.gamma22ToLinearTable[i] = static_cast<float>(std::pow(x, 2.2));
        tables.srgbToLinearTable[i] = static_cast<float>(srgbDecode(x));
        // Half a step lower, the subtraction done in single precision.
        const double h = static_cast<double>(static_cast<float>(i) - 0.5f) * levelStep;
        tables.srgbToLinearHalfStepTable[i] = static_cast<float>(srgbDecode(h));
    }
    tables.srgbToLinearTable[0] = 0.0f;
    tables.gamma22ToLinearTable[0] = 0.0f;
    tables.srgbToLinearHalfStepTable[0] = 0.0f;

    for (int i = 1; i < 256; ++i)
    {
        const double a = std::pow(i * levelStep, 2.2);
        tables.gamma22ToSrgbTable[i] = static_cast<float>(srgbEncode(a));
    }
    tables.gamma22ToSrgbTable[0] = 0.0f;
}
