#pragma once
// By bare name, through an include directory.
#include "Habit.h"
