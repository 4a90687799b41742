#include "Paint.h"
// A sibling the table does not allow, found by a relative path.
#include "../Clay/Still.h"
