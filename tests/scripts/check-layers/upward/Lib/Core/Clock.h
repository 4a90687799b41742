#pragma once
// Its own folder's Types.h, not the one an include directory also offers.
#include "Types.h"
// A low layer reaching up to a screen.
#include "Screens/Page.h"
