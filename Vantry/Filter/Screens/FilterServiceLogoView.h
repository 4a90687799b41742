// The square logo of a catalogue service: its PNG from the resources, or a
// red tile with the first letter of its name. Each logo file is decoded once
// per process and kept, so redrawing the catalogue reads no file.
#pragma once

#include "FilterBlockBundle.h"

#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <optional>

namespace vantry {

// The resource path of a service's logo: the filter model's resources first
// (a "Logos" folder, then the top level), then the app's under ":/assets".
std::optional<QString> serviceLogoPath(const QString &serviceId);
// The decoded logo; none when there is no file or it does not decode.
std::optional<QImage> serviceLogoImage(const QString &serviceId);
// The tile's letter: the first character of the trimmed name, upper-cased; "?" for none.
QString serviceInitial(const QString &displayName);

struct FilterServiceLogoView : ui::Component<FilterServiceLogoView> {
  FilterServiceLogoView(FilterBlockBundle bundle, double size) : bundle(std::move(bundle)), size(size) {}
  FilterBlockBundle bundle;
  double size;
  ui::View body() const;
};

}  // namespace vantry
