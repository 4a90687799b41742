#pragma once
#include "Art/Paint.h"
#include "Generated/NotInTheTree.h"
