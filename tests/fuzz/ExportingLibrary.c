/* A small DLL for the export-list test: exports of each kind the reader
   lists (functions and data, by name), under names of several lengths. */

__declspec(dllexport) int MP_GetFactory(void** out)
{
    *out = 0;
    return -1;
}

__declspec(dllexport) int aSecondExport(int x)
{
    return x + 1;
}

__declspec(dllexport) int exportedData = 42;

__declspec(dllexport) const char* anExportWithAMuchLongerNameThanTheOthersHave(void)
{
    return "long";
}
