#pragma once
#include "Core/Session.h"
