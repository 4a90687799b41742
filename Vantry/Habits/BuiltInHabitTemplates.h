// The twelve habit kinds the app ships, and the verification methods offered
// to a habit that matches none of them. Both lists are built once per process
// (fresh template and method ids each run, so nothing may store or compare them).
#pragma once

#include "HabitTemplate.h"
#include "VerificationMethod.h"

#include <vector>

namespace vantry {

const std::vector<HabitTemplate> &builtInHabitTemplates();
const std::vector<VerificationMethod> &fallbackVerificationOptions();
// The first built-in template of exactly that name.
const HabitTemplate *builtInTemplateNamed(const QString &name);
// A tech-use habit or template: the same test as isTechUseHabitName.
bool isTechUseHabitOrTemplate(const QString &name);

}  // namespace vantry
