#pragma once
#include "Screens/Page.h"
