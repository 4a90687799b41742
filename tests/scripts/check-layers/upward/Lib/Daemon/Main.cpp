#include "Core/Types.h"
// The daemon stands on the core only: the art is not below it.
#include "Art/Paint.h"
