#pragma once
#include "Filter/List.h"
