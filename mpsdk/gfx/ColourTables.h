#pragma once

// Colour-conversion tables for drawing modules: for each 8-bit level i, a
// fraction of full scale (0 to 1). Built once while the module loads, before
// the host can call anything, and never changed afterwards, so any thread may
// read them.

struct ColourTables
{
    float srgbToLinearTable[256];         // sRGB decoding of i/255
    float gamma22ToLinearTable[256];      // (i/255) to the power 2.2
    float srgbToLinearHalfStepTable[256]; // sRGB decoding of (i - 0.5)/255
    float gamma22ToSrgbTable[256];        // sRGB encoding of (i/255) to the power 2.2
};

// The module's tables.
extern const ColourTables& colourTables;

// Fills the four tables; what the module runs at load.
void buildColourTables(ColourTables& tables);
