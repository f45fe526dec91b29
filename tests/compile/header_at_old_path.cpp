// Code written against mpsdk 1.0 includes the unknown interface at its old path.
#include <mpsdk/factory/IMpUnknown.h>

gmpi::IMpUnknown* nothing = nullptr;
