// Component<Self> gives a view type every chained modifier
// (`.padding(8).background(card)`). Screens derive their views from it:
//
//   struct Badge : ui::Component<Badge> {
//     int count = 0;
//     ui::View body(ui::Context &ctx) const;
//   };
#pragma once

#include "platform/ui/AccessibilityModifiers.h"
#include "platform/ui/ControlModifiers.h"
#include "platform/ui/CoreModifiers.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/NavigationModifiers.h"
#include "platform/ui/PresentationModifiers.h"
#include "platform/ui/ScrollModifiers.h"
#include "platform/ui/TextModifiers.h"

namespace ui {

class Context;  // what body() is given; its users include Context.h

template <class Self>
class Component : public CoreModifiers<Self>, public LayoutModifiers<Self>, public AccessibilityModifiers<Self>,
                  public ScrollModifiers<Self>,
                  public EffectModifiers<Self>,
                  public TextModifiers<Self>,
                  public InputModifiers<Self>,
                  public ControlModifiers<Self>,
                  public PresentationModifiers<Self>,
                  public NavigationModifiers<Self> {};

}  // namespace ui
